// Error objects: the rich error information that a COM method leaves on its thread.
#pragma once

#include "com/oatypes.h"

OVLOV_INTERFACE_ID(IErrorInfo, 0x1CF2B120, 0x547D, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1,
                   0x19);
OVLOV_INTERFACE_ID(ICreateErrorInfo, 0x22F03340, 0x547D, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B,
                   0xD1, 0x19);
OVLOV_INTERFACE_ID(ISupportErrorInfo, 0xDF0B3D60, 0x548F, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B,
                   0x2B, 0xD1, 0x19);

struct IErrorInfo : public IUnknown {
    virtual HRESULT GetGUID(GUID* pGUID) = 0;
    virtual HRESULT GetSource(BSTR* pBstrSource) = 0;
    virtual HRESULT GetDescription(BSTR* pBstrDescription) = 0;
    virtual HRESULT GetHelpFile(BSTR* pBstrHelpFile) = 0;
    virtual HRESULT GetHelpContext(DWORD* pdwHelpContext) = 0;

protected:
    ~IErrorInfo() = default;
};
using LPERRORINFO = IErrorInfo*;

struct ICreateErrorInfo : public IUnknown {
    virtual HRESULT SetGUID(REFGUID rguid) = 0;
    virtual HRESULT SetSource(LPOLESTR szSource) = 0;
    virtual HRESULT SetDescription(LPOLESTR szDescription) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR szHelpFile) = 0;
    virtual HRESULT SetHelpContext(DWORD dwHelpContext) = 0;

protected:
    ~ICreateErrorInfo() = default;
};
using LPCREATEERRORINFO = ICreateErrorInfo*;

struct ISupportErrorInfo : public IUnknown {
    virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};
using LPSUPPORTERRORINFO = ISupportErrorInfo*;

// A new, empty error object (it also answers IErrorInfo). Its texts are copied on Set and
// handed out as new BSTRs on Get; a text never set is handed out as null.
STDAPI CreateErrorInfo(ICreateErrorInfo** pperrinfo);
// Makes perrinfo (which may be null: clears) the calling thread's error object. The
// previous one is released. dwReserved must be 0.
STDAPI SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// Hands the calling thread's error object to the caller and clears it; S_FALSE (and null)
// when there is none. dwReserved must be 0.
STDAPI GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
