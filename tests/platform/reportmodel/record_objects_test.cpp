// The report model's objects of the value road: group paths, records and the batches they
// travel in, the record store that a cursor moves through, and the database schema and
// rowset metadata; each created from the registered server and written and read back through
// the serializer component and through a DOM element.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reportmodel_test_server.h"
#include "sentinel.h"
#include "typelib/lovcontext.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;
using ATL::CComVariant;
using reportmodeltest::create;

namespace {

constexpr const char16_t* kSentinel = testsupport::kSentinelPasswordW;

std::string text(BSTR b) {
    return b == nullptr ? std::string("<null>") : win32::toUtf8(b);
}

std::string describe(const VARIANT& v) {
    if (v.vt == VT_EMPTY) return "empty";
    if (v.vt == VT_NULL) return "null";
    CComVariant t;
    if (FAILED(VariantChangeTypeEx(&t, &v, 0x0409, 0, VT_BSTR))) return "?";
    return std::to_string(v.vt) + ":" + text(t.bstrVal);
}

std::string describe(ITOVGroupPath* path) {
    if (path == nullptr) return "-";
    LONG count = 0, level = 0;
    path->get_Count(&count);
    path->get_Level(&level);
    std::string s = std::to_string(level) + "[";
    for (LONG i = 0; i < count; ++i) {
        CComVariant element;
        path->get_Item(i, &element);
        s += describe(element) + ";";
    }
    return s + "]";
}

std::string describe(ITOVRecord* record) {
    if (record == nullptr) return "-";
    LONG count = 0;
    record->get_Count(&count);
    std::string s = "(";
    for (LONG i = 0; i < count; ++i) {
        CComVariant value;
        record->get_Item(i, &value);
        s += describe(value) + (i + 1 < count ? "," : "");
    }
    return s + ")";
}

std::string describe(ITOVRecords* records) {
    if (records == nullptr) return "-";
    LONG count = 0;
    records->get_Count(&count);
    std::string s;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<ITOVRecord> record;
        records->get_Item(i, &record);
        s += describe(record);
    }
    return s;
}

std::string describe(ITOVRecordBatches* rowset) {
    CComPtr<ITOVIndexedCollection> batches;
    rowset->get_Batches(&batches);
    LONG count = 0;
    batches->get_Count(&count);
    std::string s;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IUnknown> item;
        batches->get_Item(i, &item);
        CComQIPtr<ITOVRecordBatch> batch(item);
        CComPtr<ITOVRecords> records;
        if (batch) batch->GetRecords(0, 0, &records);
        s += "{" + describe(records) + "}";
    }
    return s;
}

std::string describe(ITOVFields* fields) {
    if (fields == nullptr) return "nofields";
    LONG count = 0;
    fields->get_Count(&count);
    std::string s;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<ITOVField> field;
        fields->get_Item(i, &field);
        CComBSTR name, alias;
        field->get_Name(&name);
        CComQIPtr<ITOVDatabaseField> db(field);
        if (db) db->get_TableAlias(&alias);
        s += text(alias) + "." + text(name) + ";";
    }
    return s;
}

std::string describe(ITOVDatabase* database) {
    CComPtr<ITOVTables> tables;
    database->get_Tables(&tables);
    LONG count = 0;
    tables->get_Count(&count);
    std::string s;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<ITOVTable> table;
        tables->get_Item(i, &table);
        CComBSTR alias, name, user, password;
        table->get_Alias(&alias);
        table->get_Name(&name);
        CComPtr<ITOVFields> fields;
        table->get_Fields(&fields);
        CComPtr<ITOVConnectionInfo> info;
        table->get_ConnectionInfo(&info);
        std::string connection = "noconn";
        if (info) {
            info->get_UserName(&user);
            info->get_Password(&password);
            CComPtr<ITOVPropertyBag> bag;
            info->get_Attributes(&bag);
            CComBSTR server;
            bag->get_StringValue(CComBSTR(u"Server Name"), &server);
            connection = text(user) + "/" + text(password) + "@" + text(server);
        }
        s += text(alias) + "=" + text(name) + "{" + describe(fields) + "}" + connection + "\n";
    }
    return s;
}

