// Arrays of owned records: copies sized by a count, and their release.
#pragma once

#include <cstdint>
#include <new>

namespace dbcommon::detail {

// Copies of the source's records (null entries stay null); null and count 0 when the array
// cannot be allocated.
template <class T>
T** copyRecordArray(T* const* source, std::uint32_t sourceCount, std::uint32_t& count) {
    count = 0;
    if (source == nullptr || sourceCount == 0) return nullptr;
    auto** copy = new (std::nothrow) T*[sourceCount]();
    if (copy == nullptr) return nullptr;
    count = sourceCount;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (source[i] != nullptr) copy[i] = new (std::nothrow) T(source[i]);
    }
    return copy;
}

template <class T>
void freeRecordArray(T**& records, std::uint32_t count) {
    if (records != nullptr) {
        for (std::uint32_t i = 0; i < count; ++i) delete records[i];
        delete[] records;
    }
    records = nullptr;
}

}  // namespace dbcommon::detail
