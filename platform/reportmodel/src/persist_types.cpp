// This server's persistable classes by the ProgIDs their type names give.
#include <string>

#include "collections.h"
#include "connection.h"
#include "fields.h"
#include "lov_field.h"
#include "parameter_field.h"
#include "parameter_values.h"
#include "persist_xml.h"

namespace comserver::persist {

ATL::CComPtr<ISPersistXml> createOwnType(std::u16string_view progId) {
    using namespace ::reportmodel;
    using namespace ::reportmodel::persist;
    if (names(progId, kTypeLOVField)) return make<CLOVField>();
    if (names(progId, kTypeTOVFields)) return make<CTOVFields>();
    if (names(progId, kTypeTOVDatabaseField)) return make<CTOVDatabaseField>();
    if (names(progId, kTypeTOVParameterField)) return make<CTOVParameterField>();
    if (names(progId, kTypeTOVValues)) return make<CTOVValues>();
    if (names(progId, kTypeTOVDiscreteValue)) return make<CTOVParameterDiscreteValue>();
    if (names(progId, kTypeTOVRangeValue)) return make<CTOVParameterRangeValue>();
    if (names(progId, kTypeTOVPropertyBag)) return make<CTOVPropertyBag>();
    if (names(progId, kTypeTOVCollection)) return make<CTOVIndexedCollection>();
    if (names(progId, kTypeTOVConnectionInfo)) return make<CTOVConnectionInfo>();
    if (names(progId, kTypeTOVConnections)) return make<CTOVConnectionInfos>();
    return {};
}

}  // namespace comserver::persist
