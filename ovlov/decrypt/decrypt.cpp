#include "decrypt.h"

#include <cstring>
#include <string>
#include <vector>

#include "atl/comdef.h"
#include "lib/miscencr.h"
#include "ovlov/com_error.h"
#include "ovlov/logger_facade.h"
#include "win32/text.h"

namespace {

constexpr const char* kSource = "decrypt";
constexpr UINT kMaxTextLength = (1u << 30) - 1;

BSTR newBstr(const OLECHAR* text, UINT length) {
    BSTR result = SysAllocStringLen(text, length);
    if (result == nullptr) raiseFixedCode(E_OUTOFMEMORY);
    return result;
}

BSTR emptyResult() {
    return newBstr(u"", 0);
}

void reportAssert(int line, const char* expression) {
    if (g_assertsEnabled) LogAssert(kSource, line, expression);
}

// Wipes the plain bytes of a password before the memory is given back.
class PlainBuffer {
public:
    explicit PlainBuffer(std::size_t size) : m_bytes(size, 0) {}
    ~PlainBuffer() {
        volatile BYTE* p = m_bytes.data();
        for (std::size_t i = 0; i < m_bytes.size(); ++i) p[i] = 0;
    }
    BYTE* data() { return m_bytes.data(); }

private:
    std::vector<BYTE> m_bytes;
};

}  // namespace

BSTR decryptPasswordBstr(BSTR text) {
    try {
        const UINT length = text != nullptr ? SysStringLen(text) : 0;
        if (text == nullptr || length + 1 > kMaxTextLength) {
            reportAssert(__LINE__, "0");
            return emptyResult();
        }
        if (length == 0) return emptyResult();

        const int narrowSize = WideCharToMultiByte(CP_THREAD_ACP, 0, text, static_cast<int>(length),
                                                   nullptr, 0, nullptr, nullptr);
        if (narrowSize <= 0) {
            reportAssert(__LINE__, "0");
            return emptyResult();
        }
        std::string narrow(static_cast<std::size_t>(narrowSize), '\0');
        if (WideCharToMultiByte(CP_THREAD_ACP, 0, text, static_cast<int>(length), narrow.data(),
                                narrowSize, nullptr, nullptr) != narrowSize) {
            reportAssert(__LINE__, "0");
            return emptyResult();
        }

        PlainBuffer plain(static_cast<std::size_t>(narrowSize) + 2);
        int count = narrowSize;
        if (!miscDecrypt(narrow.data(), narrowSize, plain.data(), &count)) return emptyResult();
        if (count % static_cast<int>(sizeof(WCHAR)) != 0) {
            reportAssert(__LINE__, "(outByteCount % sizeof (WCHAR)) == 0");
            return emptyResult();
        }
        std::u16string password(static_cast<std::size_t>(count) / sizeof(WCHAR), u'\0');
        std::memcpy(password.data(), plain.data(), static_cast<std::size_t>(count));
        const std::size_t end = password.find(u'\0');
        const UINT resultLength =
            static_cast<UINT>(end == std::u16string::npos ? password.size() : end);
        BSTR result = newBstr(password.data(), resultLength);
        std::fill(password.begin(), password.end(), u'\0');
        return result;
    } catch (const std::bad_alloc&) {
        raiseFixedCode(E_OUTOFMEMORY);
    }
}
