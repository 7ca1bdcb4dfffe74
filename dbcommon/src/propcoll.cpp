#include "dbcommon/propcoll.h"

#include <new>

#include "dbassert.h"
#include "dbcommon/dbconvert.h"
#include "dbcommon/dbstrings.h"
#include "win32/wchar16.h"

namespace {

constexpr const char* kSourceFile = "propcoll.cpp";

bool isEmptyText(const WCHAR* text) {
    return text == nullptr || text[0] == u'\0';
}

bool namesMatch(const WCHAR* a, const WCHAR* b) {
    return compareStringsNoCase(a, b) == 0;
}

// The value of a single value with data as text, converted from its own type; the empty text
// for anything else.
SWCharString singleValueText(const DbValue* value) {
    if (value == nullptr || !value->hasSingleValue() || value->value == nullptr)
        return SWCharString();
    return value->getString();
}

bool needsBraces(const SWCharString& text) {
    if (text.isEmpty()) return false;
    if (text.findFirstOf(u";{}") != SWCharString::npos) return true;
    return vevid::isSpaceChar(text[0]) || vevid::isSpaceChar(text[text.length() - 1]);
}

// A value as it can stand in a connection string without ending its entry early.
SWCharString connectionValue(const SWCharString& text) {
    if (!needsBraces(text)) return text;
    SWCharString quoted(u"{");
    for (std::size_t i = 0; i < text.length(); ++i) {
        quoted += text[i];
        if (text[i] == u'}') quoted += u'}';
    }
    quoted += u'}';
    return quoted;
}

bool isConvertedForConnection(std::uint32_t type) {
    return type <= timeValue || (type >= datetimeValue && type <= int64uValue);
}

}  // namespace

DbProperties::DbProperties(const DbProperties* source) {
    if (source == nullptr || source->count == 0 || source->items == nullptr) return;
    items = new (std::nothrow) DbProperty*[source->count]();
    if (items == nullptr) return;
    count = source->count;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (source->items[i] != nullptr) items[i] = new (std::nothrow) DbProperty(source->items[i]);
    }
}

DbProperties& DbProperties::operator=(const DbProperties& other) {
    if (&other == this) return *this;
    clear();
    DbProperties copy(&other);
    items = copy.items;
    count = copy.count;
    copy.items = nullptr;
    copy.count = 0;
    return *this;
}

void DbProperties::clear() {
    for (std::uint32_t i = 0; i < count && items != nullptr; ++i) delete items[i];
    delete[] items;
    items = nullptr;
    count = 0;
}

bool DbProperties::addProperty(const DbProperty* property) {
    if (property == nullptr) return false;
    auto* copy = new (std::nothrow) DbProperty(property);
    if (copy == nullptr || copy->value == nullptr) {
        delete copy;
        return false;
    }
    // A value that holds nothing is not carried over: the entry starts with a null value.
    const DbValue* source = property->value;
    if (source == nullptr || isNullValue(*source)) {
        copy->value->clear();
        copy->value->dataType = undefinedValueType;
    }
    auto** grown = new (std::nothrow) DbProperty*[count + 1];
    if (grown == nullptr) {
        delete copy;
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) grown[i] = items[i];
    grown[count] = copy;
    delete[] items;
    items = grown;
    ++count;
    return true;
}

unsigned DbProperties::addProperties(const DbProperties* other) {
    if (other == nullptr) return kDbSuccess;
    for (std::uint32_t i = 0; i < other->count; ++i) {
        DB_ASSERT(other->items[i] != nullptr, "prop != NULL");
        addProperty(other->items[i]);
    }
    return kDbSuccess;
}

bool DbProperties::addNewProperty(const WCHAR* name, const WCHAR* localizedName,
                                  const WCHAR* description, std::uint32_t dataType,
                                  std::uint32_t options, const DbValue* value) {
    DbProperty temporary;
    if (temporary.value == nullptr) return false;
    temporary.propertyName = duplicateWide(name);
    temporary.localizedName = duplicateWide(localizedName);
    temporary.description = duplicateWide(description);
    temporary.dataType = dataType;
    temporary.options = options;
    if (value != nullptr) {
        if (temporary.value->assign(value) != kDbSuccess) return false;
    } else {
        temporary.value->dataType = dataType;
    }
    return addProperty(&temporary);
}

