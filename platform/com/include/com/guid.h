// GUIDs and the COM interface declaration helpers.
#pragma once

#include <cstring>

#include "win32/errors.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using UUID = GUID;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

extern const GUID GUID_NULL;
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL

// An interface id is tied to its C++ type, so that __uuidof(I) and IID_PPV_ARGS work:
//   OVLOV_INTERFACE_ID(IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0,0x00, 0,0,0,0,0,0x46)
template <class T>
struct InterfaceId;

#define OVLOV_INTERFACE_ID(itf, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)              \
    struct itf;                                                                           \
    template <>                                                                           \
    struct InterfaceId<itf> {                                                             \
        static constexpr GUID value{l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};         \
    };                                                                                    \
    inline constexpr const GUID& IID_##itf = InterfaceId<itf>::value

#define __uuidof(T) (InterfaceId<std::remove_cv_t<std::remove_pointer_t<T>>>::value)
#define IID_PPV_ARGS(pp) __uuidof(**(pp)), reinterpret_cast<void**>(pp)

#define STDMETHOD(method) virtual HRESULT method
#define STDMETHOD_(type, method) virtual type method
#define STDMETHODIMP HRESULT
#define STDMETHODIMP_(type) type
#define STDAPI extern "C" HRESULT
#define STDAPI_(type) extern "C" type
#define PURE = 0
#define THIS_
#define THIS void
