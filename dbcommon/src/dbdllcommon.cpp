/*
 * Manages value buffers by their type tag: allocation, copying, freeing and ordering, together
 * with the small operations of the currency and decimal value types. A buffer from
 * allocValueBuffer or copyValueBuffer goes back through freeValueBuffer with a matching tag,
 * because the tag decides how it is deleted and what it owns. Blob and interface buffers hold a
 * handle or pointer, so copying duplicates the memory block or adds a reference, and freeing
 * undoes that. compareValueData picks a comparison by tag and gives a negative, zero or positive
 * result.
 */
#include "dbcommon/dbdllcommon.h"

#include <cmath>
#include <cstring>
#include <new>

#include "com/unknwn.h"
#include "com/varconv.h"
#include "dbassert.h"
#include "ovlov/module_settings.h"
#include "win32/memory.h"
#include "win32/wchar16.h"

namespace {

constexpr const char* kSourceFile = "dbdllcommon.cpp";

// The types whose buffers are plain bytes of a fixed size.
bool isPlainFixedType(unsigned type) {
    // Depends on the order of the type tags: a new tag inside these ranges is copied and freed as
    // plain bytes, which is wrong for a type that owns something.
    return type <= timeValue || (type >= datetimeValue && type <= int64uValue);
}

template <class T>
int threeWay(const void* a, const void* b) {
    T x;
    T y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    // Comparing instead of subtracting avoids overflow for wide types and wrap-around for unsigned
    // ones.
    return x < y ? -1 : (y < x ? 1 : 0);
}

int ordinal(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        // Compares code units without regard to locale. A shorter string that is a prefix sorts
        // first, since its terminator 0 is below the next character of the other.
        if (*a != *b) return *a < *b ? -1 : 1;
        if (*a == 0) return 0;
    }
}

int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Orders a missing operand after a present one.
bool compareMissing(const void* a, const void* b, int& result) {
    // Returns true when the order is already settled, so callers stop there; false means that both
    // operands exist and result was not touched.
    if (a != nullptr && b != nullptr) return false;
    result = a == nullptr ? (b == nullptr ? 0 : 1) : -1;
    return true;
}

int compareNumbers(const void* a, const void* b) {
    double x;
    double y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    // NaN sorts after every number and equals itself, so that the order stays a total one.
    const bool xNaN = std::isnan(x);
    const bool yNaN = std::isnan(y);
    // Without this branch NaN against any number would give -1 in both directions, as == and > are
    // both false for it, and a sort could not rely on the order.
    if (xNaN || yNaN) return xNaN == yNaN ? 0 : (xNaN ? 1 : -1);
    return x == y ? 0 : (x > y ? 1 : -1);
}

int compareBlobs(const void* a, const void* b) {
    HGLOBAL h1;
    HGLOBAL h2;
    std::memcpy(&h1, a, sizeof h1);
    std::memcpy(&h2, b, sizeof h2);
    int result = 0;
    // Null handles are settled here, before GlobalSize and GlobalLock are called on them.
    if (compareMissing(h1, h2, result)) return result;
    const SIZE_T size1 = GlobalSize(h1);
    const SIZE_T size2 = GlobalSize(h2);
    const auto* data1 = static_cast<const unsigned char*>(GlobalLock(h1));
    const auto* data2 = static_cast<const unsigned char*>(GlobalLock(h2));
    DB_ASSERT(data1 != nullptr, "blobData1 != NULL");
    DB_ASSERT(data2 != nullptr, "blobData2 != NULL");
    const SIZE_T common = size1 < size2 ? size1 : size2;
    // Content decides first and length only breaks a tie: bytes 1 2 sort before 1 2 0, but 2 sorts
    // after 1 2 0. If a block cannot be locked, the sizes alone decide.
    if (data1 != nullptr && data2 != nullptr && common > 0)
        result = sign(std::memcmp(data1, data2, common));
    if (result == 0 && size1 != size2) result = size1 < size2 ? -1 : 1;
    // Only a successful lock is undone, so that the lock count of each block ends where it began.
    if (data1 != nullptr) GlobalUnlock(h1);
    if (data2 != nullptr) GlobalUnlock(h2);
    return result;
}

