// What every class of the prompt-model server shares: the platform servers' common support,
// this server's names, ordered object lists, and the property accessors of its classes.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "comserver/persist_xml.h"
#include "comserver/server_support.h"
#include "typelib/prompt.h"

namespace prompt {

using namespace ::comserver;
namespace persist = ::comserver::persist;
// A failed call whose callee has set the error object: thrown as persist::PassedOn.
using persist::check;

// The registration of a creatable class: its ProgIDs are "Tolvane.Prompt.<name>.1" and
// "Tolvane.Prompt.<name>".
#define PROMPT_REGISTRY(clsid, name) \
    COMSERVER_CLASS_REGISTRY(clsid, "Tolvane.Prompt", "Prompt model", name)

// The type names written as "xsi:type" (the version-independent ProgIDs).
inline constexpr const char16_t* kTypePromptGroups = u"Tolvane.Prompt.PromptGroups";
inline constexpr const char16_t* kTypePromptGroup = u"Tolvane.Prompt.PromptGroup";
inline constexpr const char16_t* kTypePrompts = u"Tolvane.Prompt.Prompts";
inline constexpr const char16_t* kTypePrompt = u"Tolvane.Prompt.Prompt";
inline constexpr const char16_t* kTypePromptPickList = u"Tolvane.Prompt.PromptPickList";
inline constexpr const char16_t* kTypePromptPickListColumn = u"Tolvane.Prompt.PromptPickListColumn";
inline constexpr const char16_t* kTypePromptValues = u"Tolvane.Prompt.PromptValues";
inline constexpr const char16_t* kTypeDiscreteValue = u"Tolvane.Prompt.DiscreteValue";
inline constexpr const char16_t* kTypeRangeValue = u"Tolvane.Prompt.RangeValue";
inline constexpr const char16_t* kTypeValueConverter = u"Tolvane.Prompt.ValueConverter";

// guarded(), where a failure that a callee reported (persist::PassedOn) keeps its error object.
template <class F>
HRESULT guardedPassing(REFIID iid, F&& body) noexcept {
    return guarded(iid, [&]() -> HRESULT {
        try {
            return body();
        } catch (const persist::PassedOn& p) {
            return p.hr;
        }
    });
}

// Automation booleans: any non-zero value is true (-1).
inline VARIANT_BOOL normalized(VARIANT_BOOL value) {
    return value != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
}

inline bool isValueType(LONG type) {
    return type >= ParameterValueType_Number && type <= ParameterValueType_Time;
}

// An ordered, 0-based list of interface pointers, never holding null. Not locked: the owning
// object holds its own lock around each call.
template <class I>
class ObjectList {
public:
    HRESULT count(LONG* count) const {
        if (count == nullptr) return E_POINTER;
        *count = static_cast<LONG>(m_items.size());
        return S_OK;
    }
    // iid: the owner's interface, for the error object.
    HRESULT item(LONG index, I** out, REFIID iid) const {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
            return setError(DISP_E_BADINDEX, iid, u"No item at that index.");
        return m_items[static_cast<std::size_t>(index)].CopyTo(out);
    }
    // index: 0 to the count (the end).
    HRESULT insert(LONG index, I* value, REFIID iid) {
        if (value == nullptr) return setError(E_INVALIDARG, iid, u"A list holds objects, not nulls.");
        if (index < 0 || static_cast<std::size_t>(index) > m_items.size())
            return setError(DISP_E_BADINDEX, iid, u"An item is inserted at 0 to the count.");
        m_items.insert(m_items.begin() + index, ATL::CComPtr<I>(value));
        return S_OK;
    }
    HRESULT add(I* value, REFIID iid) {
        return insert(static_cast<LONG>(m_items.size()), value, iid);
    }
    HRESULT remove(LONG index, REFIID iid) {
        if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
            return setError(DISP_E_BADINDEX, iid, u"No item at that index.");
        m_items.erase(m_items.begin() + index);
        return S_OK;
    }
    std::vector<ATL::CComPtr<I>> snapshot() const { return m_items; }
    std::vector<ATL::CComPtr<IUnknown>> unknowns() const {
        return std::vector<ATL::CComPtr<IUnknown>>(m_items.begin(), m_items.end());
    }
    // Swapped out, so that the items are released after the caller's lock is gone.
    std::vector<ATL::CComPtr<I>> take() {
        std::vector<ATL::CComPtr<I>> previous;
        previous.swap(m_items);
        return previous;
    }

private:
    std::vector<ATL::CComPtr<I>> m_items;
};

// Property accessors over a member of object self, under its lock.
template <class T>
HRESULT getText(T* self, const ATL::CComBSTR& member, BSTR* out, REFIID iid) {
    return guarded(iid, [&]() -> HRESULT {
        if (out == nullptr) return E_POINTER;
        typename T::ObjectLock lock(self);
        *out = copyBstr(member);
        return S_OK;
    });
}
template <class T>
HRESULT putText(T* self, ATL::CComBSTR& member, BSTR text, REFIID iid) {
    return guarded(iid, [&]() -> HRESULT {
        BSTR copy = copyBstr(text);
        ATL::CComBSTR previous;
        typename T::ObjectLock lock(self);
        previous.Attach(member.Detach());
        member.Attach(copy);
        return S_OK;
    });
}
template <class T>
HRESULT getFlag(T* self, const VARIANT_BOOL& member, VARIANT_BOOL* out) {
    if (out == nullptr) return E_POINTER;
    typename T::ObjectLock lock(self);
    *out = member;
    return S_OK;
}
template <class T>
HRESULT putFlag(T* self, VARIANT_BOOL& member, VARIANT_BOOL value) {
    typename T::ObjectLock lock(self);
    member = normalized(value);
    return S_OK;
}
template <class T, class V>
HRESULT getNumber(T* self, const V& member, V* out) {
    if (out == nullptr) return E_POINTER;
    typename T::ObjectLock lock(self);
    *out = member;
    return S_OK;
}
template <class T, class I>
HRESULT getObject(T* self, const ATL::CComPtr<I>& member, I** out) {
    if (out == nullptr) return E_POINTER;
    typename T::ObjectLock lock(self);
    *out = nullptr;
    return member.CopyTo(out);
}
// The previous object is released outside the lock: its release may call back.
template <class T, class I>
HRESULT putObject(T* self, ATL::CComPtr<I>& member, I* value) {
    ATL::CComPtr<I> previous;
    typename T::ObjectLock lock(self);
    previous.Attach(member.Detach());
    member = value;
    return S_OK;
}

// The XML persistence of class T with no members of a kind: T overrides what it has.
template <class T>
class ATL_NO_VTABLE CPersist : public persist::CXmlPersistImpl<T> {
public:
    ATL::CComBSTR getString(std::size_t) override { return {}; }
    void setString(std::size_t, BSTR) override {}
    LONG getLong(std::size_t) override { return 0; }
    void setLong(std::size_t, LONG) override {}
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override { return {}; }
    void setObject(std::size_t, IUnknown*) override {}
    void clearItems(std::size_t) override {}
};

// The COM map entries of the XML persistence interfaces.
#define PROMPT_PERSIST_ENTRIES              \
    COM_INTERFACE_ENTRY(IOVSAXEventHandler) \
    COM_INTERFACE_ENTRY(IOVXmlSerialize)    \
    COM_INTERFACE_ENTRY(ISPersistXml)

}  // namespace prompt
