#include "javaserver_util.h"

#include <algorithm>
#include <new>
#include <xercesc/dom/DOM.hpp>

#include "javaserver_config.h"
#include "ovlov/logger_facade.h"
#include "vevid/file_system.h"
#include "vevid/numbers.h"
#include "xmlconfig.h"

WCHAR* intToWideString(int value, WCHAR* buffer, int radix) {
    if (!buffer) return buffer;
    SWCharString text = vevid::intToText(value, radix);
    std::copy(text.data(), text.data() + text.length(), buffer);
    buffer[text.length()] = 0;
    return buffer;
}

bool copyToNewWideString(const SWCharString& text, WCHAR** target) {
    if (!target) return false;
    WCHAR* copy = new (std::nothrow) WCHAR[text.length() + 1];
    if (!copy) return false;
    std::fill(copy, copy + text.length() + 1, WCHAR(0));
    std::copy(text.data(), text.data() + text.length(), copy);
    *target = copy;
    return true;
}

void freeWideString(WCHAR*& text) {
    delete[] text;
    text = nullptr;
}

SWCharString::size_type findSubstringFrom(const SWCharString& text, SWCharString::size_type start,
                                          const WCHAR* needle) {
    if (!needle || !*needle) return SWCharString::npos;
    const SWCharString::size_type length = std::char_traits<char16_t>::length(needle);
    for (SWCharString::size_type i = start; i < text.length(); ++i) {
        if (text[i] != needle[0]) continue;
        if (text.length() - i >= length &&
            std::char_traits<char16_t>::compare(text.data() + i, needle, length) == 0)
            return i;
    }
    return SWCharString::npos;
}

HRESULT findFiles(const SWCharString& pattern, const SWCharString& searchDirectory,
                  std::vector<SWCharString>& found) {
    if (g_assertsEnabled && searchDirectory.isEmpty())
        LogAssert(kJavaServerSource, __LINE__, "!searchDirectory.isEmpty ()");
    if (pattern.isEmpty() || searchDirectory.isEmpty()) return E_INVALIDARG;
    try {
        if (!vevid::isDirectory(searchDirectory)) return E_INVALIDARG;
        for (const SWCharString& name : vevid::listDirectory(searchDirectory, pattern)) {
            const SWCharString foundFileName = searchDirectory + name;
            if (g_assertsEnabled && foundFileName.isEmpty())
                LogAssert(kJavaServerSource, __LINE__, "(!foundFileName.isEmpty ()");
            found.push_back(foundFileName);
        }
    } catch (const vevid::SFileException&) {
        return E_INVALIDARG;
    }
    return S_OK;
}

void collectElementAttributes(XmlConfigReader& reader, const SWCharString& /*unused1*/,
                              const SWCharString& elementName, const SWCharString& /*unused3*/,
                              const SWCharString& attributeName,
                              std::map<SWCharString, SWCharString>& values) {
    xercesc::DOMNode* element = reader.findElement(nullptr, elementName);
    if (!element || !element->hasChildNodes()) return;
    for (xercesc::DOMNode* child = element->getFirstChild(); child;
         child = child->getNextSibling()) {
        if (child->getNodeType() != xercesc::DOMNode::ELEMENT_NODE || !child->hasAttributes())
            continue;
        const SWCharString value = reader.getText(child);
        const SWCharString key =
            SWCharString(
                static_cast<xercesc::DOMElement*>(child)->getAttribute(attributeName.c_str()))
                .trimmed();
        if (!value.isEmpty() && !key.isEmpty()) values.emplace(key, value);
    }
}
