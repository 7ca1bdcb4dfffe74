// The report-model server as the system uses it: registered into the registry files, every
// class created by its class id, and the behaviour of its data objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atl/atlbase.h"
#include "com_server_support.h"
#include "test_support.h"
#include "typelib/lovcontext.h"
#include "typelib/ovlovlib.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;
using ATL::CComVariant;

namespace {

// Loads the server's library directly, makes data objects through its class factories and checks
// the values and result codes their interface methods return. The fixture opens COM and the
// library before a test and closes them after it, and its helpers build the fields and schema
// nodes that the tests link, collect and look up. One test goes through registration and COM
// activation instead, and unregisters the server at its end. Smart pointers local to a test hold
// its references, so those are gone before the library is freed.
std::string text(BSTR b) {
    return win32::toUtf8(b);
}

// The objects' behaviour is tested on the loaded library's class objects; activation
// through the registry has its own test.
class ReportModelServer : public ::testing::Test {
protected:
    // An assertion that fails here skips the test body. S_OK, as opposed to S_FALSE, means that
    // COM was not already open on this thread.
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        m_module = LoadLibraryW(win32::fromUtf8(REPORTMODEL_SERVER).c_str());
        ASSERT_NE(m_module, nullptr);
        m_getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "DllGetClassObject")));
        ASSERT_NE(m_getClassObject, nullptr);
    }
    // Runs after the test body's smart pointers have released their objects, and also after a
    // failed SetUp, hence the null check. An object kept in a fixture member would outlive
    // FreeLibrary, and its release would call into an unloaded library.
    void TearDown() override {
        if (m_module != nullptr) FreeLibrary(m_module);
        CoUninitialize();
    }

    template <class I>
    CComPtr<I> create(REFCLSID clsid) {
        CComPtr<IClassFactory> factory;
        CComPtr<I> object;
        EXPECT_EQ(m_getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
                  S_OK);
        if (factory) {
            EXPECT_EQ(
                factory->CreateInstance(nullptr, __uuidof(I), reinterpret_cast<void**>(&object)),
                S_OK);
        }
        return object;
    }

    HMODULE m_module = nullptr;
    LPFNGETCLASSOBJECT m_getClassObject = nullptr;

    CComPtr<ITOVDatabaseField> field(const char16_t* alias, const char16_t* name) {
        CComPtr<ITOVDatabaseField> f = create<ITOVDatabaseField>(CLSID_TOVDatabaseField);
        EXPECT_EQ(f->put_TableAlias(CComBSTR(alias)), S_OK);
        EXPECT_EQ(f->put_Name(CComBSTR(name)), S_OK);
        return f;
    }

    CComPtr<ILOVField> node(const char16_t* name, ITOVField* f = nullptr) {
        CComPtr<ILOVField> n = create<ILOVField>(CLSID_LOVField);
        EXPECT_EQ(n->put_Name(CComBSTR(name)), S_OK);
        EXPECT_EQ(n->put_Field(f), S_OK);
        return n;
    }

    static std::string nameOf(ILOVField* n) {
        CComBSTR name;
        EXPECT_EQ(n->get_Name(&name), S_OK);
        return text(name);
    }
};

