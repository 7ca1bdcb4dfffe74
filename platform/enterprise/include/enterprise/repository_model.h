// The repository's data as C++ values: objects with their columns and their tree of
// properties. The writer stores them; the query service reads them back.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace enterprise {

// Empty, text, 32-bit integer, boolean or double.
using PropertyValue = std::variant<std::monostate, std::u16string, std::int32_t, bool, double>;

// A property: a value, and when isBag a nested bag of further properties, in order. Names
// are unique within a bag, compared without regard to case.
struct Property {
    std::u16string name;
    PropertyValue value;
    bool isBag = false;
    std::vector<Property> bag;

    // Appends an entry to this bag and returns it.
    Property& add(std::u16string entryName, PropertyValue entryValue);
    Property& addBag(std::u16string entryName);
    // A numbered bag: entries "1" ... "n" holding the texts, and WP_ZP_TOTAL_W holding n.
    Property& addNumberedBag(std::u16string entryName, const std::vector<std::u16string>& texts);

    // The entry of that name (case ignored), or null.
    Property* find(std::u16string_view entryName);
    const Property* find(std::u16string_view entryName) const;
    // Removes the entry of that name; false when there is none.
    bool remove(std::u16string_view entryName);
};

// The result of a scheduled run, as the page server serves it: its fields in order, and
// rows of one text for each field.
struct StoredResult {
    std::vector<std::u16string> fields;
    std::vector<std::vector<std::u16string>> rows;
};

// One repository object. Its columns show in its own bag under the WP_ZP_* names of
// property_names.h (name, parent, instance flag, status and end time only when set); the
// stored properties follow them.
struct RepositoryObject {
    std::u16string cuid;
    std::u16string kind;
    std::optional<std::u16string> name;
    std::optional<std::u16string> parentCuid;
    bool instance = false;
    std::optional<std::int32_t> scheduleStatus;
    // ISO 8601 in UTC ("2024-05-01T10:00:00Z"), so that text order is time order.
    std::optional<std::u16string> endTime;
    Property properties{u"", {}, true, {}};
    // An instance's stored result; none for most objects.
    std::optional<StoredResult> storedResult;
};

// A failure of the repository database or of a description; the text names the cause and
// never holds a logon token.
class RepositoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Case-insensitive equality of property names.
bool sameName(std::u16string_view a, std::u16string_view b);

}  // namespace enterprise
