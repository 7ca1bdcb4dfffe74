// This server's persistable classes by the ProgIDs their type names give.
#include <string>

#include "collections.h"
#include "connection.h"
#include "database.h"
#include "fields.h"
#include "group_path.h"
#include "lov_field.h"
#include "parameter_field.h"
#include "parameter_values.h"
#include "persist_xml.h"
#include "records.h"

namespace comserver::persist {

// Tries the type names in turn and makes an object of the first class that matches. A class left
// out of this chain yields null here even if it is registered, so a new persistable class needs a
// line here as well as its name constant.
ATL::CComPtr<ISPersistXml> createOwnType(std::u16string_view progId) {
    using namespace ::reportmodel;
    using namespace ::reportmodel::persist;
    if (names(progId, kTypeLOVField)) return make<CLOVField>();
    if (names(progId, kTypeTOVFields)) return make<CTOVFields>();
    if (names(progId, kTypeTOVDatabaseField)) return make<CTOVDatabaseField>();
    if (names(progId, kTypeTOVParameterField)) return make<CTOVParameterField>();
    if (names(progId, kTypeTOVValues)) return make<CTOVValues>();
    // The type name need not resemble the class name: these two lines map the short registered
    // names to the CTOVParameter classes.
    if (names(progId, kTypeTOVDiscreteValue)) return make<CTOVParameterDiscreteValue>();
    if (names(progId, kTypeTOVRangeValue)) return make<CTOVParameterRangeValue>();
    if (names(progId, kTypeTOVPropertyBag)) return make<CTOVPropertyBag>();
    if (names(progId, kTypeTOVCollection)) return make<CTOVIndexedCollection>();
    if (names(progId, kTypeTOVConnectionInfo)) return make<CTOVConnectionInfo>();
    // TOVConnections is the list of connections, while TOVConnectionInfo above is a single one.
    if (names(progId, kTypeTOVConnections)) return make<CTOVConnectionInfos>();
    if (names(progId, kTypeTOVGroupPath)) return make<CTOVGroupPath>();
    if (names(progId, kTypeTOVRecord)) return make<CTOVRecord>();
    if (names(progId, kTypeTOVRecords)) return make<CTOVRecords>();
    if (names(progId, kTypeTOVRecordBatch)) return make<CTOVRecordBatch>();
    if (names(progId, kTypeTOVRecordBatches)) return make<CTOVRecordBatches>();
    if (names(progId, kTypeTOVRecordStore)) return make<CTOVRecordStore>();
    if (names(progId, kTypeTOVDatabase)) return make<CTOVDatabase>();
    if (names(progId, kTypeTOVTable)) return make<CTOVTable>();
    if (names(progId, kTypeTOVRowsetMetadata)) return make<CTOVRowsetMetadata>();
    // An unknown ProgID is answered with a null pointer and not with an error, so the caller must
    // test the result.
    return {};
}

}  // namespace comserver::persist
