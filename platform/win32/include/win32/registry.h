// The Win32 registry: keys, values and the three predefined roots the system uses.
//
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE are kept as REGEDIT4 text files in the folder
// named by OVLOV_REGISTRY_DIR (default: $XDG_CONFIG_HOME/ovlov/registry, else
// $HOME/.config/ovlov/registry); HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\Software\Classes.
// Every call checks the files (one stat for a hive that has not changed), so writes of other
// processes are seen at once.
#pragma once

#include <cstdint>

#include "win32/errors.h"

using LSTATUS = LONG;

namespace win32 {
inline constexpr unsigned kMaxRegistryKeyDepth = 512;
}

// Predefined keys, sign-extended like the Windows values.
#define HKEY_CLASSES_ROOT \
    (reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000000u))))
#define HKEY_CURRENT_USER \
    (reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000001u))))
#define HKEY_LOCAL_MACHINE \
    (reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000002u))))

// Access rights of a key handle.
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_WOW64_RES 0x0300u
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_EXECUTE 0x00020019u
#define KEY_ALL_ACCESS 0x000F003Fu

// Value types.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u
#define REG_QWORD_LITTLE_ENDIAN 11u

// Options of RegCreateKeyExW / RegOpenKeyExW.
#define REG_OPTION_RESERVED 0x00000000u
#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_OPTION_VOLATILE 0x00000001u
#define REG_OPTION_CREATE_LINK 0x00000002u
#define REG_OPTION_BACKUP_RESTORE 0x00000004u
#define REG_OPTION_OPEN_LINK 0x00000008u

// Dispositions reported by RegCreateKeyExW.
#define REG_CREATED_NEW_KEY 0x00000001u
#define REG_OPENED_EXISTING_KEY 0x00000002u

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                      PHKEY phkResult);
// Keys nest at most kMaxRegistryKeyDepth (512) levels below HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE (a key of HKEY_CLASSES_ROOT is two levels deeper, below
// Software\Classes): creating a deeper one gives ERROR_BADKEY, and a hive file with a deeper
// section is ERROR_REGISTRY_CORRUPT.
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass,
                        DWORD dwOptions, REGSAM samDesired,
                        const LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition);
LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
LSTATUS RegCloseKey(HKEY hKey);

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                         LPBYTE lpData, LPDWORD lpcbData);
LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                       const BYTE* lpData, DWORD cbData);
// Sets the default value of a subkey (created when missing); dwType must be REG_SZ and the
// length is taken from lpData, as on Windows.
LSTATUS RegSetValueW(HKEY hKey, LPCWSTR lpSubKey, DWORD dwType, LPCWSTR lpData, DWORD cbData);

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                      LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                      PFILETIME lpftLastWriteTime);
LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                      LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);

namespace win32 {

// A batch holds the writes of one operation that writes many values (applying a registration
// script, registering a server) in memory, under the hive's exclusive lock, taken at the
// batch's first change of the hive; the outermost end writes each changed hive once
// (atomically, as every write) and returns the first failure of those writes. Batches of
// one thread nest. The thread's own calls see the batch's changes; other threads' calls wait
// until it ends, as they would for another process's lock.
LSTATUS beginRegistryBatch();
LSTATUS endRegistryBatch();

// Begins a batch and ends it with its scope, unless commit() ended it first.
class RegistryBatch {
public:
    RegistryBatch() : m_open(beginRegistryBatch() == ERROR_SUCCESS) {}
    ~RegistryBatch() { commit(); }
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;
    LSTATUS commit() {
        if (!m_open) return ERROR_SUCCESS;
        m_open = false;
        return endRegistryBatch();
    }

private:
    bool m_open;
};

// A number that changes whenever what this process reads of the hive behind a predefined
// key (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE) may have changed, checked
// against the file as every call does; 0 when the hive cannot be read. What is derived from
// registry values can be kept as long as the number stays the same.
std::uint64_t registryChangeStamp(HKEY root);

}  // namespace win32
