// The report-model server's module: its object map and the four entry points.
#include "atl/atlcom.h"
#include "collections.h"
#include "connection.h"
#include "database.h"
#include "fields.h"
#include "group_path.h"
#include "lov_context.h"
#include "lov_field.h"
#include "parameter_field.h"
#include "parameter_values.h"
#include "records.h"

namespace {

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_LOVField, reportmodel::CLOVField)
OBJECT_ENTRY(CLSID_TOVFields, reportmodel::CTOVFields)
OBJECT_ENTRY(CLSID_TOVDatabaseField, reportmodel::CTOVDatabaseField)
OBJECT_ENTRY(CLSID_TOVStrings, reportmodel::CTOVStrings)
OBJECT_ENTRY(CLSID_TOVPropertyBag, reportmodel::CTOVPropertyBag)
OBJECT_ENTRY(CLSID_TOVIndexedCollection, reportmodel::CTOVIndexedCollection)
OBJECT_ENTRY(CLSID_TOVRowsetMetadata, reportmodel::CTOVRowsetMetadata)
OBJECT_ENTRY(CLSID_TOVDatabase, reportmodel::CTOVDatabase)
OBJECT_ENTRY(CLSID_TOVTable, reportmodel::CTOVTable)
OBJECT_ENTRY(CLSID_TOVParameterField, reportmodel::CTOVParameterField)
OBJECT_ENTRY(CLSID_TOVValues, reportmodel::CTOVValues)
OBJECT_ENTRY(CLSID_TOVParameterDiscreteValue, reportmodel::CTOVParameterDiscreteValue)
OBJECT_ENTRY(CLSID_TOVParameterRangeValue, reportmodel::CTOVParameterRangeValue)
OBJECT_ENTRY(CLSID_TOVConnectionInfo, reportmodel::CTOVConnectionInfo)
OBJECT_ENTRY(CLSID_TOVConnectionInfos, reportmodel::CTOVConnectionInfos)
OBJECT_ENTRY(CLSID_TOVGroupPath, reportmodel::CTOVGroupPath)
OBJECT_ENTRY(CLSID_TOVRecord, reportmodel::CTOVRecord)
OBJECT_ENTRY(CLSID_TOVRecords, reportmodel::CTOVRecords)
OBJECT_ENTRY(CLSID_TOVRecordBatch, reportmodel::CTOVRecordBatch)
OBJECT_ENTRY(CLSID_TOVRecordBatches, reportmodel::CTOVRecordBatches)
OBJECT_ENTRY(CLSID_TOVRecordStore, reportmodel::CTOVRecordStore)
OBJECT_ENTRY(CLSID_LOVContext, reportmodel::CLOVContext)
OBJECT_ENTRY(CLSID_LOVNode, reportmodel::CLOVNode)
END_OBJECT_MAP()

}  // namespace

OVLOV_SERVER_MODULE_ENTRY_POINTS(_Module, ObjectMap)