CComPtr<ITOVRecord> record(const std::vector<CComVariant>& values) {
    auto r = create<ITOVRecord>(CLSID_TOVRecord);
    for (const CComVariant& v : values) EXPECT_EQ(r->Add(v), S_OK);
    return r;
}

CComPtr<ITOVRecords> records(int first, int count) {
    auto list = create<ITOVRecords>(CLSID_TOVRecords);
    for (int i = first; i < first + count; ++i)
        list->Add(
            record({CComVariant(i), CComVariant((u"v" + std::u16string(1, u'0' + i)).c_str())}));
    return list;
}

CComPtr<ITOVDatabaseField> dbField(const char16_t* alias, const char16_t* name) {
    auto f = create<ITOVDatabaseField>(CLSID_TOVDatabaseField);
    f->put_TableAlias(CComBSTR(alias));
    f->put_Name(CComBSTR(name));
    f->put_Type(ovFieldValueTypeStringField);
    return f;
}

class RecordObjects : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(reportmodeltest::registerServers(), S_OK);
    }
    void TearDown() override { CoUninitialize(); }

    // A store's walk with MoveNext from where it stands: the record numbers and records met,
    // then the end flag.
    static std::string walk(ITOVCursor* store) {
        std::string s;
        for (int guard = 0; guard < 100; ++guard) {
            VARIANT_BOOL more = VARIANT_FALSE;
            EXPECT_EQ(store->MoveNext(&more), S_OK);
            if (more == VARIANT_FALSE) break;
            LONG number = 0;
            store->get_CurrentRecordNumber(&number);
            CComPtr<ITOVRecord> current;
            EXPECT_EQ(store->get_CurrentRecord(&current), S_OK);
            s += std::to_string(number) + describe(current);
        }
        VARIANT_BOOL eof = VARIANT_FALSE;
        store->get_IsEOF(&eof);
        return s + (eof != VARIANT_FALSE ? "|eof" : "|more");
    }
};

TEST_F(RecordObjects, EveryClassIsCreatableByClassIdProgIdAndTheObjectCreator) {
    const reportmodeltest::ClassCase classes[] = {
        {&CLSID_TOVGroupPath, &IID_ITOVGroupPath, u"Tolvane.ReportModel.TOVGroupPath"},
        {&CLSID_TOVRecord, &IID_ITOVRecord, u"Tolvane.ReportModel.TOVRecord"},
        {&CLSID_TOVRecords, &IID_ITOVRecords, u"Tolvane.ReportModel.TOVRecords"},
        {&CLSID_TOVRecordBatch, &IID_ITOVRecordBatch, u"Tolvane.ReportModel.TOVRecordBatch"},
        {&CLSID_TOVRecordBatches, &IID_ITOVRecordBatches, u"Tolvane.ReportModel.TOVRecordBatches"},
        {&CLSID_TOVRecordStore, &IID_ITOVRecordStore, u"Tolvane.ReportModel.TOVRecordStore"},
        {&CLSID_TOVDatabase, &IID_ITOVDatabase, u"Tolvane.ReportModel.TOVDatabase"},
        {&CLSID_TOVTable, &IID_ITOVTable, u"Tolvane.ReportModel.TOVTable"},
        {&CLSID_TOVRowsetMetadata, &IID_ITOVRowsetMetadata,
         u"Tolvane.ReportModel.TOVRowsetMetadata"},
    };
    for (const auto& c : classes) reportmodeltest::expectCreatable(c);
}