// Registration must come first, because CLSIDFromProgID and CoCreateInstance find the server
// through the entries it writes.
TEST_F(ReportModelServer, RegistersEveryClassAndCreatesItByClassId) {
    ASSERT_EQ(servertest::runRegistration(REPORTMODEL_SERVER, true), S_OK);
    // The ProgIDs are written out because they can't be derived from the class names:
    // CLSID_TOVIndexedCollection goes by TOVCollection and CLSID_TOVConnectionInfos by
    // TOVConnections. A class added to the server needs a row here to be covered.
    const struct {
        const CLSID* clsid;
        const IID* iid;
        const char* progId;
    } classes[] = {
        {&CLSID_LOVField, &IID_ILOVField, "Tolvane.ReportModel.LOVField"},
        {&CLSID_TOVFields, &IID_ITOVFields, "Tolvane.ReportModel.TOVFields"},
        {&CLSID_TOVDatabaseField, &IID_ITOVDatabaseField, "Tolvane.ReportModel.TOVDatabaseField"},
        {&CLSID_TOVStrings, &IID_ITOVStrings, "Tolvane.ReportModel.TOVStrings"},
        {&CLSID_TOVPropertyBag, &IID_ITOVPropertyBag, "Tolvane.ReportModel.TOVPropertyBag"},
        {&CLSID_TOVIndexedCollection, &IID_ITOVIndexedCollection,
         "Tolvane.ReportModel.TOVCollection"},
        {&CLSID_TOVRowsetMetadata, &IID_ITOVRowsetMetadata,
         "Tolvane.ReportModel.TOVRowsetMetadata"},
        {&CLSID_TOVDatabase, &IID_ITOVDatabase, "Tolvane.ReportModel.TOVDatabase"},
        {&CLSID_TOVTable, &IID_ITOVTable, "Tolvane.ReportModel.TOVTable"},
        {&CLSID_TOVParameterField, &IID_ITOVParameterField,
         "Tolvane.ReportModel.TOVParameterField"},
        {&CLSID_TOVValues, &IID_ITOVValues, "Tolvane.ReportModel.TOVValues"},
        {&CLSID_TOVParameterDiscreteValue, &IID_ITOVParameterDiscreteValue,
         "Tolvane.ReportModel.TOVDiscreteValue"},
        {&CLSID_TOVParameterRangeValue, &IID_ITOVParameterRangeValue,
         "Tolvane.ReportModel.TOVRangeValue"},
        {&CLSID_TOVConnectionInfo, &IID_ITOVConnectionInfo,
         "Tolvane.ReportModel.TOVConnectionInfo"},
        {&CLSID_TOVConnectionInfos, &IID_ITOVConnectionInfos, "Tolvane.ReportModel.TOVConnections"},
        {&CLSID_TOVGroupPath, &IID_ITOVGroupPath, "Tolvane.ReportModel.TOVGroupPath"},
        {&CLSID_TOVRecord, &IID_ITOVRecord, "Tolvane.ReportModel.TOVRecord"},
        {&CLSID_TOVRecords, &IID_ITOVRecords, "Tolvane.ReportModel.TOVRecords"},
        {&CLSID_TOVRecordBatch, &IID_ITOVRecordBatch, "Tolvane.ReportModel.TOVRecordBatch"},
        {&CLSID_TOVRecordBatches, &IID_ITOVRecordBatches, "Tolvane.ReportModel.TOVRecordBatches"},
        {&CLSID_TOVRecordStore, &IID_ITOVRecordStore, "Tolvane.ReportModel.TOVRecordStore"},
        {&CLSID_LOVContext, &IID_ILOVContext, "Tolvane.ReportModel.LOVContext"},
        {&CLSID_LOVNode, &IID_ILOVNode, "Tolvane.ReportModel.LOVNode"},
    };
    for (const auto& c : classes) {
        const std::u16string key = u"CLSID\\" + win32::fromUtf8(servertest::clsidText(*c.clsid));
        EXPECT_EQ(servertest::classesValue(key + u"\\InprocServer32"),
                  servertest::realPath(REPORTMODEL_SERVER))
            << c.progId;
        // Both lets COM create the object directly in the caller's apartment, single- or
        // multithreaded, without a proxy.
        EXPECT_EQ(servertest::classesValue(key + u"\\InprocServer32", u"ThreadingModel"), "Both");
        EXPECT_EQ(servertest::classesValue(key + u"\\VersionIndependentProgID"), c.progId);
        CLSID byProgId{};
        EXPECT_EQ(CLSIDFromProgID(win32::fromUtf8(c.progId).c_str(), &byProgId), S_OK);
        EXPECT_TRUE(IsEqualGUID(byProgId, *c.clsid)) << c.progId;

        CComPtr<IUnknown> object;
        // The pointer returned is to *c.iid, which like every COM interface begins with the
        // IUnknown methods, so an IUnknown pointer can hold it for any row.
        ASSERT_EQ(CoCreateInstance(*c.clsid, nullptr, CLSCTX_INPROC_SERVER, *c.iid,
                                   reinterpret_cast<void**>(&object)),
                  S_OK)
            << c.progId;
        CComQIPtr<IDispatch> dispatch(object);
        EXPECT_TRUE(dispatch) << c.progId;
        CComQIPtr<ISupportErrorInfo> support(object);
        ASSERT_TRUE(support) << c.progId;
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(*c.iid), S_OK) << c.progId;

        // Aggregated too.
        servertest::Outer outer;
        // With an outer object COM allows only IID_IUnknown to be asked for. What comes back is
        // the inner object's own unknown, which counts its references apart from the outer's.
        ASSERT_EQ(CoCreateInstance(*c.clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&outer.inner)),
                  S_OK)
            << c.progId;
        CComPtr<IUnknown> inner;
        // By the aggregation rules, AddRef and Release on this interface go to the outer object.
        // Releasing it must therefore bring outer.refs back to 1; another value would mean a call
        // that missed the outer object.
        EXPECT_EQ(outer.QueryInterface(*c.iid, reinterpret_cast<void**>(&inner)), S_OK);
        inner.Release();
        EXPECT_EQ(outer.refs, 1);
        // outer.inner is a plain pointer, so the inner object's own reference is given back by
        // hand before outer goes out of scope.
        outer.inner->Release();
    }
    CoFreeUnusedLibraries();
    ASSERT_EQ(servertest::runRegistration(REPORTMODEL_SERVER, false), S_OK);
    EXPECT_EQ(servertest::classesValue(u"Tolvane.ReportModel.LOVField"), "<none>");
}

