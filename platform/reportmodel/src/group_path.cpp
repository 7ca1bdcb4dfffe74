#include "group_path.h"

#include <string>

namespace reportmodel {

namespace {

constexpr persist::Member kGroupPathMembers[] = {
    {u"Level", persist::MemberKind::Long, nullptr},
    {u"Element", persist::MemberKind::StringItems, nullptr},
};

ATL::CComBSTR newBstr(std::u16string_view text) {
    ATL::CComBSTR result;
    result.Attach(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
    if (result.m_str == nullptr) throw std::bad_alloc();
    return result;
}

}  // namespace

HRESULT CTOVGroupPath::get_Count(LONG* count) {
    if (count == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *count = static_cast<LONG>(m_elements.size());
    return S_OK;
}

HRESULT CTOVGroupPath::get_Item(LONG index, VARIANT* element) {
    return guarded(IID_ITOVGroupPath, [&]() -> HRESULT {
        if (element == nullptr) return E_POINTER;
        VariantInit(element);
        ObjectLock lock(this);
        if (index < 0 || static_cast<std::size_t>(index) >= m_elements.size())
            fail(DISP_E_BADINDEX, u"No element at that index.");
        element->bstrVal = copyBstr(m_elements[static_cast<std::size_t>(index)]);
        element->vt = VT_BSTR;
        return S_OK;
    });
}

HRESULT CTOVGroupPath::Add(VARIANT element) {
    return guarded(IID_ITOVGroupPath, [&]() -> HRESULT {
        ATL::CComVariant value = variantCopy(element);
        if (value.vt != VT_BSTR) fail(E_INVALIDARG, u"A group path's element is a text.");
        ATL::CComBSTR text;
        text.Attach(value.bstrVal);
        value.vt = VT_EMPTY;
        ObjectLock lock(this);
        m_elements.push_back(std::move(text));
        return S_OK;
    });
}

HRESULT CTOVGroupPath::Clone(VARIANT_BOOL, ITOVGroupPath** clone) {
    return guarded(IID_ITOVGroupPath, [&]() -> HRESULT {
        if (clone == nullptr) return E_POINTER;
        *clone = nullptr;
        std::vector<ATL::CComBSTR> elements;
        LONG level = 0;
        {
            ObjectLock lock(this);
            for (const ATL::CComBSTR& e : m_elements) {
                elements.emplace_back();
                elements.back().Attach(copyBstr(e));
            }
            level = m_level;
        }
        return makeObject<CTOVGroupPath>(clone, [&](CTOVGroupPath& copy) {
            copy.m_elements = std::move(elements);
            copy.m_level = level;
        });
    });
}

HRESULT CTOVGroupPath::get_Level(LONG* level) {
    if (level == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *level = m_level;
    return S_OK;
}

HRESULT CTOVGroupPath::put_Level(LONG level) {
    ObjectLock lock(this);
    m_level = level;
    return S_OK;
}

HRESULT CTOVGroupPath::get_Text(BSTR* text) {
    return guarded(IID_ITOVGroupPath, [&]() -> HRESULT {
        if (text == nullptr) return E_POINTER;
        *text = nullptr;
        std::u16string joined;
        {
            ObjectLock lock(this);
            for (std::size_t i = 0; i < m_elements.size(); ++i) {
                if (i > 0) joined += u'/';
                for (char16_t c : bstrView(m_elements[i])) {
                    if (c == u'/' || c == u'\\') joined += u'\\';
                    joined += c;
                }
            }
            if (!m_elements.empty() && m_elements.back().Length() == 0) joined += u'/';
        }
        *text = newBstr(joined).Detach();
        return S_OK;
    });
}

HRESULT CTOVGroupPath::put_Text(BSTR text) {
    return guarded(IID_ITOVGroupPath, [&]() -> HRESULT {
        const std::u16string_view whole = bstrView(text);
        std::vector<ATL::CComBSTR> elements;
        if (!whole.empty()) {
            std::u16string current;
            bool endsWithSeparator = false;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                endsWithSeparator = false;
                if (whole[i] == u'\\') {
                    if (++i == whole.size())
                        fail(E_INVALIDARG, u"A group path text ends in \"\\\".");
                    current += whole[i];
                } else if (whole[i] == u'/') {
                    elements.push_back(newBstr(current));
                    current.clear();
                    endsWithSeparator = true;
                } else {
                    current += whole[i];
                }
            }
            if (!endsWithSeparator) elements.push_back(newBstr(current));
        }
        std::vector<ATL::CComBSTR> previous;
        ObjectLock lock(this);
        previous.swap(m_elements);
        m_elements = std::move(elements);
        return S_OK;
    });
}

std::span<const persist::Member> CTOVGroupPath::members() const {
    return kGroupPathMembers;
}

LONG CTOVGroupPath::getLong(std::size_t) {
    LONG level = 0;
    persist::check(get_Level(&level));
    return level;
}

void CTOVGroupPath::setLong(std::size_t, LONG value) {
    persist::check(put_Level(value));
}

void CTOVGroupPath::clearItems(std::size_t) {
    std::vector<ATL::CComBSTR> previous;
    ObjectLock lock(this);
    previous.swap(m_elements);
}

std::vector<ATL::CComVariant> CTOVGroupPath::getValues(std::size_t) {
    ObjectLock lock(this);
    std::vector<ATL::CComVariant> values;
    for (const ATL::CComBSTR& e : m_elements) {
        values.emplace_back();
        values.back().bstrVal = copyBstr(e);
        values.back().vt = VT_BSTR;
    }
    return values;
}

void CTOVGroupPath::addValue(std::size_t, const VARIANT& value) {
    persist::check(Add(value));
}

}  // namespace reportmodel
