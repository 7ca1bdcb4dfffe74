// The host program: creates a list-of-values data source by its ProgID through COM
// activation, as the platform's prompting hosts do, gives it a definition, a logon token and
// a locale, and prints the schema tree that it loads, or the values of one of its levels.
// With --report-definition it creates the report data source instead, over the query
// definition and levels that the file describes (its format: host_report.h), its tables read
// by the report engine from the server list that OVREPORTENGINE_SERVERS names.
//
//   ovlovhost (--definition <LOV id or "oxcuid:///" address> --token-file <file>
//              | --load <document> | --report-definition <file>)
//             [--locale <id>] [--progid <ProgID>]
//             [--level <name> [--choose <level>=<value>]...]
//             [--answer "<prompt>=<value>"]... [--answers-file <file>]
//             [--save <document>]
//
// --level prints the values of that level with its description fields; each --choose names
// the value chosen at a level above it, from the top. When the data source misses
// information (a logon, a parameter) the host shows its prompt groups and answers them: from
// the answers file, then the options, then, when the standard input is a terminal, by asking
// (a password unechoed). A password is never taken from the command line, which other users
// can see in process lists; nor is the token, which is read from the first line of its file.
// --save writes the data source into a document file (readable by its owner alone, the token
// only scrambled); --load makes the data source from such a document. --save is not
// combined with --report-definition.
//
// Exit status: see host::Status (host_text.h): 0 done, 1 failed, 2 bad usage or unknown
// level, 3 the repository has no such list, 4 the logon token is refused, 5 a prompt has no
// answer, 6 the answers still leave the information missing.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "atl/combstr.h"
#include "atl/comptr.h"
#include "atl/comvariant.h"
#include "com/errorinfo.h"
#include "com/objbase.h"
#include "enterprise/enterprise_errors.h"
#include "host_document.h"
#include "host_prompts.h"
#include "host_report.h"
#include "host_text.h"
#include "typelib/lovcontext.h"
#include "typelib/ovlovlib.h"

namespace {

using namespace host;

struct Options {
    std::string definition;
    std::string tokenFile;
    std::string load;
    std::string reportDefinition;
    std::string save;
    std::string progId = "OVLOV.NXLOVDataSource";
    unsigned long locale = 1033;
    std::string level;
    AnswerList choices;  // level=value, from the top
    AnswerList answers;  // --answer
    std::string answersFile;
};

int usage() {
    std::fprintf(stderr,
                 "usage: ovlovhost (--definition ID --token-file FILE | --load DOCUMENT\n"
                 "                  | --report-definition FILE)\n"
                 "                 [--locale ID] [--progid PROGID]\n"
                 "                 [--level NAME [--choose LEVEL=VALUE]...]\n"
                 "                 [--answer PROMPT=VALUE]... [--answers-file FILE]\n"
                 "                 [--save DOCUMENT]\n");
    return kUsage;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        std::pair<std::string, std::string> pair;
        if (arg == "--definition") {
            options.definition = value;
        } else if (arg == "--token-file") {
            options.tokenFile = value;
        } else if (arg == "--load") {
            options.load = value;
        } else if (arg == "--report-definition") {
            options.reportDefinition = value;
        } else if (arg == "--save") {
            options.save = value;
        } else if (arg == "--progid") {
            options.progId = value;
        } else if (arg == "--locale") {
            char* end = nullptr;
            options.locale = std::strtoul(value.c_str(), &end, 10);
            if (end == value.c_str() || *end != '\0') return false;
        } else if (arg == "--level") {
            options.level = value;
        } else if (arg == "--choose" && splitAnswer(value, pair)) {
            options.choices.push_back(pair);
        } else if (arg == "--answer" && splitAnswer(value, pair)) {
            options.answers.push_back(pair);
        } else if (arg == "--answers-file") {
            options.answersFile = value;
        } else {
            return false;
        }
    }
    const int ways =
        !options.definition.empty() + !options.load.empty() + !options.reportDefinition.empty();
    if (ways != 1 || options.tokenFile.empty() != options.definition.empty()) return false;
    if (!options.reportDefinition.empty() && !options.save.empty()) return false;
    return options.choices.empty() || !options.level.empty();
}

