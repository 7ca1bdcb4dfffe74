// What the tests of the NX data source's values share: a repository with the geography LOV,
// the stand-in Java server started by the launcher in its scripted mode, its call record,
// and the objects that travel as octets (database schema, rowsets) made by the same
// serializer that the data source reads them with.
#pragma once

#include <cstdio>
#include <sstream>

#include "../javadbdll/launcher_fixture.h"
#include "NXLOVDataSource.h"
#include "enterprise/repository_setting.h"
#include "lovwire.h"
#include "nx_objects.h"
#include "nx_repository.h"
#include "ovlov_module.h"

namespace nxvalues {

using namespace launchertest;
using nxobjects::make;

inline std::string hexOf(IUnknown* object) {
    KTI_KTIovlov_SeqOctet octets;
    serialize(object, &octets);
    std::string hex;
    char digits[3];
    for (CORBA::ULong i = 0; i < octets.length(); ++i) {
        std::snprintf(digits, sizeof digits, "%02x", octets[i]);
        hex += digits;
    }
    return hex;
}

inline ATL::CComPtr<ITOVField> databaseField(const char16_t* name, const char16_t* alias) {
    ATL::CComPtr<ITOVField> f = make<ITOVField>(CLSID_TOVDatabaseField);
    f->put_Name(ATL::CComBSTR(name));
    ATL::CComPtr<ITOVDatabaseField> d;
    f.QueryInterface(&d);
    d->put_TableAlias(ATL::CComBSTR(alias));
    return f;
}

inline ATL::CComPtr<ITOVTable> table(const char16_t* alias,
                                     const std::vector<ATL::CComPtr<ITOVField>>& fields) {
    ATL::CComPtr<ITOVTable> t = make<ITOVTable>(CLSID_TOVTable);
    t->put_Alias(ATL::CComBSTR(alias));
    t->put_Name(ATL::CComBSTR(alias));
    ATL::CComPtr<ITOVFields> own;
    t->get_Fields(&own);
    for (const auto& f : fields) own->Add(f);
    return t;
}

// The report database behind the geography LOV of nx_repository.h, as getDbSchema sends it.
inline std::string geographyDatabaseHex() {
    ATL::CComPtr<ITOVDatabase> database = make<ITOVDatabase>(CLSID_TOVDatabase);
    ATL::CComPtr<ITOVTables> tables;
    database->get_Tables(&tables);
    tables->Add(table(u"Countries", {databaseField(u"Country", u"Countries"),
                                     databaseField(u"CountryCode", u"Countries")}));
    tables->Add(table(
        u"Regions", {databaseField(u"Region", u"Regions"), databaseField(u"RegionCode", u"Regions"),
                     databaseField(u"Population", u"Regions")}));
    tables->Add(table(u"Cities", {databaseField(u"City", u"Cities")}));
    return hexOf(database);
}

// One rowset: its batches, each a list of one-value records.
inline std::string rowsetHex(const std::vector<std::vector<std::u16string>>& batches) {
    ATL::CComPtr<ITOVRecordBatches> rowset = make<ITOVRecordBatches>(CLSID_TOVRecordBatches);
    ATL::CComPtr<ITOVIndexedCollection> items;
    rowset->get_Batches(&items);
    for (const auto& values : batches) {
        ATL::CComPtr<ITOVRecordBatch> batch = make<ITOVRecordBatch>(CLSID_TOVRecordBatch);
        ATL::CComPtr<ITOVRecords> records;
        batch->get_Records(&records);
        for (const auto& value : values) {
            ATL::CComPtr<ITOVRecord> record = make<ITOVRecord>(CLSID_TOVRecord);
            record->Add(ATL::CComVariant(value.c_str()));
            records->Add(record);
        }
        items->Add(batch);
    }
    return hexOf(rowset);
}

// n records "<prefix>1" ... "<prefix>n" in one batch.
inline std::string rowsetOf(int n, const std::string& prefix) {
    std::vector<std::u16string> values;
    for (int i = 1; i <= n; ++i) values.push_back(nxtest::widen(prefix + std::to_string(i)));
    return rowsetHex({values});
}

inline ATL::CComPtr<ITOVStrings> namesOf(const std::vector<const char16_t*>& texts) {
    ATL::CComPtr<ITOVStrings> strings = make<ITOVStrings>(CLSID_TOVStrings);
    for (const char16_t* text : texts) strings->Add(ATL::CComBSTR(text));
    return strings;
}

// The first value of the cursor's current record.
inline std::string currentValue(ITOVCursor* cursor) {
    ATL::CComPtr<ITOVRecord> record;
    if (cursor->get_CurrentRecord(&record) != S_OK || !record) return "(none)";
    ATL::CComVariant value;
    record->get_Item(0, &value);
    return value.vt == VT_BSTR ? nxtest::narrow(value.bstrVal) : "(not text)";
}

// Every record a host reads with MoveNext from the start.
inline std::vector<std::string> readAll(ITOVCursor* cursor) {
    std::vector<std::string> values;
    VARIANT_BOOL more = VARIANT_FALSE;
    while (cursor->MoveNext(&more) == S_OK && more != VARIANT_FALSE)
        values.push_back(currentValue(cursor));
    return values;
}

// The description of the thread's error object.
inline std::string errorDescription() {
    ATL::CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info) return "(none)";
    ATL::CComBSTR description;
    info->GetDescription(&description);
    return nxtest::narrow(description.m_str);
}

