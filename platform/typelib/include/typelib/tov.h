// The report object model: fields, values, records and cursors, connection infos, the query
// definition, and the report document with its controllers. Every interface derives from
// IDispatch (its members come after IDispatch's seven slots); collections are 0-based.
#pragma once

#include "com/dispatch.h"

enum OvFieldValueTypeEnum : LONG {
    ovFieldValueTypeInt8sField = 0,
    ovFieldValueTypeInt8uField = 1,
    ovFieldValueTypeInt16sField = 2,
    ovFieldValueTypeInt16uField = 3,
    ovFieldValueTypeInt32sField = 4,
    ovFieldValueTypeInt32uField = 5,
    ovFieldValueTypeNumberField = 6,
    ovFieldValueTypeCurrencyField = 7,
    ovFieldValueTypeBooleanField = 8,
    ovFieldValueTypeDateField = 9,
    ovFieldValueTypeTimeField = 10,
    ovFieldValueTypeStringField = 11,
    ovFieldValueTypeTransientMemoField = 12,
    ovFieldValueTypePersistentMemoField = 13,
    ovFieldValueTypeBlobField = 14,
    ovFieldValueTypeDateTimeField = 15,
    ovFieldValueTypeDecimalField = 16,
    ovFieldValueTypeInt64sField = 17,
    ovFieldValueTypeInt64uField = 18,
    ovFieldValueTypeBitmapField = 19,
    ovFieldValueTypeIconField = 20,
    ovFieldValueTypePictureField = 21,
    ovFieldValueTypeOleField = 22,
    ovFieldValueTypeChartField = 23,
    ovFieldValueTypeSameAsInputField = 24,
    ovFieldValueTypePointerField = 25,
    ovFieldValueTypeInterfacePointerField = 26,
    ovFieldValueTypeUnknownField = 255,
};

enum OvRangeValueBoundTypeEnum : LONG {
    ovRangeValueBoundTypeNoBound = 0,
    ovRangeValueBoundTypeExclusive = 1,
    ovRangeValueBoundTypeInclusive = 2,
};

// The kind of display name that ITOVFields::Find compares.
enum OvFieldDisplayNameTypeEnum : LONG {
    ovFieldDisplayNameFormula = 4,
};

// Locale arguments of the report object model.
enum OxLocaleEnum : LONG {
    oxLocaleUserDefault = 1024,
};

OVLOV_INTERFACE_ID(ITOVField, 0x96B55C3E, 0x8B95, 0x4168, 0x93, 0x26, 0x03, 0x64, 0xDB, 0x76, 0x17,
                   0x43);
OVLOV_INTERFACE_ID(ITOVFields, 0xD1121EF1, 0xCDC5, 0x4107, 0xB4, 0x10, 0xA2, 0x5D, 0x6F, 0xB2, 0x00,
                   0xB2);
OVLOV_INTERFACE_ID(ITOVDatabaseField, 0x1C046293, 0xACF1, 0x4D63, 0x93, 0xF8, 0x9D, 0xE2, 0xB8,
                   0xB2, 0x35, 0x3B);
OVLOV_INTERFACE_ID(ITOVParameterField, 0x8E480849, 0x0991, 0x4F5E, 0x92, 0x2E, 0x03, 0x35, 0x6D,
                   0x3A, 0xC2, 0x30);
OVLOV_INTERFACE_ID(ITOVStrings, 0x9D46A5CA, 0xD57B, 0x4B4A, 0x89, 0xBC, 0xBF, 0xD4, 0x1B, 0x1A,
                   0xD1, 0xD5);
OVLOV_INTERFACE_ID(ITOVValue, 0xBACDA668, 0x085E, 0x4425, 0xA1, 0xBB, 0x5A, 0xA0, 0x3F, 0xAA, 0xCA,
                   0x04);
OVLOV_INTERFACE_ID(ITOVValues, 0x8A841F73, 0xD96F, 0x41EE, 0x96, 0xCF, 0x04, 0x85, 0x25, 0xEF, 0x00,
                   0xF3);
OVLOV_INTERFACE_ID(ITOVParameterDiscreteValue, 0x019A4803, 0xB47E, 0x425F, 0xB6, 0xAB, 0x61, 0x79,
                   0x76, 0x9A, 0xF6, 0x3C);
OVLOV_INTERFACE_ID(ITOVParameterRangeValue, 0x35AEF018, 0x2B0A, 0x4EB0, 0x91, 0x8A, 0xC9, 0x53,
                   0x4F, 0x70, 0xDF, 0x11);
OVLOV_INTERFACE_ID(ITOVPropertyBag, 0xBFEFFBCC, 0x3E52, 0x4B28, 0xBE, 0xE1, 0x65, 0xEE, 0xE9, 0xD2,
                   0xCD, 0x40);
OVLOV_INTERFACE_ID(ITOVIndexedCollection, 0xA8837F18, 0x26BA, 0x4869, 0x9F, 0xE6, 0xDE, 0xE5, 0x14,
                   0xAC, 0xB0, 0x6E);
OVLOV_INTERFACE_ID(ITOVRecord, 0x47F8A643, 0xCFC3, 0x4670, 0xA3, 0x14, 0x4D, 0x73, 0x81, 0xB5, 0xC4,
                   0xF6);
OVLOV_INTERFACE_ID(ITOVRecords, 0x19FAF583, 0x3C45, 0x417F, 0xB6, 0x10, 0x51, 0x13, 0xC0, 0xF2,
                   0xDB, 0x4E);
