// A table between the values of an enumeration (or the bits of a flag set) and their XML tags.
// The table does not own its tag texts: they are literals or otherwise outlive it.
#pragma once

#include <map>

#include "com/oleauto.h"

namespace _xml_util {

class CEnumXmlTag {
public:
    CEnumXmlTag() = default;
    virtual ~CEnumXmlTag() = default;

    // Sets the value's tag, replacing an earlier one; a null tag is refused.
    void AddTag(LONG value, const OLECHAR* tag);
    // A new text (null when the value has none and there is no default tag). E_POINTER for a
    // null out pointer, E_OUTOFMEMORY.
    HRESULT GetTag(LONG value, BSTR* tag) const;
    // The value whose tag equals the text exactly; else the default value when a default tag
    // is set, else the fallback.
    LONG GetValue(const OLECHAR* text, LONG fallback) const;
    // The tags of the values whose bits are all in flags, in ascending value order, joined by
    // ", "; the default tag when none is taken.
    HRESULT GetFlagTags(LONG flags, BSTR* tags) const;
    // The bitwise OR of the values named in a comma list; unknown names are ignored. No name
    // known: the default value when a default tag is set, else 0.
    LONG ParseFlags(const OLECHAR* text) const;

    const std::map<LONG, const OLECHAR*>& Tags() const { return m_tags; }

    const OLECHAR* m_pwszDefaultTag = nullptr;
    LONG m_nDefaultValue = 0;

private:
    std::map<LONG, const OLECHAR*> m_tags;
};

}  // namespace _xml_util
