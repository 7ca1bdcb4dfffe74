// Interfaces and class ids of the ATL tests, shared by the tests and the test server module.
#pragma once

#include "com/dispatch.h"

OVLOV_INTERFACE_ID(IAtlTestValue, 0x5A1E0001, 0x7A11, 0x4C0E, 0x90, 0x01, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0x01);
OVLOV_INTERFACE_ID(IAtlTestName, 0x5A1E0002, 0x7A11, 0x4C0E, 0x90, 0x01, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0x02);
OVLOV_INTERFACE_ID(IAtlTestOther, 0x5A1E0003, 0x7A11, 0x4C0E, 0x90, 0x01, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0x03);

struct IAtlTestValue : public IUnknown {
    virtual HRESULT GetValue(LONG* value) = 0;

protected:
    ~IAtlTestValue() = default;
};

// A dual interface: IDispatch, then its own methods.
struct IAtlTestName : public IDispatch {
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;
    virtual HRESULT Fail(BSTR text) = 0;

protected:
    ~IAtlTestName() = default;
};

struct IAtlTestOther : public IUnknown {
    virtual HRESULT Ping() = 0;

protected:
    ~IAtlTestOther() = default;
};

// The class and type library of the test server module.
inline constexpr CLSID CLSID_AtlTestServerThing{
    0x5A1E1001, 0x7A11, 0x4C0E, {0x90, 0x01, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01}};
inline constexpr GUID LIBID_AtlTestServerLib{
    0x5A1E2001, 0x7A11, 0x4C0E, {0x90, 0x01, 0x20, 0x00, 0x00, 0x00, 0x00, 0x01}};
