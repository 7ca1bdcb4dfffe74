#include "dbcommon/searchpath.h"

#include "dbassert.h"
#include "ovlov/module_settings.h"
#include "vevid/environment.h"
#include "vevid/file_system.h"
#include "win32/module.h"

namespace {

constexpr const char* kSourceFile = "searchpath.cpp";

// References inside the values of variables are expanded again; this many rounds end a
// variable that refers to itself.
constexpr int kMaxExpansionRounds = 32;

// One round over the text.
SWCharString expandOnce(const SWCharString& text) {
    SWCharString result;
    std::size_t position = 0;
    for (;;) {
        const std::size_t open = text.find(u'%', position);
        if (open == SWCharString::npos) break;
        result += text.mid(position, open - position);
        const std::size_t close = text.find(u'%', open + 1);
        const std::size_t end = close == SWCharString::npos ? text.length() : close;
        const SWCharString name = text.mid(open + 1, end - open - 1);
        if (!name.isEmpty()) result += vevid::getEnvironmentVariable(name);
        position = close == SWCharString::npos ? text.length() : close + 1;
    }
    result += text.mid(position);
    return result;
}

bool endsWithSeparator(const SWCharString& text) {
    return !text.isEmpty() && (text[text.length() - 1] == u'\\' || text[text.length() - 1] == u'/');
}

}  // namespace

HMODULE (*g_pfnLoadUnicodeLayer)() = &loadUnicodeLayer;

HMODULE loadLibraryQuietly(const SWCharString& path) {
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD error = GetLastError();
    SetErrorMode(previous);
    SetLastError(error);
    return module;
}

SWCharString getFileNamePart(const SWCharString& path) {
    SWCharString directory, fileName;
    vevid::splitPath(path, directory, fileName, u'\\');
    return fileName;
}

SWCharString getDirectoryPart(const SWCharString& path) {
    SWCharString directory, fileName;
    vevid::splitPath(path, directory, fileName, u'\\');
    return directory;
}

SWCharString getDefaultSearchPath(HMODULE module) {
    SWCharString executableFolder, moduleFolder;
    GetModuleDirectory(nullptr, executableFolder);
    if (module != nullptr) GetModuleDirectory(module, moduleFolder);
    if (executableFolder.isEmpty()) return moduleFolder;
    if (moduleFolder.isEmpty()) return executableFolder;
    return executableFolder + u";" + moduleFolder;
}

void expandPercentReferences(const SWCharString& text, SWCharString& out) {
    out = text;
    for (int round = 0; round < kMaxExpansionRounds && out.contains(u"%"); ++round)
        out = expandOnce(out);
}

int splitSearchPath(const SWCharString& searchPath, DbStringList& folders) {
    if (searchPath.isEmpty()) return 0;
    SWCharString rest;
    expandPercentReferences(searchPath, rest);
    while (!rest.isEmpty()) {
        SWCharString entry, after;
        splitAtSeparator(rest, u';', entry, after, false);
        if (!entry.isEmpty()) {
            if (!endsWithSeparator(entry)) entry += u'\\';
            folders.push_back(entry);
        }
        rest = after;
    }
    return 0;
}

HMODULE loadDriverLibrary(const SWCharString& fileName, const SWCharString& searchPath) {
    // The one driver whose dependencies are found through PATH ("ovdb_tarsyl.dll", with the
    // folder of the "BINDIR" setting put in front) needs nothing here: a shared library finds
    // its dependencies through its own run path, never through PATH, so PATH stays as it is.
    if (searchPath.isEmpty()) return loadLibraryQuietly(fileName);
    DbStringList folders;
    splitSearchPath(searchPath, folders);
    for (const SWCharString& folder : folders) {
        if (HMODULE module = loadLibraryQuietly(folder + fileName)) return module;
    }
    if (fileName.equalsNoCase(u"ovdb_adoplus.dll")) {
        for (const SWCharString& folder : folders) {
            if (HMODULE module = loadLibraryQuietly(folder + u"dotnet1\\" + fileName))
                return module;
        }
    }
    return nullptr;
}

HRESULT listFilesOnSearchPath(const SWCharString& pattern, const SWCharString& searchPath,
                              DbStringList& files) {
    if (pattern.isEmpty() || searchPath.isEmpty()) return E_INVALIDARG;
    DbStringList folders;
    splitSearchPath(searchPath, folders);
    for (const SWCharString& searchDirectory : folders) {
        DB_ASSERT(!searchDirectory.isEmpty(), "!searchDirectory.isEmpty ()");
        try {
            if (!vevid::fileExists(searchDirectory) || !vevid::isDirectory(searchDirectory))
                continue;
            for (const SWCharString& foundFileName :
                 vevid::listDirectory(searchDirectory, pattern)) {
                DB_ASSERT(!foundFileName.isEmpty(), "!foundFileName.isEmpty ()");
                files.push_back(searchDirectory + foundFileName);
            }
        } catch (const vevid::SFileException&) {
            DB_REPORT("false");
        }
    }
    return S_OK;
}

HMODULE loadUnicodeLayer() {
    return GetModuleHandleW(nullptr);
}
