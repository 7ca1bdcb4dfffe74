// This server's persistable classes by the ProgIDs their type names give.
#include <string>

#include "fields.h"
#include "lov_field.h"
#include "persist_xml.h"

namespace reportmodel::persist {

namespace {

template <class T>
ATL::CComPtr<ISPersistXml> make() {
    ATL::CComPtr<ISPersistXml> object;
    if (FAILED(makeObject<T>(&object.p))) throw PassedOn{E_OUTOFMEMORY};
    return object;
}

// The versioned ProgID, or the version-independent one (the type name itself).
bool names(std::u16string_view progId, const char16_t* type) {
    const std::u16string_view t(type);
    if (progId == t) return true;
    return progId.size() > t.size() && progId.substr(0, t.size()) == t &&
           progId.substr(t.size()) == std::u16string(u".") + kFormatVersion;
}

}  // namespace

ATL::CComPtr<ISPersistXml> createOwnType(std::u16string_view progId) {
    if (names(progId, kTypeLOVField)) return make<CLOVField>();
    if (names(progId, kTypeTOVFields)) return make<CTOVFields>();
    if (names(progId, kTypeTOVDatabaseField)) return make<CTOVDatabaseField>();
    return {};
}

}  // namespace reportmodel::persist