int DbProperties::findIndex(const WCHAR* name) const {
    if (isEmptyText(name)) return -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const DbProperty* prop = items[i];
        DB_ASSERT(prop != nullptr, "prop != NULL");
        if (prop != nullptr && prop->propertyName != nullptr &&
            namesMatch(prop->propertyName, name))
            return static_cast<int>(i);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const DbProperty* prop = items[i];
        DB_ASSERT(prop != nullptr, "prop != NULL");
        if (prop != nullptr && prop->localizedName != nullptr &&
            namesMatch(prop->localizedName, name))
            return static_cast<int>(i);
    }
    return -1;
}

DbProperty* DbProperties::findProperty(const WCHAR* name, bool topLevelOnly, int* index) const {
    if (const int found = findIndex(name); found >= 0) {
        if (index != nullptr) *index = found;
        return items[found];
    }
    if (topLevelOnly) {
        if (index != nullptr) *index = 0;
        return nullptr;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (items[i] == nullptr || items[i]->childProperties == nullptr) continue;
        if (DbProperty* hit = items[i]->childProperties->findProperty(name, false, index))
            return hit;
    }
    return nullptr;
}

DbValue* DbProperties::findValue(const WCHAR* name, bool topLevelOnly) const {
    const DbProperty* prop = findProperty(name, topLevelOnly);
    return prop != nullptr ? prop->value : nullptr;
}

int DbProperties::findIndexEither(const WCHAR* name, const WCHAR* altName) const {
    const int found = findIndex(name);
    if (found >= 0 || isEmptyText(altName)) return found;
    if (name != nullptr && namesMatch(name, altName)) return found;
    return findIndex(altName);
}

DbProperty* DbProperties::findPropertyEither(const WCHAR* name, const WCHAR* altName) const {
    const int found = findIndexEither(name, altName);
    return found >= 0 ? items[found] : nullptr;
}

DbValue* DbProperties::findValueEither(const WCHAR* name, const WCHAR* altName) const {
    const DbProperty* prop = findPropertyEither(name, altName);
    return prop != nullptr ? prop->value : nullptr;
}

DbProperty* DbProperties::detachProperty(const WCHAR* name, const WCHAR* altName) {
    const int found = findIndexEither(name, altName);
    if (found < 0) return nullptr;
    DbProperty* detached = items[found];
    for (std::uint32_t i = static_cast<std::uint32_t>(found); i + 1 < count; ++i)
        items[i] = items[i + 1];
    --count;
    items[count] = nullptr;
    return detached;
}

void DbProperties::removeProperty(const WCHAR* name, const WCHAR* altName) {
    delete detachProperty(name, altName);
}

bool DbProperties::removePropertyRecursive(const WCHAR* name) {
    if (findIndex(name) >= 0) {
        removeProperty(name, nullptr);
        return true;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (items[i] == nullptr || items[i]->childProperties == nullptr) continue;
        if (items[i]->childProperties->removePropertyRecursive(name)) return true;
    }
    return false;
}

bool DbProperties::setValue(const WCHAR* name, const WCHAR* altName, void* data) {
    DbProperty* prop = findPropertyEither(name, altName);
    if (prop == nullptr) return false;
    prop->setValue(data, true);
    return true;
}

bool DbProperties::getConvertedValue(const WCHAR* name, const WCHAR* altName, unsigned destType,
                                     void* dest, std::size_t destSize) const {
    const DbProperty* prop = findPropertyEither(name, altName);
    if (prop == nullptr || prop->value == nullptr || !prop->value->hasSingleValue() ||
        prop->value->value == nullptr)
        return false;
    // The buffer is read by the type it was written with: a value assigned from another
    // record keeps its own type, which may differ from the declared one.
    return DbConvertValue(prop->value->value, prop->value->dataType, false, dest, destType,
                          destSize) == kDbSuccess;
}

