// The shared COM interfaces: their slot order, their ids, and the type library's text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "com/objbase.h"
#include "com/oleauto.h"
#include "com/typelib.h"
#include "guid_text.h"
#include "ovlov/ovlov_private_i.h"
#include "typelib/enterprise.h"
#include "typelib/ovlovlib.h"
#include "typelib/prompt.h"
#include "typelib/tov.h"
#include "typelib/xmlpersist.h"

namespace {

using testsupport::guidText;

// Checks the binary contract of the shared COM interfaces: the positions of their virtual
// functions, the distinctness of their ids, and the content of the type library built for them.
// The layout tests read slots out of member pointers with slotOf and compare them with
// written-down numbers. The library tests load the file, walk it in step with kTypes, then
// register it and load it again by id and version. Strings and descriptions fetched from COM
// belong to the caller and are given back by hand or by small helpers.
constexpr std::size_t kNotVirtual = static_cast<std::size_t>(-1);

// The vtable slot of a virtual member function, as the compiler lays it out. Under the
// Itanium C++ ABI a pointer to a virtual member holds the byte offset of its vtable entry,
// plus 1 (on ARM the offset as is, with the flag in the adjustment).
template <class C, class F>
std::size_t slotOf(F C::*member) {
    // Mirrors the two words of the ABI's member pointer. For a non-virtual member ptr is the
    // function's address; adj is the adjustment applied to the object pointer, and on ARM it also
    // carries the virtual flag.
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } rep;
    // On an ABI with member pointers of another size the build stops here instead of the slots
    // being misread.
    static_assert(sizeof(member) == sizeof(rep));
    // Copied as bytes, since the language has no conversion from a member pointer to integers and
    // reading it through another type is undefined.
    std::memcpy(&rep, &member, sizeof(rep));
#if defined(__arm__) || defined(__aarch64__)
    // The flag is the low bit of adj and ptr is the plain offset: with 8-byte pointers, offset 56
    // is slot 7.
    if ((rep.adj & 1) == 0) return kNotVirtual;
    return rep.ptr / sizeof(void*);
#else
    // An odd ptr marks a virtual member. With 8-byte pointers slot 7 lies at offset 56 and is
    // stored as 57, and (57 - 1) / 8 gives 7 back. For a non-virtual member the result is
    // kNotVirtual, the largest size_t, which matches no expected slot and so fails the test.
    if ((rep.ptr & 1) == 0) return kNotVirtual;
    return (rep.ptr - 1) / sizeof(void*);
#endif
}

struct Slot {
    const char* method;
    std::size_t actual;
    std::size_t expected;
};
// Derives both the message text and the member pointer from one mention of the method, so the two
// cannot differ. The method must not be overloaded, as &itf::method would then be ambiguous.
#define SLOT(itf, method, expected)                       \
    Slot {                                                \
#itf "::" #method, slotOf(&itf::method), expected \
    }