class NXValuesTest : public LauncherTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        nxtest::registerModules();
        ASSERT_EQ(enterprise::writeRepositoryPath(HKEY_CURRENT_USER,
                                                  nxtest::widen(repositoryFile().string())),
                  ERROR_SUCCESS);
        LauncherTest::SetUp();
        ::setenv("OVLOV_VEVID_TRACE", traceFile().c_str(), 1);
        ::unsetenv("TVX_OVLOVMAXSIZE");
        ASSERT_EQ(ovlovInitialize(nullptr), 1);
        enterprise::RepositoryWriter writer(repositoryFile());
        writer.addLogonToken(nxtest::kServerToken);
        writer.addObjects(enterprise::buildLovObjects(nxtest::geographyLov()));
    }
    void TearDown() override {
        ovlovCleanUp(false);
        ::unsetenv("OVLOV_VEVID_TRACE");
        ::unsetenv("TVX_OVLOVMAXSIZE");
        LauncherTest::TearDown();
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    // A data source of the geography LOV, made in this process so that it shares the
    // module's Java-server state with the test.
    ATL::CComPtr<ILOVDataSource> dataSource() {
        ATL::CComObject<CNXLOVDataSource>* object = nullptr;
        EXPECT_EQ(ATL::CComObject<CNXLOVDataSource>::CreateInstance(&object), S_OK);
        ATL::CComPtr<ILOVDataSource> source(object);
        EXPECT_EQ(source->put_EnterpriseToken(ATL::CComBSTR(nxtest::kLogonToken.c_str())), S_OK);
        EXPECT_EQ(source->put_Definition(ATL::CComVariant(u"LOV1")), S_OK);
        return source;
    }

    // The servant operations the stand-in received, in order (the launcher's own calls
    // left out).
    std::vector<std::string> servantCalls() const {
        std::vector<std::string> out;
        for (const auto& line : standinLog()) {
            if (!startsWith(line, "CALL ")) continue;
            std::size_t op = line.find(' ', 5) + 1;
            std::string name = line.substr(op, line.find(' ', op) - op);
            if (name == "ping" || name == "initSession" || name == "shutdownServer") continue;
            out.push_back(name);
        }
        return out;
    }

    std::string trace() const { return readFile(traceFile()); }
    std::filesystem::path traceFile() const { return root() / "trace.log"; }
    std::filesystem::path repositoryFile() const { return root() / "repository.db"; }
};

}  // namespace nxvalues
