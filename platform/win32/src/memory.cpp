#include "win32/memory.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Movable handles are kBase + 8 * slot + 4: within 32 bits, and never 8-aligned, so that no
// heap pointer (and so no fixed block's handle) can ever look like one.
constexpr ULONG_PTR kBase = 0x10000;
constexpr ULONG_PTR kLastHandle = 0xFFFFFFFFu;
constexpr size_t kMaxSlots = (kLastHandle - kBase - 4) / 8 + 1;

// Attributes that GlobalFlags reports back.
constexpr UINT kKeptFlags = GMEM_DISCARDABLE | GMEM_DDESHARE;

struct Block {
    void* data = nullptr;  // null: discarded (movable blocks only)
    SIZE_T size = 0;
    UINT flags = 0;
    DWORD locks = 0;
    bool used = false;
};

struct Heap {
    std::mutex mutex;
    std::unordered_map<void*, Block> fixed;  // by pointer, which is also the handle
    std::vector<Block> slots;                // movable blocks
    std::deque<size_t> freeSlots;            // oldest first, so handles are reused late
    std::unordered_map<void*, size_t> slotOfData;
};

Heap& heap() {
    static Heap* h = new Heap;  // outlives every static destructor
    return *h;
}

HGLOBAL handleOfSlot(size_t slot) {
    return reinterpret_cast<HGLOBAL>(kBase + 8 * slot + 4);
}

// The movable block of a handle, or null. Called with the lock held.
Block* movableLocked(Heap& h, HGLOBAL handle, size_t* slotOut = nullptr) {
    auto v = reinterpret_cast<ULONG_PTR>(handle);
    if (v < kBase + 4 || v > kLastHandle || (v & 7) != 4) return nullptr;
    size_t slot = (v - kBase - 4) / 8;
    if (slot >= h.slots.size() || !h.slots[slot].used) return nullptr;
    if (slotOut) *slotOut = slot;
    return &h.slots[slot];
}

Block* fixedLocked(Heap& h, HGLOBAL handle) {
    auto it = h.fixed.find(handle);
    return it == h.fixed.end() ? nullptr : &it->second;
}

void* allocateBytes(SIZE_T bytes, bool zero) {
    SIZE_T n = bytes ? bytes : 1;  // a block of size 0 still has an address
    return zero ? std::calloc(1, n) : std::malloc(n);
}

// Takes a slot for a new movable block; false when the 32-bit handle space is full.
bool takeSlotLocked(Heap& h, size_t& slot) {
    if (!h.freeSlots.empty()) {
        slot = h.freeSlots.front();
        h.freeSlots.pop_front();
        return true;
    }
    if (h.slots.size() >= kMaxSlots) return false;
    slot = h.slots.size();
    h.slots.emplace_back();
    return true;
}

HGLOBAL insertMovableLocked(Heap& h, void* data, SIZE_T size, UINT flags, DWORD locks) {
    size_t slot;
    if (!takeSlotLocked(h, slot)) return nullptr;
    h.slots[slot] = Block{data, size, flags & kKeptFlags, locks, true};
    if (data) h.slotOfData[data] = slot;
    return handleOfSlot(slot);
}

void setData(Heap& h, size_t slot, void* data) {
    Block& b = h.slots[slot];
    if (b.data) h.slotOfData.erase(b.data);
    b.data = data;
    if (data) h.slotOfData[data] = slot;
}

