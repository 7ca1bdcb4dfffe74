// The OLE Automation readers of texts: VarDateFromStr, VarR8FromStr, VarDecFromStr,
// VarCyFromStr, VarI4FromStr, VarBoolFromStr and VariantChangeTypeEx from a BSTR to each
// scalar type, in the locale and with the flags the first two bytes choose. What is read is
// written back as text; a DECIMAL and a currency value read back to the same value.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "com/oleauto.h"
#include "fuzz_support.h"

namespace {

// English (US, UK), German, French, Japanese, Russian, Chinese, Korean, Swedish, Dutch, the
// user default, "0" and a locale that does not exist.
constexpr LCID kLocales[] = {0x0409,
                             0x0809,
                             0x0407,
                             0x040C,
                             0x0411,
                             0x0419,
                             0x0804,
                             0x0412,
                             0x041D,
                             0x0413,
                             LOCALE_USER_DEFAULT,
                             0,
                             0x7F7F};
constexpr ULONG kFlags[] = {VAR_TIMEVALUEONLY, VAR_DATEVALUEONLY, VAR_LOCALBOOL, VAR_FOURDIGITYEARS,
                            LOCALE_NOUSEROVERRIDE};
constexpr VARTYPE kTypes[] = {VT_I2,   VT_I4,      VT_R4,  VT_R8,   VT_CY,    VT_DATE,
                              VT_BOOL, VT_DECIMAL, VT_I1,  VT_UI1,  VT_UI2,   VT_UI4,
                              VT_I8,   VT_UI8,     VT_INT, VT_UINT, VT_ERROR, VT_BSTR};

struct Bstr {
    BSTR p = nullptr;
    ~Bstr() { SysFreeString(p); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::registryFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const LCID lcid = kLocales[data[0] % std::size(kLocales)];
    ULONG flags = 0;
    for (size_t i = 0; i < std::size(kFlags); ++i)
        if (data[1] & (1u << i)) flags |= kFlags[i];
    const USHORT variantFlags = static_cast<USHORT>((data[1] & 0x20 ? VARIANT_ALPHABOOL : 0) |
                                                    (data[1] & 0x40 ? VARIANT_LOCALBOOL : 0) |
                                                    (data[1] & 0x80 ? VARIANT_NOUSEROVERRIDE : 0));
    const std::u16string text = fuzzsupport::utf16Input(data + 2, size - 2);
    Bstr input;
    input.p = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (input.p == nullptr) std::abort();

    DATE date;
    if (VarDateFromStr(input.p, lcid, flags, &date) == S_OK) {
        Bstr out;
        VarBstrFromDate(date, lcid, flags, &out.p);
    }
    DOUBLE r8;
    if (VarR8FromStr(input.p, lcid, flags, &r8) == S_OK) {
        Bstr out;
        VarBstrFromR8(r8, lcid, flags, &out.p);
    }
    DECIMAL dec;
    if (VarDecFromStr(input.p, lcid, flags, &dec) == S_OK) {
        Bstr out;
        DECIMAL back;
        if (VarBstrFromDec(&dec, lcid, flags, &out.p) != S_OK ||
            VarDecFromStr(out.p, lcid, flags, &back) != S_OK || VarDecCmp(&dec, &back) != VARCMP_EQ)
            std::abort();
    }
    CY cy;
    if (VarCyFromStr(input.p, lcid, flags, &cy) == S_OK) {
        Bstr out;
        CY back;
        if (VarBstrFromCy(cy, lcid, flags, &out.p) != S_OK ||
            VarCyFromStr(out.p, lcid, flags, &back) != S_OK || back.int64 != cy.int64)
            std::abort();
    }
    LONG i4;
    VarI4FromStr(input.p, lcid, flags, &i4);
    VARIANT_BOOL b;
    VarBoolFromStr(input.p, lcid, flags, &b);

    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = input.p;
    for (VARTYPE vt : kTypes) {
        VARIANT converted;
        VariantInit(&converted);
        if (VariantChangeTypeEx(&converted, &source, lcid, variantFlags, vt) == S_OK) {
            if (converted.vt != vt) std::abort();
            // And back to text, as a caller shows it.
            VARIANT shown;
            VariantInit(&shown);
            VariantChangeTypeEx(&shown, &converted, lcid, variantFlags, VT_BSTR);
            VariantClear(&shown);
        }
        VariantClear(&converted);
    }
    return 0;
}
