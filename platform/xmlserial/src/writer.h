// The SAX-style writer: objects write their members into it, it writes XML text in the form
// of xmlserial/xmlserial.h.
#pragma once

#include <string>
#include <vector>

#include "atl/atlcom.h"
#include "xmlserial/xmlserial.h"

namespace xmlserial {

class ATL_NO_VTABLE CXmlSaxWriter : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                                    public IXmlSaxWriter {
public:
    BEGIN_COM_MAP(CXmlSaxWriter)
    COM_INTERFACE_ENTRY(IXmlSaxWriter)
    END_COM_MAP()

    // The whole document element of an object: its root element and everything the object
    // writes into it.
    HRESULT writeRoot(IOVXmlSerialize* object, IXmlSerializationContext* context);
    const std::u16string& text() const { return m_out; }

    HRESULT reserve1() override { return E_NOTIMPL; }
    HRESULT reserve2() override { return E_NOTIMPL; }
    HRESULT reserve3() override { return E_NOTIMPL; }
    HRESULT reserve4() override { return E_NOTIMPL; }
    HRESULT reserve5() override { return E_NOTIMPL; }
    HRESULT reserve6() override { return E_NOTIMPL; }
    HRESULT StartElement(LPCOLESTR name, IXmlSerializationContext* context, LONG reserved) override;
    HRESULT EndElement(LPCOLESTR name, IXmlSerializationContext* context) override;
    HRESULT WriteObject(LPCOLESTR name, IOVXmlSerialize* object, IXmlSerializationContext* context,
                        LONG reserved) override;
    HRESULT WriteString(LPCOLESTR name, BSTR value, IXmlSerializationContext* context,
                        LONG reserved) override;
    HRESULT WriteLong(LPCOLESTR name, LONG value, IXmlSerializationContext* context,
                      LONG reserved) override;
    HRESULT WriteULong(LPCOLESTR name, ULONG value, IXmlSerializationContext* context,
                       LONG reserved) override;
    HRESULT WriteDouble(LPCOLESTR name, double value, IXmlSerializationContext* context,
                        LONG reserved) override;
    HRESULT WriteBool(LPCOLESTR name, VARIANT_BOOL value, IXmlSerializationContext* context,
                      LONG reserved) override;
    HRESULT WriteVariant(LPCOLESTR name, VARIANT value, IXmlSerializationContext* context,
                         LONG reserved) override;
    HRESULT WriteEncryptedString(LPCOLESTR name, BSTR value, IXmlSerializationContext* context,
                                 LONG reserved) override;
    HRESULT WriteStringItem(LPCOLESTR name, BSTR value, LONG index,
                            IXmlSerializationContext* context, LONG reserved) override;
    HRESULT WriteObjectItem(LPCOLESTR name, IOVXmlSerialize* object, LONG index,
                            IXmlSerializationContext* context, LONG reserved) override;

private:
    HRESULT checkName(LPCOLESTR name);
    HRESULT checkText(std::u16string_view text);
    void startTag(std::u16string_view name);
    void attribute(std::u16string_view name, std::u16string_view value);
    void endTag(std::u16string_view name);
    void text(std::u16string_view value);
    HRESULT valueElement(LPCOLESTR name, std::u16string_view value);
    HRESULT writeString(LPCOLESTR name, BSTR value, IXmlSerializationContext* context,
                        bool mayOmit);
    HRESULT writeObject(LPCOLESTR name, IOVXmlSerialize* object, IXmlSerializationContext* context,
                        bool mayOmit);
    // The attributes and body of an object, into the element just started.
    HRESULT writeObjectContent(IOVXmlSerialize* object, IXmlSerializationContext* context);
    HRESULT writeVersion(BSTR version, IXmlSerializationContext* context);

    std::u16string m_out;
    std::vector<std::u16string> m_open;  // the elements begun with StartElement
    bool m_tagOpen = false;              // "<name ..." written, its ">" not yet
    int m_objectDepth = 0;
};

}  // namespace xmlserial
