// What the module side's fuzz targets share besides fuzz_support.h: how a target stops at a
// finding, a folder of the run's own for the files a reader reads, and parts of an input as
// text.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "fuzz_support.h"

namespace fuzzsupport {

// Stops the run with a message: a broken set-up is no finding.
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz set-up failed: %s\n", what.c_str());
    std::abort();
}

// Stops the run at an input whose outcome breaks what the reader promises.
[[noreturn]] inline void finding(const std::string& what) {
    std::fprintf(stderr, "finding: %s\n", what.c_str());
    std::abort();
}

// A folder of the run's own below the temporary folder, removed when the process ends.
inline const std::filesystem::path& runFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ovlov-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) fail("no temporary folder");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(runFolder(), ec);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

inline void writeFile(const std::filesystem::path& path, const std::uint8_t* data,
                      std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) fail("cannot write " + path.string());
    if (size > 0 && std::fwrite(data, 1, size, file) != size) fail("short write");
    std::fclose(file);
}

// A part of an input as UTF-16, read as utf16Input reads a whole one.
inline std::u16string textOf(std::string_view bytes) {
    return utf16Input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace fuzzsupport