OVLOV_INTERFACE_ID(ITOVCursor, 0xF63CA582, 0x36CF, 0x4EDD, 0x99, 0xD1, 0xF0, 0x2A, 0xC4, 0x5E, 0xE1,
                   0x99);
OVLOV_INTERFACE_ID(ITOVRecordStore, 0x68B419D9, 0x7802, 0x4D22, 0x9F, 0x75, 0x38, 0xFF, 0x63, 0x8D,
                   0x4A, 0x29);
OVLOV_INTERFACE_ID(ITOVCompositeCursor, 0x82002EEF, 0xFC1D, 0x401A, 0xBD, 0x1B, 0x2F, 0x1D, 0x2E,
                   0xA8, 0x34, 0x8C);
OVLOV_INTERFACE_ID(ITOVRecordBatch, 0x0A0630FD, 0xDB78, 0x45DE, 0x9A, 0x6C, 0x6A, 0x39, 0x5B, 0x7D,
                   0xE8, 0x59);
OVLOV_INTERFACE_ID(ITOVRecordBatches, 0x45B8FBCD, 0x05BA, 0x44FD, 0xAA, 0x8D, 0x57, 0xD0, 0x88,
                   0x62, 0x3E, 0xE3);
OVLOV_INTERFACE_ID(ITOVGroupPath, 0x24EFCD14, 0xDD35, 0x4487, 0x9E, 0xF3, 0xC4, 0xCB, 0x5A, 0x6F,
                   0xA2, 0x45);
OVLOV_INTERFACE_ID(ITOVRowsetMetadata, 0x1E611E6C, 0xF053, 0x4E1B, 0xBD, 0xE5, 0x7C, 0x71, 0x51,
                   0x01, 0x32, 0x96);
OVLOV_INTERFACE_ID(ITOVConnectionInfo, 0x9AE67D68, 0x4E21, 0x489F, 0x9B, 0x2A, 0x64, 0x49, 0x0B,
                   0xE7, 0x80, 0x83);
OVLOV_INTERFACE_ID(ITOVConnectionInfos, 0x8223C5AF, 0x0025, 0x4254, 0x84, 0x5C, 0x8D, 0x6A, 0xE7,
                   0xF3, 0x28, 0x50);
OVLOV_INTERFACE_ID(ITOVTable, 0x8809564A, 0xFEDE, 0x4C11, 0x93, 0xEA, 0x9D, 0x06, 0xE5, 0x81, 0x23,
                   0xBA);
OVLOV_INTERFACE_ID(ITOVTables, 0x7239215A, 0xD7B7, 0x4ACF, 0x9D, 0x9C, 0xA9, 0xDD, 0xFB, 0xCE, 0x37,
                   0x51);
OVLOV_INTERFACE_ID(ITOVDatabase, 0xBA970563, 0x9154, 0x4D2D, 0x8E, 0x34, 0x6E, 0x92, 0xC3, 0x4F,
                   0xF3, 0x7B);
OVLOV_INTERFACE_ID(ITOVQueryLink, 0xAC753A16, 0x0B7C, 0x4655, 0xA6, 0x43, 0x5D, 0x6B, 0x8C, 0xCF,
                   0x62, 0x05);
OVLOV_INTERFACE_ID(ITOVQueryLinks, 0x79D4E422, 0x8E47, 0x4E6E, 0xA2, 0xBF, 0x36, 0x57, 0x4A, 0x0C,
                   0xF3, 0x01);
OVLOV_INTERFACE_ID(ITOVQueryJoin, 0xEE55BA26, 0xF8BE, 0x4CA8, 0xA9, 0x88, 0xE7, 0x71, 0x0A, 0x0B,
                   0xB9, 0xAA);
OVLOV_INTERFACE_ID(ITOVQueryJoins, 0xF5C37FC9, 0x6715, 0x42F2, 0x8E, 0x1E, 0x54, 0x1D, 0x85, 0x80,
                   0x7A, 0x0D);
OVLOV_INTERFACE_ID(ITOVQueryDefinition, 0x8C38A65E, 0x636D, 0x41DC, 0x80, 0xC4, 0x95, 0x3B, 0x5C,
                   0x1A, 0xB5, 0x95);
OVLOV_INTERFACE_ID(ITOVTableJoin, 0x94B9360F, 0xC774, 0x42E9, 0x8A, 0x34, 0xAF, 0xA1, 0xBD, 0xC2,
                   0x6C, 0x01);
OVLOV_INTERFACE_ID(ITOVDatabaseController, 0x5BA29994, 0xE1DD, 0x4E9E, 0xBC, 0x60, 0x81, 0x1C, 0x1C,
                   0xBF, 0xFE, 0x66);
OVLOV_INTERFACE_ID(ITOVReportOptions, 0xB2B93005, 0x0A60, 0x44D8, 0xBA, 0xDA, 0x40, 0x7D, 0x2B,
                   0x97, 0x5F, 0x7A);
OVLOV_INTERFACE_ID(ITOVGroup, 0xC706C327, 0x80DF, 0x4589, 0x82, 0x68, 0x22, 0x44, 0x04, 0x85, 0xF5,
                   0x2C);
OVLOV_INTERFACE_ID(ITOVDateTimeGroupOptions, 0xADBF8B5E, 0xFB00, 0x43D3, 0x93, 0xEC, 0x3C, 0xFD,
                   0xE2, 0xD7, 0x31, 0x2E);