int compareInterfaces(const void* a, const void* b) {
    IUnknown* p1;
    IUnknown* p2;
    std::memcpy(&p1, a, sizeof p1);
    std::memcpy(&p2, b, sizeof p2);
    int result = 0;
    if (compareMissing(p1, p2, result)) return result;
    IUnknown* u1 = nullptr;
    IUnknown* u2 = nullptr;
    // COM promises one fixed IUnknown address per object, while other interface pointers to it may
    // differ. Asking both sides for IUnknown makes two interfaces of one object compare equal.
    p1->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u1));
    p2->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u2));
    if (u1 != u2)
        result =
            reinterpret_cast<std::uintptr_t>(u1) < reinterpret_cast<std::uintptr_t>(u2) ? -1 : 1;
    // QueryInterface added a reference to each pointer it returned; these are given back after the
    // comparison.
    if (u1 != nullptr) u1->Release();
    if (u2 != nullptr) u2->Release();
    return result;
}

}  // namespace

void* allocValueBuffer(unsigned type, std::size_t bytes) {
    if (type == stringValue || type == memoValue) {
        // bytes is a byte count, rounded up to whole characters: 5 bytes give 3. At least one
        // element is allocated, and the trailing () zeroes the buffer, so new text buffers start
        // as empty strings. Null is returned when memory runs out.
        const std::size_t chars = (bytes + 1) / sizeof(WCHAR);
        return new (std::nothrow) WCHAR[chars == 0 ? 1 : chars]();
    }
    return new (std::nothrow) unsigned char[bytes == 0 ? 1 : bytes]();
}

// For blobs and interfaces this is the size of the stored handle or pointer, not of what it refers
// to. Text has no fixed size and ends in the reported default with 0.
unsigned getFixedValueSize(unsigned type) {
    switch (type) {
        case int8sValue:
        case int8uValue:
            return 1;
        case int16sValue:
        case int16uValue:
        case booleanValue:
            return 2;
        case int32sValue:
        case int32uValue:
            return 4;
        case numberValue:
        case currencyValue:
        case int64sValue:
        case int64uValue:
            return 8;
        case dateValue:
        case timeValue:
        case datetimeValue:
            return sizeof(DbDateTimeValue);
        case decimalValue:
            return sizeof(DECIMAL);
        case blobValue:
            return sizeof(HGLOBAL);
        case rawPointerValue:
            return sizeof(void*);
        case comInterfaceValue:
            return sizeof(IUnknown*);
        default:
            DB_REPORT("false");
            return 0;
    }
}

void freeValueBuffer(void* buffer, unsigned type) {
    if (buffer == nullptr) return;
    if (isPlainFixedType(type) || type == rawPointerValue) {
        // Pointer values are not expected to be freed here; the buffer is freed all the same.
        if (type == rawPointerValue) DB_REPORT("false");
        // The array type in delete[] must match the one allocValueBuffer used: WCHAR for text and
        // memo, unsigned char for the rest.
        delete[] static_cast<unsigned char*>(buffer);
        return;
    }
    switch (type) {
        case stringValue:
        case memoValue:
            delete[] static_cast<WCHAR*>(buffer);
            return;
        case blobValue: {
            HGLOBAL handle;
            std::memcpy(&handle, buffer, sizeof handle);
            // The buffer owns the memory block, so the block goes first, while its handle can
            // still be read from the buffer.
            if (handle != nullptr) GlobalFree(handle);
            delete[] static_cast<unsigned char*>(buffer);
            return;
        }
        case comInterfaceValue: {
            IUnknown* unknown;
            std::memcpy(&unknown, buffer, sizeof unknown);
            if (unknown != nullptr) unknown->Release();
            delete[] static_cast<unsigned char*>(buffer);
            return;
        }
        default:
            DB_REPORT("false");
            return;
    }
}

