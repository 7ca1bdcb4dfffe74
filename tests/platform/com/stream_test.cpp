#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "com/objbase.h"
#include "win32/memory.h"

namespace {

// Releases a stream at the end of a test.
struct StreamPtr {
    IStream* p = nullptr;
    ~StreamPtr() {
        if (p) p->Release();
    }
    IStream* operator->() const { return p; }
};

LARGE_INTEGER offset(LONGLONG v) {
    LARGE_INTEGER li;
    li.QuadPart = v;
    return li;
}

ULARGE_INTEGER usize(ULONGLONG v) {
    ULARGE_INTEGER u;
    u.QuadPart = v;
    return u;
}

ULONGLONG position(IStream* s) {
    ULARGE_INTEGER now{};
    EXPECT_EQ(s->Seek(offset(0), STREAM_SEEK_CUR, &now), S_OK);
    return now.QuadPart;
}

ULONGLONG size(IStream* s) {
    STATSTG stat;
    EXPECT_EQ(s->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_EQ(stat.pwcsName, nullptr);
    return stat.cbSize.QuadPart;
}

std::string readAll(IStream* s) {
    EXPECT_EQ(s->Seek(offset(0), STREAM_SEEK_SET, nullptr), S_OK);
    std::string out(static_cast<size_t>(size(s)) + 8, '\0');
    ULONG got = 0;
    EXPECT_EQ(s->Read(out.data(), static_cast<ULONG>(out.size()), &got), S_OK);
    out.resize(got);
    return out;
}

void write(IStream* s, const std::string& text) {
    ULONG written = 0;
    ASSERT_EQ(s->Write(text.data(), static_cast<ULONG>(text.size()), &written), S_OK);
    ASSERT_EQ(written, text.size());
}

TEST(HGlobalStream, WriteSeekReadAndSize) {
    StreamPtr s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s.p), S_OK);
    EXPECT_EQ(size(s.p), 0u);
    write(s.p, "hello world");
    EXPECT_EQ(size(s.p), 11u);
    EXPECT_EQ(position(s.p), 11u);

    // Overwrite in the middle, then grow past the end.
    ULARGE_INTEGER now{};
    ASSERT_EQ(s->Seek(offset(-5), STREAM_SEEK_END, &now), S_OK);
    EXPECT_EQ(now.QuadPart, 6u);
    write(s.p, "WORLD!!");
    EXPECT_EQ(readAll(s.p), "hello WORLD!!");

    // A short read at the end, nothing past it.
    ASSERT_EQ(s->Seek(offset(10), STREAM_SEEK_SET, nullptr), S_OK);
    char buffer[16];
    ULONG got = 99;
    EXPECT_EQ(s->Read(buffer, sizeof(buffer), &got), S_OK);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(s->Read(buffer, sizeof(buffer), &got), S_OK);
    EXPECT_EQ(got, 0u);

