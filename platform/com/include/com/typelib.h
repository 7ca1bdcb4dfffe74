// Type libraries: loading, registration, and a minimal ITypeLib / ITypeInfo that describe a
// library and its types (not their members).
//
// The type library format is a small UTF-8 text of our own. A shared library carries it as
// its resource of type "TYPELIB", id 1; LoadTypeLib also reads it from a plain file.
//
//   # Comment lines start with '#'; blank lines are ignored; leading blanks are ignored,
//   # so the entries of a block may be indented.
//   typelib 1                           the first line: the format and its version
//   library WidgetLib                   the library block, exactly once, before the types
//       uuid {LIBID}                    required
//       version 1.5                     required: major.minor, decimal, each 0..65535
//       lcid 0                          optional, decimal or 0x hex; 0 by default
//       flags hidden                    optional: restricted control hidden hasdiskimage
//       helpstring Widget 1.5 Library   optional: the rest of the line, taken as it stands
//       helpfile widget.hlp             optional
//       helpcontext 0                   optional, decimal or 0x hex
//   interface IWidget                   one block per type, in library order; the kinds are
//       uuid {IID}                      interface, dispinterface, coclass and enum
//       flags dual                      optional: appobject cancreate licensed predeclid
//                                       hidden control dual nonextensible oleautomation
//                                       restricted aggregatable replaceable dispatchable
//                                       reversebind proxy
//       parent IDispatch                optional, interfaces only: a type of this library or
//                                       IUnknown or IDispatch
//       helpstring IWidget Interface
//       helpcontext 0
//   coclass Widget
//       uuid {CLSID}
//       flags cancreate aggregatable
//   enum WidgetColour                   uuid is optional for an enum, required otherwise
//
// A keyword appears at most once per block; type names and ids are unique in a library.
// As in a compiled type library, a dual interface is shown as TKIND_DISPATCH, and "dual"
// implies "oleautomation" and "dispatchable". Malformed text gives TYPE_E_INVDATAREAD, a
// wrong first line TYPE_E_UNSUPFORMAT.
//
// Registration writes what it writes on Windows, with "linux64" in place of "win32" or
// "win64":
//   HKCR\TypeLib\{LIBID}\<major.minor, hex>      default: the help string, else the name
//   HKCR\TypeLib\{LIBID}\<ver>\<lcid hex>\linux64 default: the library's path
//   HKCR\TypeLib\{LIBID}\<ver>\FLAGS             default: the library flags, decimal
//   HKCR\TypeLib\{LIBID}\<ver>\HELPDIR           default: the help folder (when the key is
//                                                new: the library's folder unless given)
// and for every dispinterface (dual ones included) and every oleautomation interface:
//   HKCR\Interface\{IID}                         default: the interface's name
//   HKCR\Interface\{IID}\ProxyStubClsid(32)      default: the automation marshaler's id
//   HKCR\Interface\{IID}\TypeLib                 default: {LIBID}, "Version" = major.minor
#pragma once

#include "com/dispatch.h"

#ifndef TYPE_E_INVDATAREAD
#define TYPE_E_INVDATAREAD static_cast<HRESULT>(0x80028018u)
#endif
#ifndef TYPE_E_UNSUPFORMAT
#define TYPE_E_UNSUPFORMAT static_cast<HRESULT>(0x80028019u)
#endif
#ifndef TYPE_E_INVALIDSTATE
#define TYPE_E_INVALIDSTATE static_cast<HRESULT>(0x80028029u)
#endif
#ifndef TYPE_E_IOERROR
#define TYPE_E_IOERROR static_cast<HRESULT>(0x80028CA2u)
#endif

using HREFTYPE = DWORD;
#define MEMBERID_NIL DISPID_UNKNOWN

enum TYPEKIND : int {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
    TKIND_MAX = 8,
};

