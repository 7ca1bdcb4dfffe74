// Registry keys as objects: a key opened once, values read as text with defaults, values
// enumerated; and the maker's own locations under its suite key.
#pragma once

#include <memory>
#include <vector>

#include "vevid/swcharstring.h"
#include "win32/registry.h"

namespace vevid {

// The maker's suite key, under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE.
inline constexpr const char16_t* kSuiteKey = u"Software\\Tolvane\\Suite 12.0";

struct RegistryValue {
    SWCharString name;
    SWCharString text;  // the data as text (see Registry::queryValue)
    DWORD type = REG_NONE;
};

class Registry {
public:
    // Opens the key below root with the access asked. A key that cannot be opened leaves the
    // object without a key: exists() is false and every read gives its default.
    explicit Registry(const SWCharString& keyPath, HKEY root = HKEY_LOCAL_MACHINE,
                      REGSAM access = KEY_READ);
    virtual ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    virtual bool exists() const;

    // A value's data as text: REG_SZ and REG_EXPAND_SZ as stored (not expanded), REG_MULTI_SZ
    // with its strings joined by ";", REG_DWORD and REG_QWORD in decimal, anything else as
    // upper-case hexadecimal byte pairs. The empty name is the key's default value.
    // False when the key or the value is missing.
    virtual bool queryValue(const SWCharString& name, SWCharString& text) const;
    // A REG_DWORD value, or a text value that reads as a decimal number.
    virtual bool queryDword(const SWCharString& name, DWORD& value) const;
    // Every value of the key, in the order of the enumeration; empty for a missing key.
    virtual std::vector<RegistryValue> enumValues() const;
    // Moves the object down to a subkey of its key (a path of one or more keys); false, and no
    // key, when that subkey is missing. An empty subkey keeps the key.
    virtual bool appendKey(const SWCharString& subKey);

    bool valueExists(const SWCharString& name) const {
        SWCharString ignored;
        return queryValue(name, ignored);
    }
    SWCharString getString(const SWCharString& name,
                           const SWCharString& defaultValue = SWCharString()) const;
    DWORD getDword(const SWCharString& name, DWORD defaultValue) const;

    const SWCharString& keyPath() const { return m_path; }
    HKEY root() const { return m_root; }
    REGSAM access() const { return m_access; }
    // The open key, or null.
    HKEY handle() const { return m_key; }

    // Whether a key can be opened for reading.
    static bool keyExists(HKEY root, const SWCharString& keyPath);

private:
    void open();
    void close();

    SWCharString m_path;
    HKEY m_root;
    REGSAM m_access;
    HKEY m_key = nullptr;
};

// A location under the suite key: kSuiteKey, a backslash and the location (the suite key
// itself for an empty location). With currentUserFirst every read looks under
// HKEY_CURRENT_USER first and under HKEY_LOCAL_MACHINE second, value by value, so a user's
// value overrides the machine's; otherwise only HKEY_LOCAL_MACHINE is read. The Registry part
// of the object is the HKEY_LOCAL_MACHINE key.
class CompanyRegistry : public Registry {
public:
    explicit CompanyRegistry(const SWCharString& location, bool currentUserFirst = true,
                             REGSAM access = KEY_READ);
    ~CompanyRegistry() override;

    static SWCharString locationPath(const SWCharString& location);

    // Either key exists.
    bool exists() const override;
    bool queryValue(const SWCharString& name, SWCharString& text) const override;
    bool queryDword(const SWCharString& name, DWORD& value) const override;
    // The user key's values, then the machine key's values of names the user key lacks.
    std::vector<RegistryValue> enumValues() const override;
    // Moves both keys; true when either subkey exists.
    bool appendKey(const SWCharString& subKey) override;

    bool currentUserFirst() const { return m_user != nullptr; }

private:
    std::unique_ptr<Registry> m_user;
};

}  // namespace vevid

using vevid::CompanyRegistry;
using vevid::Registry;