// COM clients call by slot number, so a method inserted, removed or moved breaks callers built
// against another order. Slots count from 0: IUnknown takes 0 to 2 and IDispatch 3 to 6, so a
// dispatch interface's first own method is in slot 7, like get_CurrentRecord, and a plain
// interface's in slot 3, like GetTypeName.
TEST(InterfaceLayout, KeyMethodsSitInTheirSlots) {
    // The rows are samples. reserve9 at 17 and reserve1 at 25, for example, fix both ends of a run
    // of nine slots, and GetValues at 26 shows that nothing comes between.
    const Slot slots[] = {
        SLOT(ILOVDataSource, get_Name, 7),
        SLOT(ILOVDataSource, put_Session, 16),
        SLOT(ILOVDataSource, reserve9, 17),
        SLOT(ILOVDataSource, reserve1, 25),
        SLOT(ILOVDataSource, GetValues, 26),
        SLOT(ILOVDataSource, GetMissingInfo, 27),
        SLOT(ILOVDataSource, SetMissingInfo, 28),
        SLOT(ILOVDataSource, put_LocaleID, 29),
        SLOT(ILOVDataSource, Clone, 30),
        SLOT(ILOVDataSource, get_ClassName, 33),
        SLOT(ILOVDataSource, reserve20, 34),
        SLOT(ILOVDataSource, reserve11, 43),
        SLOT(ITOVCursor, get_CurrentRecord, 7),
        SLOT(ITOVCursor, MoveFirst, 8),
        SLOT(ITOVCursor, MoveNext, 10),
        SLOT(ITOVCursor, MoveTo, 12),
        SLOT(ITOVCursor, get_RecordCount, 15),
        SLOT(ITOVCursor, get_CurrentRecordNumber, 17),
        SLOT(ITOVCursor, get_IsEOF, 18),
        SLOT(ITOVCursor, reserved10, 19),
        SLOT(ITOVCursor, reserved1, 28),
        SLOT(ITOVRecordStore, AppendRecords, 29),
        SLOT(ITOVQueryDefinition, Clone, 7),
        SLOT(IOVSAXEventHandler, StartElement, 3),
        SLOT(IOVSAXEventHandler, OnObjectValue, 6),
        SLOT(IOVSAXEventHandler, OnBoolValue, 12),
        SLOT(IOVXmlSerialize, GetTypeName, 3),
        SLOT(IOVXmlSerialize, Serialize, 6),
        SLOT(ISPersistXml, GetSupportedInterfaces, 3),
        SLOT(ISPersistXml, Load, 6),
        SLOT(ISPersistXml, reserve1, 7),
        SLOT(IXmlSaxWriter, StartElement, 9),
        SLOT(IXmlSaxWriter, WriteString, 12),
        SLOT(IXmlSaxWriter, WriteVariant, 17),
        SLOT(IXmlSaxWriter, WriteObjectItem, 20),
        SLOT(IXmlSerializationContext, GetObjectId, 4),
        SLOT(IXmlSerializationContext, RegisterObjectId, 6),
        SLOT(IXmlSerializationContext, GetFlags, 19),
        SLOT(IXmlSerializationContext, GetObjectCreator, 22),
        SLOT(IXmlSerializationContext, RegisterContent, 25),
        SLOT(IXmlSerializationContext, SetVersion, 27),
        SLOT(IXmlObjectCreator, CreateObject, 3),
        SLOT(ILOVReport, CreateDocument, 3),
        SLOT(IReportData, GetReportData, 3),
        SLOT(IJavaServer, StartUp, 3),
        SLOT(IJavaServer, ShutDown, 4),
    };
    for (const Slot& s : slots) EXPECT_EQ(s.actual, s.expected) << s.method;
}

// A reserved method's dispatch id is 0x60020000 plus its position after IDispatch.
TEST(InterfaceLayout, ReservedDispatchIdsFollowTheSlots) {
    struct Reserved {
        const char* method;
        std::size_t slot;
        DISPID dispid;
    };
// From n come the text, the member pointer and, by token pasting, the DISPID_LOVDS_ constant, so a
// row can't pair one method's slot with another's id.
#define RESERVED(n)                                      \
    Reserved {                                           \
#n, slotOf(&ILOVDataSource::n), DISPID_LOVDS_##n \
    }
    const Reserved reserved[] = {
        RESERVED(reserve9),  RESERVED(reserve8),  RESERVED(reserve7),  RESERVED(reserve6),
        RESERVED(reserve5),  RESERVED(reserve4),  RESERVED(reserve3),  RESERVED(reserve2),
        RESERVED(reserve1),  RESERVED(reserve20), RESERVED(reserve19), RESERVED(reserve18),
        RESERVED(reserve17), RESERVED(reserve16), RESERVED(reserve15), RESERVED(reserve14),
        RESERVED(reserve13), RESERVED(reserve12), RESERVED(reserve11),
    };
#undef RESERVED
    // 7 is the number of slots that IUnknown and IDispatch occupy. reserve9 in slot 17 gives
    // 0x60020000 + 10 = 0x6002000A, and reserve20 in slot 34 gives 0x60020000 + 27 = 0x6002001B.
    for (const Reserved& r : reserved)
        EXPECT_EQ(r.dispid, static_cast<DISPID>(0x60020000 + r.slot - 7)) << r.method;
}

