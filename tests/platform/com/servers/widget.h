// The test in-process server "widget": what the tests, the server and the child program
// agree on.
#pragma once

#include "com/objbase.h"

OVLOV_INTERFACE_ID(IWidget, 0xFC815425, 0x508A, 0x47D9, 0xA4, 0xA2, 0xD3, 0x88, 0x08, 0x4E, 0x7B,
                   0x78);

struct IWidget : public IUnknown {
    virtual HRESULT GetAnswer(LONG* value) = 0;

protected:
    ~IWidget() = default;
};

// Something of the test that a widget's last Release calls after the server's count of
// objects has dropped to zero, while that Release is still running in the server library.
struct IReleaseGate {
    virtual void Pass() = 0;

protected:
    ~IReleaseGate() = default;
};

OVLOV_INTERFACE_ID(IWidgetLinger, 0x3B1F6D0A, 0x9C2E, 0x4E57, 0x8A, 0x41, 0x6D, 0x0E, 0x27, 0xB9,
                   0x5C, 0x13);

// Holds a widget's last Release inside the library: the moment in which the library answers
// that it can be unloaded but must not be.
struct IWidgetLinger : public IUnknown {
    virtual HRESULT LingerInRelease(IReleaseGate* gate) = 0;

protected:
    ~IWidgetLinger() = default;
};

inline constexpr CLSID CLSID_Widget{
    0x8E9D87C0, 0x7B60, 0x41C2, {0xA0, 0x5D, 0x1B, 0x1C, 0xE1, 0x8A, 0xD7, 0xBB}};
inline constexpr char16_t kWidgetProgId[] = u"ComTest.Widget.1";
inline constexpr char16_t kWidgetViProgId[] = u"ComTest.Widget";
inline constexpr LONG kWidgetAnswer = 42;

// The ids of the server's type library (its TYPELIB 1 resource).
inline constexpr GUID LIBID_WidgetLib{
    0x0CAC6149, 0x778D, 0x431E, {0x9C, 0x10, 0xCF, 0x49, 0xDD, 0xE6, 0x83, 0xD1}};
