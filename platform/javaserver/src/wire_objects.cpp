/*
 * Converts between plain structs and the octets that a COM serializer writes and reads. Going out,
 * a serialize function builds a tree of COM objects from the structs and hands its root to
 * serializeObject. Coming in, a read function gets the tree back through deserialize, which also
 * insists on the expected interface, and copies the values into structs. Failed COM steps become a
 * WireError that names the step, and smart pointers release whatever was built by then.
 */
#include "wire_objects.h"

#include <cstdio>
#include <cstring>

#include "atl/atlbase.h"
#include "com/objbase.h"
#include "com/oleauto.h"
#include "com/stream.h"
#include "typelib/ovlovlib.h"
#include "typelib/tov.h"
#include "typelib/xmlpersist.h"

namespace standin {

namespace {

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;
using ATL::CComVariant;

// Success codes other than S_OK pass, so a call that may succeed without giving an object needs a
// null test of its own afterwards. The cast makes the signed HRESULT print as eight digits, for
// example 80004005 for E_FAIL.
void check(HRESULT hr, const char* step) {
    if (FAILED(hr)) {
        char code[16];
        std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
        throw WireError(std::string(step) + " failed with 0x" + code);
    }
}

// Gives an object or throws, so callers use the result without a null test.
template <class I>
CComPtr<I> create(REFCLSID clsid, const char* step) {
    CComPtr<I> object;
    check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(I),
                           reinterpret_cast<void**>(&object)),
          step);
    if (!object) throw WireError(std::string(step) + " gave nothing");
    return object;
}

// Passes the length along, so a zero character inside the text does not cut it short.
CComBSTR bstr(const std::u16string& text) {
    return CComBSTR(static_cast<int>(text.size()), text.data());
}

// A null BSTR is a valid empty string in automation, hence the test; the length comes from the
// BSTR's own prefix, not from a search for the terminator.
std::u16string text(BSTR value) {
    return value ? std::u16string(value, SysStringLen(value)) : std::u16string();
}

// The text of a value as the automation conversion gives it; empty when it has none.
std::u16string valueText(const VARIANT& value) {
    if (value.vt == VT_BSTR) return text(value.bstrVal);
    CComVariant converted;
    // A failed conversion is not a WireError here; the caller cannot tell it from a value that is
    // an empty text.
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_BSTR))) return u"";
    return text(converted.bstrVal);
}

}  // namespace