TEST_F(RecordObjects, GroupPathHoldsTextsClonesAndReadsBackItsText) {
    auto path = create<ITOVGroupPath>(CLSID_TOVGroupPath);
    EXPECT_EQ(path->put_Level(-1), S_OK);
    EXPECT_EQ(path->Add(CComVariant(u"Country[France]")), S_OK);
    CComBSTR byRefText(u"City[Paris]");
    VARIANT byRef;
    byRef.vt = VT_BSTR | VT_BYREF;
    byRef.pbstrVal = &byRefText.m_str;
    EXPECT_EQ(path->Add(byRef), S_OK);
    EXPECT_EQ(path->Add(CComVariant(42)), E_INVALIDARG);
    EXPECT_EQ(describe(path), "-1[8:Country[France];8:City[Paris];]");
    CComVariant item;
    EXPECT_EQ(path->get_Item(2, &item), DISP_E_BADINDEX);

    // A clone is a path of its own.
    CComPtr<ITOVGroupPath> clone;
    ASSERT_EQ(path->Clone(VARIANT_FALSE, &clone), S_OK);
    clone->Add(CComVariant(u"Street[]"));
    EXPECT_EQ(describe(path), "-1[8:Country[France];8:City[Paris];]");
    EXPECT_EQ(describe(clone), "-1[8:Country[France];8:City[Paris];8:Street[];]");

    // Text and elements: each path reads back as itself.
    const struct {
        std::vector<const char16_t*> elements;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{u""}, "/"},
        {{u"a"}, "a"},
        {{u"a", u"b"}, "a/b"},
        {{u"a", u""}, "a//"},
        {{u"", u"b"}, "/b"},
        {{u"x/y", u"back\\slash"}, "x\\/y/back\\\\slash"},
    };
    for (const auto& k : cases) {
        auto p = create<ITOVGroupPath>(CLSID_TOVGroupPath);
        for (const char16_t* e : k.elements) p->Add(CComVariant(e));
        CComBSTR joined;
        ASSERT_EQ(p->get_Text(&joined), S_OK);
        EXPECT_EQ(text(joined), k.text);
        auto q = create<ITOVGroupPath>(CLSID_TOVGroupPath);
        q->Add(CComVariant(u"old"));
        EXPECT_EQ(q->put_Text(joined), S_OK) << k.text;
        EXPECT_EQ(describe(q), describe(p)) << k.text;
    }
    EXPECT_EQ(path->put_Text(CComBSTR(u"a\\")), E_INVALIDARG);
    EXPECT_EQ(describe(path), "-1[8:Country[France];8:City[Paris];]");  // unchanged

    // As a path travels to the servant, and in a document.
    clone->put_Level(3);
    EXPECT_EQ(describe(reportmodeltest::serializerRoundTrip<ITOVGroupPath>(clone)),
              describe(clone));
    EXPECT_EQ(describe(reportmodeltest::domRoundTrip<ITOVGroupPath>(clone, 0)), describe(clone));
    auto empty = create<ITOVGroupPath>(CLSID_TOVGroupPath);
    EXPECT_EQ(describe(reportmodeltest::serializerRoundTrip<ITOVGroupPath>(empty)), "0[]");
}

