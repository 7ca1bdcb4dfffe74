// The host program: creates a list-of-values data source by its ProgID through COM
// activation, as the platform's prompting hosts do, gives it a definition, a logon token and
// a locale, and prints the schema tree that it loads.
//
//   ovlovhost --definition <LOV id or "oxcuid:///" address> --token-file <file>
//             [--locale <id>] [--progid <ProgID>]
//
// The token is read from the first line of the file, never from the command line, so that it
// does not show in process lists. Exit status: 0 printed, 1 failed, 2 bad usage.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "atl/combstr.h"
#include "atl/comptr.h"
#include "atl/comvariant.h"
#include "com/errorinfo.h"
#include "com/objbase.h"
#include "typelib/ovlovlib.h"
#include "win32/text.h"

namespace {

struct Options {
    std::string definition;
    std::string tokenFile;
    std::string progId = "OVLOV.NXLOVDataSource";
    unsigned long locale = 1033;
};

int usage() {
    std::fprintf(stderr,
                 "usage: ovlovhost --definition ID --token-file FILE [--locale ID] "
                 "[--progid PROGID]\n");
    return 2;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (arg == "--definition") {
            options.definition = value;
        } else if (arg == "--token-file") {
            options.tokenFile = value;
        } else if (arg == "--progid") {
            options.progId = value;
        } else if (arg == "--locale") {
            char* end = nullptr;
            options.locale = std::strtoul(value.c_str(), &end, 10);
            if (end == value.c_str() || *end != '\0') return false;
        } else {
            return false;
        }
    }
    return !options.definition.empty() && !options.tokenFile.empty();
}

std::string utf8(BSTR text) {
    return text == nullptr ? std::string()
                           : win32::toUtf8(std::u16string(text, SysStringLen(text)));
}

const char* sortName(LOVDSSortOrderEnum order) {
    switch (order) {
        case LOVDSSortOrderAscending:
            return "ascending";
        case LOVDSSortOrderDescending:
            return "descending";
        default:
            return "no sort";
    }
}

const char* typeName(OvFieldValueTypeEnum type) {
    switch (type) {
        case ovFieldValueTypeInt8sField:
        case ovFieldValueTypeInt8uField:
        case ovFieldValueTypeInt16sField:
        case ovFieldValueTypeInt16uField:
        case ovFieldValueTypeInt32sField:
        case ovFieldValueTypeInt32uField:
        case ovFieldValueTypeInt64sField:
        case ovFieldValueTypeInt64uField:
            return "integer";
        case ovFieldValueTypeNumberField:
        case ovFieldValueTypeDecimalField:
            return "number";
        case ovFieldValueTypeCurrencyField:
            return "currency";
        case ovFieldValueTypeBooleanField:
            return "boolean";
        case ovFieldValueTypeDateField:
            return "date";
        case ovFieldValueTypeTimeField:
            return "time";
        case ovFieldValueTypeDateTimeField:
            return "date-time";
        case ovFieldValueTypeStringField:
            return "string";
        default:
            return "other";
    }
}

// "Name (type length, table T, heading 'H')" of a schema node's report field.
std::string fieldText(ILOVField* node) {
    ATL::CComBSTR name;
    node->get_Name(&name);
    std::string text = utf8(name);
    ATL::CComPtr<ITOVField> field;
    if (FAILED(node->get_Field(&field)) || !field) return text + " (no field)";
    OvFieldValueTypeEnum type = ovFieldValueTypeUnknownField;
    LONG length = 0;
    ATL::CComBSTR heading;
    field->get_Type(&type);
    field->get_Length(&length);
    field->get_HeadingText(&heading);
    text += std::string(" (") + typeName(type) + " " + std::to_string(length);
    ATL::CComPtr<ITOVDatabaseField> databaseField;
    ATL::CComBSTR table;
    if (SUCCEEDED(field.QueryInterface(&databaseField)) &&
        SUCCEEDED(databaseField->get_TableAlias(&table)))
        text += ", table " + utf8(table);
    if (heading.Length() > 0) text += ", heading '" + utf8(heading) + "'";
    return text + ")";
}