enum TYPEFLAGS : WORD {
    TYPEFLAG_FAPPOBJECT = 0x1,
    TYPEFLAG_FCANCREATE = 0x2,
    TYPEFLAG_FLICENSED = 0x4,
    TYPEFLAG_FPREDECLID = 0x8,
    TYPEFLAG_FHIDDEN = 0x10,
    TYPEFLAG_FCONTROL = 0x20,
    TYPEFLAG_FDUAL = 0x40,
    TYPEFLAG_FNONEXTENSIBLE = 0x80,
    TYPEFLAG_FOLEAUTOMATION = 0x100,
    TYPEFLAG_FRESTRICTED = 0x200,
    TYPEFLAG_FAGGREGATABLE = 0x400,
    TYPEFLAG_FREPLACEABLE = 0x800,
    TYPEFLAG_FDISPATCHABLE = 0x1000,
    TYPEFLAG_FREVERSEBIND = 0x2000,
    TYPEFLAG_FPROXY = 0x4000,
};

enum LIBFLAGS : WORD {
    LIBFLAG_FRESTRICTED = 0x1,
    LIBFLAG_FCONTROL = 0x2,
    LIBFLAG_FHIDDEN = 0x4,
    LIBFLAG_FHASDISKIMAGE = 0x8,
};

// Our libraries report SYS_WIN64, the flat 64-bit model; the registry key is "linux64".
enum SYSKIND : int {
    SYS_WIN16 = 0,
    SYS_WIN32 = 1,
    SYS_MAC = 2,
    SYS_WIN64 = 3,
};

enum REGKIND : int {
    REGKIND_DEFAULT = 0,  // as REGKIND_NONE: a library is loaded from a path, never searched
    REGKIND_REGISTER = 1,
    REGKIND_NONE = 2,
};

struct TYPEDESC {
    union {
        TYPEDESC* lptdesc;
        void* lpadesc;
        HREFTYPE hreftype;
    };
    VARTYPE vt;
};

struct IDLDESC {
    ULONG_PTR dwReserved;
    USHORT wIDLFlags;
};

struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};
using LPTLIBATTR = TLIBATTR*;

// cFuncs, cVars, cbSizeVft, cbSizeInstance are 0: members are not described.
struct TYPEATTR {
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    LPOLESTR lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    TYPEDESC tdescAlias;
    IDLDESC idldescType;
};
using LPTYPEATTR = TYPEATTR*;

struct ITypeLib;

OVLOV_INTERFACE_ID(ITypeInfo, 0x00020401, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                   0x46);
OVLOV_INTERFACE_ID(ITypeLib, 0x00020402, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                   0x46);

// The methods kept are those of the Windows interface, in its order.
struct ITypeInfo : public IUnknown {
    virtual HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) = 0;
    // Index 0 of an interface with a parent: the parent. TYPE_E_ELEMENTNOTFOUND otherwise.
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) = 0;
    // MEMBERID_NIL: the type itself. Each out pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                     DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* pTypeAttr) = 0;

protected:
    ~ITypeInfo() = default;
};
using LPTYPEINFO = ITypeInfo*;

struct ITypeLib : public IUnknown {
    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* pTKind) = 0;
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) = 0;
    // index -1: the library itself. Each out pointer may be null.
    virtual HRESULT GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                                     DWORD* pdwHelpContext, BSTR* pBstrHelpFile) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* pTLibAttr) = 0;

protected:
    ~ITypeLib() = default;
};
using LPTYPELIB = ITypeLib*;

// szFile: a shared library (its TYPELIB 1 resource is read) or a file in the text format.
// Errors: TYPE_E_CANTLOADLIBRARY (missing, unreadable, or a library without the resource),
// TYPE_E_UNSUPFORMAT, TYPE_E_INVDATAREAD.
STDAPI LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib);
STDAPI LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib);
// Same major version, minor at least wVerMinor (the highest registered one).
STDAPI LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib);
STDAPI RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
// Removes the keys RegisterTypeLib wrote for that version and lcid (an interface key only
// while it still names this library), and the library's key when no version is left.
STDAPI UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);
// The registered path (a new BSTR); the lcid falls back to its primary language, then to 0.
STDAPI QueryPathOfRegTypeLib(REFGUID guid, USHORT wMaj, USHORT wMin, LCID lcid,
                             LPBSTR lpbstrPathName);
