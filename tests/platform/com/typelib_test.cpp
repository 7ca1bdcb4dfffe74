#include "com/typelib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "com/oleauto.h"
#include "guid_text.h"
#include "servers/widget.h"
#include "test_support.h"
#include "test_text.h"
#include "win32/registry.h"

namespace {

using testsupport::guidText;
using testsupport::widen;

const std::string kWidgetPath = COM_TEST_WIDGET;
const std::string kPlainPath = COM_TEST_PLAIN;

constexpr char kLibrary[] = R"(typelib 1
# a test library
library GadgetLib
    uuid {716C71B3-BA37-4C78-92AE-522AD7C2ADE9}
    version 1.5
    flags hasdiskimage
    helpstring Gadget 1.5 Type Library
    helpfile gadget.hlp
    helpcontext 0x10
interface IGadget
    uuid {C505B6DF-5BD3-4487-B51D-A2B6B3B57951}
    flags dual
    parent IDispatch
    helpstring IGadget Interface
interface IGadgetBase
    uuid {70DFF128-CFBF-4D12-95EB-8F2EB6B7E00E}
    flags oleautomation
    parent IUnknown
interface IGadgetPlain
    uuid {8CF81A63-60EF-41A4-A8FB-CC30D8BC1989}
    parent igadgetbase
dispinterface DGadgetEvents
    uuid {0CAC6149-778D-431E-9C10-CF49DDE683D1}
coclass Gadget
    uuid {8E9D87C0-7B60-41C2-A05D-1B1CE18AD7BB}
    flags cancreate aggregatable
    helpstring Gadget Class
enum GadgetColour
)";

constexpr GUID kLibId{0x716C71B3, 0xBA37, 0x4C78, {0x92, 0xAE, 0x52, 0x2A, 0xD7, 0xC2, 0xAD, 0xE9}};
constexpr GUID kIGadget{
    0xC505B6DF, 0x5BD3, 0x4487, {0xB5, 0x1D, 0xA2, 0xB6, 0xB3, 0xB5, 0x79, 0x51}};

std::u16string take(BSTR b) {
    std::u16string s = b ? std::u16string(b, SysStringLen(b)) : u"<null>";
    SysFreeString(b);
    return s;
}

class TypeLibTest : public testing::Test {
protected:
    // Writes a library text into the test's folder and returns its path.
    std::u16string writeLibrary(const std::string& name, const std::string& text) {
        const std::filesystem::path path = m_dir.path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return widen(path.string());
    }
    std::u16string folder() const { return widen(m_dir.str()); }

    testsupport::TempDir m_dir;
};

std::u16string nameOf(ITypeInfo* info) {
    BSTR name = nullptr;
    EXPECT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    return take(name);
}

ITypeInfo* parentOf(ITypeInfo* info) {
    HREFTYPE ref = 0;
    if (FAILED(info->GetRefTypeOfImplType(0, &ref))) return nullptr;
    ITypeInfo* parent = nullptr;
    EXPECT_EQ(info->GetRefTypeInfo(ref, &parent), S_OK);
    return parent;
}