TEST_F(ReportModelServer, SchemaNodeKeepsItsParts) {
    CComPtr<ITOVDatabaseField> f = field(u"T", u"Country");
    CComPtr<ILOVField> n = node(u"Country", f);
    LOVDSSortOrderEnum order = LOVDSSortOrderAscending;
    EXPECT_EQ(n->get_SortOrder(&order), S_OK);
    EXPECT_EQ(order, LOVDSSortOrderNoSort);  // a new node sorts not
    EXPECT_EQ(n->put_SortOrder(LOVDSSortOrderDescending), S_OK);
    EXPECT_EQ(n->put_SortOrder(static_cast<LOVDSSortOrderEnum>(3)), E_INVALIDARG);
    EXPECT_EQ(n->get_SortOrder(&order), S_OK);
    EXPECT_EQ(order, LOVDSSortOrderDescending);
    CComPtr<ITOVField> back;
    EXPECT_EQ(n->get_Field(&back), S_OK);
    // IsEqualObject compares the IUnknown of both sides, which identifies the object even where
    // its ITOVField and ITOVDatabaseField pointers differ.
    EXPECT_TRUE(back.IsEqualObject(f));
    // Names are kept byte for byte.
    CComBSTR withNull;
    // Built with an explicit length of 3, since a constructor that looks for the terminator would
    // stop after the a. Attach takes over the string, which withNull then frees.
    withNull.Attach(SysAllocStringLen(u"a\0b", 3));
    EXPECT_EQ(n->put_Name(withNull), S_OK);
    CComBSTR name;
    EXPECT_EQ(n->get_Name(&name), S_OK);
    EXPECT_EQ(name.Length(), 3u);
    // A node is never its own sibling or child.
    EXPECT_EQ(n->put_Child(n), E_INVALIDARG);
    EXPECT_EQ(n->put_Sibling(n), E_INVALIDARG);
    CComPtr<ILOVField> none;
    // Having no child is a normal answer, S_OK with a null pointer, and it shows that the refused
    // put stored nothing.
    EXPECT_EQ(n->get_Child(&none), S_OK);
    EXPECT_FALSE(none);
}