TEST_F(RecordObjects, RecordStoreMovesForwardThroughWhatIsAppended) {
    auto store = create<ITOVRecordStore>(CLSID_TOVRecordStore);
    VARIANT_BOOL flag = VARIANT_FALSE;
    LONG count = -1;
    EXPECT_EQ(store->get_IsEOF(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);  // an empty store is at its end
    CComPtr<ITOVRecord> current;
    EXPECT_EQ(store->get_CurrentRecord(&current), E_FAIL);
    EXPECT_EQ(walk(store), "|eof");

    // A rowset's batches appended after emptying the store: it stands before the first.
    ASSERT_EQ(store->RemoveAll(), S_OK);
    ASSERT_EQ(store->AppendRecords(records(1, 2)), S_OK);
    ASSERT_EQ(store->AppendRecords(records(3, 1)), S_OK);
    EXPECT_EQ(store->get_RecordCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(store->get_IsEOF(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    LONG number = -1;
    store->get_CurrentRecordNumber(&number);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(walk(store), "1(3:1,8:v1)2(3:2,8:v2)3(3:3,8:v3)|eof");
    // At its end a store stays there, also when more records come.
    ASSERT_EQ(store->AppendRecords(records(4, 1)), S_OK);
    EXPECT_EQ(walk(store), "|eof");

    // MoveFirst lands on the first record, and on an empty store answers S_FALSE.
    EXPECT_EQ(store->MoveFirst(), S_OK);
    store->get_CurrentRecord(&current);
    EXPECT_EQ(describe(current), "(3:1,8:v1)");
    EXPECT_EQ(walk(store), "2(3:2,8:v2)3(3:3,8:v3)4(3:4,8:v4)|eof");
    EXPECT_EQ(store->MoveTo(1, 0), S_OK);
    store->get_CurrentRecordNumber(&number);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(store->MoveTo(4, 0), DISP_E_BADINDEX);
    EXPECT_EQ(store->RemoveAll(), S_OK);
    store->get_RecordCount(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(store->MoveFirst(), S_FALSE);
    EXPECT_EQ(store->get_IsEOF(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);

    // Records from another cursor, all of them whatever it stood on, into an emptied store;
    // bad sources are refused.
    EXPECT_EQ(store->RemoveAll(), S_OK);
    auto other = create<ITOVRecordStore>(CLSID_TOVRecordStore);
    other->AppendRecords(records(7, 2));
    VARIANT_BOOL more = VARIANT_FALSE;
    other->MoveNext(&more);
    other->MoveNext(&more);
    EXPECT_EQ(store->AppendRecords(other), S_OK);
    EXPECT_EQ(walk(store), "1(3:7,8:v7)2(3:8,8:v8)|eof");
    EXPECT_EQ(store->AppendRecords(nullptr), E_INVALIDARG);
    EXPECT_EQ(store->AppendRecords(create<ITOVRecord>(CLSID_TOVRecord)), E_NOINTERFACE);
    EXPECT_EQ(store->AddNew(), E_NOTIMPL);
}

TEST_F(RecordObjects, RowsetTravelsAsBatchesAndFillsAStore) {
    auto rowset = create<ITOVRecordBatches>(CLSID_TOVRecordBatches);
    CComPtr<ITOVIndexedCollection> batches;
    ASSERT_EQ(rowset->get_Batches(&batches), S_OK);
    for (int first : {1, 3}) {
        auto batch = create<ITOVRecordBatch>(CLSID_TOVRecordBatch);
        CComPtr<ITOVRecords> own;
        ASSERT_EQ(batch->get_Records(&own), S_OK);
        LONG count = 0;
        CComPtr<ITOVRecords> part = records(first, 2);
        part->get_Count(&count);
        for (LONG i = 0; i < count; ++i) {
            CComPtr<ITOVRecord> r;
            part->get_Item(i, &r);
            own->Add(r);
        }
        batches->Add(batch);
    }
    // One record with values of other kinds, as a rowset of any level may hold.
    CComPtr<IUnknown> lastItem;
    batches->get_Item(1, &lastItem);
    CComPtr<ITOVRecords> last;
    CComQIPtr<ITOVRecordBatch>(lastItem)->get_Records(&last);
    CComVariant null;
    null.vt = VT_NULL;
    last->Add(record({CComVariant(2.5), CComVariant(true), null, CComVariant(u"a<b>&\u00e9")}));
    const std::string expected = describe(rowset);
    EXPECT_EQ(expected,
              "{(3:1,8:v1)(3:2,8:v2)}{(3:3,8:v3)(3:4,8:v4)(5:2.5,11:-1,null,8:a<b>&\xc3\xa9)}");

    auto back = reportmodeltest::serializerRoundTrip<ITOVRecordBatches>(rowset);
    ASSERT_TRUE(back);
    EXPECT_EQ(describe(back), expected);
    EXPECT_EQ(describe(reportmodeltest::domRoundTrip<ITOVRecordBatches>(rowset, 0)), expected);

    // Every batch's records appended to a store, as a cursor reads a rowset.
    auto store = create<ITOVRecordStore>(CLSID_TOVRecordStore);
    CComPtr<ITOVIndexedCollection> received;
    back->get_Batches(&received);
    LONG count = 0;
    received->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IUnknown> item;
        received->get_Item(i, &item);
        CComPtr<ITOVRecords> part;
        ASSERT_EQ(CComQIPtr<ITOVRecordBatch>(item)->GetRecords(0, 0, &part), S_OK);
        ASSERT_EQ(store->AppendRecords(part), S_OK);
    }
    EXPECT_EQ(walk(store),
              "1(3:1,8:v1)2(3:2,8:v2)3(3:3,8:v3)4(3:4,8:v4)5(5:2.5,11:-1,null,8:a<b>&"
              "\xc3\xa9)|eof");

    // A batch's records by range: from first on, at most count (0: all).
    CComQIPtr<ITOVRecordBatch> batch(lastItem);
    const struct {
        LONG first, count;
        HRESULT hr;
        const char* records;
    } ranges[] = {
        {0, 0, S_OK, "(3:3,8:v3)(3:4,8:v4)(5:2.5,11:-1,null,8:a<b>&\xc3\xa9)"},
        {1, 1, S_OK, "(3:4,8:v4)"},
        {2, 5, S_OK, "(5:2.5,11:-1,null,8:a<b>&\xc3\xa9)"},
        {3, 0, S_OK, ""},
        {4, 0, DISP_E_BADINDEX, "-"},
        {-1, 0, E_INVALIDARG, "-"},
        {0, -1, E_INVALIDARG, "-"},
    };
    for (const auto& r : ranges) {
        CComPtr<ITOVRecords> part;
        EXPECT_EQ(batch->GetRecords(r.first, r.count, &part), r.hr) << r.first << "," << r.count;
        EXPECT_EQ(describe(part), r.records) << r.first << "," << r.count;
    }
}

TEST_F(RecordObjects, DatabaseSchemaAndRowsetMetadataTravelWhole) {
    auto database = create<ITOVDatabase>(CLSID_TOVDatabase);
    CComPtr<ITOVTables> tables;
    database->get_Tables(&tables);
    for (const char16_t* alias : {u"Orders", u"Customers"}) {
        auto table = create<ITOVTable>(CLSID_TOVTable);
        table->put_Alias(CComBSTR(alias));
        table->put_Name(CComBSTR((std::u16string(u"dbo.") + alias).c_str()));
        CComPtr<ITOVFields> fields;
        table->get_Fields(&fields);
        fields->Add(dbField(alias, u"Id"));
        fields->Add(dbField(alias, u"Name"));
        if (alias[0] == u'O') {
            auto info = create<ITOVConnectionInfo>(CLSID_TOVConnectionInfo);
            info->put_UserName(CComBSTR(u"sa"));
            info->put_Password(CComBSTR(kSentinel));
            CComPtr<ITOVPropertyBag> bag;
            info->get_Attributes(&bag);
            bag->put_StringValue(CComBSTR(u"Server Name"), CComBSTR(u"sales"));
            table->put_ConnectionInfo(info);
        }
        tables->Add(table);
    }
    const std::string expected = describe(database);
    EXPECT_EQ(expected, std::string("Orders=dbo.Orders{Orders.Id;Orders.Name;}sa/") +
                            testsupport::kSentinelPassword + "@sales\n" +
                            "Customers=dbo.Customers{Customers.Id;Customers.Name;}noconn\n");
    std::string xml;
    auto back = reportmodeltest::serializerRoundTrip<ITOVDatabase>(database, &xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(describe(back), expected);
    EXPECT_EQ(xml.find("Sentinel"), std::string::npos);
    for (LONG flags : {0, 3}) {
        std::u16string domXml;
        auto viaDom = reportmodeltest::domRoundTrip<ITOVDatabase>(database, flags, &domXml);
        ASSERT_TRUE(viaDom);
        EXPECT_EQ(describe(viaDom), expected) << flags;
        EXPECT_EQ(domXml.find(u"Sentinel"), std::u16string::npos);
    }
    // A loaded database finds its tables by alias as the one it came from.
    CComPtr<ITOVTables> loadedTables;
    back->get_Tables(&loadedTables);
    LONG index = -1;
    EXPECT_EQ(loadedTables->FindByAlias(CComBSTR(u"customers"), &index), S_OK);
    EXPECT_EQ(index, 1);

    auto metadata = create<ITOVRowsetMetadata>(CLSID_TOVRowsetMetadata);
    CComPtr<ITOVFields> fields;
    metadata->get_Fields(&fields);
    fields->Add(dbField(u"Orders", u"Region"));
    fields->Add(dbField(u"Orders", u"RegionName"));
    for (auto m : {reportmodeltest::serializerRoundTrip<ITOVRowsetMetadata>(metadata),
                   reportmodeltest::domRoundTrip<ITOVRowsetMetadata>(metadata, 1)}) {
        ASSERT_TRUE(m);
        CComPtr<ITOVFields> loaded;
        ASSERT_EQ(m->get_Fields(&loaded), S_OK);
        EXPECT_EQ(describe(loaded), "Orders.Region;Orders.RegionName;");
    }
    auto empty = reportmodeltest::serializerRoundTrip<ITOVRowsetMetadata>(
        create<ITOVRowsetMetadata>(CLSID_TOVRowsetMetadata));
    CComPtr<ITOVFields> none;
    ASSERT_EQ(empty->get_Fields(&none), S_OK);
    EXPECT_EQ(describe(none), "");
}

TEST_F(RecordObjects, HostBuildsAContextLevelByLevel) {
    auto context = create<ILOVContext>(CLSID_LOVContext);
    CComQIPtr<ILOVContextBuilder> builder(context);
    ASSERT_TRUE(builder);
    CComQIPtr<ISupportErrorInfo> support(context);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ILOVContext), S_OK);
    const struct {
        const char16_t* level;
        CComVariant value;
    } chosen[] = {{u"Country", CComVariant(u"France")}, {u"Year", CComVariant(2024)}};
    for (const auto& c : chosen) {
        auto node = create<ILOVNode>(CLSID_LOVNode);
        CComPtr<ITOVValues> values;
        ASSERT_EQ(node->get_Values(&values), S_OK);
        ASSERT_TRUE(values);
        auto value = create<ITOVParameterDiscreteValue>(CLSID_TOVParameterDiscreteValue);
        value->put_Value(c.value);
        values->Add(value);
        EXPECT_EQ(node->put_Name(CComBSTR(c.level)), S_OK);
        EXPECT_EQ(builder->AddNode(node), S_OK);
    }
    EXPECT_EQ(builder->AddNode(nullptr), E_INVALIDARG);

    LONG count = 0;
    ASSERT_EQ(context->GetNodeCount(&count), S_OK);
    std::string s;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<ILOVNode> node;
        ASSERT_EQ(context->get_Node(i, &node), S_OK);
        CComBSTR name;
        node->get_Name(&name);
        CComPtr<ITOVValues> values;
        node->get_Values(&values);
        CComPtr<ITOVValue> first;
        values->get_Item(0, &first);
        CComVariant value;
        first->get_Value(&value);
        s += text(name) + "=" + describe(value) + ";";
    }
    EXPECT_EQ(s, "Country=8:France;Year=3:2024;");
    CComPtr<ILOVNode> none;
    EXPECT_EQ(context->get_Node(2, &none), DISP_E_BADINDEX);
    EXPECT_EQ(create<ILOVNode>(CLSID_LOVNode)->put_Values(nullptr), E_INVALIDARG);
}

}  // namespace
