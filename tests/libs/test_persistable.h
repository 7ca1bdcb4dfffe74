// A recording SAX-style writer for the tests, beside the persistable test classes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistable_classes.h"

namespace xmltest {

// A SAX-style writer that records its calls as text and can fail one of them.
class RecordingWriter : public IXmlSaxWriter {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IXmlSaxWriter) return E_NOINTERFACE;
        *ppv = static_cast<IXmlSaxWriter*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT reserve1() override { return E_NOTIMPL; }
    HRESULT reserve2() override { return E_NOTIMPL; }
    HRESULT reserve3() override { return E_NOTIMPL; }
    HRESULT reserve4() override { return E_NOTIMPL; }
    HRESULT reserve5() override { return E_NOTIMPL; }
    HRESULT reserve6() override { return E_NOTIMPL; }
    HRESULT StartElement(LPCOLESTR name, IXmlSerializationContext*, LONG) override {
        return record("Start " + narrow(name));
    }
    HRESULT EndElement(LPCOLESTR name, IXmlSerializationContext*) override {
        return record("End " + narrow(name));
    }
    HRESULT WriteObject(LPCOLESTR name, IOVXmlSerialize* object, IXmlSerializationContext*,
                        LONG) override {
        return record("Object " + narrow(name) + (object ? "=object" : "=null"));
    }
    HRESULT WriteString(LPCOLESTR name, BSTR value, IXmlSerializationContext*, LONG) override {
        return record("String " + narrow(name) + "=" + (value ? narrow(value) : "(null)"));
    }
    HRESULT WriteLong(LPCOLESTR name, LONG value, IXmlSerializationContext*, LONG) override {
        return record("Long " + narrow(name) + "=" + std::to_string(value));
    }
    HRESULT WriteULong(LPCOLESTR name, ULONG value, IXmlSerializationContext*, LONG) override {
        return record("ULong " + narrow(name) + "=" + std::to_string(value));
    }
    HRESULT WriteDouble(LPCOLESTR name, double value, IXmlSerializationContext*, LONG) override {
        return record("Double " + narrow(name) + "=" + std::to_string(value));
    }
    HRESULT WriteBool(LPCOLESTR name, VARIANT_BOOL value, IXmlSerializationContext*,
                      LONG) override {
        return record("Bool " + narrow(name) + "=" + std::to_string(value));
    }
    HRESULT WriteVariant(LPCOLESTR name, VARIANT value, IXmlSerializationContext*, LONG) override {
        return record("Variant " + narrow(name) + " vt=" + std::to_string(value.vt));
    }
    HRESULT WriteEncryptedString(LPCOLESTR name, BSTR value, IXmlSerializationContext*,
                                 LONG) override {
        return record("Encrypted " + narrow(name) + "=" + (value ? narrow(value) : "(null)"));
    }
    HRESULT WriteStringItem(LPCOLESTR name, BSTR value, LONG index, IXmlSerializationContext*,
                            LONG) override {
        return record("StringItem " + narrow(name) + "=" + (value ? narrow(value) : "(null)") +
                      " " + std::to_string(index));
    }
    HRESULT WriteObjectItem(LPCOLESTR name, IOVXmlSerialize* object, LONG index,
                            IXmlSerializationContext*, LONG) override {
        return record("ObjectItem " + narrow(name) + (object ? "=object" : "=null") + " " +
                      std::to_string(index));
    }

    static std::string narrow(LPCOLESTR text) {
        std::string out;
        for (const char16_t* p = text; p && *p; ++p) out += static_cast<char>(*p);
        return out;
    }

    std::vector<std::string> calls;
    // The call (its text's start) that fails, and with what.
    std::string failOn;
    HRESULT failure = E_ACCESSDENIED;

private:
    HRESULT record(const std::string& call) {
        if (!failOn.empty() && call.rfind(failOn, 0) == 0) return failure;
        calls.push_back(call);
        return S_OK;
    }
};

}  // namespace xmltest
