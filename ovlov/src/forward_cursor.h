// What the module's forward-only cursors share of ITOVCursor: the slots they do not have
// answer E_NOTIMPL here, once. A cursor derives its dispatch implementation from this class
// instead of from ITOVCursor itself.
#pragma once

#include "atl/atlcom.h"
#include "typelib/tov_cursor_slots.h"

class ATL_NO_VTABLE ForwardOnlyCursor : public TOVCursorReservedSlots<ITOVCursor> {
public:
    HRESULT MoveLast() override { return E_NOTIMPL; }
    HRESULT MovePrevious(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT MoveTo(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT AddNew() override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT get_RecordCount(LONG*) override { return E_NOTIMPL; }
};