// The part of a definition after its last "/" (an "oxcuid:///..." address), or all of it:
// the CUID the data source looks up.
std::string cuidOf(ILOVDataSource* source, const std::string& given) {
    std::string definition = given;
    if (definition.empty()) {
        ATL::CComVariant held;
        if (SUCCEEDED(source->get_Definition(&held)) && held.vt == VT_BSTR)
            definition = utf8(held.bstrVal);
    }
    const std::size_t slash = definition.rfind('/');
    return slash == std::string::npos ? definition : definition.substr(slash + 1);
}

// The failure of a step, as a user needs it: what the repository lacks or refused, else the
// step, the code and the error object's description. The source is given only where the list
// is loaded (get_Schema): there DISP_E_BADINDEX means the repository's query found no object
// with the list's CUID, which the data source's own error text does not name.
int failed(const char* step, HRESULT hr, ILOVDataSource* source = nullptr,
           const std::string& definition = {}) {
    const std::string detail = errorDescription();
    if (hr == enterprise::ENT_E_LOGON_FAILED) {
        std::fprintf(stderr, "ovlovhost: the repository refused the logon token%s%s\n",
                     detail.empty() ? "" : ": ", detail.c_str());
        return kTokenRefused;
    }
    if (hr == DISP_E_BADINDEX && source != nullptr) {
        std::fprintf(stderr,
                     "ovlovhost: the repository has no list of values with the CUID "
                     "\"%s\"\n",
                     cuidOf(source, definition).c_str());
        return kUnknownList;
    }
    std::fprintf(stderr, "ovlovhost: %s failed: 0x%08X%s%s\n", step, static_cast<unsigned>(hr),
                 detail.empty() ? "" : ": ", detail.c_str());
    return kFailed;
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

std::string nameOf(ILOVField* node) {
    ATL::CComBSTR name;
    node->get_Name(&name);
    return utf8(name);
}

// The heading of a schema node's report field, else its name.
std::string headingOf(ILOVField* node) {
    ATL::CComPtr<ITOVField> field;
    ATL::CComBSTR heading;
    if (SUCCEEDED(node->get_Field(&field)) && field) field->get_HeadingText(&heading);
    return heading.Length() > 0 ? utf8(heading) : nameOf(node);
}

// "Name (type length, table T, heading 'H')" of a schema node's report field.
std::string fieldText(ILOVField* node) {
    std::string text = nameOf(node);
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

// The next description field of a level or description field, or null.
ATL::CComPtr<ILOVField> siblingOf(ILOVField* node) {
    ATL::CComPtr<ILOVField> sibling;
    node->get_Sibling(&sibling);
    return sibling;
}

void printSchema(ILOVField* root) {
    ATL::CComPtr<ILOVField> level = root;
    for (int number = 1; level; ++number) {
        LOVDSSortOrderEnum order = LOVDSSortOrderNoSort;
        level->get_SortOrder(&order);
        std::printf("Level %d: %s, %s\n", number, fieldText(level).c_str(), sortName(order));
        for (ATL::CComPtr<ILOVField> d = siblingOf(level); d; d = siblingOf(d))
            std::printf("    description field: %s\n", fieldText(d).c_str());
        ATL::CComPtr<ILOVField> child;
        level->get_Child(&child);
        level = child;
    }
}

// The level of that name, and the names of all levels, from the top.
ATL::CComPtr<ILOVField> findLevel(ILOVField* root, const std::string& name, std::string& all) {
    ATL::CComPtr<ILOVField> found;
    for (ATL::CComPtr<ILOVField> level = root; level;) {
        const std::string levelName = nameOf(level);
        all += (all.empty() ? "" : ", ") + levelName;
        if (levelName == name && !found) found = level;
        ATL::CComPtr<ILOVField> child;
        level->get_Child(&child);
        level = child;
    }
    return found;
}

template <class T>
HRESULT create(REFCLSID clsid, ATL::CComPtr<T>& out) {
    out.Release();
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(T),
                            reinterpret_cast<void**>(&out));
}

// The names a request reads: the level's own field, then its description fields.
HRESULT requestNames(ILOVField* level, ATL::CComPtr<ITOVStrings>& names) {
    HRESULT hr = create(CLSID_TOVStrings, names);
    if (SUCCEEDED(hr)) hr = names->Add(ATL::CComBSTR(bstr(nameOf(level))));
    for (ATL::CComPtr<ILOVField> d = siblingOf(level); d && SUCCEEDED(hr); d = siblingOf(d))
        hr = names->Add(ATL::CComBSTR(bstr(nameOf(d))));
    return hr;
}

// The context of the values chosen above the level, one node for each, from the top.
HRESULT requestContext(const AnswerList& choices, ATL::CComPtr<ILOVContext>& context) {
    context.Release();
    if (choices.empty()) return S_OK;
    HRESULT hr = create(CLSID_LOVContext, context);
    ATL::CComPtr<ILOVContextBuilder> builder;
    if (SUCCEEDED(hr)) hr = context.QueryInterface(&builder);
    for (const auto& [levelName, chosen] : choices) {
        if (FAILED(hr)) break;
        ATL::CComPtr<ILOVNode> node;
        ATL::CComPtr<ITOVValues> values;
        ATL::CComPtr<ITOVValue> value;
        hr = create(CLSID_LOVNode, node);
        if (SUCCEEDED(hr)) hr = node->put_Name(bstr(levelName));
        if (SUCCEEDED(hr)) hr = node->get_Values(&values);
        if (SUCCEEDED(hr)) hr = create(CLSID_TOVParameterDiscreteValue, value);
        if (SUCCEEDED(hr)) hr = value->put_Value(ATL::CComVariant(bstr(chosen)));
        if (SUCCEEDED(hr)) hr = values->Add(value);
        if (SUCCEEDED(hr)) hr = builder->AddNode(node);
    }
    return hr;
}

std::string cellText(const VARIANT& value) {
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) return "(none)";
    ATL::CComVariant text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return "(?)";
    return utf8(text.bstrVal);
}