OVLOV_INTERFACE_ID(ITOVGroupController, 0x31A6AE09, 0x91FB, 0x460E, 0x95, 0xBF, 0xFE, 0x7D, 0x16,
                   0x41, 0xAA, 0x3A);
OVLOV_INTERFACE_ID(ITOVSortController, 0x5E099C09, 0x3816, 0x459B, 0xB4, 0x7B, 0xD7, 0x22, 0x8E,
                   0xD0, 0xB9, 0x8F);
OVLOV_INTERFACE_ID(ITOVParameterController, 0x8BB42CDE, 0xB9C3, 0x4EE4, 0x8A, 0xA9, 0x9A, 0x65,
                   0x3D, 0xA9, 0x16, 0x57);
OVLOV_INTERFACE_ID(ITOVDataDefController, 0x378197C4, 0xAEFB, 0x47FE, 0x99, 0xB9, 0x38, 0xFA, 0x2A,
                   0xAC, 0xD2, 0xC0);
OVLOV_INTERFACE_ID(ITOVSection, 0x2A9ABBA3, 0xC1F5, 0x456A, 0xAA, 0x6B, 0x8C, 0x14, 0xE1, 0x22,
                   0xF9, 0xFC);
OVLOV_INTERFACE_ID(ITOVSections, 0xC4A0551A, 0x86B5, 0x4B96, 0xA3, 0x4F, 0xDA, 0x13, 0x68, 0x45,
                   0xC3, 0x24);
OVLOV_INTERFACE_ID(ITOVArea, 0xE5232987, 0x6FAC, 0x4D33, 0x9D, 0x6A, 0xA5, 0xC4, 0x15, 0xEE, 0x42,
                   0x4B);
OVLOV_INTERFACE_ID(ITOVReportDefinition, 0xE5BC1626, 0x03B2, 0x4DD4, 0xBC, 0xD0, 0x1C, 0x9A, 0xC5,
                   0xBB, 0x8B, 0xA6);
OVLOV_INTERFACE_ID(ITOVFieldObject, 0x5CE65FC8, 0xF25A, 0x4F3F, 0xBB, 0xB3, 0xBC, 0x76, 0x38, 0x3A,
                   0x4A, 0x9E);
OVLOV_INTERFACE_ID(ITOVReportObjectController, 0x5EB65654, 0x71BB, 0x463A, 0x85, 0x1D, 0x0C, 0xA7,
                   0x31, 0xBF, 0xD6, 0x5D);
OVLOV_INTERFACE_ID(ITOVReportDefController, 0x1CB89882, 0xB63A, 0x4885, 0xBD, 0xA9, 0xE8, 0x89,
                   0xA3, 0x3C, 0xE3, 0x47);
OVLOV_INTERFACE_ID(ITOVRowsetController, 0xD24238AD, 0xEB24, 0x40FE, 0x97, 0xC3, 0x43, 0x3C, 0x0D,
                   0x25, 0xE2, 0xB7);
OVLOV_INTERFACE_ID(ITOVReportDocument, 0x4EC46AAB, 0x5F5E, 0x433C, 0x80, 0x4D, 0x1E, 0x5A, 0x53,
                   0xB2, 0x35, 0x3E);

// Classes of the report object model that are created by class id.
inline constexpr CLSID CLSID_TOVReportDocument{
    0x44914EB8, 0x93C9, 0x403F, {0x91, 0x5E, 0xBF, 0x5D, 0xEB, 0x4F, 0xDD, 0x5B}};
inline constexpr CLSID CLSID_TOVFields{
    0x7F74FA32, 0x4C6A, 0x4C16, {0x9E, 0xF6, 0x90, 0x21, 0x96, 0xFA, 0xBD, 0x0C}};
inline constexpr CLSID CLSID_TOVDatabaseField{
    0x18F7117F, 0xB926, 0x4265, {0xB8, 0x57, 0xEA, 0xC6, 0x09, 0xFA, 0x14, 0x14}};
inline constexpr CLSID CLSID_TOVParameterField{
    0x346591DA, 0x84E2, 0x4E65, {0x97, 0x2C, 0xAA, 0x2E, 0x69, 0x77, 0x26, 0x24}};
inline constexpr CLSID CLSID_TOVStrings{
    0xC629996A, 0xFDCE, 0x4CB8, {0xA2, 0x92, 0x2A, 0xA1, 0x93, 0x51, 0x56, 0x78}};
inline constexpr CLSID CLSID_TOVValues{
    0x097E8988, 0xA436, 0x4C63, {0x91, 0x60, 0xF2, 0x09, 0x12, 0xA9, 0x04, 0xAF}};
inline constexpr CLSID CLSID_TOVParameterDiscreteValue{
    0xAED5F283, 0xCDFF, 0x4C99, {0x81, 0xCB, 0xD9, 0x62, 0xED, 0xF7, 0xC2, 0xF5}};
inline constexpr CLSID CLSID_TOVParameterRangeValue{
    0x5FA0FC6F, 0x56A7, 0x4D7A, {0xB8, 0x29, 0xE2, 0x5B, 0xAF, 0x04, 0x7E, 0x82}};
inline constexpr CLSID CLSID_TOVPropertyBag{
    0x49C51511, 0x90B3, 0x494F, {0xA3, 0xA9, 0x77, 0xF1, 0xF1, 0xA8, 0x5A, 0x94}};
