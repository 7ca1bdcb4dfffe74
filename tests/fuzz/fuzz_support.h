// What the fuzz targets share: a registry folder of their own and the text of an input.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzzsupport {

// The registry folder of this run: OVLOV_REGISTRY_DIR when the caller set one (scripts/fuzz.sh
// does), else a new temporary folder, so that a target run by hand never touches the user's.
inline std::string registryFolder() {
    if (const char* dir = std::getenv("OVLOV_REGISTRY_DIR"); dir != nullptr && *dir != '\0')
        return dir;
    std::string pattern =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/ovlov-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    ::setenv("OVLOV_REGISTRY_DIR", pattern.c_str(), 1);
    return pattern;
}

// The input as UTF-16: after a little-endian byte-order mark its units, else each byte as
// one unit (Latin-1), so that the seeds stay readable and every unit can still be reached.
inline std::u16string utf16Input(const uint8_t* data, size_t size) {
    std::u16string out;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        for (size_t i = 2; i + 1 < size; i += 2)
            out.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    } else {
        out.assign(data, data + size);
    }
    return out;
}

}  // namespace fuzzsupport