// Every record of the cursor: the value, then each description field with its heading.
int printValues(ITOVCursor* cursor, const std::vector<std::string>& headings) {
    long count = 0;
    VARIANT_BOOL more = VARIANT_FALSE;
    HRESULT hr = S_OK;
    while (SUCCEEDED(hr = cursor->MoveNext(&more)) && more != VARIANT_FALSE) {
        ATL::CComPtr<ITOVRecord> record;
        if (FAILED(hr = cursor->get_CurrentRecord(&record)) || !record) break;
        LONG cells = 0;
        record->get_Count(&cells);
        std::string line;
        for (LONG i = 0; i < cells; ++i) {
            ATL::CComVariant value;
            record->get_Item(i, &value);
            if (i == 0) {
                line = "  " + cellText(value);
                continue;
            }
            line += i == 1 ? "  (" : ", ";
            if (static_cast<std::size_t>(i) < headings.size()) line += headings[i] + ": ";
            line += cellText(value);
        }
        if (cells > 1) line += ")";
        std::printf("%s\n", line.c_str());
        ++count;
    }
    if (FAILED(hr)) return failed("reading the values", hr);
    std::printf("%ld value%s\n", count, count == 1 ? "" : "s");
    return kDone;
}

// Names of the groups, to tell an answered group that comes back from a new one.
std::vector<std::string> groupNames(IPromptGroups* groups) {
    std::vector<std::string> names;
    LONG count = 0;
    if (groups != nullptr) groups->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<IPromptGroup> group;
        ATL::CComBSTR name;
        if (SUCCEEDED(groups->get_Item(i, &group)) && group) group->get_Name(&name);
        names.push_back(utf8(name));
    }
    return names;
}

