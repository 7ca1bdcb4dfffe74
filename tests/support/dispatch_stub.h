// The IDispatch members of a test object that is never called late-bound.
#pragma once

#include "com/dispatch.h"

namespace testsupport {

// Derives from Interface (IDispatch or an interface based on it) and answers each of the
// four IDispatch members with E_NOTIMPL.
template <class Interface>
class DispatchStub : public Interface {
public:
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

protected:
    ~DispatchStub() = default;
};

}  // namespace testsupport
