#include "vevid/registry.h"

#include <algorithm>
#include <cstring>

#include "vevid/numbers.h"

namespace vevid {

namespace {

// Text of the data a value holds (see Registry::queryValue).
SWCharString dataToText(DWORD type, const std::vector<BYTE>& data) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
        case REG_LINK:
        case REG_MULTI_SZ: {
            std::u16string text(data.size() / 2, u'\0');
            if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * 2);
            while (!text.empty() && text.back() == u'\0') text.pop_back();
            if (type == REG_MULTI_SZ) std::replace(text.begin(), text.end(), u'\0', u';');
            return SWCharString(std::move(text));
        }
        case REG_DWORD:
            if (data.size() >= 4) {
                DWORD v;
                std::memcpy(&v, data.data(), 4);
                return uintToText(v);
            }
            break;
        case REG_DWORD_BIG_ENDIAN:
            if (data.size() >= 4)
                return uintToText((DWORD{data[0]} << 24) | (DWORD{data[1]} << 16) |
                                  (DWORD{data[2]} << 8) | DWORD{data[3]});
            break;
        case REG_QWORD:
            if (data.size() >= 8) {
                ULONGLONG v;
                std::memcpy(&v, data.data(), 8);
                return uint64ToText(v);
            }
            break;
        default:
            break;
    }
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string hex;
    for (BYTE b : data) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return SWCharString(std::move(hex));
}

// Reads a value's type and data, growing the buffer when the value grows meanwhile.
bool readValue(HKEY key, const SWCharString& name, DWORD& type, std::vector<BYTE>& data) {
    if (!key) return false;
    DWORD size = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        LSTATUS rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
        if (rc != ERROR_SUCCESS) return false;
        data.assign(size, 0);
        rc = RegQueryValueExW(key, name.c_str(), nullptr, &type,
                              data.empty() ? nullptr : data.data(), &size);
        if (rc == ERROR_SUCCESS) {
            data.resize(std::min<std::size_t>(size, data.size()));
            return true;
        }
        if (rc != ERROR_MORE_DATA) return false;
    }
    return false;
}

}  // namespace

Registry::Registry(const SWCharString& keyPath, HKEY root, REGSAM access)
    : m_path(keyPath), m_root(root), m_access(access) {
    open();
}

Registry::~Registry() {
    close();
}

void Registry::open() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(m_root, m_path.c_str(), 0, m_access, &key) == ERROR_SUCCESS) m_key = key;
}

void Registry::close() {
    if (m_key) RegCloseKey(m_key);
    m_key = nullptr;
}

bool Registry::exists() const {
    return m_key != nullptr;
}

bool Registry::queryValue(const SWCharString& name, SWCharString& text) const {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (!readValue(m_key, name, type, data)) return false;
    text = dataToText(type, data);
    return true;
}

bool Registry::queryDword(const SWCharString& name, DWORD& value) const {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (!readValue(m_key, name, type, data)) return false;
    if (type == REG_DWORD && data.size() >= 4) {
        std::memcpy(&value, data.data(), 4);
        return true;
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::uint32_t parsed = 0;
        if (!textToUInt(dataToText(type, data), parsed)) return false;
        value = parsed;
        return true;
    }
    return false;
}

std::vector<RegistryValue> Registry::enumValues() const {
    std::vector<RegistryValue> values;
    if (!m_key) return values;
    DWORD maxName = 0, maxData = 0;
    if (RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &maxName, &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return values;
    std::vector<char16_t> name(maxName + 1);
    std::vector<BYTE> data(maxData);
    for (DWORD index = 0;; ++index) {
        LSTATUS rc = ERROR_MORE_DATA;
        DWORD nameLength = 0, dataSize = 0, type = REG_NONE;
        // The key may change while we read it: grow and read the entry again a few times.
        for (int attempt = 0; attempt < 4 && rc == ERROR_MORE_DATA; ++attempt) {
            if (attempt > 0) {
                name.resize(name.size() * 2 + 64);
                data.resize(data.size() * 2 + 256);
            }
            nameLength = static_cast<DWORD>(name.size());
            dataSize = static_cast<DWORD>(data.size());
            rc = RegEnumValueW(m_key, index, name.data(), &nameLength, nullptr, &type,
                               data.empty() ? nullptr : data.data(), &dataSize);
        }
        if (rc != ERROR_SUCCESS) break;  // ERROR_NO_MORE_ITEMS ends the list
        const std::vector<BYTE> bytes(data.begin(),
                                      data.begin() + std::min<std::size_t>(dataSize, data.size()));
        values.push_back({SWCharString(name.data(), nameLength), dataToText(type, bytes), type});
    }
    return values;
}

bool Registry::appendKey(const SWCharString& subKey) {
    if (subKey.isEmpty()) return exists();
    SWCharString path = m_path;
    if (!path.isEmpty() && !path.endsWith(u"\\") && !subKey.startsWith(u"\\")) path += u'\\';
    path += subKey;
    close();
    m_path = path;
    open();
    return exists();
}

SWCharString Registry::getString(const SWCharString& name, const SWCharString& defaultValue) const {
    SWCharString text;
    return queryValue(name, text) ? text : defaultValue;
}

DWORD Registry::getDword(const SWCharString& name, DWORD defaultValue) const {
    DWORD value = 0;
    return queryDword(name, value) ? value : defaultValue;
}

bool Registry::keyExists(HKEY root, const SWCharString& keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

SWCharString CompanyRegistry::locationPath(const SWCharString& location) {
    SWCharString path(kSuiteKey);
    if (location.isEmpty()) return path;
    if (!location.startsWith(u"\\")) path += u'\\';
    return path + location;
}

CompanyRegistry::CompanyRegistry(const SWCharString& location, bool currentUserFirst, REGSAM access)
    : Registry(locationPath(location), HKEY_LOCAL_MACHINE, access) {
    if (currentUserFirst)
        m_user = std::make_unique<Registry>(locationPath(location), HKEY_CURRENT_USER, access);
}

CompanyRegistry::~CompanyRegistry() = default;

bool CompanyRegistry::exists() const {
    return (m_user && m_user->exists()) || Registry::exists();
}

bool CompanyRegistry::queryValue(const SWCharString& name, SWCharString& text) const {
    return (m_user && m_user->queryValue(name, text)) || Registry::queryValue(name, text);
}

bool CompanyRegistry::queryDword(const SWCharString& name, DWORD& value) const {
    return (m_user && m_user->queryDword(name, value)) || Registry::queryDword(name, value);
}

std::vector<RegistryValue> CompanyRegistry::enumValues() const {
    std::vector<RegistryValue> values;
    if (m_user) values = m_user->enumValues();
    const std::size_t fromUser = values.size();
    for (RegistryValue& v : Registry::enumValues()) {
        const auto begin = values.begin();
        const auto end = begin + static_cast<std::ptrdiff_t>(fromUser);
        // Value names compare without regard to case, as the registry's own lookups do.
        if (std::none_of(begin, end,
                         [&](const RegistryValue& u) { return u.name.equalsNoCase(v.name); }))
            values.push_back(std::move(v));
    }
    return values;
}

bool CompanyRegistry::appendKey(const SWCharString& subKey) {
    const bool user = m_user && m_user->appendKey(subKey);
    const bool machine = Registry::appendKey(subKey);
    return user || machine;
}

}  // namespace vevid
