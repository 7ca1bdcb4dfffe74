// XML persistence of the report-model objects that data sources hold: the platform servers'
// member-table persistence, and this server's type names.
#pragma once

#include "com_support.h"
#include "comserver/persist_xml.h"

namespace reportmodel::persist {

using namespace ::comserver::persist;

// The type names written as "xsi:type"; with the version they give the registered ProgIDs
// ("<type>.1").
inline constexpr const char16_t* kTypeLOVField = u"Tolvane.ReportModel.LOVField";
inline constexpr const char16_t* kTypeTOVFields = u"Tolvane.ReportModel.TOVFields";
inline constexpr const char16_t* kTypeTOVDatabaseField = u"Tolvane.ReportModel.TOVDatabaseField";
// With ".1" this ProgID is exactly 39 characters long, the most COM allows, so the name cannot
// grow.
inline constexpr const char16_t* kTypeTOVParameterField = u"Tolvane.ReportModel.TOVParameterField";
inline constexpr const char16_t* kTypeTOVValues = u"Tolvane.ReportModel.TOVValues";
// Must match the name in the class's REPORTMODEL_REGISTRY line. The full class name would not fit:
// "Tolvane.ReportModel.TOVParameterDiscreteValue.1" has 47 characters, this one with its version
// 38.
inline constexpr const char16_t* kTypeTOVDiscreteValue = u"Tolvane.ReportModel.TOVDiscreteValue";
inline constexpr const char16_t* kTypeTOVRangeValue = u"Tolvane.ReportModel.TOVRangeValue";
inline constexpr const char16_t* kTypeTOVPropertyBag = u"Tolvane.ReportModel.TOVPropertyBag";
// Names CTOVIndexedCollection; "TOVIndexedCollection" would make a ProgID of 42 characters with
// the version.
inline constexpr const char16_t* kTypeTOVCollection = u"Tolvane.ReportModel.TOVCollection";
inline constexpr const char16_t* kTypeTOVConnectionInfo = u"Tolvane.ReportModel.TOVConnectionInfo";
// Names CTOVConnectionInfos. The plural of the name above would take the ProgID from 39 to 40
// characters, one too many.
inline constexpr const char16_t* kTypeTOVConnections = u"Tolvane.ReportModel.TOVConnections";
inline constexpr const char16_t* kTypeTOVGroupPath = u"Tolvane.ReportModel.TOVGroupPath";
inline constexpr const char16_t* kTypeTOVRecord = u"Tolvane.ReportModel.TOVRecord";
inline constexpr const char16_t* kTypeTOVRecords = u"Tolvane.ReportModel.TOVRecords";
inline constexpr const char16_t* kTypeTOVRecordBatch = u"Tolvane.ReportModel.TOVRecordBatch";
inline constexpr const char16_t* kTypeTOVRecordBatches = u"Tolvane.ReportModel.TOVRecordBatches";
inline constexpr const char16_t* kTypeTOVRecordStore = u"Tolvane.ReportModel.TOVRecordStore";
inline constexpr const char16_t* kTypeTOVDatabase = u"Tolvane.ReportModel.TOVDatabase";
inline constexpr const char16_t* kTypeTOVTable = u"Tolvane.ReportModel.TOVTable";
// Like the others, this text is stored in documents and compared when they are loaded, so changing
// it would stop earlier documents from matching in createOwnType.
inline constexpr const char16_t* kTypeTOVRowsetMetadata = u"Tolvane.ReportModel.TOVRowsetMetadata";

}  // namespace reportmodel::persist
