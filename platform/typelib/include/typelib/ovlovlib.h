// The type library OVLOVLib: the list-of-values data source and its schema and context, the
// prompt model, their enumerations, and the ids of the library and its coclasses. Every
// interface is dual: its members come after the seven slots of IDispatch. Collections are
// 0-based.
#pragma once

#include "typelib/tov.h"

enum LOVDSSortOrderEnum : LONG {
    LOVDSSortOrderNoSort = 0,
    LOVDSSortOrderAscending = 1,
    LOVDSSortOrderDescending = 2,
};

enum ParameterValueType : LONG {
    ParameterValueType_Number = 0,
    ParameterValueType_Currency = 1,
    ParameterValueType_Boolean = 2,
    ParameterValueType_Date = 3,
    ParameterValueType_String = 4,
    ParameterValueType_DateTime = 5,
    ParameterValueType_Time = 6,
};

enum ParameterSortingType : LONG {
    ParameterSortingType_NoSort = 0,
    ParameterSortingType_Ascending = 1,
    ParameterSortingType_Descending = 2,
    ParameterSortingType_NumericalAscending = 3,
    ParameterSortingType_NumericalDescending = 4,
    ParameterSortingType_DateTimeAscending = 5,
    ParameterSortingType_DateTimeDescending = 6,
};

// Registered as version 1.5; a client that asks for 1.0 is given it (same major version,
// higher minor).
inline constexpr GUID LIBID_OVLOVLib{
    0x173FE6FA, 0x6976, 0x4F4E, {0x99, 0x0B, 0x43, 0xCF, 0x96, 0x2E, 0xB7, 0x26}};
inline constexpr WORD kOVLOVLibMajorVersion = 1;
inline constexpr WORD kOVLOVLibMinorVersion = 5;

inline constexpr CLSID CLSID_ReportLOVDataSource{
    0x4A46C679, 0xEF0E, 0x4B8E, {0x88, 0xEE, 0x97, 0xBC, 0xA4, 0xCF, 0x1B, 0x42}};
inline constexpr CLSID CLSID_NXLOVDataSource{
    0xB24E8715, 0x2F96, 0x4F2A, {0x9A, 0x67, 0xCF, 0xEA, 0xF2, 0xC6, 0xE2, 0x15}};
inline constexpr CLSID CLSID_lovCursor{
    0xB080DCCB, 0x9A45, 0x4F61, {0xAF, 0x19, 0xDE, 0x94, 0x83, 0x65, 0xF4, 0x62}};

// The platform's schema node class (ILOVField).
inline constexpr CLSID CLSID_LOVField{
    0x10F669EC, 0x6FC6, 0x4909, {0xB6, 0x62, 0x9C, 0x51, 0x32, 0x1A, 0x51, 0xB2}};

OVLOV_INTERFACE_ID(ILOVDataSource, 0x5D20B273, 0x3822, 0x43C3, 0x97, 0x21, 0x9D, 0xCC, 0xF3, 0xFC,
                   0x7D, 0xF3);
OVLOV_INTERFACE_ID(ILOVField, 0x1084E823, 0xA122, 0x4F67, 0xBD, 0x1B, 0x10, 0xAE, 0x41, 0xA6, 0x23,
                   0xB4);
OVLOV_INTERFACE_ID(ILOVContext, 0xF4F9CA7C, 0x2991, 0x43EE, 0xB8, 0x56, 0xEA, 0xD8, 0xF6, 0xC3,
                   0xD5, 0xEE);
OVLOV_INTERFACE_ID(ILOVNode, 0x75D15656, 0x490A, 0x40AA, 0xBE, 0x24, 0x82, 0x3D, 0x98, 0x15, 0xE9,
                   0x94);
OVLOV_INTERFACE_ID(IPromptGroups, 0x43826BB1, 0x7909, 0x4243, 0x93, 0x72, 0xC5, 0x03, 0x1C, 0x0A,
                   0xC7, 0xC8);
OVLOV_INTERFACE_ID(IPromptGroup, 0x08039BAD, 0x8D43, 0x4633, 0x81, 0xAE, 0xCF, 0xC0, 0x55, 0x3D,
                   0x25, 0xC8);
OVLOV_INTERFACE_ID(IPrompts, 0x270A9096, 0x2E1E, 0x4BE8, 0x96, 0xC2, 0x75, 0x4F, 0x6F, 0x93, 0xF6,
                   0x8B);
OVLOV_INTERFACE_ID(IPrompt, 0xF58925D9, 0x11F5, 0x4ECC, 0x8E, 0xEA, 0xF9, 0xEE, 0x39, 0xF4, 0x72,
                   0x58);