// Interface, class and library ids share one table, so a clash between the kinds is found as well
// as one within a kind.
TEST(InterfaceIds, AreAllDistinct) {
    struct Id {
        const char* name;
        GUID guid;
    };
    // GUID_NULL has a row of its own, so an id that was left null fails as a repeat. An id is
    // covered only once it has a row here.
    const Id ids[] = {
        {"IID_IUnknown", IID_IUnknown},
        {"IID_IDispatch", IID_IDispatch},
        {"GUID_NULL", GUID_NULL},
        {"IID_ILOVDataSource", IID_ILOVDataSource},
        {"IID_ILOVField", IID_ILOVField},
        {"IID_ILOVContext", IID_ILOVContext},
        {"IID_ILOVNode", IID_ILOVNode},
        {"IID_IPromptGroups", IID_IPromptGroups},
        {"IID_IPromptGroup", IID_IPromptGroup},
        {"IID_IPrompts", IID_IPrompts},
        {"IID_IPrompt", IID_IPrompt},
        {"IID_IPromptPickList", IID_IPromptPickList},
        {"IID_IPromptPickListColumn", IID_IPromptPickListColumn},
        {"IID_IValues", IID_IValues},
        {"IID_IValue", IID_IValue},
        {"LIBID_OVLOVLib", LIBID_OVLOVLib},
        {"CLSID_ReportLOVDataSource", CLSID_ReportLOVDataSource},
        {"CLSID_NXLOVDataSource", CLSID_NXLOVDataSource},
        {"CLSID_lovCursor", CLSID_lovCursor},
        {"CLSID_LOVField", CLSID_LOVField},
        {"IID_IDiscreteValue", IID_IDiscreteValue},
        {"IID_IRangeValue", IID_IRangeValue},
        {"IID_IValueConverter", IID_IValueConverter},
        {"CLSID_PromptGroups", CLSID_PromptGroups},
        {"CLSID_PromptGroup", CLSID_PromptGroup},
        {"CLSID_Prompts", CLSID_Prompts},
        {"CLSID_Prompt", CLSID_Prompt},
        {"CLSID_PromptPickList", CLSID_PromptPickList},
        {"CLSID_PromptPickListColumn", CLSID_PromptPickListColumn},
        {"CLSID_PromptValues", CLSID_PromptValues},
        {"CLSID_DiscreteValue", CLSID_DiscreteValue},
        {"CLSID_RangeValue", CLSID_RangeValue},
        {"CLSID_ValueConverter", CLSID_ValueConverter},
        {"IID_ITOVField", IID_ITOVField},
        {"IID_ITOVFields", IID_ITOVFields},
        {"IID_ITOVDatabaseField", IID_ITOVDatabaseField},
        {"IID_ITOVParameterField", IID_ITOVParameterField},
        {"IID_ITOVStrings", IID_ITOVStrings},
        {"IID_ITOVValue", IID_ITOVValue},
        {"IID_ITOVValues", IID_ITOVValues},
        {"IID_ITOVParameterDiscreteValue", IID_ITOVParameterDiscreteValue},
        {"IID_ITOVParameterRangeValue", IID_ITOVParameterRangeValue},
        {"IID_ITOVPropertyBag", IID_ITOVPropertyBag},
        {"IID_ITOVIndexedCollection", IID_ITOVIndexedCollection},
        {"IID_ITOVRecord", IID_ITOVRecord},
        {"IID_ITOVRecords", IID_ITOVRecords},
        {"IID_ITOVCursor", IID_ITOVCursor},
        {"IID_ITOVRecordStore", IID_ITOVRecordStore},
        {"IID_ITOVCompositeCursor", IID_ITOVCompositeCursor},
        {"IID_ITOVRecordBatch", IID_ITOVRecordBatch},
        {"IID_ITOVRecordBatches", IID_ITOVRecordBatches},
        {"IID_ITOVGroupPath", IID_ITOVGroupPath},
        {"IID_ITOVRowsetMetadata", IID_ITOVRowsetMetadata},
        {"IID_ITOVConnectionInfo", IID_ITOVConnectionInfo},
        {"IID_ITOVConnectionInfos", IID_ITOVConnectionInfos},
        {"IID_ITOVTable", IID_ITOVTable},
        {"IID_ITOVTables", IID_ITOVTables},
        {"IID_ITOVDatabase", IID_ITOVDatabase},
        {"IID_ITOVQueryLink", IID_ITOVQueryLink},
        {"IID_ITOVQueryLinks", IID_ITOVQueryLinks},
        {"IID_ITOVQueryJoin", IID_ITOVQueryJoin},
        {"IID_ITOVQueryJoins", IID_ITOVQueryJoins},
        {"IID_ITOVQueryDefinition", IID_ITOVQueryDefinition},
        {"IID_ITOVTableJoin", IID_ITOVTableJoin},
        {"IID_ITOVDatabaseController", IID_ITOVDatabaseController},
        {"IID_ITOVReportOptions", IID_ITOVReportOptions},
        {"IID_ITOVGroup", IID_ITOVGroup},
        {"IID_ITOVDateTimeGroupOptions", IID_ITOVDateTimeGroupOptions},
        {"IID_ITOVGroupController", IID_ITOVGroupController},
        {"IID_ITOVSortController", IID_ITOVSortController},
        {"IID_ITOVParameterController", IID_ITOVParameterController},
        {"IID_ITOVDataDefController", IID_ITOVDataDefController},
        {"IID_ITOVSection", IID_ITOVSection},
        {"IID_ITOVSections", IID_ITOVSections},
        {"IID_ITOVArea", IID_ITOVArea},
        {"IID_ITOVReportDefinition", IID_ITOVReportDefinition},
        {"IID_ITOVFieldObject", IID_ITOVFieldObject},
        {"IID_ITOVReportObjectController", IID_ITOVReportObjectController},
        {"IID_ITOVReportDefController", IID_ITOVReportDefController},
        {"IID_ITOVRowsetController", IID_ITOVRowsetController},
        {"IID_ITOVReportDocument", IID_ITOVReportDocument},
        {"CLSID_TOVReportDocument", CLSID_TOVReportDocument},
        {"CLSID_TOVFields", CLSID_TOVFields},
        {"CLSID_TOVDatabaseField", CLSID_TOVDatabaseField},
        {"CLSID_TOVDatabase", CLSID_TOVDatabase},
        {"CLSID_TOVTable", CLSID_TOVTable},
        {"CLSID_TOVParameterField", CLSID_TOVParameterField},
        {"CLSID_TOVStrings", CLSID_TOVStrings},
        {"CLSID_TOVValues", CLSID_TOVValues},
        {"CLSID_TOVParameterDiscreteValue", CLSID_TOVParameterDiscreteValue},
        {"CLSID_TOVPropertyBag", CLSID_TOVPropertyBag},
        {"CLSID_TOVIndexedCollection", CLSID_TOVIndexedCollection},
        {"CLSID_TOVRecordStore", CLSID_TOVRecordStore},
        {"CLSID_TOVCompositeCursor", CLSID_TOVCompositeCursor},
        {"CLSID_TOVGroupPath", CLSID_TOVGroupPath},
        {"CLSID_TOVRowsetMetadata", CLSID_TOVRowsetMetadata},
        {"CLSID_TOVConnectionInfo", CLSID_TOVConnectionInfo},
        {"CLSID_TOVConnectionInfos", CLSID_TOVConnectionInfos},
        {"CLSID_TOVTableJoin", CLSID_TOVTableJoin},
        {"CLSID_TOVGroup", CLSID_TOVGroup},
        {"CLSID_TOVFieldObject", CLSID_TOVFieldObject},
        {"IID_IOVSAXEventHandler", IID_IOVSAXEventHandler},
        {"IID_IOVXmlSerialize", IID_IOVXmlSerialize},
        {"IID_ISPersistXml", IID_ISPersistXml},
        {"IID_IXmlSaxWriter", IID_IXmlSaxWriter},
        {"IID_IXmlSerializationContext", IID_IXmlSerializationContext},
        {"IID_IXmlObjectCreator", IID_IXmlObjectCreator},
        {"IID_IOVXmlSerializer", IID_IOVXmlSerializer},
        {"CLSID_OVXmlSerializer", CLSID_OVXmlSerializer},
        {"CLSID_XmlObjectCreator", CLSID_XmlObjectCreator},
        {"CLSID_MemoryStream", CLSID_MemoryStream},
        {"IID_ISessionMgr", IID_ISessionMgr},
        {"IID_IEnterpriseSession", IID_IEnterpriseSession},
        {"IID_ILogonTokenMgr", IID_ILogonTokenMgr},
        {"IID_IArchivon", IID_IArchivon},
        {"IID_IArchinodes", IID_IArchinodes},
        {"IID_IArchinode", IID_IArchinode},
        {"IID_IArchiPropertyBag", IID_IArchiPropertyBag},
        {"IID_IArchiPropertyBag2", IID_IArchiPropertyBag2},
        {"IID_IArchiProperty", IID_IArchiProperty},
        {"IID_IWQReportFactory", IID_IWQReportFactory},
        {"IID_DataInterface", IID_DataInterface},
        {"IID_IWQMissingInfo", IID_IWQMissingInfo},
        {"IID_IWQRowsetRequest", IID_IWQRowsetRequest},
        {"IID_IWQRequestContext", IID_IWQRequestContext},
        {"IID_IWQMissingInfoRequest", IID_IWQMissingInfoRequest},
        {"CLSID_SessionMgr", CLSID_SessionMgr},
        {"CLSID_WQRowsetRequest", CLSID_WQRowsetRequest},
        {"CLSID_WQRequestContext", CLSID_WQRequestContext},
        {"CLSID_WQMissingInfoRequest", CLSID_WQMissingInfoRequest},
        {"IID_ILOVReport", IID_ILOVReport},
        {"IID_IReportData", IID_IReportData},
        {"IID_IJavaServer", IID_IJavaServer},
    };
    std::set<std::u16string> seen;
    // insert gives false in second for a text already present. The message names the later of the
    // two rows; its twin stands somewhere above it.
    for (const Id& id : ids) EXPECT_TRUE(seen.insert(guidText(id.guid)).second) << id.name;
}