TEST_F(TypeLibTest, DescribesTheLibraryAndItsTypes) {
    ITypeLib* lib = nullptr;
    ASSERT_EQ(LoadTypeLib(writeLibrary("gadget.tlb", kLibrary).c_str(), &lib), S_OK);

    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, kLibId);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 5);
    EXPECT_EQ(attr->lcid, 0u);
    EXPECT_EQ(attr->syskind, SYS_WIN64);
    EXPECT_EQ(attr->wLibFlags, LIBFLAG_FHASDISKIMAGE);
    lib->ReleaseTLibAttr(attr);

    BSTR name = nullptr, doc = nullptr, file = nullptr;
    DWORD context = 0;
    ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, &context, &file), S_OK);
    EXPECT_EQ(take(name), u"GadgetLib");
    EXPECT_EQ(take(doc), u"Gadget 1.5 Type Library");
    EXPECT_EQ(take(file), u"gadget.hlp");
    EXPECT_EQ(context, 0x10u);
    EXPECT_EQ(lib->GetDocumentation(6, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);

    struct Expected {
        const char16_t* name;
        TYPEKIND kind;
        WORD flags;
        WORD implTypes;
    };
    const Expected expected[] = {
        {u"IGadget", TKIND_DISPATCH,
         TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE, 1},
        {u"IGadgetBase", TKIND_INTERFACE, TYPEFLAG_FOLEAUTOMATION, 1},
        {u"IGadgetPlain", TKIND_INTERFACE, 0, 1},
        {u"DGadgetEvents", TKIND_DISPATCH, 0, 0},
        {u"Gadget", TKIND_COCLASS, TYPEFLAG_FCANCREATE | TYPEFLAG_FAGGREGATABLE, 0},
        {u"GadgetColour", TKIND_ENUM, 0, 0},
    };
    ASSERT_EQ(lib->GetTypeInfoCount(), 6u);
    for (UINT i = 0; i < 6; ++i) {
        TYPEKIND kind;
        ASSERT_EQ(lib->GetTypeInfoType(i, &kind), S_OK);
        EXPECT_EQ(kind, expected[i].kind);
        ITypeInfo* info = nullptr;
        ASSERT_EQ(lib->GetTypeInfo(i, &info), S_OK);
        EXPECT_EQ(nameOf(info), expected[i].name);
        TYPEATTR* type = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
        EXPECT_EQ(type->typekind, expected[i].kind) << i;
        EXPECT_EQ(type->wTypeFlags, expected[i].flags) << i;
        EXPECT_EQ(type->cImplTypes, expected[i].implTypes) << i;
        EXPECT_EQ(type->cFuncs, 0);
        info->ReleaseTypeAttr(type);
        info->Release();
    }

    ITypeInfo* gadget = nullptr;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kIGadget, &gadget), S_OK);
    BSTR help = nullptr;
    ASSERT_EQ(gadget->GetDocumentation(MEMBERID_NIL, nullptr, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(take(help), u"IGadget Interface");
    EXPECT_EQ(gadget->GetDocumentation(1, &name, nullptr, nullptr, nullptr),
              TYPE_E_ELEMENTNOTFOUND);
    ITypeInfo* other = nullptr;
    EXPECT_EQ(lib->GetTypeInfoOfGuid(IID_IUnknown, &other), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(lib->GetTypeInfo(6, &other), TYPE_E_ELEMENTNOTFOUND);

    // A type info keeps its library alive.
    lib->Release();
    ITypeLib* containing = nullptr;
    UINT index = 99;
    ASSERT_EQ(gadget->GetContainingTypeLib(&containing, &index), S_OK);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(containing->GetTypeInfoCount(), 6u);

    // Parents: IDispatch and IUnknown come from the standard library.
    ITypeInfo* dispatch = parentOf(gadget);
    ASSERT_NE(dispatch, nullptr);
    EXPECT_EQ(nameOf(dispatch), u"IDispatch");
    TYPEATTR* type = nullptr;
    ASSERT_EQ(dispatch->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->guid, IID_IDispatch);
    dispatch->ReleaseTypeAttr(type);
    ITypeInfo* unknown = parentOf(dispatch);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(nameOf(unknown), u"IUnknown");
    EXPECT_EQ(parentOf(unknown), nullptr);
    unknown->Release();
    dispatch->Release();

    // ... and a parent in the same library, named in any case.
    ITypeInfo* plain = nullptr;
    ASSERT_EQ(containing->GetTypeInfo(2, &plain), S_OK);
    ITypeInfo* base = parentOf(plain);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(nameOf(base), u"IGadgetBase");
    base->Release();
    plain->Release();
    containing->Release();
    gadget->Release();
}

TEST_F(TypeLibTest, RefusesMalformedText) {
    const std::string head = "typelib 1\nlibrary L\nuuid {716C71B3-BA37-4C78-92AE-522AD7C2ADE9}\n";
    struct Case {
        std::string text;
        HRESULT expected;
    };
    const Case cases[] = {
        {"", TYPE_E_UNSUPFORMAT},
        {"typelib 2\n", TYPE_E_UNSUPFORMAT},
        {"library L\n", TYPE_E_UNSUPFORMAT},
        {head, TYPE_E_INVDATAREAD},                                 // no version
        {head + "version 1\n", TYPE_E_INVDATAREAD},                 // not major.minor
        {head + "version 1.70000\n", TYPE_E_INVDATAREAD},           // out of range
        {head + "version 1.0\nversion 1.1\n", TYPE_E_INVDATAREAD},  // twice
        {head + "version 1.0\ncolour red\n", TYPE_E_INVDATAREAD},   // unknown keyword
        {head + "version 1.0\nflags shiny\n", TYPE_E_INVDATAREAD},  // unknown flag
        {head + "version 1.0\nlcid 12x\n", TYPE_E_INVDATAREAD},
        {head + "version 1.0\ninterface I\n", TYPE_E_INVDATAREAD},  // no uuid
        {head + "version 1.0\ninterface I\nuuid {716C71B3}\n", TYPE_E_INVDATAREAD},
        {head + "version 1.0\ncoclass C\nuuid {716C71B3-BA37-4C78-92AE-522AD7C2ADE9}\n"
                "parent IUnknown\n",
         TYPE_E_INVDATAREAD},  // parent of a coclass
        {head + "version 1.0\ninterface I\nuuid {716C71B3-BA37-4C78-92AE-522AD7C2ADEA}\n"
                "parent INowhere\n",
         TYPE_E_INVDATAREAD},
        {head + "version 1.0\ninterface I\nuuid {716C71B3-BA37-4C78-92AE-522AD7C2ADEA}\n"
                "parent J\ninterface J\nuuid {716C71B3-BA37-4C78-92AE-522AD7C2ADEB}\nparent I\n",
         TYPE_E_INVDATAREAD},                                          // a loop
        {head + "version 1.0\nenum E\nenum e\n", TYPE_E_INVDATAREAD},  // same name
        {head + "version 1.0\ninterface I\nuuid {716C71B3-BA37-4C78-92AE-522AD7C2ADEA}\n"
                "coclass C\nuuid {716C71B3-BA37-4C78-92AE-522AD7C2ADEA}\n",
         TYPE_E_INVDATAREAD},  // same id
        {head + "version 1.0\ninterface I\nuuid {716C71B3-BA37-4C78-92AE-522AD7C2ADEA}\n"
                "parent i\n",
         TYPE_E_INVDATAREAD},                                                // its own parent
        {head + "version 1.0\nhelpstring bad \xC3(\n", TYPE_E_INVDATAREAD},  // not UTF-8
        {"typelib 1\ninterface I\n", TYPE_E_INVDATAREAD},                    // no library first
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        ITypeLib* lib = reinterpret_cast<ITypeLib*>(1);
        EXPECT_EQ(LoadTypeLib(writeLibrary("bad" + std::to_string(i), cases[i].text).c_str(), &lib),
                  cases[i].expected)
            << i;
        EXPECT_EQ(lib, nullptr);
    }
    ITypeLib* lib = nullptr;
    EXPECT_EQ(LoadTypeLib((folder() + u"/missing.tlb").c_str(), &lib), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(LoadTypeLib(widen(kPlainPath).c_str(), &lib), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(LoadTypeLib(nullptr, &lib), E_INVALIDARG);
}

// A long library of chained interfaces (each the parent of the next) is read in one pass per
// step; the same chain closed into a loop is refused.
TEST_F(TypeLibTest, LongChainsAreReadAndLoopsInThemRefused) {
    constexpr unsigned kCount = 50000;
    auto chain = [&](bool closed) {
        std::string text =
            "typelib 1\nlibrary Chain\nuuid {716C71B3-BA37-4C78-92AE-522AD7C2ADE9}\n"
            "version 1.0\n";
        char line[128];
        for (unsigned i = 0; i < kCount; ++i) {
            std::snprintf(line, sizeof line,
                          "interface I%u\nuuid {1C0A0000-0000-0000-0000-%012x}\n", i, i);
            text += line;
            if (i > 0 || closed) {
                std::snprintf(line, sizeof line, "parent I%u\n", i > 0 ? i - 1 : kCount - 1);
                text += line;
            }
        }
        return text;
    };
    ITypeLib* lib = nullptr;
    ASSERT_EQ(LoadTypeLib(writeLibrary("chain.tlb", chain(false)).c_str(), &lib), S_OK);
    EXPECT_EQ(lib->GetTypeInfoCount(), kCount);
    ITypeInfo* last = nullptr;
    ASSERT_EQ(lib->GetTypeInfo(kCount - 1, &last), S_OK);
    ITypeInfo* parent = parentOf(last);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(nameOf(parent), u"I" + widen(std::to_string(kCount - 2)));
    parent->Release();
    last->Release();
    lib->Release();
    lib = reinterpret_cast<ITypeLib*>(1);
    EXPECT_EQ(LoadTypeLib(writeLibrary("loop.tlb", chain(true)).c_str(), &lib), TYPE_E_INVDATAREAD);
    EXPECT_EQ(lib, nullptr);
}

TEST_F(TypeLibTest, ReadsTheResourceOfASharedLibrary) {
    ITypeLib* lib = nullptr;
    ASSERT_EQ(LoadTypeLib(widen(kWidgetPath).c_str(), &lib), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(take(name), u"WidgetLib");
    ITypeInfo* info = nullptr;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(CLSID_Widget, &info), S_OK);
    EXPECT_EQ(nameOf(info), u"Widget");
    info->Release();
    lib->Release();
}

// Every key and value under HKEY_CLASSES_ROOT: "path" marks a key, "path|name" a value.
using Snapshot = std::map<std::u16string, std::u16string>;

void snapshotKey(HKEY key, const std::u16string& path, Snapshot& out) {
    out[path] = u"<key>";
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD nameLength = 256;
        BYTE data[1024];
        DWORD dataLength = sizeof(data);
        DWORD type = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &dataLength) !=
            ERROR_SUCCESS)
            break;
        std::u16string value(reinterpret_cast<const char16_t*>(data), dataLength / 2);
        while (!value.empty() && value.back() == 0) value.pop_back();
        out[path + u"|" + std::u16string(name, nameLength)] = value;
    }
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY sub = nullptr;
        const std::u16string subName(name, nameLength);
        ASSERT_EQ(RegOpenKeyExW(key, subName.c_str(), 0, KEY_READ, &sub), ERROR_SUCCESS);
        snapshotKey(sub, path.empty() ? subName : path + u"\\" + subName, out);
        RegCloseKey(sub);
    }
}

