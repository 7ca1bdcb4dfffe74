// This server's persistable classes by the ProgIDs their type names give.
#include <string>

#include "fields.h"
#include "lov_field.h"
#include "persist_xml.h"

namespace comserver::persist {

ATL::CComPtr<ISPersistXml> createOwnType(std::u16string_view progId) {
    using namespace ::reportmodel;
    using namespace ::reportmodel::persist;
    if (names(progId, kTypeLOVField)) return make<CLOVField>();
    if (names(progId, kTypeTOVFields)) return make<CTOVFields>();
    if (names(progId, kTypeTOVDatabaseField)) return make<CTOVDatabaseField>();
    return {};
}

}  // namespace comserver::persist
