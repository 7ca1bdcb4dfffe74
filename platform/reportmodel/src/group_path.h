// A group path (class TOVGroupPath): one branch of a cascading prompt, one element per
// level from the top, each a text.
#pragma once

#include <vector>

#include "atl/atlcom.h"
#include "com_support.h"
#include "persist_xml.h"
#include "typelib/tov.h"

namespace reportmodel {

// Add takes texts (VT_BSTR, by reference too); Item gives them as VT_BSTR. Level is a number
// the path carries for its user (0 when new); the path gives it no meaning. Clone copies the
// elements and the level, deep or not (elements are values). Text is the elements joined by
// "/", each "/" and "\" inside an element preceded by "\", and a final "/" when the last
// element is empty, so that every path reads back as itself; the empty text is the path
// without elements. put_Text replaces the elements; a text that ends in a lone "\" is
// refused.
class ATL_NO_VTABLE CTOVGroupPath
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVGroupPath, &CLSID_TOVGroupPath>,
      public ATL::IDispatchImpl<ITOVGroupPath, &IID_ITOVGroupPath, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVGroupPath>,
      public persist::CXmlPersistImpl<CTOVGroupPath> {
public:
    BEGIN_COM_MAP(CTOVGroupPath)
    COM_INTERFACE_ENTRY(ITOVGroupPath)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVGroupPath, "TOVGroupPath")

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(LONG index, VARIANT* element) override;
    HRESULT Add(VARIANT element) override;
    HRESULT Clone(VARIANT_BOOL deepClone, ITOVGroupPath** clone) override;
    HRESULT get_Level(LONG* level) override;
    HRESULT put_Level(LONG level) override;
    HRESULT get_Text(BSTR* text) override;
    HRESULT put_Text(BSTR text) override;

    // XML persistence: Level, then one "Element" for each element, in order.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVGroupPath; }
    LONG getLong(std::size_t) override;
    void setLong(std::size_t, LONG value) override;
    void clearItems(std::size_t) override;
    std::vector<ATL::CComVariant> getValues(std::size_t) override;
    void addValue(std::size_t, const VARIANT& value) override;

private:
    std::vector<ATL::CComBSTR> m_elements;
    LONG m_level = 0;
};

}  // namespace reportmodel