OVLOV_INTERFACE_ID(IPromptPickList, 0xC0D16202, 0x2D79, 0x4C56, 0x9F, 0xC5, 0x79, 0x50, 0xAC, 0xB0,
                   0xD1, 0xCC);
OVLOV_INTERFACE_ID(IPromptPickListColumn, 0x313ED379, 0xF415, 0x4601, 0x97, 0x52, 0x5D, 0xCB, 0xCC,
                   0x6D, 0x5E, 0x3F);
OVLOV_INTERFACE_ID(IValues, 0x1B5A44E7, 0x7D4C, 0x440B, 0xAB, 0x74, 0xC8, 0xAD, 0xA8, 0xFD, 0x9F,
                   0x2D);
OVLOV_INTERFACE_ID(IValue, 0xDCB61F0D, 0x8586, 0x4177, 0x9A, 0x78, 0x51, 0xD0, 0xF1, 0x30, 0xB4,
                   0xC3);

// Dispatch ids of ILOVDataSource. The reserved methods have no ids of their own: they get
// 0x60020000 plus their position among the interface's members (a get and a put count as
// two), as a type-library compiler gives them.
inline constexpr DISPID DISPID_LOVDS_Name = 1;
inline constexpr DISPID DISPID_LOVDS_Description = 2;
inline constexpr DISPID DISPID_LOVDS_Schema = 3;
inline constexpr DISPID DISPID_LOVDS_Definition = 4;
inline constexpr DISPID DISPID_LOVDS_EnterpriseToken = 5;
inline constexpr DISPID DISPID_LOVDS_Session = 6;
inline constexpr DISPID DISPID_LOVDS_reserve9 = 0x6002000A;
inline constexpr DISPID DISPID_LOVDS_reserve8 = 0x6002000B;
inline constexpr DISPID DISPID_LOVDS_reserve7 = 0x6002000C;
inline constexpr DISPID DISPID_LOVDS_reserve6 = 0x6002000D;
inline constexpr DISPID DISPID_LOVDS_reserve5 = 0x6002000E;
inline constexpr DISPID DISPID_LOVDS_reserve4 = 0x6002000F;
inline constexpr DISPID DISPID_LOVDS_reserve3 = 0x60020010;
inline constexpr DISPID DISPID_LOVDS_reserve2 = 0x60020011;
inline constexpr DISPID DISPID_LOVDS_reserve1 = 0x60020012;
inline constexpr DISPID DISPID_LOVDS_GetValues = 100;
inline constexpr DISPID DISPID_LOVDS_GetMissingInfo = 101;
inline constexpr DISPID DISPID_LOVDS_SetMissingInfo = 102;
inline constexpr DISPID DISPID_LOVDS_LocaleID = 103;
inline constexpr DISPID DISPID_LOVDS_Clone = 1001;
inline constexpr DISPID DISPID_LOVDS_CopyTo = 1002;
inline constexpr DISPID DISPID_LOVDS_Equals = 1003;
inline constexpr DISPID DISPID_LOVDS_ClassName = 1004;
inline constexpr DISPID DISPID_LOVDS_reserve20 = 0x6002001B;
inline constexpr DISPID DISPID_LOVDS_reserve19 = 0x6002001C;
inline constexpr DISPID DISPID_LOVDS_reserve18 = 0x6002001D;
inline constexpr DISPID DISPID_LOVDS_reserve17 = 0x6002001E;
inline constexpr DISPID DISPID_LOVDS_reserve16 = 0x6002001F;
inline constexpr DISPID DISPID_LOVDS_reserve15 = 0x60020020;
inline constexpr DISPID DISPID_LOVDS_reserve14 = 0x60020021;
inline constexpr DISPID DISPID_LOVDS_reserve13 = 0x60020022;
inline constexpr DISPID DISPID_LOVDS_reserve12 = 0x60020023;
inline constexpr DISPID DISPID_LOVDS_reserve11 = 0x60020024;