// GetValues, answering the missing information it asks for until it gives the values. A
// group that comes back after it was answered was refused: at a terminal it is asked again
// there, whatever the options and the answers file gave (three rounds in all); otherwise the
// host stops.
int requestValues(ILOVDataSource* source, ILOVContext* context, ITOVStrings* names,
                  const Answers& answers, ATL::CComPtr<ITOVCursor>& cursor) {
    constexpr int kRounds = 3;
    std::vector<std::string> answered;
    for (int round = 0;; ++round) {
        cursor.Release();
        const HRESULT hr = source->GetValues(context, names, &cursor);
        if (hr != kMissingInfo) {
            if (FAILED(hr)) return failed("GetValues", hr);
            return kDone;
        }
        ATL::CComPtr<IPromptGroups> groups;
        const HRESULT missing = source->GetMissingInfo(&groups);
        if (FAILED(missing)) return failed("GetMissingInfo", missing);
        const std::vector<std::string> asked = groupNames(groups);
        bool refused = false;
        for (const std::string& name : asked)
            for (const std::string& before : answered) refused = refused || name == before;
        if (refused && (!answers.terminal || round >= kRounds)) {
            std::fprintf(stderr,
                         "ovlovhost: the answers were refused: the data source still asks "
                         "for \"%s\"\n",
                         asked.empty() ? "" : asked.front().c_str());
            return kAnswerRefused;
        }
        std::printf(refused ? "The answers were refused; the data source asks again:\n"
                            : "The data source needs more information:\n");
        Answers atTerminal;
        atTerminal.terminal = true;
        const int status = answerGroups(groups, refused ? atTerminal : answers);
        if (status != kDone) return status;
        const HRESULT set = source->SetMissingInfo(groups);
        if (FAILED(set)) return failed("SetMissingInfo", set);
        answered.insert(answered.end(), asked.begin(), asked.end());
    }
}

int showValues(ILOVDataSource* source, ILOVField* schema, const Options& options) {
    std::string levels;
    ATL::CComPtr<ILOVField> level = findLevel(schema, options.level, levels);
    if (!level) {
        std::fprintf(stderr, "ovlovhost: the list has no level \"%s\" (its levels: %s)\n",
                     options.level.c_str(), levels.c_str());
        return kUsage;
    }
    ATL::CComPtr<ITOVStrings> names;
    ATL::CComPtr<ILOVContext> context;
    HRESULT hr = requestNames(level, names);
    if (SUCCEEDED(hr)) hr = requestContext(options.choices, context);
    if (FAILED(hr)) return failed("building the request", hr);
    std::vector<std::string> headings{headingOf(level)};
    for (ATL::CComPtr<ILOVField> d = siblingOf(level); d; d = siblingOf(d))
        headings.push_back(headingOf(d));

    Answers answers;
    answers.fromOptions = options.answers;
    answers.terminal = ::isatty(STDIN_FILENO) != 0;
    if (!options.answersFile.empty()) {
        std::string error;
        if (!readAnswersFile(options.answersFile, answers.fromFile, error)) {
            std::fprintf(stderr, "ovlovhost: %s\n", error.c_str());
            return kUsage;
        }
    }
    ATL::CComPtr<ITOVCursor> cursor;
    const int status = requestValues(source, context, names, answers, cursor);
    wipe(answers.fromFile);
    wipe(answers.fromOptions);
    if (status != kDone) return status;

    std::string where;
    for (const auto& [levelName, chosen] : options.choices)
        where += (where.empty() ? " where " : " and ") + levelName + " = " + chosen;
    std::printf("Values of %s%s:\n", options.level.c_str(), where.c_str());
    if (!cursor) {
        std::printf("0 values\n");
        return kDone;
    }
    return printValues(cursor, headings);
}