    // Before the start is refused and the pointer stays; past the end is allowed.
    ASSERT_EQ(s->Seek(offset(4), STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(s->Seek(offset(-5), STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(s->Seek(offset(0), 7, nullptr), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(position(s.p), 4u);
    ASSERT_EQ(s->Seek(offset(20), STREAM_SEEK_SET, nullptr), S_OK);
    write(s.p, "x");  // the gap reads as zeros
    const std::string all = readAll(s.p);
    ASSERT_EQ(all.size(), 21u);
    EXPECT_EQ(all.substr(13, 7), std::string(7, '\0'));
    EXPECT_EQ(all.back(), 'x');

    EXPECT_EQ(s->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(s->Write(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
}

TEST(HGlobalStream, SetSizeGrowsWithZerosAndShrinks) {
    StreamPtr s;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s.p), S_OK);
    write(s.p, "abcdef");
    ASSERT_EQ(s->SetSize(usize(3)), S_OK);
    EXPECT_EQ(readAll(s.p), "abc");
    ASSERT_EQ(s->SetSize(usize(5)), S_OK);
    EXPECT_EQ(readAll(s.p), std::string("abc\0\0", 5));
    EXPECT_EQ(s->SetSize(usize(1ull << 32)), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(size(s.p), 5u);
}

TEST(HGlobalStream, CloneSharesTheBlockWithItsOwnPointer) {
    StreamPtr s, clone;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s.p), S_OK);
    write(s.p, "0123456789");
    ASSERT_EQ(s->Seek(offset(2), STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->Clone(&clone.p), S_OK);
    EXPECT_EQ(position(clone.p), 2u);  // starts where the original was

    ASSERT_EQ(clone->Seek(offset(0), STREAM_SEEK_END, nullptr), S_OK);
    write(clone.p, "AB");
    EXPECT_EQ(position(s.p), 2u);  // the original's pointer did not move
    EXPECT_EQ(size(s.p), 12u);     // but it sees the clone's data
    EXPECT_EQ(readAll(s.p), "0123456789AB");

    HGLOBAL a = nullptr, b = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(s.p, &a), S_OK);
    ASSERT_EQ(GetHGlobalFromStream(clone.p, &b), S_OK);
    EXPECT_EQ(a, b);

    // The block outlives the original while the clone holds it.
    s.p->Release();
    s.p = nullptr;
    EXPECT_EQ(readAll(clone.p), "0123456789AB");
}

TEST(HGlobalStream, WrapsAnExistingBlockAndHandsItBack) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), "data", 4);
    GlobalUnlock(block);
    {
        StreamPtr s;
        ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &s.p), S_OK);
        EXPECT_EQ(size(s.p), 4u);
        EXPECT_EQ(readAll(s.p), "data");
        write(s.p, "++");  // at the end: grows the caller's block
        HGLOBAL back = nullptr;
        ASSERT_EQ(GetHGlobalFromStream(s.p, &back), S_OK);
        block = back;
    }
    // Not deleted on release: the caller still owns the block and its bytes.
    ASSERT_EQ(GlobalSize(block), 6u);
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, 6), "data++");
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(HGlobalStream, CopyToAndTheUnsupportedParts) {
    StreamPtr from, to;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &from.p), S_OK);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &to.p), S_OK);
    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    write(from.p, big);
    ASSERT_EQ(from->Seek(offset(10), STREAM_SEEK_SET, nullptr), S_OK);
    ULARGE_INTEGER read{}, written{};
    ASSERT_EQ(from->CopyTo(to.p, usize(~0ull), &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, big.size() - 10);
    EXPECT_EQ(written.QuadPart, big.size() - 10);
    EXPECT_EQ(readAll(to.p), big.substr(10));

    EXPECT_EQ(from->CopyTo(nullptr, usize(1), nullptr, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(from->LockRegion(usize(0), usize(1), 1), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(from->UnlockRegion(usize(0), usize(1), 1), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(from->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(from->Revert(), S_OK);
    STATSTG stat;
    EXPECT_EQ(from->Stat(&stat, 0x40), STG_E_INVALIDFLAG);

    ISequentialStream* sequential = nullptr;
    ASSERT_EQ(from->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&sequential)),
              S_OK);
    sequential->Release();
}

TEST(HGlobalStream, OtherStreamsHaveNoBlock) {
    // A stream of another kind: GetHGlobalFromStream must refuse it.
    struct Foreign : IStream {
        HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
        HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
        HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
        HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
        HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
            return E_NOTIMPL;
        }
        HRESULT Commit(DWORD) override { return E_NOTIMPL; }
        HRESULT Revert() override { return E_NOTIMPL; }
        HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
        HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
        HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
        HRESULT Clone(IStream**) override { return E_NOTIMPL; }
    } foreign;
    HGLOBAL h = reinterpret_cast<HGLOBAL>(1);
    EXPECT_EQ(GetHGlobalFromStream(&foreign, &h), E_INVALIDARG);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetHGlobalFromStream(nullptr, &h), E_INVALIDARG);
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
}

}  // namespace