// A list of values: its definition, schema and values, and the missing information that
// its values wait for. The deep flags of Clone and CopyTo are optional, VARIANT_TRUE by
// default.
struct ILOVDataSource : public IDispatch {
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT put_Description(BSTR description) = 0;
    virtual HRESULT get_Schema(ILOVField** schema) = 0;
    virtual HRESULT put_Schema(ILOVField* schema) = 0;
    virtual HRESULT get_Definition(VARIANT* definition) = 0;
    virtual HRESULT put_Definition(VARIANT definition) = 0;
    virtual HRESULT put_EnterpriseToken(BSTR token) = 0;
    virtual HRESULT put_Session(VARIANT session) = 0;
    virtual HRESULT reserve9() = 0;
    virtual HRESULT reserve8() = 0;
    virtual HRESULT reserve7() = 0;
    virtual HRESULT reserve6() = 0;
    virtual HRESULT reserve5() = 0;
    virtual HRESULT reserve4() = 0;
    virtual HRESULT reserve3() = 0;
    virtual HRESULT reserve2() = 0;
    virtual HRESULT reserve1() = 0;
    virtual HRESULT GetValues(ILOVContext* context, ITOVStrings* names, ITOVCursor** cursor) = 0;
    virtual HRESULT GetMissingInfo(IPromptGroups** groups) = 0;
    virtual HRESULT SetMissingInfo(IPromptGroups* groups) = 0;
    virtual HRESULT put_LocaleID(ULONG localeId) = 0;
    virtual HRESULT Clone(VARIANT_BOOL deepClone, ILOVDataSource** clone) = 0;
    virtual HRESULT CopyTo(ILOVDataSource* target, VARIANT_BOOL deepCopy) = 0;
    virtual HRESULT Equals(ILOVDataSource* other, VARIANT_BOOL* equal) = 0;
    virtual HRESULT get_ClassName(BSTR* name) = 0;
    virtual HRESULT reserve20() = 0;
    virtual HRESULT reserve19() = 0;
    virtual HRESULT reserve18() = 0;
    virtual HRESULT reserve17() = 0;
    virtual HRESULT reserve16() = 0;
    virtual HRESULT reserve15() = 0;
    virtual HRESULT reserve14() = 0;
    virtual HRESULT reserve13() = 0;
    virtual HRESULT reserve12() = 0;
    virtual HRESULT reserve11() = 0;

protected:
    ~ILOVDataSource() = default;
};

// A node of a schema tree: Child is the next level, Sibling the next description field of
// the same level.
struct ILOVField : public IDispatch {
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Field(ITOVField** field) = 0;
    virtual HRESULT put_Field(ITOVField* field) = 0;
    virtual HRESULT get_Sibling(ILOVField** sibling) = 0;
    virtual HRESULT put_Sibling(ILOVField* sibling) = 0;
    virtual HRESULT get_Child(ILOVField** child) = 0;
    virtual HRESULT put_Child(ILOVField* child) = 0;
    virtual HRESULT get_SortOrder(LOVDSSortOrderEnum* order) = 0;
    virtual HRESULT put_SortOrder(LOVDSSortOrderEnum order) = 0;
    virtual HRESULT Clone(VARIANT_BOOL deepClone, ILOVField** clone) = 0;

protected:
    ~ILOVField() = default;
};

// The values chosen at the higher levels of a cascading prompt, one node per level.
struct ILOVContext : public IDispatch {
    virtual HRESULT GetNodeCount(LONG* count) = 0;
    virtual HRESULT get_Node(LONG index, ILOVNode** node) = 0;

protected:
    ~ILOVContext() = default;
};

// Name: the level's name in the schema. Values: the value chosen at that level (one).
struct ILOVNode : public IDispatch {
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Values(ITOVValues** values) = 0;
    virtual HRESULT put_Values(ITOVValues* values) = 0;

protected:
    ~ILOVNode() = default;
};

struct IPromptGroups : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, IPromptGroup** group) = 0;
    virtual HRESULT Add(IPromptGroup* group) = 0;
    virtual HRESULT Remove(LONG index) = 0;
    // Appends this set's groups to the target: copies of them when deep, else the groups.
    virtual HRESULT CopyTo(IPromptGroups* target, VARIANT_BOOL deepCopy) = 0;

protected:
    ~IPromptGroups() = default;
};

struct IPromptGroup : public IDispatch {
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT put_Description(BSTR description) = 0;
    virtual HRESULT get_prompts(IPrompts** prompts) = 0;
    virtual HRESULT put_prompts(IPrompts* prompts) = 0;
    // The list of values behind the group's prompts, if any.
    virtual HRESULT get_LOVInfo(VARIANT* info) = 0;
    virtual HRESULT put_LOVInfo(VARIANT info) = 0;

protected:
    ~IPromptGroup() = default;
};

struct IPrompts : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, IPrompt** prompt) = 0;
    virtual HRESULT Add(IPrompt* prompt) = 0;

protected:
    ~IPrompts() = default;
};