// The copy is independent of the original and is released with freeValueBuffer. Null can mean a
// null source, a null blob handle, a failed allocation or an unknown type.
void* copyValueBuffer(const void* buffer, unsigned type) {
    if (buffer == nullptr) return nullptr;
    if (isPlainFixedType(type) || type == rawPointerValue) {
        const unsigned size = getFixedValueSize(type);
        void* copy = allocValueBuffer(type, size);
        if (copy != nullptr) std::memcpy(copy, buffer, size);
        return copy;
    }
    switch (type) {
        case stringValue:
        case memoValue: {
            const auto* text = static_cast<const WCHAR*>(buffer);
            const std::size_t length = wcslen(text);
            auto* copy = static_cast<WCHAR*>(allocValueBuffer(type, (length + 1) * sizeof(WCHAR)));
            if (copy != nullptr) std::memcpy(copy, text, (length + 1) * sizeof(WCHAR));
            return copy;
        }
        case blobValue: {
            HGLOBAL handle;
            std::memcpy(&handle, buffer, sizeof handle);
            if (handle == nullptr) return nullptr;
            HGLOBAL copied = copyHGlobal(handle);
            if (copied == nullptr) return nullptr;
            void* copy = allocValueBuffer(type, sizeof(HGLOBAL));
            if (copy == nullptr) {
                // The duplicated block has no owner yet when the buffer allocation fails, so it is
                // freed here.
                GlobalFree(copied);
                return nullptr;
            }
            std::memcpy(copy, &copied, sizeof copied);
            return copy;
        }
        case comInterfaceValue: {
            IUnknown* unknown;
            std::memcpy(&unknown, buffer, sizeof unknown);
            void* copy = allocValueBuffer(type, sizeof(IUnknown*));
            if (copy == nullptr) return nullptr;
            std::memcpy(copy, &unknown, sizeof unknown);
            // The reference is added only once the buffer exists, so the failure path above has
            // nothing to release.
            if (unknown != nullptr) unknown->AddRef();
            return copy;
        }
        default:
            DB_REPORT("false");
            return nullptr;
    }
}

// dest is treated as raw memory: a handle or pointer already in it is overwritten, not released. A
// destination that is too small is left unchanged without any signal, so callers check the size
// beforehand. Text is cut to fit and always terminated.
void copyValueBufferInto(const void* source, void* dest, std::size_t destSize, unsigned type) {
    if (source == nullptr || dest == nullptr) {
        DB_REPORT("false");
        return;
    }
    if (isPlainFixedType(type) || type == rawPointerValue) {
        const unsigned size = getFixedValueSize(type);
        if (destSize < size) return;
        std::memcpy(dest, source, size);
        return;
    }
    switch (type) {
        case stringValue:
        case memoValue: {
            const std::size_t capacity = destSize / sizeof(WCHAR);
            if (capacity == 0) return;
            const auto* text = static_cast<const WCHAR*>(source);
            std::size_t length = wcslen(text);
            if (length > capacity - 1) length = capacity - 1;
            auto* out = static_cast<WCHAR*>(dest);
            std::memmove(out, text, length * sizeof(WCHAR));
            out[length] = 0;
            return;
        }
        case blobValue: {
            if (destSize < sizeof(HGLOBAL)) return;
            HGLOBAL handle;
            std::memcpy(&handle, source, sizeof handle);
            // The destination gets its own memory block. A null handle, or a failed duplication,
            // is stored as null.
            HGLOBAL copied = handle != nullptr ? copyHGlobal(handle) : nullptr;
            std::memcpy(dest, &copied, sizeof copied);
            return;
        }
        case comInterfaceValue: {
            if (destSize < sizeof(IUnknown*)) return;
            IUnknown* unknown;
            std::memcpy(&unknown, source, sizeof unknown);
            if (unknown != nullptr) unknown->AddRef();
            std::memcpy(dest, &unknown, sizeof unknown);
            return;
        }
        default:
            DB_REPORT("false");
            return;
    }
}

int compareStrings(const WCHAR* a, const WCHAR* b) {
    if (a == nullptr) a = u"";
    if (b == nullptr) b = u"";
    const int result = wcscoll(a, b);
    // wcscoll signals failure by a special return value, not by an order; the code-unit comparison
    // then still gives a usable result. Callers should rely only on the sign of what comes back.
    if (result == _NLSCMPERROR) return ordinal(a, b);
    return result;
}

int compareStringsNoCase(const WCHAR* a, const WCHAR* b) {
    if (a == nullptr) a = u"";
    if (b == nullptr) b = u"";
    int result = _wcsicoll(a, b);
    if (result == _NLSCMPERROR) result = _wcsicmp(a, b);
    return sign(result);
}

