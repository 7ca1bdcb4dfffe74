// The items of a 0-based object collection, kept under the owning object's lock: Count,
// Item, Add and what XML persistence needs, for the collection classes of this server.
#pragma once

#include <algorithm>
#include <vector>

#include "atl/atlcom.h"
#include "com_support.h"

namespace reportmodel {

// Owner is the collection class (a CComObjectRootEx), I the interface of its items; iid is
// the collection's interface, for error objects. Items are kept as given; null is refused.
template <class Owner, class I>
class ItemList {
public:
    ItemList(Owner* owner, REFIID iid, const char16_t* noItem, const char16_t* noNull)
        : m_owner(owner), m_iid(iid), m_noItem(noItem), m_noNull(noNull) {}

    HRESULT count(LONG* count) {
        if (count == nullptr) return E_POINTER;
        typename Owner::ObjectLock lock(m_owner);
        *count = static_cast<LONG>(m_items.size());
        return S_OK;
    }

    HRESULT item(LONG index, I** item) {
        if (item == nullptr) return E_POINTER;
        *item = nullptr;
        typename Owner::ObjectLock lock(m_owner);
        if (index < 0 || static_cast<std::size_t>(index) >= m_items.size())
            return setError(DISP_E_BADINDEX, m_iid, m_noItem);
        return m_items[static_cast<std::size_t>(index)].CopyTo(item);
    }

    // index from 0 to Count inserts there; past the end appends.
    HRESULT insert(std::size_t index, I* item) {
        return guarded(m_iid, [&]() -> HRESULT {
            if (item == nullptr) fail(E_INVALIDARG, m_noNull);
            typename Owner::ObjectLock lock(m_owner);
            const std::size_t at = std::min(index, m_items.size());
            m_items.emplace(m_items.begin() + static_cast<std::ptrdiff_t>(at), item);
            return S_OK;
        });
    }
    HRESULT add(I* item) { return insert(m_items.max_size(), item); }

    void reserve(std::size_t capacity) {
        typename Owner::ObjectLock lock(m_owner);
        m_items.reserve(capacity);
    }

    // For saving: the items as they are now.
    std::vector<ATL::CComPtr<IUnknown>> objects() {
        typename Owner::ObjectLock lock(m_owner);
        return std::vector<ATL::CComPtr<IUnknown>>(m_items.begin(), m_items.end());
    }

    void clear() {
        std::vector<ATL::CComPtr<I>> previous;  // released outside the lock
        typename Owner::ObjectLock lock(m_owner);
        previous.swap(m_items);
    }

private:
    Owner* m_owner;
    REFIID m_iid;
    const char16_t* m_noItem;
    const char16_t* m_noNull;
    std::vector<ATL::CComPtr<I>> m_items;
};

}  // namespace reportmodel