inline constexpr CLSID CLSID_TOVIndexedCollection{
    0xF25CBC29, 0x5430, 0x4A90, {0x8E, 0x85, 0x24, 0xC8, 0x72, 0x50, 0xC6, 0xA1}};
inline constexpr CLSID CLSID_TOVRecordStore{
    0x502C6CD4, 0x5660, 0x4C96, {0xAF, 0xD6, 0x6A, 0xED, 0x81, 0x94, 0x53, 0xB3}};
inline constexpr CLSID CLSID_TOVCompositeCursor{
    0xEC78D6AB, 0x1E5D, 0x4E1F, {0x87, 0x9B, 0xDE, 0x25, 0x11, 0xC0, 0xEE, 0xD1}};
inline constexpr CLSID CLSID_TOVGroupPath{
    0xABA871CE, 0xD293, 0x4D4B, {0xAF, 0x05, 0x59, 0x6B, 0x5E, 0x74, 0x3F, 0xD3}};
inline constexpr CLSID CLSID_TOVRowsetMetadata{
    0x35B4F872, 0x0F29, 0x4D67, {0x81, 0x69, 0x44, 0xBA, 0xF9, 0x63, 0x6B, 0x4D}};
inline constexpr CLSID CLSID_TOVConnectionInfo{
    0xD9D3A621, 0xABD0, 0x436D, {0xA8, 0x68, 0xFE, 0x7F, 0x41, 0xCA, 0x9E, 0x42}};
inline constexpr CLSID CLSID_TOVConnectionInfos{
    0xEFC92B1F, 0x68EE, 0x44F0, {0x9D, 0x45, 0x7A, 0x55, 0x52, 0x4A, 0x0E, 0x99}};
inline constexpr CLSID CLSID_TOVTableJoin{
    0xA64A9AC7, 0xBB3F, 0x44C8, {0xAB, 0x30, 0x15, 0x63, 0x9B, 0x6A, 0xE9, 0x80}};
inline constexpr CLSID CLSID_TOVGroup{
    0x7FB62917, 0xD70F, 0x4679, {0x96, 0x40, 0xDC, 0x1B, 0xD7, 0x42, 0x7C, 0x1F}};
inline constexpr CLSID CLSID_TOVFieldObject{
    0xB77C55F0, 0x5E22, 0x497F, {0xAB, 0x2C, 0xEB, 0xD5, 0x70, 0x1A, 0xF4, 0xD4}};
// The record-batch family, in which rowsets travel, and the records they hold.
inline constexpr CLSID CLSID_TOVRecordBatches{
    0xC3B2ABE6, 0x59A6, 0x470A, {0x8F, 0x25, 0x06, 0xFE, 0x34, 0x7E, 0xC8, 0x91}};
inline constexpr CLSID CLSID_TOVRecordBatch{
    0x90D2FFEF, 0x2F79, 0x4CA2, {0xBE, 0xE1, 0x11, 0x18, 0x2A, 0x3D, 0x3C, 0x04}};
inline constexpr CLSID CLSID_TOVRecords{
    0x0062D417, 0x9F86, 0x424E, {0xA1, 0x54, 0xA7, 0x58, 0xDE, 0x0B, 0x0D, 0x48}};
inline constexpr CLSID CLSID_TOVRecord{
    0x64FD1D05, 0x8919, 0x47B5, {0x81, 0x8D, 0x60, 0x04, 0x59, 0x9B, 0x09, 0xAA}};
// A report database (its tables collection) and a table, for hosts that build a database
// of their own.
inline constexpr CLSID CLSID_TOVDatabase{
    0x5BEC74D7, 0x415A, 0x4335, {0xA3, 0xD0, 0xB2, 0x6E, 0x23, 0x5F, 0x0A, 0x56}};
inline constexpr CLSID CLSID_TOVTable{
    0x29A1387B, 0xD5D5, 0x4538, {0xAE, 0x3E, 0xC7, 0x31, 0x3B, 0x4B, 0xDF, 0x2B}};

struct ITOVField : public IDispatch {
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT put_Description(BSTR description) = 0;
    virtual HRESULT get_HeadingText(BSTR* text) = 0;
    virtual HRESULT put_HeadingText(BSTR text) = 0;
    virtual HRESULT get_Type(OvFieldValueTypeEnum* type) = 0;
    virtual HRESULT put_Type(OvFieldValueTypeEnum type) = 0;
    virtual HRESULT get_Length(LONG* length) = 0;
    virtual HRESULT put_Length(LONG length) = 0;
    // The field's name in formula syntax, as field lookups and report objects use it.
    virtual HRESULT get_FormulaForm(BSTR* formula) = 0;

protected:
    ~ITOVField() = default;
};

struct ITOVFields : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, ITOVField** field) = 0;
    virtual HRESULT Add(ITOVField* field) = 0;
    // Index of the first field whose display name of that kind equals the text; -1 when none.
    virtual HRESULT Find(BSTR displayName, OvFieldDisplayNameTypeEnum kind, LONG locale,
                         LONG* index) = 0;

protected:
    ~ITOVFields() = default;
};