// Writes into a memory stream first, because the size is known only afterwards; then it asks the
// stream for its size, rewinds and copies the content out.
Octets serializeObject(IUnknown* object) {
    auto serializer = create<IOVXmlSerializer>(CLSID_OVXmlSerializer, "creating the serializer");
    CComQIPtr<IOVXmlSerialize> persist(object);
    if (!persist) throw WireError("the object cannot be serialized");
    auto stream = create<IStream>(CLSID_MemoryStream, "creating a memory stream");
    check(serializer->Serialize(persist, stream, 7), "serializing");
    check(stream->Commit(STGC_DEFAULT), "committing the stream");
    STATSTG stat{};
    // Without the name in the answer there is no string that would have to be freed.
    check(stream->Stat(&stat, STATFLAG_NONAME), "reading the stream size");
    LARGE_INTEGER start{};
    // Writing left the position at the end, so a read without this step would give no bytes.
    check(stream->Seek(start, STREAM_SEEK_SET, nullptr), "rewinding the stream");
    Octets out(static_cast<std::size_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    if (!out.empty())
        check(stream->Read(out.data(), static_cast<ULONG>(out.size()), &read),
              "reading the stream");
    // Keeps only what was really read, should the stream give less than its stated size.
    out.resize(read);
    return out;
}

// The counterpart of serializeObject, which, unlike it, needs an object creator set on the
// serializer before the work starts. Empty octets are not refused here; they leave the stream
// empty for the serializer to judge. The root comes back untyped, and deserialize narrows it.
CComPtr<IUnknown> deserializeObject(const Octets& octets) {
    auto serializer = create<IOVXmlSerializer>(CLSID_OVXmlSerializer, "creating the serializer");
    auto creator = create<IXmlObjectCreator>(CLSID_XmlObjectCreator, "creating an object creator");
    check(serializer->SetObjectCreator(creator), "handing over the object creator");
    auto stream = create<IStream>(CLSID_MemoryStream, "creating a memory stream");
    ULONG written = 0;
    if (!octets.empty())
        check(stream->Write(octets.data(), static_cast<ULONG>(octets.size()), &written),
              "filling the stream");
    CComPtr<IUnknown> object;
    check(serializer->Deserialize(stream, &object), "reading the octets");
    if (!object) throw WireError("the octets hold no object");
    return object;
}

namespace {

// Asks the root object for interface I. Well-formed octets of another kind, such as a database
// given to readGroupPath, end here with "the octets hold no group path" and not later at some
// missing method.
template <class I>
CComPtr<I> deserialize(const Octets& octets, const char* what) {
    CComQIPtr<I> typed(deserializeObject(octets).p);
    if (!typed) throw WireError(std::string("the octets hold no ") + what);
    return CComPtr<I>(typed.p);
}

// Sets the one name both as field name and as column name. readRowsetMetadata prefers the column
// name when it reads a field, so the two have to agree.
CComPtr<ITOVDatabaseField> makeField(const WireField& f) {
    auto field = create<ITOVDatabaseField>(CLSID_TOVDatabaseField, "creating a database field");
    check(field->put_Name(bstr(f.name)), "naming a field");
    check(field->put_DatabaseFieldName(bstr(f.name)), "naming a column");
    check(field->put_TableAlias(bstr(f.tableAlias)), "setting a table alias");
    check(field->put_Description(bstr(f.description)), "describing a field");
    check(field->put_HeadingText(bstr(f.heading)), "setting a heading");
    check(field->put_Type(static_cast<OvFieldValueTypeEnum>(f.type)), "typing a field");
    check(field->put_Length(f.length), "setting a length");
    return field;
}

// Copies all but the password, so connections written by serializeDatabase and
// serializeConnections carry none. The attribute names must stay equal to those in
// readConnections.
CComPtr<ITOVConnectionInfo> makeConnection(const WireConnection& c) {
    auto info = create<ITOVConnectionInfo>(CLSID_TOVConnectionInfo, "creating a connection");
    check(info->put_Kind(1), "setting the connection kind");
    check(info->put_UserName(bstr(c.userName)), "setting the user name");
    CComPtr<ITOVPropertyBag> bag;
    // The bag is filled but not put back, so this relies on getting the connection's own bag and
    // not a copy.
    check(info->get_Attributes(&bag), "reading the connection attributes");
    if (!bag) throw WireError("a connection without attributes");
    check(bag->put_StringValue(CComBSTR(u"Database DLL"), bstr(c.driver)), "setting the driver");
    check(bag->put_StringValue(CComBSTR(u"Server Name"), bstr(c.server)), "setting the server");
    check(bag->put_StringValue(CComBSTR(u"Database Name"), bstr(c.database)),
          "setting the database");
    return info;
}

// An alternative that is none of the three becomes an empty variant, which is still added to the
// record, so later values keep their column positions.
CComVariant cellVariant(const CellValue& cell) {
    if (const auto* i = std::get_if<std::int32_t>(&cell)) return CComVariant(static_cast<int>(*i));
    if (const auto* d = std::get_if<double>(&cell)) return CComVariant(*d);
    if (const auto* s = std::get_if<std::u16string>(&cell)) return CComVariant(bstr(*s));
    return CComVariant();
}

}  // namespace

WireConnection::~WireConnection() {
    // Without volatile the compiler could drop these writes, as the memory is given up right after
    // them.
    volatile char16_t* p = password.data();
    for (std::size_t i = 0; i < password.size(); ++i) p[i] = 0;
}

// Each table gets a connection object of its own with the same content, and its alias serves as
// its name too. Tables and fields are added in the order of the vectors.
Octets serializeDatabase(const std::vector<WireTable>& tables, const WireConnection& connection) {
    auto database = create<ITOVDatabase>(CLSID_TOVDatabase, "creating the database");
    CComPtr<ITOVTables> list;
    check(database->get_Tables(&list), "reading the tables");
    for (const WireTable& t : tables) {
        auto table = create<ITOVTable>(CLSID_TOVTable, "creating a table");
        check(table->put_Alias(bstr(t.alias)), "setting a table alias");
        check(table->put_Name(bstr(t.alias)), "naming a table");
        check(table->put_ConnectionInfo(makeConnection(connection)), "setting the connection");
        CComPtr<ITOVFields> fields;
        check(table->get_Fields(&fields), "reading a table's fields");
        for (const WireField& f : t.fields) check(fields->Add(makeField(f)), "adding a field");
        check(list->Add(table), "adding a table");
    }
    return serializeObject(database);
}

// The pointers are borrowed and must not be null, since each is dereferenced; an empty vector
// gives an empty collection.
Octets serializeConnections(const std::vector<const WireConnection*>& connections) {
    auto infos = create<ITOVConnectionInfos>(CLSID_TOVConnectionInfos, "creating connections");
    for (const WireConnection* c : connections)
        check(infos->Add(makeConnection(*c)), "adding a connection");
    return serializeObject(infos);
}

// Each parameter is declared as a string whatever it stands for, so its value is text to be
// converted by whoever uses it. The description doubles as the heading.
Octets serializeParameters(const std::vector<WireParameter>& parameters) {
    auto fields = create<ITOVFields>(CLSID_TOVFields, "creating a field collection");
    for (const WireParameter& p : parameters) {
        auto field = create<ITOVParameterField>(CLSID_TOVParameterField, "creating a parameter");
        check(field->put_Name(bstr(p.name)), "naming a parameter");
        check(field->put_Description(bstr(p.description)), "describing a parameter");
        check(field->put_HeadingText(bstr(p.description)), "setting a parameter heading");
        check(field->put_Type(ovFieldValueTypeStringField), "typing a parameter");
        check(field->put_Length(254), "setting a parameter length");
        check(fields->Add(field), "adding a parameter");
    }
    return serializeObject(fields);
}

// Cuts the rows into batches of batchSize: 250 rows with a size of 100 give batches of 100, 100
// and 50.
Octets serializeRowset(const std::vector<Row>& rows, std::size_t batchSize) {
    auto rowset = create<ITOVRecordBatches>(CLSID_TOVRecordBatches, "creating a rowset");
    CComPtr<ITOVIndexedCollection> batches;
    check(rowset->get_Batches(&batches), "reading the batches");
    // Size 0 puts all rows into one batch, so 250 rows give a step of 250. With rows present the
    // step must not be 0, or the loop below would never advance.
    const std::size_t step = batchSize == 0 ? (rows.empty() ? 1 : rows.size()) : batchSize;
    std::size_t at = 0;
    // The test stands at the end, so a rowset without rows still holds one batch, with no records
    // in it.
    do {
        auto batch = create<ITOVRecordBatch>(CLSID_TOVRecordBatch, "creating a batch");
        CComPtr<ITOVRecords> records;
        check(batch->get_Records(&records), "reading a batch's records");
        // at runs on across batches and is not reset. In the third batch of the 250 rows it starts
        // at 200, and end is the smaller of 250 and 300.
        for (std::size_t end = std::min(rows.size(), at + step); at < end; ++at) {
            auto record = create<ITOVRecord>(CLSID_TOVRecord, "creating a record");
            for (const CellValue& cell : rows[at])
                check(record->Add(cellVariant(cell)), "adding a value");
            check(records->Add(record), "adding a record");
        }
        check(batches->Add(batch), "adding a batch");
    } while (at < rows.size());
    return serializeObject(rowset);
}

// Elements may be of any variant type and come back as text, so an integer 5 becomes "5". Their
// order is kept.
std::vector<std::u16string> readGroupPath(const Octets& octets) {
    auto path = deserialize<ITOVGroupPath>(octets, "group path");
    LONG count = 0;
    check(path->get_Count(&count), "counting the path elements");
    std::vector<std::u16string> elements;
    for (LONG i = 0; i < count; ++i) {
        CComVariant element;
        check(path->get_Item(i, &element), "reading a path element");
        elements.push_back(valueText(element));
    }
    return elements;
}

// Fills only the name and table alias of each field; the other members keep their defaults.
// Metadata without a field collection gives an empty vector, not an error.
std::vector<WireField> readRowsetMetadata(const Octets& octets) {
    auto meta = deserialize<ITOVRowsetMetadata>(octets, "rowset metadata");
    CComPtr<ITOVFields> fields;
    check(meta->get_Fields(&fields), "reading the requested fields");
    LONG count = 0;
    if (fields) check(fields->get_Count(&count), "counting the requested fields");
    std::vector<WireField> out;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<ITOVField> field;
        check(fields->get_Item(i, &field), "reading a requested field");
        WireField f;
        CComBSTR name;
        check(field->get_Name(&name), "reading a field name");
        f.name = text(name);
        // A field that is not a database field keeps its plain name and an empty alias.
        if (CComQIPtr<ITOVDatabaseField> db{field.p}) {
            CComBSTR alias, column;
            check(db->get_TableAlias(&alias), "reading a table alias");
            check(db->get_DatabaseFieldName(&column), "reading a column name");
            f.tableAlias = text(alias);
            // An empty column name does not overwrite the field name read above.
            if (column.Length() > 0) f.name = text(column);
        }
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<WireConnection> readConnections(const Octets& octets) {
    auto infos = deserialize<ITOVConnectionInfos>(octets, "connection infos");
    LONG count = 0;
    check(infos->get_Count(&count), "counting the connections");
    // Sized once and filled in place, so no growing vector moves the entries and their passwords
    // to new memory.
    std::vector<WireConnection> out(static_cast<std::size_t>(count));
    for (LONG i = 0; i < count; ++i) {
        CComPtr<ITOVConnectionInfo> info;
        check(infos->get_Item(i, &info), "reading a connection");
        WireConnection& c = out[static_cast<std::size_t>(i)];
        CComBSTR user;
        check(info->get_UserName(&user), "reading a user name");
        c.userName = text(user);
        {
            CComBSTR password;
            check(info->get_Password(&password), "reading a password");
            if (password.m_str) c.password.assign(password.m_str, password.Length());
            // Overwrites the string before its destructor frees it. Length reads the stored
            // prefix, not the characters, so the zeros written here do not end the loop early.
            for (UINT k = 0; password.m_str && k < password.Length(); ++k) password.m_str[k] = 0;
        }
        CComPtr<ITOVPropertyBag> bag;
        check(info->get_Attributes(&bag), "reading connection attributes");
        // Without attributes, driver, server and database stay empty; makeConnection treats the
        // same case as an error.
        if (bag) {
            CComBSTR driver, server, database;
            check(bag->get_StringValue(CComBSTR(u"Database DLL"), &driver), "reading the driver");
            check(bag->get_StringValue(CComBSTR(u"Server Name"), &server), "reading the server");
            check(bag->get_StringValue(CComBSTR(u"Database Name"), &database),
                  "reading the database");
            c.driver = text(driver);
            c.server = text(server);
            c.database = text(database);
        }
    }
    return out;
}

// Gives one entry for each field, in order, also for those without a value, so callers have to
// look at hasValue before value.
std::vector<WireParameter> readParameters(const Octets& octets) {
    auto fields = deserialize<ITOVFields>(octets, "parameter fields");
    LONG count = 0;
    check(fields->get_Count(&count), "counting the parameters");
    std::vector<WireParameter> out;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<ITOVField> field;
        check(fields->get_Item(i, &field), "reading a parameter");
        WireParameter p;
        CComBSTR name;
        check(field->get_Name(&name), "reading a parameter name");
        p.name = text(name);
        if (CComQIPtr<ITOVParameterField> parameter{field.p}) {
            CComPtr<ITOVValues> values;
            check(parameter->get_CurrentValues(&values), "reading current values");
            LONG n = 0;
            if (values) check(values->get_Count(&n), "counting current values");
            // Only the first current value counts; further ones are ignored.
            if (n > 0) {
                CComPtr<ITOVValue> first;
                check(values->get_Item(0, &first), "reading a current value");
                CComVariant value;
                if (first) check(first->get_Value(&value), "reading a value");
                // Empty and null variants leave hasValue as it was, while an empty string sets it.
                // That keeps "no value given" apart from "an empty text given". A null first
                // element ends here too, since value is then still empty.
                if (value.vt != VT_EMPTY && value.vt != VT_NULL) {
                    p.value = valueText(value);
                    p.hasValue = true;
                }
            }
        }
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace standin