TEST_F(ReportModelServer, SchemaNodeClonesDeepOrShallow) {
    // Country (sibling Code) -> City
    CComPtr<ITOVDatabaseField> countryField = field(u"T", u"Country");
    CComPtr<ILOVField> country = node(u"Country", countryField);
    CComPtr<ILOVField> code = node(u"Code");
    CComPtr<ILOVField> city = node(u"City");
    ASSERT_EQ(country->put_Sibling(code), S_OK);
    ASSERT_EQ(country->put_Child(city), S_OK);
    ASSERT_EQ(country->put_SortOrder(LOVDSSortOrderAscending), S_OK);

    CComPtr<ILOVField> shallow;
    ASSERT_EQ(country->Clone(VARIANT_FALSE, &shallow), S_OK);
    CComPtr<ILOVField> shallowChild;
    shallow->get_Child(&shallowChild);
    EXPECT_EQ(shallowChild, city);  // shared

    CComPtr<ILOVField> deep;
    ASSERT_EQ(country->Clone(VARIANT_TRUE, &deep), S_OK);
    EXPECT_NE(deep, country);
    EXPECT_EQ(nameOf(deep), "Country");
    LOVDSSortOrderEnum order{};
    deep->get_SortOrder(&order);
    EXPECT_EQ(order, LOVDSSortOrderAscending);
    CComPtr<ILOVField> deepSibling, deepChild;
    CComPtr<ITOVField> deepField;
    deep->get_Sibling(&deepSibling);
    deep->get_Child(&deepChild);
    deep->get_Field(&deepField);
    ASSERT_TRUE(deepSibling && deepChild);
    EXPECT_NE(deepSibling, code);
    EXPECT_NE(deepChild, city);
    EXPECT_EQ(nameOf(deepSibling), "Code");
    EXPECT_EQ(nameOf(deepChild), "City");
    EXPECT_TRUE(deepField.IsEqualObject(countryField));  // report fields are shared

    // A loop (city's child back to country) is copied as a loop, not followed for ever.
    ASSERT_EQ(city->put_Child(country), S_OK);
    // country's child is city and city's child is country, so the copy must lead from looped to
    // loopChild and back to looped. Arriving at country, or at a second copy of it, would mean
    // that Clone had not recognised a node it had already copied.
    CComPtr<ILOVField> looped;
    ASSERT_EQ(country->Clone(VARIANT_TRUE, &looped), S_OK);
    CComPtr<ILOVField> loopChild, loopBack;
    looped->get_Child(&loopChild);
    loopChild->get_Child(&loopBack);
    EXPECT_EQ(loopBack, looped);
    // Break both loops, or the nodes would keep each other alive.
    city->put_Child(nullptr);
    loopChild->put_Child(nullptr);
    EXPECT_EQ(country->Clone(VARIANT_TRUE, nullptr), E_POINTER);
}