// A field that comes from a database table.
struct ITOVDatabaseField : public ITOVField {
    virtual HRESULT get_TableAlias(BSTR* alias) = 0;
    virtual HRESULT put_TableAlias(BSTR alias) = 0;
    // The column's own name in its table.
    virtual HRESULT get_DatabaseFieldName(BSTR* name) = 0;
    virtual HRESULT put_DatabaseFieldName(BSTR name) = 0;

protected:
    ~ITOVDatabaseField() = default;
};

// A report parameter.
struct ITOVParameterField : public ITOVField {
    virtual HRESULT get_AllowMultipleValues(VARIANT_BOOL* allow) = 0;
    virtual HRESULT put_AllowMultipleValues(VARIANT_BOOL allow) = 0;
    virtual HRESULT get_AllowNullValue(VARIANT_BOOL* allow) = 0;
    virtual HRESULT put_AllowNullValue(VARIANT_BOOL allow) = 0;
    virtual HRESULT get_EditMask(BSTR* mask) = 0;
    virtual HRESULT put_EditMask(BSTR mask) = 0;
    virtual HRESULT get_AllowCustomValues(VARIANT_BOOL* allow) = 0;
    virtual HRESULT put_AllowCustomValues(VARIANT_BOOL allow) = 0;
    // 0: range values only, 1: discrete values only, 2: both.
    virtual HRESULT get_DiscreteOrRangeKind(LONG* kind) = 0;
    virtual HRESULT put_DiscreteOrRangeKind(LONG kind) = 0;
    virtual HRESULT get_ValueDisplayOption(LONG* option) = 0;
    virtual HRESULT put_ValueDisplayOption(LONG option) = 0;
    virtual HRESULT get_SortKind(LONG* kind) = 0;
    virtual HRESULT put_SortKind(LONG kind) = 0;
    virtual HRESULT get_SortByDescription(VARIANT_BOOL* byDescription) = 0;
    virtual HRESULT put_SortByDescription(VARIANT_BOOL byDescription) = 0;
    virtual HRESULT get_DefaultValues(ITOVValues** values) = 0;
    virtual HRESULT put_DefaultValues(ITOVValues* values) = 0;
    virtual HRESULT get_MinimumValue(ITOVValue** value) = 0;
    virtual HRESULT put_MinimumValue(ITOVValue* value) = 0;
    virtual HRESULT get_MaximumValue(ITOVValue** value) = 0;
    virtual HRESULT put_MaximumValue(ITOVValue* value) = 0;
    virtual HRESULT get_CurrentValues(ITOVValues** values) = 0;
    virtual HRESULT put_CurrentValues(ITOVValues* values) = 0;

protected:
    ~ITOVParameterField() = default;
};

struct ITOVStrings : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, BSTR* text) = 0;
    virtual HRESULT Add(BSTR text) = 0;

protected:
    ~ITOVStrings() = default;
};

struct ITOVValue : public IDispatch {
    virtual HRESULT get_Value(VARIANT* value) = 0;
    virtual HRESULT put_Value(VARIANT value) = 0;

protected:
    ~ITOVValue() = default;
};

// Items are told apart by QueryInterface: ITOVParameterDiscreteValue or
// ITOVParameterRangeValue.
struct ITOVValues : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, ITOVValue** value) = 0;
    virtual HRESULT Add(ITOVValue* value) = 0;
    virtual HRESULT Insert(LONG index, ITOVValue* value) = 0;
    virtual HRESULT AddRangeValue(VARIANT beginValue, OvRangeValueBoundTypeEnum lowerBoundType,
                                  VARIANT endValue, OvRangeValueBoundTypeEnum upperBoundType) = 0;
    virtual HRESULT EnsureCapacity(LONG capacity) = 0;

protected:
    ~ITOVValues() = default;
};

struct ITOVParameterDiscreteValue : public ITOVValue {
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT put_Description(BSTR description) = 0;

protected:
    ~ITOVParameterDiscreteValue() = default;
};

// Value (of ITOVValue) is the begin value.
struct ITOVParameterRangeValue : public ITOVValue {
    virtual HRESULT get_BeginValue(VARIANT* value) = 0;
    virtual HRESULT put_BeginValue(VARIANT value) = 0;
    virtual HRESULT get_EndValue(VARIANT* value) = 0;
    virtual HRESULT put_EndValue(VARIANT value) = 0;
    virtual HRESULT get_LowerBoundType(OvRangeValueBoundTypeEnum* type) = 0;
    virtual HRESULT put_LowerBoundType(OvRangeValueBoundTypeEnum type) = 0;
    virtual HRESULT get_UpperBoundType(OvRangeValueBoundTypeEnum* type) = 0;
    virtual HRESULT put_UpperBoundType(OvRangeValueBoundTypeEnum type) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT put_Description(BSTR description) = 0;

protected:
    ~ITOVParameterRangeValue() = default;
};

// Values by text key. get_Item of a key that the bag does not hold gives VT_EMPTY and S_FALSE.
struct ITOVPropertyBag : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(BSTR key, VARIANT* value) = 0;
    virtual HRESULT put_Item(BSTR key, VARIANT value) = 0;
    virtual HRESULT get_StringValue(BSTR key, BSTR* value) = 0;
    virtual HRESULT put_StringValue(BSTR key, BSTR value) = 0;
    virtual HRESULT get_LongValue(BSTR key, LONG* value) = 0;
    virtual HRESULT put_LongValue(BSTR key, LONG value) = 0;
    virtual HRESULT Contains(BSTR key, VARIANT_BOOL* contains) = 0;