// The token from the first line of its file, handed to the source and wiped.
int giveToken(ILOVDataSource* source, const std::string& file) {
    std::string token;
    {
        std::ifstream in(file, std::ios::binary);
        if (!in || !std::getline(in, token)) {
            std::fprintf(stderr, "ovlovhost: cannot read a token from %s\n", file.c_str());
            return kFailed;
        }
    }
    if (!token.empty() && token.back() == '\r') token.pop_back();
    std::u16string wideToken = win32::fromUtf8(token);
    wipe(token);
    ATL::CComBSTR tokenText(static_cast<int>(wideToken.size()), wideToken.data());
    wipe(wideToken);
    const HRESULT hr = source->put_EnterpriseToken(tokenText);
    wipe(tokenText);
    return FAILED(hr) ? failed("put_EnterpriseToken", hr) : kDone;
}

int makeSource(const Options& options, ATL::CComPtr<ILOVDataSource>& source) {
    if (!options.reportDefinition.empty()) {
        std::string error;
        if (!makeReportSource(options.reportDefinition, source, error)) {
            std::fprintf(stderr, "ovlovhost: %s\n", error.c_str());
            return kFailed;
        }
        ATL::CComBSTR className;
        source->get_ClassName(&className);
        std::printf("Created %s (%s) by COM activation over %s\n", kReportProgId,
                    utf8(className).c_str(), options.reportDefinition.c_str());
        return kDone;
    }
    const std::u16string progId = win32::fromUtf8(options.progId);
    if (!options.load.empty()) {
        std::string error;
        if (!loadDocument(options.load, progId, source, error)) {
            std::fprintf(stderr, "ovlovhost: %s\n", error.c_str());
            return kFailed;
        }
        std::printf("Loaded %s from %s\n", options.progId.c_str(), options.load.c_str());
        return kDone;
    }
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (FAILED(hr)) return failed(("CLSIDFromProgID(" + options.progId + ")").c_str(), hr);
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ILOVDataSource,
                          reinterpret_cast<void**>(&source));
    if (FAILED(hr)) return failed("CoCreateInstance", hr);
    ATL::CComBSTR className;
    source->get_ClassName(&className);
    std::printf("Created %s (%s) by COM activation\n", options.progId.c_str(),
                utf8(className).c_str());
    const int status = giveToken(source, options.tokenFile);
    if (status != kDone) return status;
    hr = source->put_Definition(ATL::CComVariant(bstr(options.definition)));
    return FAILED(hr) ? failed("put_Definition", hr) : kDone;
}

int run(const Options& options) {
    ATL::CComPtr<ILOVDataSource> source;
    int status = makeSource(options, source);
    if (status != kDone) return status;
    HRESULT hr = source->put_LocaleID(options.locale);
    if (FAILED(hr)) return failed("put_LocaleID", hr);

    ATL::CComPtr<ILOVField> schema;
    hr = source->get_Schema(&schema);
    if (FAILED(hr)) return failed("get_Schema", hr, source, options.definition);
    // What the list is called in messages: its CUID, or the report definition's file.
    const std::string cuid = options.reportDefinition.empty() ? cuidOf(source, options.definition)
                                                              : options.reportDefinition;
    if (options.level.empty()) {
        std::printf("Schema of %s (locale %lu):\n", cuid.c_str(), options.locale);
        if (!schema)
            std::printf("(none: the list of values has no schema)\n");
        else
            printSchema(schema);
    } else if (!schema) {
        std::fprintf(stderr, "ovlovhost: the list of values %s has no schema, so no levels\n",
                     cuid.c_str());
        return kUsage;
    } else {
        status = showValues(source, schema, options);
        if (status != kDone) return status;
    }

    if (!options.save.empty()) {
        std::string error;
        if (!saveDocument(source, options.save, error)) {
            std::fprintf(stderr, "ovlovhost: %s\n", error.c_str());
            return kFailed;
        }
        std::printf("Saved the data source into %s (the logon token only scrambled)\n",
                    options.save.c_str());
    }
    return kDone;
}

}  // namespace

int main(int argc, char** argv) {
    // Lines in order with the messages on the standard error, also into a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    if (!parse(argc, argv, options)) return usage();
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr)) return failed("CoInitializeEx", hr);
    const int status = run(options);
    wipe(options.answers);
    std::fflush(stdout);
    CoFreeUnusedLibraries();
    CoUninitialize();
    return status;
}