// Min and Max are texts in the form of the value converter.
struct IPrompt : public IDispatch {
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Description(BSTR* description) = 0;
    virtual HRESULT put_Description(BSTR description) = 0;
    virtual HRESULT get_ValueType(ParameterValueType* type) = 0;
    virtual HRESULT put_ValueType(ParameterValueType type) = 0;
    virtual HRESULT get_AllowMultipleValues(VARIANT_BOOL* allow) = 0;
    virtual HRESULT put_AllowMultipleValues(VARIANT_BOOL allow) = 0;
    virtual HRESULT get_AllowDiscreteValue(VARIANT_BOOL* allow) = 0;
    virtual HRESULT put_AllowDiscreteValue(VARIANT_BOOL allow) = 0;
    virtual HRESULT get_AllowRangeValue(VARIANT_BOOL* allow) = 0;
    virtual HRESULT put_AllowRangeValue(VARIANT_BOOL allow) = 0;
    virtual HRESULT get_AllowCustomValue(VARIANT_BOOL* allow) = 0;
    virtual HRESULT put_AllowCustomValue(VARIANT_BOOL allow) = 0;
    virtual HRESULT get_EditMask(BSTR* mask) = 0;
    virtual HRESULT put_EditMask(BSTR mask) = 0;
    virtual HRESULT get_Values(IValues** values) = 0;
    virtual HRESULT put_Values(IValues* values) = 0;
    virtual HRESULT get_IsPassword(VARIANT_BOOL* isPassword) = 0;
    virtual HRESULT put_IsPassword(VARIANT_BOOL isPassword) = 0;
    virtual HRESULT get_Nullable(VARIANT_BOOL* nullable) = 0;
    virtual HRESULT put_Nullable(VARIANT_BOOL nullable) = 0;
    virtual HRESULT get_pickList(IPromptPickList** pickList) = 0;
    virtual HRESULT put_pickList(IPromptPickList* pickList) = 0;
    virtual HRESULT get_Min(BSTR* min) = 0;
    virtual HRESULT put_Min(BSTR min) = 0;
    virtual HRESULT get_Max(BSTR* max) = 0;
    virtual HRESULT put_Max(BSTR max) = 0;
    virtual HRESULT get_FieldID(BSTR* id) = 0;
    virtual HRESULT put_FieldID(BSTR id) = 0;
    virtual HRESULT get_HasRangeLimit(VARIANT_BOOL* has) = 0;
    virtual HRESULT put_HasRangeLimit(VARIANT_BOOL has) = 0;
    virtual HRESULT get_ValueRequired(VARIANT_BOOL* required) = 0;
    virtual HRESULT put_ValueRequired(VARIANT_BOOL required) = 0;

protected:
    ~IPrompt() = default;
};

// The values a user may pick from: columns, and rows of one value per column.
struct IPromptPickList : public IDispatch {
    virtual HRESULT AddColumn(IPromptPickListColumn* column) = 0;
    virtual HRESULT get_ColumnCount(LONG* count) = 0;
    virtual HRESULT get_Column(LONG index, IPromptPickListColumn** column) = 0;
    virtual HRESULT AddRow(IValues* row) = 0;
    virtual HRESULT get_RowCount(LONG* count) = 0;
    virtual HRESULT get_Row(LONG index, IValues** row) = 0;
    virtual HRESULT get_SortingType(ParameterSortingType* type) = 0;
    virtual HRESULT put_SortingType(ParameterSortingType type) = 0;
    // The column the rows are sorted by.
    virtual HRESULT get_SortingIndex(LONG* index) = 0;
    virtual HRESULT put_SortingIndex(LONG index) = 0;

protected:
    ~IPromptPickList() = default;
};

struct IPromptPickListColumn : public IDispatch {
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_ValueType(ParameterValueType* type) = 0;
    virtual HRESULT put_ValueType(ParameterValueType type) = 0;
    virtual HRESULT get_Visible(VARIANT_BOOL* visible) = 0;
    virtual HRESULT put_Visible(VARIANT_BOOL visible) = 0;

protected:
    ~IPromptPickListColumn() = default;
};

// Items are told apart by QueryInterface (discrete and range values, typelib/prompt.h).
struct IValues : public IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Item(LONG index, IValue** value) = 0;
    virtual HRESULT Add(IValue* value) = 0;
    virtual HRESULT Insert(LONG index, IValue* value) = 0;

protected:
    ~IValues() = default;
};

// A prompt value; its kind's own interface holds its texts.
struct IValue : public IDispatch {
protected:
    ~IValue() = default;
};