protected:
    ~ITOVPropertyBag() = default;
};

// A list of objects of any kind; callers query each item for what they expect.
struct ITOVIndexedCollection : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, IUnknown** item) = 0;
    virtual HRESULT Add(IUnknown* item) = 0;

protected:
    ~ITOVIndexedCollection() = default;
};

// One record: the values of the requested fields, in their order.
struct ITOVRecord : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, VARIANT* value) = 0;
    // Appends a copy of a value, for those that build records.
    virtual HRESULT Add(VARIANT value) = 0;

protected:
    ~ITOVRecord() = default;
};

struct ITOVRecords : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, ITOVRecord** record) = 0;
    virtual HRESULT Add(ITOVRecord* record) = 0;

protected:
    ~ITOVRecords() = default;
};

struct ITOVCursor : public IDispatch {
    virtual HRESULT get_CurrentRecord(ITOVRecord** record) = 0;
    virtual HRESULT MoveFirst() = 0;
    virtual HRESULT MoveLast() = 0;
    virtual HRESULT MoveNext(VARIANT_BOOL* more) = 0;
    virtual HRESULT MovePrevious(VARIANT_BOOL* more) = 0;
    virtual HRESULT MoveTo(LONG index, LONG reserved) = 0;
    virtual HRESULT AddNew() = 0;
    virtual HRESULT Delete() = 0;
    virtual HRESULT get_RecordCount(LONG* count) = 0;
    virtual HRESULT get_IsTotalRecordKnown(VARIANT_BOOL* known) = 0;
    virtual HRESULT get_CurrentRecordNumber(LONG* number) = 0;
    virtual HRESULT get_IsEOF(VARIANT_BOOL* eof) = 0;
    virtual HRESULT reserved10() = 0;
    virtual HRESULT reserved9() = 0;
    virtual HRESULT reserved8() = 0;
    virtual HRESULT reserved7() = 0;
    virtual HRESULT reserved6() = 0;
    virtual HRESULT reserved5() = 0;
    virtual HRESULT reserved4() = 0;
    virtual HRESULT reserved3() = 0;
    virtual HRESULT reserved2() = 0;
    virtual HRESULT reserved1() = 0;

protected:
    ~ITOVCursor() = default;
};

// A record container that is moved through as a cursor.
struct ITOVRecordStore : public ITOVCursor {
    // source: an ITOVRecords collection, or an ITOVCursor whose records are all taken.
    virtual HRESULT AppendRecords(IUnknown* source) = 0;
    virtual HRESULT RemoveAll() = 0;

protected:
    ~ITOVRecordStore() = default;
};

// The records of the appended cursors, one after the other.
struct ITOVCompositeCursor : public ITOVCursor {
    virtual HRESULT AppendCursor(ITOVCursor* cursor) = 0;

protected:
    ~ITOVCompositeCursor() = default;
};

struct ITOVRecordBatch : public IDispatch {
    // count 0: all records from first on.
    virtual HRESULT GetRecords(LONG first, LONG count, ITOVRecords** records) = 0;
    // The batch's own collection, for those that fill it.
    virtual HRESULT get_Records(ITOVRecords** records) = 0;

protected:
    ~ITOVRecordBatch() = default;
};

// One rowset as it travels: its batches are items that offer ITOVRecordBatch.
struct ITOVRecordBatches : public IDispatch {
    virtual HRESULT get_Batches(ITOVIndexedCollection** batches) = 0;

protected:
    ~ITOVRecordBatches() = default;
};

// One branch of a cascading prompt: one element per level from the top.
struct ITOVGroupPath : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, VARIANT* element) = 0;
    virtual HRESULT Add(VARIANT element) = 0;
    virtual HRESULT Clone(VARIANT_BOOL deepClone, ITOVGroupPath** clone) = 0;
    virtual HRESULT get_Level(LONG* level) = 0;
    virtual HRESULT put_Level(LONG level) = 0;
    // The whole path as one text.
    virtual HRESULT get_Text(BSTR* text) = 0;
    virtual HRESULT put_Text(BSTR text) = 0;

protected:
    ~ITOVGroupPath() = default;
};

// The fields that a rowset returns. A new object holds an empty collection.
struct ITOVRowsetMetadata : public IDispatch {
    virtual HRESULT get_Fields(ITOVFields** fields) = 0;
    virtual HRESULT put_Fields(ITOVFields* fields) = 0;

protected:
    ~ITOVRowsetMetadata() = default;
};

// Attributes: a property bag of connection settings ("Database DLL", "Server Name", ...).
struct ITOVConnectionInfo : public IDispatch {
    virtual HRESULT get_UserName(BSTR* name) = 0;
    virtual HRESULT put_UserName(BSTR name) = 0;
    virtual HRESULT get_Password(BSTR* password) = 0;
    virtual HRESULT put_Password(BSTR password) = 0;
    virtual HRESULT get_Attributes(ITOVPropertyBag** attributes) = 0;
    virtual HRESULT put_Attributes(ITOVPropertyBag* attributes) = 0;
    virtual HRESULT get_Kind(LONG* kind) = 0;
    virtual HRESULT put_Kind(LONG kind) = 0;
    virtual HRESULT IsEqual(ITOVConnectionInfo* other, VARIANT_BOOL* equal) = 0;

protected:
    ~ITOVConnectionInfo() = default;
};