// Resizes a block; in place only unless it may move. Null on failure, errno is not used.
void* resizeBytes(void* data, SIZE_T oldSize, SIZE_T newSize, bool mayMove, bool zero) {
    void* result = data;
    if (newSize > malloc_usable_size(data)) {
        if (!mayMove) return nullptr;
        result = std::realloc(data, newSize);
        if (!result) return nullptr;
    }
    if (zero && newSize > oldSize)
        std::memset(static_cast<char*>(result) + oldSize, 0, newSize - oldSize);
    return result;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    if (uFlags & ~GMEM_VALID_FLAGS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool zero = uFlags & GMEM_ZEROINIT;
    auto& h = heap();
    if (uFlags & GMEM_MOVEABLE) {
        void* data = nullptr;  // a movable block of size 0 starts discarded
        if (dwBytes) {
            data = allocateBytes(dwBytes, zero);
            if (!data) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
        }
        std::lock_guard lock(h.mutex);
        HGLOBAL handle = insertMovableLocked(h, data, dwBytes, uFlags, 0);
        if (!handle) {
            std::free(data);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        }
        return handle;
    }
    void* data = allocateBytes(dwBytes, zero);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard lock(h.mutex);
    h.fixed[data] = Block{data, dwBytes, uFlags & kKeptFlags, 0, true};
    return data;
}

LPVOID GlobalLock(HGLOBAL hMem) {
    auto& h = heap();
    std::lock_guard lock(h.mutex);
    if (Block* b = fixedLocked(h, hMem)) return b->data;
    Block* b = movableLocked(h, hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!b->data) return nullptr;  // discarded
    if (b->locks < 0xFFFFFFFFu) ++b->locks;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL hMem) {
    auto& h = heap();
    std::lock_guard lock(h.mutex);
    if (fixedLocked(h, hMem)) {  // a fixed block has no lock count
        SetLastError(NO_ERROR);
        return FALSE;
    }
    Block* b = movableLocked(h, hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (b->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--b->locks > 0) return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
    auto& h = heap();
    std::lock_guard lock(h.mutex);
    if (Block* b = fixedLocked(h, hMem)) return b->size;
    Block* b = movableLocked(h, hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return b->data ? b->size : 0;
}

UINT GlobalFlags(HGLOBAL hMem) {
    auto& h = heap();
    std::lock_guard lock(h.mutex);
    if (fixedLocked(h, hMem)) return 0;
    Block* b = movableLocked(h, hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GMEM_INVALID_HANDLE;
    }
    UINT flags = (b->locks > GMEM_LOCKCOUNT ? GMEM_LOCKCOUNT : b->locks) | b->flags;
    if (!b->data) flags |= GMEM_DISCARDED;
    return flags;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    if (!hMem) return nullptr;
    void* doomed = nullptr;
    {
        auto& h = heap();
        std::lock_guard lock(h.mutex);
        size_t slot;
        if (auto it = h.fixed.find(hMem); it != h.fixed.end()) {
            doomed = it->second.data;
            h.fixed.erase(it);
        } else if (Block* b = movableLocked(h, hMem, &slot)) {
            // A locked block is freed too, as on Windows.
            doomed = b->data;
            setData(h, slot, nullptr);
            h.slots[slot] = Block{};
            h.freeSlots.push_back(slot);
        } else {
            SetLastError(ERROR_INVALID_HANDLE);
            return hMem;
        }
    }
    std::free(doomed);
    return nullptr;
}

HGLOBAL GlobalHandle(LPCVOID pMem) {
    auto& h = heap();
    std::lock_guard lock(h.mutex);
    void* p = const_cast<void*>(pMem);
    if (p && h.fixed.count(p)) return p;
    if (auto it = h.slotOfData.find(p); p && it != h.slotOfData.end())
        return handleOfSlot(it->second);
    if (movableLocked(h, p)) return p;  // already a handle
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    if (uFlags & ~(GMEM_VALID_FLAGS | GMEM_MODIFY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool zero = uFlags & GMEM_ZEROINIT;
    bool moveable = uFlags & GMEM_MOVEABLE;
    auto& h = heap();
    std::lock_guard lock(h.mutex);

    if (auto it = h.fixed.find(hMem); it != h.fixed.end()) {
        Block& b = it->second;
        if (uFlags & GMEM_MODIFY) {
            if (!moveable) return hMem;
            // A fixed block becomes movable: same memory, a new handle.
            HGLOBAL handle = insertMovableLocked(h, b.data, b.size, b.flags, 0);
            if (!handle) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            h.fixed.erase(it);
            return handle;
        }
        // A fixed block moves only when GMEM_MOVEABLE allows it; its handle is its address.
        void* data = resizeBytes(b.data, b.size, dwBytes, moveable, zero);
        if (!data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        Block moved = b;
        moved.data = data;
        moved.size = dwBytes;
        h.fixed.erase(it);
        h.fixed[data] = moved;
        return data;
    }

    size_t slot;
    Block* b = movableLocked(h, hMem, &slot);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (uFlags & GMEM_MODIFY) {
        b->flags = (b->flags & ~GMEM_DISCARDABLE) | (uFlags & GMEM_DISCARDABLE);
        return hMem;
    }
    if (dwBytes == 0) {
        if (b->locks > 0) {  // a locked block cannot be discarded
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        void* old = b->data;
        setData(h, slot, nullptr);
        b->size = 0;
        std::free(old);
        return hMem;
    }
    if (!b->data) {  // a discarded block comes back with fresh memory
        void* data = allocateBytes(dwBytes, zero);
        if (!data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        setData(h, slot, data);
        b->size = dwBytes;
        return hMem;
    }
    // A locked block stays where its holder's pointer is unless the caller allows a move.
    void* data = resizeBytes(b->data, b->size, dwBytes, b->locks == 0 || moveable, zero);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    setData(h, slot, data);
    b->size = dwBytes;
    return hMem;
}

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    if (uFlags & ~LMEM_VALID_FLAGS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    UINT flags = uFlags & (LMEM_MOVEABLE | LMEM_ZEROINIT | LMEM_NOCOMPACT | LMEM_NODISCARD);
    if (uFlags & LMEM_DISCARDABLE) flags |= GMEM_DISCARDABLE;
    return GlobalAlloc(flags, uBytes);
}

HLOCAL LocalFree(HLOCAL hMem) {
    return GlobalFree(hMem);
}
