// The objects that the real lists exchange with the client, built and read through the report
// model's classes and written and read by the serializer component, so that both sides use
// the same code. Needs COM initialised and the report-model and serializer modules registered.
// Every function throws WireError with the failing step and its HRESULT.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "atl/comptr.h"
#include "com/unknwn.h"

namespace standin {

using Octets = std::vector<std::uint8_t>;

class WireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One value of a record: empty (SQL NULL), 32-bit integer, double or text.
using CellValue = std::variant<std::monostate, std::int32_t, double, std::u16string>;
using Row = std::vector<CellValue>;

struct WireField {
    std::u16string name;
    std::u16string tableAlias;
    std::u16string description;
    std::u16string heading;
    std::int32_t type = 11;
    std::int32_t length = 64;
};

// A connection as the missing-information exchange names it: its server and database
// texts, the user name and, when the client answered, the password.
struct WireConnection {
    std::u16string driver;
    std::u16string server;
    std::u16string database;
    std::u16string userName;
    std::u16string password;  // wiped by the destructor
    ~WireConnection();
};

struct WireParameter {
    std::u16string name;
    std::u16string description;
    // The first current value as text; empty when none was given.
    std::u16string value;
    bool hasValue = false;
};

struct WireTable {
    std::u16string alias;
    std::vector<WireField> fields;
};

// Any persistable object as the serializer component writes it (option 7), and the object
// that it reads back from such octets (through an object creator).
Octets serializeObject(IUnknown* object);
ATL::CComPtr<IUnknown> deserializeObject(const Octets& octets);

// A database of these tables, each with the connection (no password).
Octets serializeDatabase(const std::vector<WireTable>& tables, const WireConnection& connection);
// A connection-infos collection (passwords are not written).
Octets serializeConnections(const std::vector<const WireConnection*>& connections);
// A field collection of parameter fields of type string, without values.
Octets serializeParameters(const std::vector<WireParameter>& parameters);
// One rowset: the rows split into batches of at most batchSize records (0: one batch); an
// empty rowset still holds one empty batch.
Octets serializeRowset(const std::vector<Row>& rows, std::size_t batchSize);

// Each group path's elements, in order.
std::vector<std::u16string> readGroupPath(const Octets& octets);
// The fields of the rowset metadata, in order.
std::vector<WireField> readRowsetMetadata(const Octets& octets);
std::vector<WireConnection> readConnections(const Octets& octets);
std::vector<WireParameter> readParameters(const Octets& octets);

}  // namespace standin