void printSchema(ILOVField* root) {
    ATL::CComPtr<ILOVField> level = root;
    for (int number = 1; level; ++number) {
        LOVDSSortOrderEnum order = LOVDSSortOrderNoSort;
        level->get_SortOrder(&order);
        std::printf("Level %d: %s, %s\n", number, fieldText(level).c_str(), sortName(order));
        ATL::CComPtr<ILOVField> sibling;
        level->get_Sibling(&sibling);
        while (sibling) {
            std::printf("    description field: %s\n", fieldText(sibling).c_str());
            ATL::CComPtr<ILOVField> next;
            sibling->get_Sibling(&next);
            sibling = next;
        }
        ATL::CComPtr<ILOVField> child;
        level->get_Child(&child);
        level = child;
    }
}

// The failure, with the description of the thread's error object when there is one.
int failed(const char* step, HRESULT hr) {
    std::string detail;
    ATL::CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        ATL::CComBSTR description;
        info->GetDescription(&description);
        detail = utf8(description);
    }
    std::fprintf(stderr, "ovlovhost: %s failed: 0x%08X%s%s\n", step, static_cast<unsigned>(hr),
                 detail.empty() ? "" : ": ", detail.c_str());
    return 1;
}

// The first line of the token file. The caller wipes it after use.
bool readToken(const std::string& file, std::string& token) {
    std::ifstream in(file, std::ios::binary);
    if (!in || !std::getline(in, token)) return false;
    if (!token.empty() && token.back() == '\r') token.pop_back();
    return true;
}

void wipe(std::string& text) {
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = '\0';
    text.clear();
}

int run(const Options& options) {
    CLSID clsid;
    const std::u16string progId = win32::fromUtf8(options.progId);
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (FAILED(hr)) return failed(("CLSIDFromProgID(" + options.progId + ")").c_str(), hr);
    ATL::CComPtr<ILOVDataSource> source;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ILOVDataSource,
                          reinterpret_cast<void**>(&source));
    if (FAILED(hr)) return failed("CoCreateInstance", hr);
    ATL::CComBSTR className;
    source->get_ClassName(&className);
    std::printf("Created %s (%s) by COM activation\n", options.progId.c_str(),
                utf8(className).c_str());

    std::string token;
    if (!readToken(options.tokenFile, token)) {
        std::fprintf(stderr, "ovlovhost: cannot read a token from %s\n", options.tokenFile.c_str());
        return 1;
    }
    std::u16string wideToken = win32::fromUtf8(token);
    wipe(token);
    ATL::CComBSTR tokenText(wideToken.c_str());
    for (char16_t& c : wideToken) c = u'\0';
    hr = source->put_EnterpriseToken(tokenText);
    for (UINT i = 0; i < tokenText.Length(); ++i) tokenText.m_str[i] = u'\0';
    if (FAILED(hr)) return failed("put_EnterpriseToken", hr);

    ATL::CComVariant definition(win32::fromUtf8(options.definition).c_str());
    hr = source->put_Definition(definition);
    if (FAILED(hr)) return failed("put_Definition", hr);
    hr = source->put_LocaleID(options.locale);
    if (FAILED(hr)) return failed("put_LocaleID", hr);

    ATL::CComPtr<ILOVField> schema;
    hr = source->get_Schema(&schema);
    if (FAILED(hr)) return failed("get_Schema", hr);
    std::printf("Schema of %s (locale %lu):\n", options.definition.c_str(), options.locale);
    if (!schema)
        std::printf("(none: the list of values has no schema)\n");
    else
        printSchema(schema);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return usage();
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr)) return failed("CoInitializeEx", hr);
    const int status = run(options);
    CoFreeUnusedLibraries();
    CoUninitialize();
    return status;
}