DbProperty* DbProperties::findGroup(const DbProperties* children, const WCHAR* groupName) {
    if (const int found = children->findIndex(groupName); found >= 0) return children->items[found];
    for (std::uint32_t i = 0; i < children->count; ++i) {
        const DbProperty* entry = children->items[i];
        if (entry == nullptr || entry->childProperties == nullptr) continue;
        if (DbProperty* hit = entry->childProperties->findProperty(groupName, false)) return hit;
    }
    return nullptr;
}

template <class Visit>
bool DbProperties::forEachGroupMember(const WCHAR* groupName, Visit visit) const {
    bool groupFound = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const DbProperty* prop = items[i];
        DB_ASSERT(prop != nullptr, "prop != NULL");
        if (prop == nullptr || prop->childProperties == nullptr) continue;
        const DbProperty* group = findGroup(prop->childProperties, groupName);
        if (group == nullptr || group->childProperties == nullptr) continue;
        groupFound = true;
        const DbProperties* members = group->childProperties;
        for (std::uint32_t k = 0; k < members->count; ++k) {
            DbProperty* property = members->items[k];
            DB_ASSERT(property != nullptr, "property != NULL");
            if (property != nullptr) visit(property);
        }
    }
    return groupFound;
}

unsigned DbProperties::forEachProperty(PropertyCallback callback, void* context,
                                       const WCHAR* groupName) const {
    if (forEachGroupMember(groupName, [&](DbProperty* p) { callback(p, context); })) return count;
    unsigned result = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        DB_ASSERT(items[i] != nullptr, "prop != NULL");
        if (items[i] != nullptr) result = callback(items[i], context);
    }
    return result;
}

unsigned DbProperties::mergeGroupChildren(DbProperties* target, const WCHAR* groupName) const {
    if (target == nullptr) return count;
    forEachGroupMember(groupName, [target](const DbProperty* property) {
        const int found = target->findIndex(property->propertyName);
        DbProperty* entry = found >= 0 ? target->items[found] : nullptr;
        if (entry == nullptr) {
            target->addNewProperty(property->propertyName, property->localizedName,
                                   property->description, property->dataType, property->options,
                                   property->value);
        } else if (entry->value == nullptr) {
            entry->value = new (std::nothrow) DbValue(property->value);
        } else {
            entry->value->assign(property->value);
        }
    });
    return count;
}

bool DbProperties::hasPreQEServerType() const {
    for (std::uint32_t i = 0; i < count; ++i) {
        const DbProperty* prop = items[i];
        DB_ASSERT(prop != nullptr, "prop != NULL");
        if (prop != nullptr && prop->propertyName != nullptr &&
            wcscmp(prop->propertyName, u"PreQEServerType") == 0)
            return true;
    }
    return false;
}

bool DbProperties::isQEConnect() const {
    const int found = findIndex(u"QEConnect");
    if (found < 0 || items[found] == nullptr) return false;
    const DbValue* value = items[found]->value;
    if (value == nullptr || !value->hasSingleValue() || value->value == nullptr) return false;
    return singleValueText(value) == u"TRUE";
}

SWCharString DbProperties::toConnectionString(const SWCharString& excludedNames) const {
    SWCharString result;
    const SWCharString excluded = (u";" + excludedNames + u";").upper();
    for (std::uint32_t i = 0; i < count; ++i) {
        const DbProperty* prop = items[i];
        DB_ASSERT(prop != nullptr, "prop != NULL");
        if (prop == nullptr) continue;
        if (isEmptyText(prop->propertyName)) {
            DB_REPORT("FALSE");
            continue;
        }
        const SWCharString name(prop->propertyName);
        if (!excludedNames.isEmpty() && excluded.contains((u";" + name + u";").upper())) continue;

        SWCharString valueText;
        const DbValue* value = prop->value;
        if (value != nullptr && !isNullValue(*value)) {
            if (!value->hasSingleValue()) continue;  // ranges, lists and descriptions
            const std::uint32_t type = prop->dataType;
            if (type == stringValue || type == memoValue || isConvertedForConnection(type)) {
                // Read by the buffer's own type; a failed conversion leaves the value empty.
                valueText = value->getString();
            } else {
                DB_REPORT("FALSE");
                continue;
            }
        }
        if (!result.isEmpty()) result += u';';
        result += name;
        result += u'=';
        result += connectionValue(valueText);
    }
    return result;
}

