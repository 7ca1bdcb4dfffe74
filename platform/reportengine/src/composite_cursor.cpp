#include "composite_cursor.h"

namespace reportengine {

HRESULT CTOVCompositeCursor::FinalConstruct() {
    return guarded(IID_ITOVCompositeCursor, [&]() -> HRESULT {
        m_store = createObject<ITOVRecordStore>(CLSID_TOVRecordStore);
        return S_OK;
    });
}

HRESULT CTOVCompositeCursor::AppendCursor(ITOVCursor* cursor) {
    if (cursor == nullptr)
        return setError(E_INVALIDARG, IID_ITOVCompositeCursor, u"A cursor to append is required.");
    return m_store->AppendRecords(cursor);
}

}  // namespace reportengine