// The shared check takes a collection as three functions, because the get_Item methods return
// different item types.
TEST_F(ReportModelServer, CollectionsCountFromZero) {
    CComPtr<ITOVFields> fields = create<ITOVFields>(CLSID_TOVFields);
    CComPtr<ITOVStrings> strings = create<ITOVStrings>(CLSID_TOVStrings);
    CComPtr<ITOVIndexedCollection> items =
        create<ITOVIndexedCollection>(CLSID_TOVIndexedCollection);
    CComPtr<ITOVDatabase> database = create<ITOVDatabase>(CLSID_TOVDatabase);
    CComPtr<ITOVTables> tables;
    ASSERT_EQ(database->get_Tables(&tables), S_OK);

    CComPtr<ITOVDatabaseField> f0 = field(u"T", u"A"), f1 = field(u"T", u"B");
    CComPtr<ITOVTable> t0 = create<ITOVTable>(CLSID_TOVTable),
                       t1 = create<ITOVTable>(CLSID_TOVTable);
    EXPECT_EQ(fields->Add(f0), S_OK);
    EXPECT_EQ(fields->Add(f1), S_OK);
    EXPECT_EQ(strings->Add(CComBSTR(u"zero")), S_OK);
    EXPECT_EQ(strings->Add(CComBSTR(u"one")), S_OK);
    EXPECT_EQ(items->Add(f0), S_OK);
    EXPECT_EQ(items->Add(t1), S_OK);
    EXPECT_EQ(tables->Add(t0), S_OK);
    EXPECT_EQ(tables->Add(t1), S_OK);
    // The refused nulls must leave nothing behind; the later check for a count of 2 would notice a
    // third item.
    EXPECT_EQ(fields->Add(nullptr), E_INVALIDARG);
    EXPECT_EQ(items->Add(nullptr), E_INVALIDARG);
    EXPECT_EQ(tables->Add(nullptr), E_INVALIDARG);

    // Each kind of collection: the count, its items 0 and 1, and what lies outside.
    const auto check = [](const char* what, auto getCount, auto getItem, auto expectItem) {
        LONG count = 0;
        EXPECT_EQ(getCount(&count), S_OK) << what;
        EXPECT_EQ(count, 2) << what;
        for (LONG i : {0, 1}) EXPECT_TRUE(expectItem(i, getItem(i))) << what << " " << i;
        // With two items the valid indexes are 0 and 1, so -1 and 2 are the nearest ones outside.
        // Index 2 also catches a collection that counts from one.
        for (LONG i : {-1, 2}) EXPECT_EQ(getItem(i).first, DISP_E_BADINDEX) << what << " " << i;
    };
    check(
        "fields", [&](LONG* n) { return fields->get_Count(n); },
        [&](LONG i) {
            CComPtr<ITOVField> f;
            HRESULT hr = fields->get_Item(i, &f);
            return std::make_pair(hr, CComPtr<IUnknown>(f));
        },
        [&](LONG i, auto r) {
            return r.first == S_OK && r.second.IsEqualObject(i == 0 ? f0 : f1);
        });
    check(
        "strings", [&](LONG* n) { return strings->get_Count(n); },
        [&](LONG i) {
            CComBSTR s;
            HRESULT hr = strings->get_Item(i, &s);
            return std::make_pair(hr, std::string(hr == S_OK ? text(s) : ""));
        },
        [&](LONG i, auto r) { return r.first == S_OK && r.second == (i == 0 ? "zero" : "one"); });
    check(
        "indexed", [&](LONG* n) { return items->get_Count(n); },
        [&](LONG i) {
            CComPtr<IUnknown> u;
            HRESULT hr = items->get_Item(i, &u);
            return std::make_pair(hr, u);
        },
        [&](LONG i, auto r) {
            // f0 and t1 have different pointer types, so the choice is made between two
            // comparisons and not between two pointers as in the other lambdas.
            return r.first == S_OK &&
                   (i == 0 ? r.second.IsEqualObject(f0) : r.second.IsEqualObject(t1));
        });
    check(
        "tables", [&](LONG* n) { return tables->get_Count(n); },
        [&](LONG i) {
            CComPtr<ITOVTable> t;
            HRESULT hr = tables->get_Item(i, &t);
            return std::make_pair(hr, CComPtr<IUnknown>(t));
        },
        [&](LONG i, auto r) {
            return r.first == S_OK && r.second.IsEqualObject(i == 0 ? t0 : t1);
        });
}

// Find matches the whole formula form, braces and alias included, and answers with a position.
// Finding nothing is not an error: the result is S_OK with index -1.
TEST_F(ReportModelServer, FieldsAreFoundByTheirFormulaForm) {
    CComPtr<ITOVFields> fields = create<ITOVFields>(CLSID_TOVFields);
    // The temporary lets go of the field at the end of the statement, so from then on the
    // collection's own reference keeps it alive. The order of the Adds fixes the indexes 0, 1 and
    // 2 used below.
    fields->Add(field(u"Places", u"Country"));
    fields->Add(field(u"Places", u"City"));
    fields->Add(field(u"", u"Loose"));
    const struct {
        const char16_t* name;
        LONG locale;
        LONG index;
    } cases[] = {
        {u"{Places.City}", oxLocaleUserDefault, 1},
        {u"{places.city}", oxLocaleUserDefault, 1},  // case is ignored
        {u"{Places.Country}", 1033, 0},
        {u"{Loose}", oxLocaleUserDefault, 2},
        {u"{Places.Town}", oxLocaleUserDefault, -1},
        {u"Places.City", oxLocaleUserDefault, -1},
        {u"", oxLocaleUserDefault, -1},
    };
    for (const auto& c : cases) {
        // 99 is neither a valid position nor the -1 for not found, so it shows up if Find leaves
        // the index unwritten.
        LONG index = 99;
        EXPECT_EQ(fields->Find(CComBSTR(c.name), ovFieldDisplayNameFormula, c.locale, &index),
                  S_OK);
        EXPECT_EQ(index, c.index) << win32::toUtf8(c.name);
    }
    // An unsupported name type is an error, unlike a name that isn't found, yet the index must
    // still be set to -1.
    LONG index = 99;
    EXPECT_EQ(fields->Find(CComBSTR(u"City"), static_cast<OvFieldDisplayNameTypeEnum>(0),
                           oxLocaleUserDefault, &index),
              E_INVALIDARG);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(fields->Find(CComBSTR(u"{Places.City}"), ovFieldDisplayNameFormula,
                           oxLocaleUserDefault, nullptr),
              E_POINTER);
}