bool MatchLogonProperties(const DbProperties* a, const DbProperties* b,
                          bool matchAuthenticationProps) {
    if (a == nullptr || b == nullptr) return false;
    struct Compared {
        const WCHAR* name;
        bool exact;
    };
    static constexpr Compared kNames[] = {
        {u"Server", false}, {u"Database", false}, {u"User ID", false}, {u"Password", true}};
    const std::size_t compared = matchAuthenticationProps ? 4 : 2;
    for (std::size_t i = 0; i < compared; ++i) {
        const DbValue* va = a->findValue(kNames[i].name, false);
        const DbValue* vb = b->findValue(kNames[i].name, false);
        if (va == nullptr && vb == nullptr) continue;
        const SWCharString ta = singleValueText(va);
        const SWCharString tb = singleValueText(vb);
        // A password that differs only in case is another password.
        const bool same =
            kNames[i].exact ? ta == tb : compareStringsNoCase(ta.c_str(), tb.c_str()) == 0;
        if (!same) return false;
    }
    return true;
}

namespace {

bool isWhite(WCHAR c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The end of a value that starts at start (just after "=" and its white space) and the span
// [maskFrom, maskTo) that holds its characters.
void findValueSpan(const SWCharString& text, std::size_t start, std::size_t& maskFrom,
                   std::size_t& maskTo, std::size_t& end) {
    const std::size_t length = text.length();
    const WCHAR first = start < length ? text[start] : u'\0';
    if (first == u'"' || first == u'\'') {
        maskFrom = start + 1;
        // The closing quote is the first one followed by ";" or by the end of the text.
        for (std::size_t i = start + 1; i < length; ++i) {
            if (text[i] == first && (i + 1 == length || text[i + 1] == u';')) {
                maskTo = i;
                end = i + 1;
                return;
            }
        }
        // Unterminated: everything after the opening quote is the value.
        maskTo = end = length;
        return;
    }
    if (first == u'{') {
        maskFrom = start + 1;
        // "}}" stands for one brace inside the value.
        for (std::size_t i = start + 1; i < length; ++i) {
            if (text[i] != u'}') continue;
            if (i + 1 < length && text[i + 1] == u'}') {
                ++i;
                continue;
            }
            maskTo = i;
            end = i + 1;
            return;
        }
        maskTo = end = length;
        return;
    }
    maskFrom = start;
    const std::size_t semicolon = text.find(u';', start);
    maskTo = end = semicolon == SWCharString::npos ? length : semicolon;
}

SWCharString maskKey(const SWCharString& text, const SWCharString& key) {
    SWCharString out;
    std::size_t position = 0;
    const std::size_t length = text.length();
    for (;;) {
        const std::size_t found = text.findNoCase(key, position);
        if (found == SWCharString::npos) break;
        std::size_t p = found + key.length();
        while (p < length && isWhite(text[p])) ++p;
        if (p >= length || text[p] != u'=') {
            out += text.mid(position, found + key.length() - position);
            position = found + key.length();
            continue;
        }
        ++p;
        while (p < length && isWhite(text[p])) ++p;
        std::size_t maskFrom = 0, maskTo = 0, end = 0;
        findValueSpan(text, p, maskFrom, maskTo, end);
        out += text.mid(position, maskFrom - position);
        out += SWCharString(maskTo - maskFrom, u'*');
        out += text.mid(maskTo, end - maskTo);
        position = end;
    }
    out += text.mid(position);
    return out;
}

}  // namespace

SWCharString MaskConnectionStringPasswords(const SWCharString& text) {
    SWCharString masked = text;
    for (const WCHAR* key : {u"PWD", u"PASSWD", u"PASSWORD"}) masked = maskKey(masked, key);
    return masked;
}