// Takes ownership of b: the characters are copied and the string is freed, so the caller must not
// use it again. Copying by the stored length keeps embedded nulls. A null b becomes <null>, and
// SysFreeString accepts null.
std::u16string take(BSTR b) {
    std::u16string s = b ? std::u16string(b, SysStringLen(b)) : u"<null>";
    SysFreeString(b);
    return s;
}

std::u16string typelibPath() {
    const std::string path = OVLOV_TYPELIB_FILE;
    return std::u16string(path.begin(), path.end());
}

// Deleter for unique_ptr, so the library is released even when a failed ASSERT leaves the test
// early.
struct ReleaseLib {
    void operator()(ITypeLib* lib) const { lib->Release(); }
};

// Flags are compared for equality, so a missing or extra one fails. These interfaces differ from
// the model's below in being hidden and restricted, which keeps them out of object browsers and
// macro languages.
constexpr WORD kLovFlags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE |
                           TYPEFLAG_FHIDDEN | TYPEFLAG_FRESTRICTED;
constexpr WORD kModelFlags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;
constexpr WORD kEnumFlags = TYPEFLAG_FHIDDEN | TYPEFLAG_FRESTRICTED;

struct Type {
    const char16_t* name;
    const GUID* guid;  // null for an enumeration
    TYPEKIND kind;
    WORD flags;
};