Snapshot snapshot() {
    Snapshot out;
    snapshotKey(HKEY_CLASSES_ROOT, u"", out);
    return out;
}

Snapshot difference(const Snapshot& after, const Snapshot& before) {
    Snapshot added;
    for (const auto& [k, v] : after) {
        auto it = before.find(k);
        if (it == before.end() || it->second != v) added[k] = v;
    }
    return added;
}

void setDefault(const std::u16string& path, const std::u16string& value) {
    ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, path.c_str(), REG_SZ, value.c_str(), 0),
              ERROR_SUCCESS);
}

TEST_F(TypeLibTest, RegistrationWritesAndRemovesExactlyItsKeys) {
    // What a machine already has: the roots, and entries of other libraries.
    setDefault(u"TypeLib\\{00020430-0000-0000-C000-000000000046}\\2.0", u"OLE Automation");
    setDefault(u"Interface\\{00020400-0000-0000-C000-000000000046}", u"IDispatch");
    // Another version of the same library, which must stay when this one goes.
    const std::u16string otherPath =
        writeLibrary("gadget2.tlb",
                     "typelib 1\nlibrary GadgetLib\nuuid {716C71B3-BA37-4C78-92AE-522AD7C2ADE9}\n"
                     "version 2.0\ncoclass Gadget\nuuid {8E9D87C0-7B60-41C2-A05D-1B1CE18AD7BB}\n");
    ITypeLib* lib2 = nullptr;
    ASSERT_EQ(LoadTypeLib(otherPath.c_str(), &lib2), S_OK);
    ASSERT_EQ(RegisterTypeLib(lib2, otherPath.c_str(), u"/help"), S_OK);
    lib2->Release();
    const Snapshot before = snapshot();

    const std::u16string path = writeLibrary("gadget.tlb", kLibrary);
    ITypeLib* lib = nullptr;
    ASSERT_EQ(LoadTypeLib(path.c_str(), &lib), S_OK);
    ASSERT_EQ(RegisterTypeLib(lib, path.c_str(), nullptr), S_OK);
    lib->Release();

    const std::u16string libKey = u"TypeLib\\" + guidText(kLibId);
    const std::u16string v = libKey + u"\\1.5";
    Snapshot expected = {
        {v, u"<key>"},
        {v + u"|", u"Gadget 1.5 Type Library"},
        {v + u"\\0", u"<key>"},
        {v + u"\\0\\linux64", u"<key>"},
        {v + u"\\0\\linux64|", path},
        {v + u"\\FLAGS", u"<key>"},
        {v + u"\\FLAGS|", u"8"},
        {v + u"\\HELPDIR", u"<key>"},
        {v + u"\\HELPDIR|", folder()},  // none given: the library's folder
    };
    const char16_t* marshaler = u"{00020424-0000-0000-C000-000000000046}";
    for (const auto& [iid, name] :
         {std::pair<const char16_t*, const char16_t*>{u"{C505B6DF-5BD3-4487-B51D-A2B6B3B57951}",
                                                      u"IGadget"},
          {u"{70DFF128-CFBF-4D12-95EB-8F2EB6B7E00E}", u"IGadgetBase"},
          {u"{0CAC6149-778D-431E-9C10-CF49DDE683D1}", u"DGadgetEvents"}}) {
        const std::u16string k = u"Interface\\" + std::u16string(iid);
        for (const char16_t* sub : {u"", u"\\ProxyStubClsid", u"\\ProxyStubClsid32", u"\\TypeLib"})
            expected[k + sub] = u"<key>";
        expected[k + u"|"] = name;
        expected[k + u"\\ProxyStubClsid|"] = marshaler;
        expected[k + u"\\ProxyStubClsid32|"] = marshaler;
        expected[k + u"\\TypeLib|"] = guidText(kLibId);
        expected[k + u"\\TypeLib|Version"] = u"1.5";
    }
    EXPECT_EQ(difference(snapshot(), before), expected);

    BSTR found = nullptr;
    ASSERT_EQ(QueryPathOfRegTypeLib(kLibId, 1, 5, 0x409, &found), S_OK);  // falls back to 0
    EXPECT_EQ(take(found), path);
    ASSERT_EQ(QueryPathOfRegTypeLib(kLibId, 1, 2, 0, &found), S_OK);  // a higher minor serves
    EXPECT_EQ(take(found), path);
    EXPECT_EQ(QueryPathOfRegTypeLib(kLibId, 1, 6, 0, &found), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(QueryPathOfRegTypeLib(kLibId, 3, 0, 0, &found), TYPE_E_LIBNOTREGISTERED);
    ITypeLib* loaded = nullptr;
    ASSERT_EQ(LoadRegTypeLib(kLibId, 2, 0, 0, &loaded), S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(loaded->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->wMajorVerNum, 2);
    loaded->ReleaseTLibAttr(attr);
    loaded->Release();

    ASSERT_EQ(UnRegisterTypeLib(kLibId, 1, 5, 0, SYS_WIN64), S_OK);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(UnRegisterTypeLib(kLibId, 1, 5, 0, SYS_WIN64), TYPE_E_REGISTRYACCESS);

    ASSERT_EQ(UnRegisterTypeLib(kLibId, 2, 0, 0, SYS_WIN64), S_OK);
    const Snapshot now = snapshot();
    EXPECT_EQ(now.count(libKey), 0u);  // no version left: the library's key goes
    EXPECT_EQ(now.count(u"TypeLib\\{00020430-0000-0000-C000-000000000046}\\2.0"), 1u);
    EXPECT_EQ(now.count(u"Interface\\{00020400-0000-0000-C000-000000000046}"), 1u);
}

TEST_F(TypeLibTest, InterfaceClaimedByAnotherLibraryStays) {
    const std::u16string path = writeLibrary("gadget.tlb", kLibrary);
    ITypeLib* lib = nullptr;
    ASSERT_EQ(LoadTypeLibEx(path.c_str(), REGKIND_REGISTER, &lib), S_OK);
    lib->Release();
    BSTR found = nullptr;
    ASSERT_EQ(QueryPathOfRegTypeLib(kLibId, 1, 5, 0, &found), S_OK);
    EXPECT_EQ(take(found), path);

    const std::u16string claimed = u"Interface\\{70DFF128-CFBF-4D12-95EB-8F2EB6B7E00E}\\TypeLib";
    setDefault(claimed, u"{00020430-0000-0000-C000-000000000046}");
    ASSERT_EQ(UnRegisterTypeLib(kLibId, 1, 5, 0, SYS_WIN64), S_OK);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, claimed.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Interface\\{C505B6DF-5BD3-4487-B51D-A2B6B3B57951}",
                            0, KEY_READ, &key),
              ERROR_SUCCESS);

    ASSERT_EQ(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib), S_OK);
    lib->Release();
    EXPECT_EQ(QueryPathOfRegTypeLib(kLibId, 1, 5, 0, &found), TYPE_E_LIBNOTREGISTERED);
}

}  // namespace