TEST_F(ReportModelServer, DatabaseFieldIsOneObjectWithBothInterfaces) {
    CComPtr<ITOVDatabaseField> f = create<ITOVDatabaseField>(CLSID_TOVDatabaseField);
    OvFieldValueTypeEnum type{};
    LONG length = -1;
    EXPECT_EQ(f->get_Type(&type), S_OK);
    EXPECT_EQ(type, ovFieldValueTypeUnknownField);
    EXPECT_EQ(f->get_Length(&length), S_OK);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(f->put_Type(ovFieldValueTypeStringField), S_OK);
    EXPECT_EQ(f->put_Type(static_cast<OvFieldValueTypeEnum>(100)), E_INVALIDARG);
    EXPECT_EQ(f->put_Length(-1), E_INVALIDARG);
    EXPECT_EQ(f->put_HeadingText(CComBSTR(u"Heading")), S_OK);
    CComQIPtr<ITOVField> plain(f);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain.IsEqualObject(f));
    CComBSTR heading, formula;
    EXPECT_EQ(plain->get_HeadingText(&heading), S_OK);
    EXPECT_EQ(text(heading), "Heading");
    EXPECT_EQ(f->put_Name(CComBSTR(u"City")), S_OK);
    // The form follows the parts set so far: the name alone gives {City}, and adding the alias
    // changes it to {Places.City}, so it can't be fixed when the name is put.
    EXPECT_EQ(plain->get_FormulaForm(&formula), S_OK);
    EXPECT_EQ(text(formula), "{City}");
    // Frees the first string before formula is passed again as an out pointer, which would
    // otherwise overwrite and leak it.
    formula.Empty();
    EXPECT_EQ(f->put_TableAlias(CComBSTR(u"Places")), S_OK);
    EXPECT_EQ(plain->get_FormulaForm(&formula), S_OK);
    EXPECT_EQ(text(formula), "{Places.City}");
}

