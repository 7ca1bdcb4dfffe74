// What every report field class has: Name, Description, HeadingText, Type and Length, under
// the object's own lock. T is the class (a CComObjectRootEx), Itf its field interface.
#pragma once

#include "atl/atlcom.h"
#include "com_support.h"
#include "typelib/tov.h"

namespace reportmodel {

inline bool isFieldValueType(LONG type) {
    return (type >= LONG{ovFieldValueTypeInt8sField} &&
            type <= LONG{ovFieldValueTypeInterfacePointerField}) ||
           type == LONG{ovFieldValueTypeUnknownField};
}

template <class T, class Itf, const IID* piid>
class ATL_NO_VTABLE CFieldImpl : public ATL::IDispatchImpl<Itf, piid, &kNoTypeLibrary> {
public:
    HRESULT get_Name(BSTR* name) override { return getText(m_name, name); }
    HRESULT put_Name(BSTR name) override { return putText(m_name, name); }
    HRESULT get_Description(BSTR* description) override {
        return getText(m_description, description);
    }
    HRESULT put_Description(BSTR description) override {
        return putText(m_description, description);
    }
    HRESULT get_HeadingText(BSTR* text) override { return getText(m_headingText, text); }
    HRESULT put_HeadingText(BSTR text) override { return putText(m_headingText, text); }

    HRESULT get_Type(OvFieldValueTypeEnum* type) override {
        if (type == nullptr) return E_POINTER;
        typename T::ObjectLock lock(self());
        *type = m_type;
        return S_OK;
    }
    HRESULT put_Type(OvFieldValueTypeEnum type) override {
        if (!isFieldValueType(type))
            return setError(E_INVALIDARG, IID_ITOVField, u"Not a field value type.");
        typename T::ObjectLock lock(self());
        m_type = type;
        return S_OK;
    }
    HRESULT get_Length(LONG* length) override {
        if (length == nullptr) return E_POINTER;
        typename T::ObjectLock lock(self());
        *length = m_length;
        return S_OK;
    }
    HRESULT put_Length(LONG length) override {
        if (length < 0) return setError(E_INVALIDARG, IID_ITOVField, u"A length is not negative.");
        typename T::ObjectLock lock(self());
        m_length = length;
        return S_OK;
    }

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) {
        return InlineIsEqualGUID(riid, IID_ITOVField) || InlineIsEqualGUID(riid, *piid) ? S_OK
                                                                                        : S_FALSE;
    }

protected:
    HRESULT getText(const ATL::CComBSTR& member, BSTR* out) {
        return readText(self(), IID_ITOVField, member, out);
    }
    HRESULT putText(ATL::CComBSTR& member, BSTR text) {
        return writeText(self(), IID_ITOVField, member, text);
    }
    // A copy of a text member, for saving.
    ATL::CComBSTR textCopy(const ATL::CComBSTR& member) {
        typename T::ObjectLock lock(self());
        ATL::CComBSTR copy;
        copy.Attach(copyBstr(member));
        return copy;
    }
    // A field value type read from a document: checked before the cast, since a number
    // outside the enumeration is no value of it.
    void loadType(LONG value) {
        if (!isFieldValueType(value)) fail(E_INVALIDARG, u"Not a field value type.");
        if (FAILED(put_Type(static_cast<OvFieldValueTypeEnum>(value))))
            fail(E_INVALIDARG, u"Not a field value type.");
    }

    ATL::CComBSTR m_name;
    ATL::CComBSTR m_description;
    ATL::CComBSTR m_headingText;
    OvFieldValueTypeEnum m_type = ovFieldValueTypeUnknownField;
    LONG m_length = 0;

private:
    T* self() { return static_cast<T*>(this); }
};

}  // namespace reportmodel