int compareValueData(const void* a, const void* b, unsigned type, bool caseSensitive) {
    // Missing operands are reported but still ordered: null against a value gives 1, and two nulls
    // give 0.
    if (a == nullptr || b == nullptr) {
        DB_REPORT("false");
        int result = 0;
        compareMissing(a, b, result);
        return result;
    }
    switch (type) {
        case int8sValue:
            return threeWay<std::int8_t>(a, b);
        case int8uValue:
            return threeWay<std::uint8_t>(a, b);
        case int16sValue:
            return threeWay<std::int16_t>(a, b);
        case int16uValue:
            return threeWay<std::uint16_t>(a, b);
        case int32sValue:
            return threeWay<std::int32_t>(a, b);
        case int32uValue:
            return threeWay<std::uint32_t>(a, b);
        case rawPointerValue:
            return threeWay<std::uintptr_t>(a, b);
        case numberValue:
            return compareNumbers(a, b);
        case currencyValue: {
            DbCurrencyValue x;
            DbCurrencyValue y;
            std::memcpy(&x, a, sizeof x);
            std::memcpy(&y, b, sizeof y);
            return x.equals(y) ? 0 : (x.lessThan(y) ? -1 : 1);
        }
        case int64sValue:
            return threeWay<std::int64_t>(a, b);
        case int64uValue:
            return threeWay<std::uint64_t>(a, b);
        case booleanValue: {
            std::int16_t x;
            std::int16_t y;
            std::memcpy(&x, a, sizeof x);
            std::memcpy(&y, b, sizeof y);
            // Normalised first, so that two true values stored differently, such as 1 and -1,
            // compare equal.
            const int bx = x != 0 ? 1 : 0;
            const int by = y != 0 ? 1 : 0;
            return bx - by;
        }
        case dateValue:
        case timeValue:
        case datetimeValue: {
            DbDateTimeValue x;
            DbDateTimeValue y;
            std::memcpy(&x, a, sizeof x);
            std::memcpy(&y, b, sizeof y);
            return x.equals(y) ? 0 : (x.lessThan(y) ? -1 : 1);
        }
        case stringValue:
        case memoValue: {
            const auto* x = static_cast<const WCHAR*>(a);
            const auto* y = static_cast<const WCHAR*>(b);
            return caseSensitive ? compareStrings(x, y) : compareStringsNoCase(x, y);
        }
        case blobValue:
            return compareBlobs(a, b);
        case decimalValue: {
            DECIMAL x;
            DECIMAL y;
            std::memcpy(&x, a, sizeof x);
            std::memcpy(&y, b, sizeof y);
            // Compares by number and not by representation: 1.5 and 1.50 differ in scale and
            // digits but are equal. The result is one of the VARCMP codes, not a negative or
            // positive number, so it has to be mapped.
            const HRESULT cmp = VarDecCmp(&x, &y);
            return cmp == VARCMP_EQ ? 0 : (cmp == VARCMP_LT ? -1 : 1);
        }
        case comInterfaceValue:
            return compareInterfaces(a, b);
        default:
            DB_REPORT("false");
            return 0;
    }
}

std::int64_t DbCurrencyValue::value() const {
    // high carries the sign and low is plain magnitude bits. Raw -1 is high -1 with low
    // 0xFFFFFFFF, and joining them gives back the 64-bit -1.
    return static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low);
}

void DbCurrencyValue::setValue(std::int64_t v) {
    low = static_cast<ULONG>(static_cast<std::uint64_t>(v) & 0xFFFFFFFFu);
    high = static_cast<LONG>(v >> 32);
}

bool DbCurrencyValue::equals(const DbCurrencyValue& other) const {
    return low == other.low && high == other.high;
}

bool DbCurrencyValue::lessThan(const DbCurrencyValue& other) const {
    // The halves compare differently: high as signed, low as unsigned. Only when the high halves
    // agree does the low half decide.
    if (high != other.high) return high < other.high;
    return low < other.low;
}

DbDecimalValue::DbDecimalValue(double v) {
    // Clearing first means that a double which VarDecFromR8 refuses leaves a valid zero.
    clear();
    DECIMAL converted;
    if (SUCCEEDED(VarDecFromR8(v, &converted))) {
        decimal = converted;
        // wReserved shares its place with the type field of a VARIANT, so the tag is set again
        // after the assignment has overwritten it.
        decimal.wReserved = VT_DECIMAL;
    }
}

int DbDecimalValue::clear() {
    std::memset(&decimal, 0, sizeof decimal);
    decimal.wReserved = VT_DECIMAL;
    return 0;
}

bool DbDecimalValue::equals(const DbDecimalValue& other) const {
    return VarDecCmp(&decimal, &other.decimal) == VARCMP_EQ;
}

bool DbDecimalValue::lessThan(const DbDecimalValue& other) const {
    return VarDecCmp(&decimal, &other.decimal) == VARCMP_LT;
}