// Keys are compared with case, and values convert between number and string on reading. An absent
// key is E_INVALIDARG from get_LongValue but S_FALSE with an empty variant from get_Item.
TEST_F(ReportModelServer, PropertyBagKeepsValuesByExactKey) {
    CComPtr<ITOVPropertyBag> bag = create<ITOVPropertyBag>(CLSID_TOVPropertyBag);
    EXPECT_EQ(bag->put_LongValue(CComBSTR(u"LOV_Field_Sort_Type"), 2), S_OK);
    EXPECT_EQ(bag->put_StringValue(CComBSTR(u"Key"), CComBSTR(u"12")), S_OK);
    LONG number = 0;
    EXPECT_EQ(bag->get_LongValue(CComBSTR(u"LOV_Field_Sort_Type"), &number), S_OK);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(bag->get_LongValue(CComBSTR(u"Key"), &number), S_OK);  // converted
    EXPECT_EQ(number, 12);
    EXPECT_EQ(bag->get_LongValue(CComBSTR(u"key"), &number), E_INVALIDARG);  // case matters
    CComBSTR s;
    EXPECT_EQ(bag->get_StringValue(CComBSTR(u"LOV_Field_Sort_Type"), &s), S_OK);
    EXPECT_EQ(text(s), "2");

    CComVariant missing(5);
    EXPECT_EQ(bag->get_Item(CComBSTR(u"nothing"), &missing), S_FALSE);
    EXPECT_EQ(missing.vt, VT_EMPTY);
    VARIANT_BOOL contains = VARIANT_FALSE;
    EXPECT_EQ(bag->Contains(CComBSTR(u"Key"), &contains), S_OK);
    EXPECT_EQ(contains, VARIANT_TRUE);
    EXPECT_EQ(bag->Contains(CComBSTR(u"KEY"), &contains), S_OK);
    EXPECT_EQ(contains, VARIANT_FALSE);

    // An object as a value (a cache of repository objects); a put replaces.
    CComPtr<ITOVStrings> object = create<ITOVStrings>(CLSID_TOVStrings);
    // The cast selects the variant's IDispatch form, which gives it the type VT_DISPATCH expected
    // below and a reference of its own.
    CComVariant held(static_cast<IDispatch*>(object));
    EXPECT_EQ(bag->put_Item(CComBSTR(u"Key"), held), S_OK);
    LONG count = 0;
    EXPECT_EQ(bag->get_Count(&count), S_OK);
    // Key held a string before, so two entries mean that the object took its place; a third would
    // mean a duplicate key.
    EXPECT_EQ(count, 2);
    CComVariant back;
    EXPECT_EQ(bag->get_Item(CComBSTR(u"Key"), &back), S_OK);
    ASSERT_EQ(back.vt, VT_DISPATCH);
    EXPECT_TRUE(CComPtr<IDispatch>(back.pdispVal).IsEqualObject(object));
}

TEST_F(ReportModelServer, TablesAreFoundByAliasAndRowsetMetadataHoldsFields) {
    CComPtr<ITOVDatabase> database = create<ITOVDatabase>(CLSID_TOVDatabase);
    CComPtr<ITOVTables> tables;
    ASSERT_EQ(database->get_Tables(&tables), S_OK);
    for (const char16_t* alias : {u"Orders", u"Places"}) {
        CComPtr<ITOVTable> t = create<ITOVTable>(CLSID_TOVTable);
        t->put_Alias(CComBSTR(alias));
        t->put_Name(CComBSTR(u"name"));
        tables->Add(t);
    }
    const struct {
        const char16_t* alias;
        LONG index;
    } cases[] = {{u"Places", 1}, {u"PLACES", 1}, {u"Orders", 0}, {u"Place", -1}, {u"", -1}};
    for (const auto& c : cases) {
        LONG index = 99;
        EXPECT_EQ(tables->FindByAlias(CComBSTR(c.alias), &index), S_OK);
        EXPECT_EQ(index, c.index) << win32::toUtf8(c.alias);
    }
    // A table's fields are its own collection.
    CComPtr<ITOVTable> places;
    tables->get_Item(1, &places);
    CComPtr<ITOVFields> tableFields;
    ASSERT_EQ(places->get_Fields(&tableFields), S_OK);
    // Added through one pointer and counted through another: get_Fields must hand out the live
    // collection, as a fresh copy per call would give a count of 0.
    tableFields->Add(field(u"Places", u"City"));
    CComPtr<ITOVFields> again;
    places->get_Fields(&again);
    LONG count = 0;
    again->get_Count(&count);
    EXPECT_EQ(count, 1);

    CComPtr<ITOVRowsetMetadata> metadata = create<ITOVRowsetMetadata>(CLSID_TOVRowsetMetadata);
    // New metadata already has a collection, empty but not null, and the refusal of null at the
    // end of the test keeps it that way.
    CComPtr<ITOVFields> initial;
    ASSERT_EQ(metadata->get_Fields(&initial), S_OK);
    ASSERT_TRUE(initial);
    initial->get_Count(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(metadata->put_Fields(tableFields), S_OK);
    CComPtr<ITOVFields> set;
    metadata->get_Fields(&set);
    // This is pointer equality: the metadata keeps the collection itself, now shared with the
    // places table, and not a copy of its fields.
    EXPECT_EQ(set, tableFields);
    EXPECT_EQ(metadata->put_Fields(nullptr), E_INVALIDARG);
}

}  // namespace