// Row i describes type i of the library, so a type added to the library needs its row at the same
// place. Dual interfaces are listed as TKIND_DISPATCH, which is how a type library reports them,
// with TYPEFLAG_FDUAL marking that they also have a vtable.
const Type kTypes[] = {
    {u"ILOVDataSource", &IID_ILOVDataSource, TKIND_DISPATCH, kLovFlags},
    {u"ILOVField", &IID_ILOVField, TKIND_DISPATCH, kLovFlags},
    {u"ILOVContext", &IID_ILOVContext, TKIND_DISPATCH, kLovFlags},
    {u"ILOVNode", &IID_ILOVNode, TKIND_DISPATCH, kLovFlags},
    {u"IPromptGroups", &IID_IPromptGroups, TKIND_DISPATCH, kLovFlags},
    {u"IPromptGroup", &IID_IPromptGroup, TKIND_DISPATCH, kLovFlags},
    {u"IPrompts", &IID_IPrompts, TKIND_DISPATCH, kLovFlags},
    {u"IPrompt", &IID_IPrompt, TKIND_DISPATCH, kLovFlags},
    {u"IPromptPickList", &IID_IPromptPickList, TKIND_DISPATCH, kLovFlags},
    {u"IPromptPickListColumn", &IID_IPromptPickListColumn, TKIND_DISPATCH, kLovFlags},
    {u"IValues", &IID_IValues, TKIND_DISPATCH, kLovFlags},
    {u"IValue", &IID_IValue, TKIND_DISPATCH, kLovFlags},
    {u"ITOVField", &IID_ITOVField, TKIND_DISPATCH, kModelFlags},
    {u"ITOVValues", &IID_ITOVValues, TKIND_DISPATCH, kModelFlags},
    {u"ITOVValue", &IID_ITOVValue, TKIND_DISPATCH, kModelFlags},
    {u"ITOVRecord", &IID_ITOVRecord, TKIND_DISPATCH, kModelFlags},
    {u"ITOVCursor", &IID_ITOVCursor, TKIND_DISPATCH, kModelFlags},
    {u"ITOVStrings", &IID_ITOVStrings, TKIND_DISPATCH, kModelFlags},
    {u"ITOVPropertyBag", &IID_ITOVPropertyBag, TKIND_DISPATCH, kModelFlags},
    {u"LOVDSSortOrderEnum", nullptr, TKIND_ENUM, kEnumFlags},
    {u"ParameterValueType", nullptr, TKIND_ENUM, kEnumFlags},
    {u"ParameterSortingType", nullptr, TKIND_ENUM, kEnumFlags},
    {u"OvFieldValueTypeEnum", nullptr, TKIND_ENUM, 0},
    {u"ReportLOVDataSource", &CLSID_ReportLOVDataSource, TKIND_COCLASS, TYPEFLAG_FCANCREATE},
    {u"NXLOVDataSource", &CLSID_NXLOVDataSource, TKIND_COCLASS, TYPEFLAG_FCANCREATE},
    {u"lovCursor", &CLSID_lovCursor, TKIND_COCLASS, TYPEFLAG_FCANCREATE},
};

