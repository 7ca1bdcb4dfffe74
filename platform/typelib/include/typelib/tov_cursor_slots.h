// The ten reserved slots of ITOVCursor, answering E_NOTIMPL once for every class that
// implements ITOVCursor or an interface derived from it: such a class derives its dispatch
// implementation from TOVCursorReservedSlots<Interface> instead of from the interface itself.
#pragma once

#include "typelib/tov.h"

template <class Interface>
class TOVCursorReservedSlots : public Interface {
public:
    HRESULT reserved10() override { return E_NOTIMPL; }
    HRESULT reserved9() override { return E_NOTIMPL; }
    HRESULT reserved8() override { return E_NOTIMPL; }
    HRESULT reserved7() override { return E_NOTIMPL; }
    HRESULT reserved6() override { return E_NOTIMPL; }
    HRESULT reserved5() override { return E_NOTIMPL; }
    HRESULT reserved4() override { return E_NOTIMPL; }
    HRESULT reserved3() override { return E_NOTIMPL; }
    HRESULT reserved2() override { return E_NOTIMPL; }
    HRESULT reserved1() override { return E_NOTIMPL; }

protected:
    ~TOVCursorReservedSlots() = default;
};