struct ITOVConnectionInfos : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, ITOVConnectionInfo** info) = 0;
    virtual HRESULT Add(ITOVConnectionInfo* info) = 0;

protected:
    ~ITOVConnectionInfos() = default;
};

struct ITOVTable : public IDispatch {
    virtual HRESULT get_Alias(BSTR* alias) = 0;
    virtual HRESULT put_Alias(BSTR alias) = 0;
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Fields(ITOVFields** fields) = 0;
    virtual HRESULT get_ConnectionInfo(ITOVConnectionInfo** info) = 0;
    virtual HRESULT put_ConnectionInfo(ITOVConnectionInfo* info) = 0;

protected:
    ~ITOVTable() = default;
};

struct ITOVTables : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, ITOVTable** table) = 0;
    virtual HRESULT Add(ITOVTable* table) = 0;
    // Index of the first table with that alias; -1 when none.
    virtual HRESULT FindByAlias(BSTR alias, LONG* index) = 0;

protected:
    ~ITOVTables() = default;
};

struct ITOVDatabase : public IDispatch {
    virtual HRESULT get_Tables(ITOVTables** tables) = 0;

protected:
    ~ITOVDatabase() = default;
};

struct ITOVQueryLink : public IDispatch {
    virtual HRESULT get_SourceField(ITOVField** field) = 0;
    virtual HRESULT put_SourceField(ITOVField* field) = 0;
    virtual HRESULT get_TargetField(ITOVField** field) = 0;
    virtual HRESULT put_TargetField(ITOVField* field) = 0;
    virtual HRESULT get_LinkOperator(LONG* linkOperator) = 0;
    virtual HRESULT put_LinkOperator(LONG linkOperator) = 0;

protected:
    ~ITOVQueryLink() = default;
};

struct ITOVQueryLinks : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, ITOVQueryLink** link) = 0;
    virtual HRESULT Add(ITOVQueryLink* link) = 0;

protected:
    ~ITOVQueryLinks() = default;
};

struct ITOVQueryJoin : public IDispatch {
    virtual HRESULT get_SourceTableAlias(BSTR* alias) = 0;
    virtual HRESULT put_SourceTableAlias(BSTR alias) = 0;
    virtual HRESULT get_TargetTableAlias(BSTR* alias) = 0;
    virtual HRESULT put_TargetTableAlias(BSTR alias) = 0;
    virtual HRESULT get_Links(ITOVQueryLinks** links) = 0;
    virtual HRESULT get_JoinKind(LONG* kind) = 0;
    virtual HRESULT put_JoinKind(LONG kind) = 0;

protected:
    ~ITOVQueryJoin() = default;
};

struct ITOVQueryJoins : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, ITOVQueryJoin** join) = 0;
    virtual HRESULT Add(ITOVQueryJoin* join) = 0;

protected:
    ~ITOVQueryJoins() = default;
};

// The definition of a report data source: its tables and the joins between them.
struct ITOVQueryDefinition : public IDispatch {
    virtual HRESULT Clone(VARIANT_BOOL deepClone, ITOVQueryDefinition** clone) = 0;
    virtual HRESULT get_Tables(ITOVTables** tables) = 0;
    virtual HRESULT get_TableJoin(ITOVQueryJoins** joins) = 0;

protected:
    ~ITOVQueryDefinition() = default;
};

// A join as the report engine takes it.
struct ITOVTableJoin : public IDispatch {
    virtual HRESULT get_SourceTableAlias(BSTR* alias) = 0;
    virtual HRESULT put_SourceTableAlias(BSTR alias) = 0;
    virtual HRESULT get_TargetTableAlias(BSTR* alias) = 0;
    virtual HRESULT put_TargetTableAlias(BSTR alias) = 0;
    virtual HRESULT get_SourceFieldNames(ITOVStrings** names) = 0;
    virtual HRESULT put_SourceFieldNames(ITOVStrings* names) = 0;
    virtual HRESULT get_TargetFieldNames(ITOVStrings** names) = 0;
    virtual HRESULT put_TargetFieldNames(ITOVStrings* names) = 0;
    virtual HRESULT get_JoinType(LONG* type) = 0;
    virtual HRESULT put_JoinType(LONG type) = 0;

protected:
    ~ITOVTableJoin() = default;
};

struct ITOVDatabaseController : public IDispatch {
    virtual HRESULT AddTable(ITOVTable* table, VARIANT reserved) = 0;
    virtual HRESULT AddTableJoin(ITOVTableJoin* join) = 0;

protected:
    ~ITOVDatabaseController() = default;
};

struct ITOVReportOptions : public IDispatch {
    virtual HRESULT Clone(VARIANT_BOOL deepClone, ITOVReportOptions** clone) = 0;
    virtual HRESULT get_GroupOnServer(VARIANT_BOOL* on) = 0;
    virtual HRESULT put_GroupOnServer(VARIANT_BOOL on) = 0;
    virtual HRESULT get_SortOnServer(VARIANT_BOOL* on) = 0;
    virtual HRESULT put_SortOnServer(VARIANT_BOOL on) = 0;
    virtual HRESULT get_KeepDetailRecords(VARIANT_BOOL* on) = 0;
    virtual HRESULT put_KeepDetailRecords(VARIANT_BOOL on) = 0;
    // The largest number of records the report reads; 0: no limit.
    virtual HRESULT get_RecordLimit(LONG* limit) = 0;
    virtual HRESULT put_RecordLimit(LONG limit) = 0;

protected:
    ~ITOVReportOptions() = default;
};

