// Small real inputs for the tests of the database-driver common layer: global memory blocks,
// a COM object whose references are counted, and value buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "com/unknwn.h"
#include "dbcommon/dbtypes.h"
#include "win32/memory.h"

namespace dbtest {

// A movable block holding the bytes.
inline HGLOBAL blockOf(const std::vector<unsigned char>& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (h != nullptr && !bytes.empty()) {
        void* p = GlobalLock(h);
        std::memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(h);
    }
    return h;
}

inline std::vector<unsigned char> bytesOf(HGLOBAL h) {
    std::vector<unsigned char> bytes(GlobalSize(h));
    if (!bytes.empty()) {
        const void* p = GlobalLock(h);
        std::memcpy(bytes.data(), p, bytes.size());
        GlobalUnlock(h);
    }
    return bytes;
}

// An object on the stack whose references are counted; face() is a second interface pointer
// of the same object, which answers the object's own IUnknown.
class Counted : public IUnknown {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        if (!IsEqualIID(iid, IID_IUnknown)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
    IUnknown* face() { return &m_face; }

    int refs = 1;

private:
    class Face : public IUnknown {
    public:
        explicit Face(Counted& owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID iid, void** ppv) override {
            return m_owner.QueryInterface(iid, ppv);
        }
        ULONG AddRef() override { return m_owner.AddRef(); }
        ULONG Release() override { return m_owner.Release(); }

    private:
        Counted& m_owner;
    };
    Face m_face{*this};
};

using Bytes = std::vector<unsigned char>;

// The bytes of a value buffer of the value's type.
template <class T>
Bytes raw(const T& v) {
    Bytes b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

// A string buffer: the text with its terminator.
inline Bytes text(const std::u16string& s) {
    Bytes b((s.size() + 1) * sizeof(char16_t));
    std::memcpy(b.data(), s.c_str(), b.size());
    return b;
}

inline DbDateTimeValue dateTime(std::uint32_t julianDay, std::uint32_t seconds,
                                std::uint32_t nanos = 0) {
    DbDateTimeValue v;
    v.julianDay = julianDay;
    v.secondsOfDay = seconds;
    v.nanoseconds = nanos;
    return v;
}

}  // namespace dbtest
