// The prompt model beyond the type library: the two kinds of prompt value, the value
// converter, and the classes of the prompt objects.
#pragma once

#include "typelib/ovlovlib.h"

OVLOV_INTERFACE_ID(IDiscreteValue, 0xF1B12893, 0xEB72, 0x416C, 0xAD, 0x69, 0xBA, 0xF8, 0xC1, 0x28,
                   0x3F, 0x56);
OVLOV_INTERFACE_ID(IRangeValue, 0xD918FAED, 0xA3AC, 0x4B27, 0xA5, 0xDD, 0x84, 0x89, 0xFE, 0xEB,
                   0xC1, 0x56);
OVLOV_INTERFACE_ID(IValueConverter, 0x3E59CC98, 0x0A12, 0x4409, 0xBB, 0x19, 0xBE, 0x66, 0xDA, 0xA1,
                   0x84, 0x85);

inline constexpr CLSID CLSID_PromptGroups{
    0x822B799C, 0x3132, 0x44CC, {0xAB, 0xA7, 0xAF, 0x8A, 0x5A, 0xB6, 0x05, 0xC9}};
inline constexpr CLSID CLSID_PromptGroup{
    0x590B5F17, 0x5EC7, 0x47C9, {0x9D, 0xD2, 0xAC, 0x2A, 0xA6, 0x3A, 0x7C, 0x0C}};
inline constexpr CLSID CLSID_Prompts{
    0x3C6EA67B, 0xB672, 0x4155, {0x96, 0x2B, 0xC6, 0x16, 0x05, 0xDF, 0xD8, 0x74}};
inline constexpr CLSID CLSID_Prompt{
    0x840403AC, 0x2163, 0x426D, {0xBC, 0xAA, 0xB5, 0x4C, 0xF3, 0x4D, 0x37, 0x18}};
inline constexpr CLSID CLSID_PromptPickList{
    0x95609E3E, 0x7385, 0x4812, {0xA4, 0x59, 0x35, 0xA0, 0xAD, 0x0F, 0xBC, 0x78}};
inline constexpr CLSID CLSID_PromptPickListColumn{
    0xAD03896E, 0xD156, 0x4A43, {0x89, 0x4B, 0x63, 0xD6, 0xCB, 0x9A, 0x6D, 0x38}};
inline constexpr CLSID CLSID_PromptValues{
    0xD74D192E, 0xB713, 0x4E12, {0x89, 0xFA, 0xB4, 0x6A, 0x0C, 0x73, 0x6F, 0xF4}};
inline constexpr CLSID CLSID_DiscreteValue{
    0xD6F7E270, 0x9CDD, 0x429B, {0xA5, 0x58, 0x94, 0xAE, 0x2F, 0xA8, 0x4A, 0xA8}};
inline constexpr CLSID CLSID_RangeValue{
    0x8B36B4DD, 0x3CEC, 0x4C21, {0xB5, 0xF3, 0x6E, 0xE1, 0x6A, 0x88, 0x11, 0x89}};
inline constexpr CLSID CLSID_ValueConverter{
    0x2E53B96A, 0x30B1, 0x4127, {0xA9, 0x7C, 0x24, 0x03, 0x03, 0x6E, 0xE5, 0x43}};

struct IDiscreteValue : public IValue {
    virtual HRESULT get_Value(BSTR* text) = 0;
    virtual HRESULT put_Value(BSTR text) = 0;

protected:
    ~IDiscreteValue() = default;
};

// Bound types take the numbers of OvRangeValueBoundTypeEnum.
struct IRangeValue : public IValue {
    virtual HRESULT get_BeginValue(BSTR* text) = 0;
    virtual HRESULT put_BeginValue(BSTR text) = 0;
    virtual HRESULT get_EndValue(BSTR* text) = 0;
    virtual HRESULT put_EndValue(BSTR text) = 0;
    virtual HRESULT get_LowerBoundType(LONG* type) = 0;
    virtual HRESULT put_LowerBoundType(LONG type) = 0;
    virtual HRESULT get_UpperBoundType(LONG* type) = 0;
    virtual HRESULT put_UpperBoundType(LONG type) = 0;

protected:
    ~IRangeValue() = default;
};

// Typed values and the texts that prompts hold; TextToValue reads what ValueToText writes.
struct IValueConverter : public IDispatch {
    virtual HRESULT ValueToText(ParameterValueType type, LONG locale, VARIANT value,
                                BSTR* text) = 0;
    virtual HRESULT TextToValue(ParameterValueType type, BSTR text, VARIANT* value) = 0;

protected:
    ~IValueConverter() = default;
};
