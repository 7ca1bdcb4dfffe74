#include "win32/version.h"

#include <cstring>

namespace {

// The layer answers as one fixed NT-family release: 6.1, build 7601, Service Pack 1.
constexpr DWORD kMajor = 6;
constexpr DWORD kMinor = 1;
constexpr DWORD kBuild = 7601;
constexpr char kServicePack[] = "Service Pack 1";

template <class Info, class Ex, class Char>
BOOL fill(Info* info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(Info) && size != sizeof(Ex)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = kMajor;
    info->dwMinorVersion = kMinor;
    info->dwBuildNumber = kBuild;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    Char* csd = info->szCSDVersion;
    std::memset(csd, 0, sizeof info->szCSDVersion);
    for (size_t i = 0; kServicePack[i]; ++i) csd[i] = static_cast<Char>(kServicePack[i]);
    if (size == sizeof(Ex)) {
        auto* ex = reinterpret_cast<Ex*>(info);
        ex->wServicePackMajor = 1;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = VER_SUITE_SINGLEUSERTS;
        ex->wProductType = VER_NT_WORKSTATION;
        ex->wReserved = 0;
    }
    return TRUE;
}

}  // namespace

BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
    return fill<OSVERSIONINFOW, OSVERSIONINFOEXW, WCHAR>(lpVersionInformation);
}

BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
    return fill<OSVERSIONINFOA, OSVERSIONINFOEXA, CHAR>(lpVersionInformation);
}
