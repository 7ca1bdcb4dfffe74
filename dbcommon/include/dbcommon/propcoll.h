// A collection of properties in insertion order; it owns every property it holds. Names are
// looked up ignoring case (locale collation, else ordinal), first on propertyName, then on
// localizedName; names need not be unique and lookups find the first.
#pragma once

#include <cstdint>

#include "dbcommon/dbproperty.h"
#include "vevid/swcharstring.h"

class DbProperties {
public:
    std::uint32_t structSize = 12;
    std::uint32_t count = 0;
    // count owned properties; a slot whose copy could not be allocated is null.
    DbProperty** items = nullptr;

    DbProperties() = default;
    // Deep copies of the source's properties, in order; null gives an empty collection.
    explicit DbProperties(const DbProperties* source);
    ~DbProperties() { clear(); }
    DbProperties(const DbProperties&) = delete;
    // Clears, then takes deep copies of the other's properties.
    DbProperties& operator=(const DbProperties& other);

    // Destroys every property and frees the array.
    void clear();
    // Appends a deep copy; false for a null property or when memory runs out.
    bool addProperty(const DbProperty* property);
    // addProperty for each entry of the other collection; kDbSuccess.
    unsigned addProperties(const DbProperties* other);
    // Appends a property built from the arguments; its value is a copy of value, or a null
    // value of dataType when none is given.
    bool addNewProperty(const WCHAR* name, const WCHAR* localizedName, const WCHAR* description,
                        std::uint32_t dataType, std::uint32_t options, const DbValue* value);

    // The index of the first property named so (propertyName first, then localizedName), or
    // -1; no recursion.
    int findIndex(const WCHAR* name) const;
    // This collection, then (unless topLevelOnly) the child collections depth-first; index
    // receives the position inside the collection that holds the property (0 when not found
    // with topLevelOnly).
    DbProperty* findProperty(const WCHAR* name, bool topLevelOnly, int* index = nullptr) const;
    DbValue* findValue(const WCHAR* name, bool topLevelOnly) const;
    // The name, else altName when it is not empty and differs from the name; no recursion.
    int findIndexEither(const WCHAR* name, const WCHAR* altName) const;
    DbProperty* findPropertyEither(const WCHAR* name, const WCHAR* altName) const;
    DbValue* findValueEither(const WCHAR* name, const WCHAR* altName) const;

    // Takes the entry out of the collection; the caller owns it. Null when not found.
    DbProperty* detachProperty(const WCHAR* name, const WCHAR* altName);
    void removeProperty(const WCHAR* name, const WCHAR* altName);
    // The first match in this collection, else in the child collections depth-first.
    bool removePropertyRecursive(const WCHAR* name);

    // A copied single value of the property's declared type; false when absent.
    bool setValue(const WCHAR* name, const WCHAR* altName, void* data);
    // The property's single value converted into the caller's buffer; true on success.
    bool getConvertedValue(const WCHAR* name, const WCHAR* altName, unsigned destType, void* dest,
                           std::size_t destSize) const;

    using PropertyCallback = unsigned (*)(DbProperty* property, void* context);
    // The callback for the children of every group property named groupName found under the
    // entries (then count is returned); without any group, for every top-level entry (the
    // last callback's result, 0 for an empty collection).
    unsigned forEachProperty(PropertyCallback callback, void* context,
                             const WCHAR* groupName) const;
    // Copies the children of the groups named groupName into target: values of entries
    // present there are replaced, others are added. Gives count.
    unsigned mergeGroupChildren(DbProperties* target, const WCHAR* groupName) const;

    // Some entry's propertyName is "PreQEServerType" exactly.
    bool hasPreQEServerType() const;
    // "QEConnect" holds the text "TRUE" exactly.
    bool isQEConnect() const;

    // name=value pairs separated by ";", leaving out the names listed (";"-separated, any
    // case) in excludedNames. A value that holds ';', '{' or '}', or begins or ends with a
    // blank, is written in braces with every '}' doubled, so that it stays data.
    SWCharString toConnectionString(const SWCharString& excludedNames) const;

private:
    // The group property under an entry's child collection.
    static DbProperty* findGroup(const DbProperties* children, const WCHAR* groupName);
    // visit for each child of every group found; whether there was a group.
    template <class Visit>
    bool forEachGroupMember(const WCHAR* groupName, Visit visit) const;
};

// "Server" and "Database" (and, with matchAuthenticationProps, "User ID" and "Password")
// agree: absent from both, or the same text (ignoring case; the password exactly).
bool MatchLogonProperties(const DbProperties* a, const DbProperties* b,
                          bool matchAuthenticationProps);
// Every password value of the text (keys PWD, PASSWD, PASSWORD, also inside longer names)
// replaced by one '*' per character.
SWCharString MaskConnectionStringPasswords(const SWCharString& text);