// MEMBERID_NIL asks for the name of the type itself and not of one of its members. take frees the
// returned string.
std::u16string nameOf(ITypeInfo* info) {
    BSTR name = nullptr;
    EXPECT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    return take(name);
}

TEST(OvlovTypeLib, DescribesTheLibraryItsInterfacesAndCoclasses) {
    ITypeLib* raw = nullptr;
    ASSERT_EQ(LoadTypeLib(typelibPath().c_str(), &raw), S_OK);
    std::unique_ptr<ITypeLib, ReleaseLib> lib(raw);

    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, LIBID_OVLOVLib);
    // Checked against the constants and again against 1 and 5, so changing the header and the
    // library together still fails until this test is changed too.
    EXPECT_EQ(attr->wMajorVerNum, kOVLOVLibMajorVersion);
    EXPECT_EQ(attr->wMinorVerNum, kOVLOVLibMinorVersion);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 5);
    // The attributes belong to the library and are handed back after the last read; attr is
    // invalid from here on.
    lib->ReleaseTLibAttr(attr);
    BSTR name = nullptr, doc = nullptr;
    // Index -1 stands for the library itself; 0 and up are its types.
    ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
    EXPECT_EQ(take(name), u"OVLOVLib");
    EXPECT_EQ(take(doc), u"ovlov Type Library 1.5");

    // Must hold before the loop, which uses one index for both lists and would otherwise overrun
    // the library or leave types unchecked.
    ASSERT_EQ(lib->GetTypeInfoCount(), std::size(kTypes));
    for (UINT i = 0; i < std::size(kTypes); ++i) {
        const Type& t = kTypes[i];
        ITypeInfo* info = nullptr;
        ASSERT_EQ(lib->GetTypeInfo(i, &info), S_OK);
        EXPECT_EQ(nameOf(info), t.name);
        TYPEATTR* ta = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&ta), S_OK);
        EXPECT_EQ(ta->typekind, t.kind) << i;
        EXPECT_EQ(ta->wTypeFlags, t.flags) << i;
        // Enumerations have a null guid in the table, so theirs is neither compared nor looked up.
        if (t.guid) {
            EXPECT_EQ(ta->guid, *t.guid) << i;
        }
        info->ReleaseTypeAttr(ta);
        // For a dispatch type, implemented type 0 is its base. The handle has meaning only
        // together with info; GetRefTypeInfo turns it into a description with its own reference,
        // released below.
        if (t.kind == TKIND_DISPATCH) {
            HREFTYPE ref = 0;
            ITypeInfo* parent = nullptr;
            ASSERT_EQ(info->GetRefTypeOfImplType(0, &ref), S_OK);
            ASSERT_EQ(info->GetRefTypeInfo(ref, &parent), S_OK);
            EXPECT_EQ(nameOf(parent), u"IDispatch") << i;
            parent->Release();
        }
        // info is used again for the lookup by id, so its first reference must go before the
        // pointer is overwritten.
        info->Release();
        if (t.guid) {
            ASSERT_EQ(lib->GetTypeInfoOfGuid(*t.guid, &info), S_OK) << i;
            EXPECT_EQ(nameOf(info), t.name);
            info->Release();
        }
    }
}