// Condition options are queried for ITOVDateTimeGroupOptions when the field holds dates.
struct ITOVGroup : public IDispatch {
    virtual HRESULT get_ConditionField(ITOVField** field) = 0;
    virtual HRESULT put_ConditionField(ITOVField* field) = 0;
    virtual HRESULT get_ConditionOptions(IDispatch** options) = 0;

protected:
    ~ITOVGroup() = default;
};

struct ITOVDateTimeGroupOptions : public IDispatch {
    virtual HRESULT get_DateTimeCondition(LONG* condition) = 0;
    virtual HRESULT put_DateTimeCondition(LONG condition) = 0;

protected:
    ~ITOVDateTimeGroupOptions() = default;
};

struct ITOVGroupController : public IDispatch {
    // position -1: at the end. groupNumber: the number under which the report knows it.
    virtual HRESULT Add(ITOVGroup* group, LONG position, LONG* groupNumber) = 0;

protected:
    ~ITOVGroupController() = default;
};

struct ITOVSortController : public IDispatch {
    // index: the sort's 0-based number (VT_I4). direction: 0 ascending, 1 descending.
    virtual HRESULT SetSortDirection(VARIANT index, LONG direction) = 0;

protected:
    ~ITOVSortController() = default;
};

struct ITOVParameterController : public IDispatch {
    virtual HRESULT GetParameterFields(ITOVPropertyBag* options, ITOVFields** fields) = 0;
    // reportName: empty for the main report.
    virtual HRESULT SetCurrentValues(BSTR reportName, BSTR parameterName, ITOVValues* values) = 0;

protected:
    ~ITOVParameterController() = default;
};

struct ITOVDataDefController : public IDispatch {
    virtual HRESULT get_GroupController(ITOVGroupController** controller) = 0;
    virtual HRESULT get_DataDefinition(IDispatch** definition) = 0;
    virtual HRESULT get_Database(ITOVDatabase** database) = 0;
    virtual HRESULT get_SortController(ITOVSortController** controller) = 0;
    virtual HRESULT get_ParameterController(ITOVParameterController** controller) = 0;

protected:
    ~ITOVDataDefController() = default;
};

struct ITOVSection : public IDispatch {
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_ReportObjects(ITOVIndexedCollection** objects) = 0;

protected:
    ~ITOVSection() = default;
};

struct ITOVSections : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(VARIANT index, ITOVSection** section) = 0;

protected:
    ~ITOVSections() = default;
};

struct ITOVArea : public IDispatch {
    virtual HRESULT get_Sections(ITOVSections** sections) = 0;

protected:
    ~ITOVArea() = default;
};

struct ITOVReportDefinition : public IDispatch {
    virtual HRESULT GetGroupHeaderArea(LONG groupNumber, ITOVArea** area) = 0;

protected:
    ~ITOVReportDefinition() = default;
};

// A report object that shows a field.
struct ITOVFieldObject : public IDispatch {
    // The field in formula syntax.
    virtual HRESULT get_DataSource(BSTR* formula) = 0;
    virtual HRESULT put_DataSource(BSTR formula) = 0;
    virtual HRESULT get_FieldValueType(OvFieldValueTypeEnum* type) = 0;
    virtual HRESULT put_FieldValueType(OvFieldValueTypeEnum type) = 0;

protected:
    ~ITOVFieldObject() = default;
};

struct ITOVReportObjectController : public IDispatch {
    // position -1: after the objects already in the section.
    virtual HRESULT Add(IDispatch* reportObject, ITOVSection* section, LONG position) = 0;

protected:
    ~ITOVReportObjectController() = default;
};

struct ITOVReportDefController : public IDispatch {
    virtual HRESULT get_ReportDefinition(ITOVReportDefinition** definition) = 0;
    virtual HRESULT get_ReportObjectController(ITOVReportObjectController** controller) = 0;

protected:
    ~ITOVReportDefController() = default;
};

struct ITOVRowsetController : public IDispatch {
    virtual HRESULT CreateCursor(ITOVGroupPath* groupPath, ITOVRowsetMetadata* metadata,
                                 LONG options, ITOVCursor** cursor) = 0;

protected:
    ~ITOVRowsetController() = default;
};

struct ITOVReportDocument : public IDispatch {
    // Where the report engine runs, such as "inproc:multithreaded".
    virtual HRESULT get_ReportEngineLocation(BSTR* location) = 0;
    virtual HRESULT put_ReportEngineLocation(BSTR location) = 0;
    virtual HRESULT get_LocaleID(ULONG* localeId) = 0;
    virtual HRESULT put_LocaleID(ULONG localeId) = 0;
    virtual HRESULT NewReport() = 0;
    virtual HRESULT get_ReportOptions(ITOVReportOptions** options) = 0;
    virtual HRESULT put_ReportOptions(ITOVReportOptions* options) = 0;
    virtual HRESULT get_DatabaseController(ITOVDatabaseController** controller) = 0;
    virtual HRESULT get_DataDefController(ITOVDataDefController** controller) = 0;
    virtual HRESULT get_ReportDefController(ITOVReportDefController** controller) = 0;
    virtual HRESULT get_RowsetController(ITOVRowsetController** controller) = 0;
    virtual HRESULT get_Database(ITOVDatabase** database) = 0;

protected:
    ~ITOVReportDocument() = default;
};
