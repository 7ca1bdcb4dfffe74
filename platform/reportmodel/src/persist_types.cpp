// This server's persistable classes by the ProgIDs their type names give.
#include <string>

#include "collections.h"
#include "connection.h"
#include "fields.h"
#include "lov_field.h"
#include "parameter_field.h"
#include "parameter_values.h"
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

}  // namespace reportmodel::persist