// The library is registered as 1.5; the data sources' dispatch asks for 1.0 and gets it,
// since a registered library serves any request with its major and a lower minor version.
TEST(OvlovTypeLib, RegisteredVersionServesRequestsForOnePointZero) {
    ITypeLib* raw = nullptr;
    ASSERT_EQ(LoadTypeLib(typelibPath().c_str(), &raw), S_OK);
    std::unique_ptr<ITypeLib, ReleaseLib> lib(raw);
    // Stores the library's id, version and path in the registry, which is where LoadRegTypeLib
    // looks, so it must come before the requests below.
    ASSERT_EQ(RegisterTypeLib(lib.get(), typelibPath().c_str(), nullptr), S_OK);

    ITypeLib* reg = nullptr;
    // Asks for 1.0 and gets the library whose attributes say 1.5: the major version matches and
    // minor 0 is not above 5.
    ASSERT_EQ(LoadRegTypeLib(LIBID_OVLOVLib, 1, 0, 0, &reg), S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(reg->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 5);
    reg->ReleaseTLibAttr(attr);
    reg->Release();

    // Cleared because the released pointer would otherwise still be in it, and the final check
    // expects the failed calls to leave it null.
    reg = nullptr;
    // Minor 6 is above the registered 5, and major 2 differs from the registered 1, so neither
    // request can be served.
    EXPECT_EQ(LoadRegTypeLib(LIBID_OVLOVLib, 1, 6, 0, &reg), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(LoadRegTypeLib(LIBID_OVLOVLib, 2, 0, 0, &reg), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(reg, nullptr);
}

}  // namespace
