// The report data source's ISPersistXml::Load over arbitrary documents, query definition
// included, and then what the loaded definition makes the report engine do: the values of
// the loaded schema's first level, and of the level below for the first value found, read
// from a real SQLite file behind the engine's server list. The module and the platform's
// modules are registered into a registry of the run's own and the data source is made
// through COM activation of the real libovlov.so.
#include <sqlite3.h>

#include <fstream>
#include <vector>

#include "document_fuzz_support.h"
#include "typelib/lovcontext.h"
#include "typelib/ovlovlib.h"
#include "typelib/tov.h"
#include "typelib/xmlpersist.h"
#include "xmlserial/xmlserial.h"

namespace {

// The tables of the suite's report fixtures, on the server "geo".
constexpr const char* kPlaces =
    "CREATE TABLE Country (Code TEXT, Name TEXT);"
    "INSERT INTO Country VALUES ('FR','France'),('JP','Japan'),('DE','Germany'),('BR','Brazil');"
    "CREATE TABLE City (Name TEXT, CountryCode TEXT, Population INTEGER);"
    "INSERT INTO City VALUES ('Paris','FR',2100000),('Lyon','FR',520000),"
    "('Nice','FR',340000),('Tokyo','JP',14000000),('Berlin','DE',3600000);"
    "CREATE TABLE ovlov_parameters (name TEXT, description TEXT, column_name TEXT);"
    "INSERT INTO ovlov_parameters VALUES ('Code','Country code','Code');";

// Levels deeper than this are not asked for: a loaded schema may be any shape.
constexpr int kMaxLevels = 4;
constexpr int kMaxRecords = 50;

void writeDatabase(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) fuzzsupport::fail("sqlite open");
    if (sqlite3_exec(db, kPlaces, nullptr, nullptr, nullptr) != SQLITE_OK)
        fuzzsupport::fail("sqlite fill");
    sqlite3_close(db);
}

std::u16string textOf(BSTR b) {
    return b != nullptr ? std::u16string(b, SysStringLen(b)) : std::u16string();
}

// The names of one level: the node and its siblings, as many as the guard allows.
ATL::CComPtr<ITOVStrings> levelNames(ILOVField* level) {
    auto names = fuzzsupport::create<ITOVStrings>(CLSID_TOVStrings);
    ATL::CComPtr<ILOVField> node(level);
    for (int i = 0; node && i < 8; ++i) {
        ATL::CComBSTR name;
        node->get_Name(&name);
        names->Add(name);
        ATL::CComPtr<ILOVField> next;
        node->get_Sibling(&next);
        node = next;
    }
    return names;
}

// The first text of the first record of the cursor's records (all of which are read).
std::u16string readAll(ITOVCursor* cursor) {
    std::u16string first;
    for (int i = 0; i < kMaxRecords; ++i) {
        VARIANT_BOOL more = VARIANT_FALSE;
        if (cursor->MoveNext(&more) != S_OK || more == VARIANT_FALSE) break;
        ATL::CComPtr<ITOVRecord> record;
        if (cursor->get_CurrentRecord(&record) != S_OK || !record) break;
        LONG count = 0;
        record->get_Count(&count);
        for (LONG f = 0; f < count && f < 16; ++f) {
            ATL::CComVariant value;
            record->get_Item(f, &value);
            if (i == 0 && f == 0 && SUCCEEDED(value.ChangeType(VT_BSTR)))
                first = textOf(value.bstrVal);
        }
    }
    return first;
}

// A context that picks value for the level of that name.
ATL::CComPtr<ILOVContext> contextOf(BSTR level, const std::u16string& value) {
    auto context = fuzzsupport::create<ILOVContext>(CLSID_LOVContext);
    ATL::CComPtr<ILOVContextBuilder> builder;
    context.QueryInterface(&builder);
    auto node = fuzzsupport::create<ILOVNode>(CLSID_LOVNode);
    node->put_Name(level);
    ATL::CComPtr<ITOVValues> values;
    node->get_Values(&values);
    auto one = fuzzsupport::create<ITOVValue>(CLSID_TOVParameterDiscreteValue);
    one->put_Value(ATL::CComVariant(value.c_str()));
    values->Add(one);
    builder->AddNode(node);
    return context;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::registryFolder();
    fuzzsupport::registerModules({OVLOV_MODULE_PATH, OVENTERPRISE_PATH, OVREPORTMODEL_PATH,
                                  OVPROMPT_PATH, OVXMLSER_PATH, MSXMLDOM_PATH,
                                  OVREPORTENGINE_PATH});
    const std::filesystem::path& folder = fuzzsupport::runFolder();
    writeDatabase(folder / "places.db");
    std::ofstream(folder / "servers.txt") << "server geo file=places.db\n"
                                          << "server filtered file=places.db\n";
    setenv("OVREPORTENGINE_SERVERS", (folder / "servers.txt").c_str(), 1);
    fuzzsupport::enterApartment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ATL::CComPtr<IXMLDOMDocument> document = fuzzsupport::parseDocument(data, size);
    if (!document) return 0;
    ATL::CComPtr<IXMLDOMElement> root;
    if (document->get_documentElement(&root) != S_OK || !root) return 0;
    auto source = fuzzsupport::create<ILOVDataSource>(CLSID_ReportLOVDataSource);
    ATL::CComQIPtr<ISPersistXml> persist(source);
    auto context = fuzzsupport::create<IXmlSerializationContext>(CLSID_OVXmlSerializationContext);
    if (persist->Load(root, context) != S_OK) return 0;

    // Saving what was loaded must not fail hard either.
    {
        fuzzsupport::SaveTarget target;
        persist->Save(
            target.root(), 1,
            fuzzsupport::create<IXmlSerializationContext>(CLSID_OVXmlSerializationContext));
        target.text();
    }

    ATL::CComPtr<ILOVField> level;
    source->get_Schema(&level);
    ATL::CComPtr<ILOVContext> chosen;
    for (int depth = 0; level && depth < kMaxLevels; ++depth) {
        ATL::CComPtr<ITOVCursor> cursor;
        if (FAILED(source->GetValues(chosen, levelNames(level), &cursor)) || !cursor) break;
        const std::u16string first = readAll(cursor);
        ATL::CComBSTR name;
        level->get_Name(&name);
        chosen = contextOf(name, first);
        ATL::CComPtr<ILOVField> child;
        level->get_Child(&child);
        level = child;
    }
    return 0;
}
