// IStream over a global memory block (CreateStreamOnHGlobal). Clones share the block and its
// size under one lock; each stream has its own seek pointer.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "com/objbase.h"
#include "win32/memory.h"

namespace {

// The block and what every stream on it shares.
struct SharedBlock {
    std::mutex mutex;
    HGLOBAL handle = nullptr;
    ULONGLONG size = 0;
    bool deleteOnRelease = false;

    ~SharedBlock() {
        if (deleteOnRelease && handle) GlobalFree(handle);
    }

    // Resizes the block to exactly newSize; new bytes are zero. Caller holds the mutex.
    HRESULT resize(ULONGLONG newSize) {
        if (newSize == size) return S_OK;
        if (newSize > static_cast<ULONGLONG>(SIZE_MAX)) return STG_E_MEDIUMFULL;
        HGLOBAL moved = GlobalReAlloc(handle, static_cast<SIZE_T>(newSize), GMEM_MOVEABLE);
        if (!moved) return STG_E_MEDIUMFULL;
        handle = moved;
        if (newSize > size) {
            auto* bytes = static_cast<BYTE*>(GlobalLock(handle));
            if (!bytes) return STG_E_MEDIUMFULL;
            std::memset(bytes + size, 0, static_cast<size_t>(newSize - size));
            GlobalUnlock(handle);
        }
        size = newSize;
        return S_OK;
    }
};

// Locks a block for the length of a copy.
class BlockLock {
public:
    explicit BlockLock(HGLOBAL handle)
        : m_handle(handle), m_bytes(static_cast<BYTE*>(GlobalLock(handle))) {}
    ~BlockLock() {
        if (m_bytes) GlobalUnlock(m_handle);
    }
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;
    BYTE* bytes() const { return m_bytes; }

private:
    HGLOBAL m_handle;
    BYTE* m_bytes;
};

}  // namespace

namespace com {

class HGlobalStream final : public IStream {
public:
    HGlobalStream(std::shared_ptr<SharedBlock> block, ULONGLONG position)
        : m_block(std::move(block)), m_position(position) {}

    HGLOBAL handle() {
        std::lock_guard<std::mutex> lock(m_block->mutex);
        return m_block->handle;
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
            *ppv = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG refs = --m_refs;
        if (refs == 0) delete this;
        return refs;
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead) *pcbRead = 0;
        if (!pv) return STG_E_INVALIDPOINTER;
        std::lock_guard<std::mutex> lock(m_block->mutex);
        ULONG count = 0;
        if (m_position < m_block->size)
            count = static_cast<ULONG>(std::min<ULONGLONG>(cb, m_block->size - m_position));
        if (count > 0) {
            BlockLock bytes(m_block->handle);
            if (!bytes.bytes()) return STG_E_READFAULT;
            std::memcpy(pv, bytes.bytes() + m_position, count);
            m_position += count;
        }
        if (pcbRead) *pcbRead = count;
        return S_OK;
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten) *pcbWritten = 0;
        if (!pv) return STG_E_INVALIDPOINTER;
        if (cb == 0) return S_OK;
        std::lock_guard<std::mutex> lock(m_block->mutex);
        const ULONGLONG end = m_position + cb;
        if (end < m_position) return STG_E_MEDIUMFULL;
        if (end > m_block->size) {
            HRESULT hr = m_block->resize(end);
            if (FAILED(hr)) return hr;
        }
        BlockLock bytes(m_block->handle);
        if (!bytes.bytes()) return STG_E_WRITEFAULT;
        std::memcpy(bytes.bytes() + m_position, pv, cb);
        m_position = end;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
        std::lock_guard<std::mutex> lock(m_block->mutex);
        LONGLONG base = 0;
        switch (dwOrigin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<LONGLONG>(m_position);
                break;
            case STREAM_SEEK_END:
                base = static_cast<LONGLONG>(m_block->size);
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        LONGLONG target = 0;
        // Before the start (or past what a position can hold) is refused; the pointer stays.
        if (__builtin_add_overflow(base, dlibMove.QuadPart, &target) || target < 0)
            return STG_E_INVALIDFUNCTION;
        m_position = static_cast<ULONGLONG>(target);
        if (plibNewPosition) plibNewPosition->QuadPart = m_position;
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER libNewSize) override {
        // A global block stream is limited to 32-bit sizes, as on Windows.
        if (libNewSize.u.HighPart != 0) return STG_E_INVALIDFUNCTION;
        std::lock_guard<std::mutex> lock(m_block->mutex);
        return m_block->resize(libNewSize.QuadPart);
    }

    HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                   ULARGE_INTEGER* pcbWritten) override {
        if (pcbRead) pcbRead->QuadPart = 0;
        if (pcbWritten) pcbWritten->QuadPart = 0;
        if (!pstm) return STG_E_INVALIDPOINTER;
        try {
            std::vector<BYTE> chunk(64 * 1024);
            ULONGLONG left = cb.QuadPart;
            ULONGLONG totalRead = 0;
            ULONGLONG totalWritten = 0;
            HRESULT hr = S_OK;
            while (left > 0) {
                ULONG want = static_cast<ULONG>(std::min<ULONGLONG>(left, chunk.size()));
                ULONG got = 0;
                // Read and write one at a time: the target may be a clone of this stream.
                hr = Read(chunk.data(), want, &got);
                if (FAILED(hr) || got == 0) break;
                totalRead += got;
                ULONG written = 0;
                hr = pstm->Write(chunk.data(), got, &written);
                totalWritten += written;
                if (FAILED(hr)) break;
                if (written < got) {
                    hr = STG_E_MEDIUMFULL;
                    break;
                }
                left -= got;
                if (got < want) break;
            }
            if (pcbRead) pcbRead->QuadPart = totalRead;
            if (pcbWritten) pcbWritten->QuadPart = totalWritten;
            return hr;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    // Memory has no transactions: changes are in place at once.
    HRESULT Commit(DWORD /*grfCommitFlags*/) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }

    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }

    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
        if (!pstatstg) return STG_E_INVALIDPOINTER;
        if (grfStatFlag != STATFLAG_DEFAULT && grfStatFlag != STATFLAG_NONAME)
            return STG_E_INVALIDFLAG;
        std::memset(pstatstg, 0, sizeof(*pstatstg));
        pstatstg->pwcsName = nullptr;  // a memory stream has no name
        pstatstg->type = STGTY_STREAM;
        std::lock_guard<std::mutex> lock(m_block->mutex);
        pstatstg->cbSize.QuadPart = m_block->size;
        pstatstg->grfMode = STGM_READWRITE;
        return S_OK;
    }

    HRESULT Clone(IStream** ppstm) override {
        if (!ppstm) return STG_E_INVALIDPOINTER;
        *ppstm = nullptr;
        ULONGLONG position;
        {
            std::lock_guard<std::mutex> lock(m_block->mutex);
            position = m_position;
        }
        auto* clone = new (std::nothrow) HGlobalStream(m_block, position);
        if (!clone) return E_OUTOFMEMORY;
        *ppstm = clone;
        return S_OK;
    }

private:
    ~HGlobalStream() = default;

    std::atomic<ULONG> m_refs{1};
    std::shared_ptr<SharedBlock> m_block;
    ULONGLONG m_position;  // guarded by the block's mutex
};

}  // namespace com

STDAPI CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
    if (!ppstm) return E_INVALIDARG;
    *ppstm = nullptr;
    std::shared_ptr<SharedBlock> block;
    try {
        block = std::make_shared<SharedBlock>();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (hGlobal) {
        block->handle = hGlobal;
        block->size = GlobalSize(hGlobal);
    } else {
        block->handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_NODISCARD | GMEM_SHARE, 0);
        if (!block->handle) return E_OUTOFMEMORY;
    }
    block->deleteOnRelease = fDeleteOnRelease != FALSE;
    auto* stream = new (std::nothrow) com::HGlobalStream(block, 0);
    if (!stream) {
        // The caller's block stays with the caller unless it was to be freed.
        if (!hGlobal) GlobalFree(block->handle);
        block->handle = nullptr;
        return E_OUTOFMEMORY;
    }
    *ppstm = stream;
    return S_OK;
}

STDAPI GetHGlobalFromStream(LPSTREAM pstm, HGLOBAL* phglobal) {
    if (!phglobal) return E_INVALIDARG;
    *phglobal = nullptr;
    auto* stream = dynamic_cast<com::HGlobalStream*>(pstm);
    if (!stream) return E_INVALIDARG;
    *phglobal = stream->handle();
    return S_OK;
}
