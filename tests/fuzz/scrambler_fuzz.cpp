// The password scrambler's decoders over arbitrary texts: the utility library's miscDecrypt
// (every capacity a caller may give), the module's decryptPasswordBstr of scrambled logon
// passwords, and the serializer's own copy (xmlserial::ox8). The two copies must read every
// text alike, and each must read back what either writes.
#include <cstring>
#include <vector>

#include "com/oleauto.h"
#include "decrypt.h"
#include "lib/miscencr.h"
#include "module_fuzz_support.h"
#include "ox8.h"

namespace {

// miscDecrypt as a caller uses it: the size query first, then a buffer of that size.
bool miscDecryptAll(const std::string& text, std::string& bytes) {
    const int length = static_cast<int>(text.size());
    int needed = 0;
    if (miscDecrypt(text.data(), length, nullptr, &needed)) {
        bytes.clear();  // only an empty text succeeds without a buffer
        return true;
    }
    if (needed <= 0) return false;
    std::vector<BYTE> buffer(static_cast<std::size_t>(needed));
    int capacity = needed;
    if (!miscDecrypt(text.data(), length, buffer.data(), &capacity)) return false;
    if (capacity < 0 || capacity > needed) fuzzsupport::finding("miscDecrypt wrote past its size");
    bytes.assign(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(capacity));
    return true;
}

std::string miscEncryptAll(const std::string& bytes) {
    const int n = static_cast<int>(bytes.size());
    int needed = 0;
    miscEncrypt(reinterpret_cast<const BYTE*>(bytes.data()), n, nullptr, &needed);
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    int capacity = needed;
    if (!miscEncrypt(reinterpret_cast<const BYTE*>(bytes.data()), n, buffer.data(), &capacity))
        fuzzsupport::finding("miscEncrypt refused what it sized");
    return std::string(buffer.data(), static_cast<std::size_t>(capacity));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The key setting is read from the registry: a registry of the run's own, without one.
    fuzzsupport::registryFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Any capacity, too small ones included, is kept to.
    for (int capacity : {0, 1, 3, static_cast<int>(size / 2), static_cast<int>(size)}) {
        std::vector<BYTE> buffer(static_cast<std::size_t>(capacity) + 1, 0xA5);
        int given = capacity;
        miscDecrypt(text.data(), static_cast<int>(size), capacity ? buffer.data() : nullptr,
                    &given);
        if (buffer.back() != 0xA5) fuzzsupport::finding("miscDecrypt wrote past the capacity");
    }

    // Every text reads (one that is no armour as scrambled bytes), in the size the size
    // query gave, and the two copies read it alike.
    std::string misc;
    if (!miscDecryptAll(text, misc)) fuzzsupport::finding("miscDecrypt refused the size it gave");
    if (misc != xmlserial::ox8::decrypt(text))
        fuzzsupport::finding("the two scramblers read a text differently");

    // Each reads back what either writes.
    std::string written;
    if (xmlserial::ox8::encrypt(text, written)) {
        std::string back;
        if (xmlserial::ox8::decrypt(written) != text || !miscDecryptAll(written, back) ||
            back != text)
            fuzzsupport::finding("a scrambled text does not read back");
        if (miscEncryptAll(text) != written)
            fuzzsupport::finding("the two scramblers write a text differently");
    }

    // The texts of the XML form and of logon prompts, as UTF-16 (fuzz_support.h).
    const std::u16string units = fuzzsupport::textOf(text);
    std::u16string plain;
    xmlserial::ox8::decryptText(units, plain);
    std::u16string scrambled;
    if (xmlserial::ox8::encryptText(plain, scrambled) == S_OK) {
        std::u16string again;
        if (xmlserial::ox8::decryptText(scrambled, again) != S_OK || again != plain)
            fuzzsupport::finding("a scrambled text of the XML form does not read back");
    }
    BSTR bstr = SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
    if (bstr == nullptr) return 0;
    BSTR password = decryptPasswordBstr(bstr);
    SysFreeString(password);
    SysFreeString(bstr);
    return 0;
}
