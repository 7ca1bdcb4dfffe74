#include "xmllib/enumxmltag.h"

#include <new>
#include <string>

#include "lib/tokeniterator.h"
#include "ovlov/logger_facade.h"

namespace _xml_util {

namespace {

constexpr const char* kSource = "enumxmltag";

bool sameText(const OLECHAR* a, const OLECHAR* b) {
    return std::u16string_view(a) == std::u16string_view(b);
}

HRESULT copyText(const OLECHAR* text, BSTR* out) {
    if (text == nullptr) return S_OK;
    *out = SysAllocString(text);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

void CEnumXmlTag::AddTag(LONG value, const OLECHAR* tag) {
    if (tag == nullptr) {
        if (g_assertsEnabled) LogAssert(kSource, __LINE__, "pwszTag != NULL");
        return;
    }
    m_tags[value] = tag;
}

HRESULT CEnumXmlTag::GetTag(LONG value, BSTR* tag) const {
    if (tag == nullptr) {
        if (g_assertsEnabled) LogAssert(kSource, __LINE__, "pbstr != NULL");
        return E_POINTER;
    }
    *tag = nullptr;
    const auto found = m_tags.find(value);
    return copyText(found != m_tags.end() ? found->second : m_pwszDefaultTag, tag);
}

LONG CEnumXmlTag::GetValue(const OLECHAR* text, LONG fallback) const {
    if (text != nullptr) {
        for (const auto& [value, tag] : m_tags)
            if (tag != nullptr && sameText(tag, text)) return value;
    }
    return m_pwszDefaultTag != nullptr ? m_nDefaultValue : fallback;
}

HRESULT CEnumXmlTag::GetFlagTags(LONG flags, BSTR* tags) const {
    if (tags == nullptr) {
        if (g_assertsEnabled) LogAssert(kSource, __LINE__, "pbstr != NULL");
        return E_POINTER;
    }
    *tags = nullptr;
    try {
        std::u16string text;
        ULONG remaining = static_cast<ULONG>(flags);
        for (const auto& [value, tag] : m_tags) {
            const ULONG bits = static_cast<ULONG>(value);
            if ((bits & remaining) != bits) continue;
            remaining &= ~bits;
            if (!text.empty()) text += u", ";
            if (tag != nullptr) text += tag;
            if (remaining == 0) break;
        }
        if (text.empty()) return copyText(m_pwszDefaultTag, tags);
        *tags = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *tags != nullptr ? S_OK : E_OUTOFMEMORY;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

LONG CEnumXmlTag::ParseFlags(const OLECHAR* text) const {
    TokenIterator tokens;
    tokens.SetText(text);
    tokens.AddSeparator(u",");
    ULONG result = 0;
    bool matched = false;
    SWCharString token;
    bool isSeparator = false;
    while (result != 0xFFFFFFFFu && tokens.NextToken(&token, &isSeparator)) {
        if (isSeparator) continue;
        const SWCharString name = TrimWhitespace(token);
        for (const auto& [value, tag] : m_tags) {
            if (tag != nullptr && name == tag) {
                result |= static_cast<ULONG>(value);
                matched = true;
                break;
            }
        }
    }
    if (!matched) return m_pwszDefaultTag != nullptr ? m_nDefaultValue : 0;
    return static_cast<LONG>(result);
}

}  // namespace _xml_util
