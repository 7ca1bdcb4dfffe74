// Loadable modules over dlopen. A module handle is the base address of the module in memory,
// as on Windows, so that the handle of the module that holds any address can be found.
//
// A library named in the Windows form ("name.dll", or "name" without an extension) is loaded
// as the Linux library "libname.so" from the same folder, falling back to the name as given;
// a bare name without a folder goes through the normal dlopen search. "A" forms take the
// system's UTF-8 bytes.
#pragma once

#include "win32/errors.h"

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040u
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100u
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200u
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400u
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800u
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000u

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

#define SEM_FAILCRITICALERRORS 0x0001u
#define SEM_NOGPFAULTERRORBOX 0x0002u
#define SEM_NOALIGNMENTFAULTEXCEPT 0x0004u
#define SEM_NOOPENFILEERRORBOX 0x8000u

// Every flag is accepted; each loads the library in full (the library's own run path, not
// the flag, decides where its dependencies come from). hFile must be null.
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
HMODULE LoadLibraryW(LPCWSTR fileName);
HMODULE LoadLibraryA(LPCSTR fileName);
// Finds only symbols that the module itself defines, not those of its dependencies.
// Ordinals are not supported (ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
HMODULE GetModuleHandleW(LPCWSTR moduleName);
HMODULE GetModuleHandleA(LPCSTR moduleName);
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);
// The mode is kept and handed back; this system never shows error boxes.
UINT SetErrorMode(UINT mode);
UINT GetErrorMode();
BOOL DisableThreadLibraryCalls(HMODULE module);

namespace win32 {
// The module that holds an address, or null.
HMODULE moduleFromAddress(const void* address);
}  // namespace win32

// The handle of the module (shared library or executable) that this code is compiled into.
// Internal linkage gives each module its own copy, so the address it asks about lies in the
// caller's module.
static inline HMODULE win32_thisModule() {
    static const char anchor = 0;
    return win32::moduleFromAddress(&anchor);
}
