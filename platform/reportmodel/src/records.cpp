/*
 * Holds report data as records of VARIANTs, grouped into batches, lists of batches, and a store
 * that is also a cursor over its records. The store's position runs from -1 (before the first
 * record) to the record count (past the last), and the moves, the state queries and AppendRecords
 * all depend on that range. Methods that call into another object first take a reference or a copy
 * under the lock and then call without it. Methods that empty a container move the old content
 * into a local declared before the lock, so it is released after unlocking.
 */
#include "records.h"

#include <algorithm>

#include "collections.h"

namespace reportmodel {

namespace {

constexpr persist::Member kRecordMembers[] = {
    {u"Value", persist::MemberKind::VariantItems, nullptr},
};

constexpr persist::Member kRecordListMembers[] = {
    {u"Record", persist::MemberKind::ObjectItems, &IID_ITOVRecord},
};

constexpr persist::Member kBatchesMembers[] = {
    {u"Batch", persist::MemberKind::ObjectItems, &IID_ITOVRecordBatch},
};

// The records of a collection, in order.
std::vector<ATL::CComPtr<ITOVRecord>> recordsOf(ITOVRecords* records) {
    return itemsOf<ITOVRecord>(records);
}

// Every record of a cursor, from its first on.
std::vector<ATL::CComPtr<ITOVRecord>> recordsOf(ITOVCursor* cursor) {
    // Walks the caller's own cursor and does not restore its position, so the cursor is left
    // wherever its last MoveNext put it.
    std::vector<ATL::CComPtr<ITOVRecord>> result;
    HRESULT hr = cursor->MoveFirst();
    throwIfFailed(hr);
    VARIANT_BOOL eof = VARIANT_FALSE;
    throwIfFailed(cursor->get_IsEOF(&eof));
    // An empty cursor may answer MoveFirst with S_FALSE, as CTOVRecordStore does. That is a
    // success code and passes throwIfFailed, hence the separate comparison with S_OK.
    if (hr != S_OK || eof != VARIANT_FALSE) return result;
    // The current record is read before each MoveNext, as MoveFirst already stands on one. With
    // three records, the third MoveNext clears more and the loop ends with three entries.
    for (VARIANT_BOOL more = VARIANT_TRUE; more != VARIANT_FALSE;) {
        ATL::CComPtr<ITOVRecord> record;
        throwIfFailed(cursor->get_CurrentRecord(&record));
        // A success code with a null record would otherwise put a null entry into the result.
        if (!record) fail(E_UNEXPECTED, u"A cursor gave no record.");
        result.push_back(record);
        throwIfFailed(cursor->MoveNext(&more));
    }
    return result;
}

}  // namespace

// ---- CTOVRecord ---------------------------------------------------------------------------

HRESULT CTOVRecord::get_Count(LONG* count) {
    if (count == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *count = static_cast<LONG>(m_values.size());
    return S_OK;
}

HRESULT CTOVRecord::get_Item(LONG index, VARIANT* value) {
    return guarded(IID_ITOVRecord, [&]() -> HRESULT {
        if (value == nullptr) return E_POINTER;
        // The caller's VARIANT may be uninitialised, and VariantCopy clears its destination first,
        // so it needs a valid type. It also leaves VT_EMPTY behind when the index is refused.
        VariantInit(value);
        ObjectLock lock(this);
        if (index < 0 || static_cast<std::size_t>(index) >= m_values.size())
            fail(DISP_E_BADINDEX, u"No value at that index.");
        return VariantCopy(value, &m_values[static_cast<std::size_t>(index)]);
    });
}

HRESULT CTOVRecord::Add(VARIANT value) {
    return guarded(IID_ITOVRecord, [&]() -> HRESULT {
        // Copied before locking, so that duplicating a string or adding a reference to an object
        // does not hold up other threads.
        ATL::CComVariant copy = variantCopy(value);
        ObjectLock lock(this);
        m_values.emplace_back();
        // Attach moves the content into the new empty element and leaves copy empty, so there is
        // no second duplication and a single owner. If emplace_back throws, copy still frees the
        // value.
        m_values.back().Attach(&copy);
        return S_OK;
    });
}

std::span<const persist::Member> CTOVRecord::members() const {
    return kRecordMembers;
}

void CTOVRecord::clearItems(std::size_t) {
    // Declared before the lock and so destroyed after it: objects held in the values get their
    // final Release with the record unlocked.
    std::vector<ATL::CComVariant> previous;
    ObjectLock lock(this);
    previous.swap(m_values);
}

std::vector<ATL::CComVariant> CTOVRecord::getValues(std::size_t) {
    ObjectLock lock(this);
    // The returned copy is built before the lock is released, so later changes to the record do
    // not affect it.
    return m_values;
}

void CTOVRecord::addValue(std::size_t, const VARIANT& value) {
    persist::check(Add(value));
}

// ---- CTOVRecords --------------------------------------------------------------------------

std::span<const persist::Member> CTOVRecords::members() const {
    return kRecordListMembers;
}

// ---- CTOVRecordBatch ----------------------------------------------------------------------

HRESULT CTOVRecordBatch::FinalConstruct() {
    // Creates the list up front; ownRecords and its callers use m_records without a null test.
    return guarded(IID_ITOVRecordBatch, [&]() { return makeObject<CTOVRecords>(&m_records); });
}

HRESULT CTOVRecordBatch::GetRecords(LONG first, LONG count, ITOVRecords** records) {
    return guarded(IID_ITOVRecordBatch, [&]() -> HRESULT {
        if (records == nullptr) return E_POINTER;
        *records = nullptr;
        // A count of 0 is accepted and means all records from first to the end.
        if (first < 0 || count < 0) fail(E_INVALIDARG, u"A record range is not negative.");
        // Works on a snapshot, so the bounds computed below stay valid if another thread adds
        // records meanwhile.
        const auto all = recordsOf(ownRecords());
        // first may equal the size, which gives an empty list: with 10 records, 10 is accepted and
        // 11 refused.
        if (static_cast<std::size_t>(first) > all.size())
            fail(DISP_E_BADINDEX, u"The batch holds fewer records.");
        std::size_t end = all.size();
        // Cuts the range at the end of the batch: with 10 records, first 8 and count 5 give
        // min(10, 13) = 10, so records 8 and 9 are returned. The sum of two non-negative LONGs
        // fits even a 32-bit size_t.
        if (count > 0) end = std::min(end, static_cast<std::size_t>(first) + count);
        ATL::CComPtr<ITOVRecords> result;
        throwIfFailed(makeObject<CTOVRecords>(&result));
        for (std::size_t i = static_cast<std::size_t>(first); i < end; ++i)
            throwIfFailed(result->Add(all[i]));
        *records = result.Detach();
        return S_OK;
    });
}

HRESULT CTOVRecordBatch::get_Records(ITOVRecords** records) {
    if (records == nullptr) return E_POINTER;
    ObjectLock lock(this);
    // Hands out the batch's own list, not a copy, so records the caller adds to it belong to the
    // batch until clearItems replaces the list.
    return m_records.CopyTo(records);
}

std::span<const persist::Member> CTOVRecordBatch::members() const {
    return kRecordListMembers;
}

// The returned reference keeps the list alive if clearItems replaces it meanwhile, and lets
// callers use the list without holding the batch's lock.
ATL::CComPtr<ITOVRecords> CTOVRecordBatch::ownRecords() {
    ObjectLock lock(this);
    return m_records;
}

std::vector<ATL::CComPtr<IUnknown>> CTOVRecordBatch::getObjects(std::size_t) {
    const auto all = recordsOf(ownRecords());
    return std::vector<ATL::CComPtr<IUnknown>>(all.begin(), all.end());
}

void CTOVRecordBatch::setObject(std::size_t, IUnknown* value) {
    // The cast is valid only for a pointer obtained as ITOVRecord, the interface named in the
    // member table.
    persist::check(ownRecords()->Add(static_cast<ITOVRecord*>(value)));
}

void CTOVRecordBatch::clearItems(std::size_t) {
    ATL::CComPtr<ITOVRecords> fresh;
    // The new list is made first, so a failure leaves the old one in place. Replacing the list
    // instead of emptying it also keeps the records of lists already handed out by get_Records.
    persist::check(makeObject<CTOVRecords>(&fresh));
    ATL::CComPtr<ITOVRecords> previous;
    ObjectLock lock(this);
    previous = m_records;
    m_records = fresh;
}

// ---- CTOVRecordBatches --------------------------------------------------------------------

HRESULT CTOVRecordBatches::FinalConstruct() {
    return guarded(IID_ITOVRecordBatches,
                   [&]() { return makeObject<CTOVIndexedCollection>(&m_batches); });
}

HRESULT CTOVRecordBatches::get_Batches(ITOVIndexedCollection** batches) {
    if (batches == nullptr) return E_POINTER;
    ObjectLock lock(this);
    return m_batches.CopyTo(batches);
}

std::span<const persist::Member> CTOVRecordBatches::members() const {
    return kBatchesMembers;
}

std::vector<ATL::CComPtr<IUnknown>> CTOVRecordBatches::getObjects(std::size_t) {
    ATL::CComPtr<ITOVIndexedCollection> batches;
    {
        // The lock covers only taking the reference; the collection is then read without it.
        ObjectLock lock(this);
        batches = m_batches;
    }
    return itemsOf<IUnknown>(batches.p);
}

void CTOVRecordBatches::setObject(std::size_t, IUnknown* value) {
    ATL::CComPtr<ITOVIndexedCollection> batches;
    {
        ObjectLock lock(this);
        batches = m_batches;
    }
    persist::check(batches->Add(value));
}

void CTOVRecordBatches::clearItems(std::size_t) {
    ATL::CComPtr<ITOVIndexedCollection> fresh;
    persist::check(makeObject<CTOVIndexedCollection>(&fresh));
    ATL::CComPtr<ITOVIndexedCollection> previous;
    ObjectLock lock(this);
    previous = m_batches;
    m_batches = fresh;
}

// ---- CTOVRecordStore ----------------------------------------------------------------------

HRESULT CTOVRecordStore::InterfaceSupportsErrorInfo(REFIID riid) {
    return InlineIsEqualGUID(riid, IID_ITOVCursor) || InlineIsEqualGUID(riid, IID_ITOVRecordStore)
               ? S_OK
               : S_FALSE;
}

HRESULT CTOVRecordStore::get_CurrentRecord(ITOVRecord** record) {
    if (record == nullptr) return E_POINTER;
    *record = nullptr;
    ObjectLock lock(this);
    // True before the first record, past the last and in an empty store, where either position
    // fails one of the two tests.
    if (m_position < 0 || static_cast<std::size_t>(m_position) >= m_records.size())
        return setError(E_FAIL, IID_ITOVCursor, u"The store stands on no record.");
    return m_records[static_cast<std::size_t>(m_position)].CopyTo(record);
}

HRESULT CTOVRecordStore::MoveFirst() {
    ObjectLock lock(this);
    // In an empty store 0 equals the size, so the position also counts as the end.
    m_position = 0;
    return m_records.empty() ? S_FALSE : S_OK;
}

HRESULT CTOVRecordStore::MoveLast() {
    ObjectLock lock(this);
    m_position = static_cast<std::ptrdiff_t>(m_records.size()) - 1;
    if (!m_records.empty()) return S_OK;
    // Undoes the -1 computed above, so MoveLast leaves an empty store in the same state as
    // MoveFirst.
    m_position = 0;
    return S_FALSE;
}

HRESULT CTOVRecordStore::step(LONG by, VARIANT_BOOL* more) {
    if (more == nullptr) return E_POINTER;
    ObjectLock lock(this);
    const auto size = static_cast<std::ptrdiff_t>(m_records.size());
    // The clamp allows one place outside each end, so repeated moves do not drift. With 3 records,
    // MoveNext from 2 goes to 3 and clears more; another stays at 3, and MovePrevious then returns
    // to record 2.
    m_position = std::clamp<std::ptrdiff_t>(m_position + by, -1, size);
    *more = m_position >= 0 && m_position < size ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CTOVRecordStore::MoveNext(VARIANT_BOOL* more) {
    return step(1, more);
}

HRESULT CTOVRecordStore::MovePrevious(VARIANT_BOOL* more) {
    return step(-1, more);
}

// Takes a 0-based index, unlike the record number below, and ignores its second argument. A
// refused index leaves the position unchanged.
HRESULT CTOVRecordStore::MoveTo(LONG index, LONG) {
    ObjectLock lock(this);
    if (index < 0 || static_cast<std::size_t>(index) >= m_records.size())
        return setError(DISP_E_BADINDEX, IID_ITOVCursor, u"No record at that index.");
    m_position = index;
    return S_OK;
}

HRESULT CTOVRecordStore::get_RecordCount(LONG* count) {
    if (count == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *count = static_cast<LONG>(m_records.size());
    return S_OK;
}

HRESULT CTOVRecordStore::get_IsTotalRecordKnown(VARIANT_BOOL* known) {
    if (known == nullptr) return E_POINTER;
    *known = VARIANT_TRUE;
    return S_OK;
}

HRESULT CTOVRecordStore::get_CurrentRecordNumber(LONG* number) {
    if (number == nullptr) return E_POINTER;
    ObjectLock lock(this);
    // Record numbers start at 1, which leaves 0 to mean that the store stands on no record.
    const bool on = m_position >= 0 && static_cast<std::size_t>(m_position) < m_records.size();
    *number = on ? static_cast<LONG>(m_position + 1) : 0;
    return S_OK;
}

HRESULT CTOVRecordStore::get_IsEOF(VARIANT_BOOL* eof) {
    if (eof == nullptr) return E_POINTER;
    ObjectLock lock(this);
    // The test for emptiness matters after RemoveAll, when the position is -1: an empty store
    // reports the end, whereas one with records does not at -1.
    const bool end =
        m_records.empty() || m_position >= static_cast<std::ptrdiff_t>(m_records.size());
    *eof = end ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CTOVRecordStore::AppendRecords(IUnknown* source) {
    return guarded(IID_ITOVRecordStore, [&]() -> HRESULT {
        if (source == nullptr) fail(E_INVALIDARG, u"Records come from a collection or a cursor.");
        // Read outside the lock: the source is another object, or this store itself.
        std::vector<ATL::CComPtr<ITOVRecord>> records;
        ATL::CComPtr<ITOVRecords> list;
        ATL::CComPtr<ITOVCursor> cursor;
        // A source offering both interfaces is read as a collection, which leaves its cursor
        // position alone.
        if (SUCCEEDED(source->QueryInterface(IID_ITOVRecords, reinterpret_cast<void**>(&list))))
            records = recordsOf(list);
        else if (SUCCEEDED(
                     source->QueryInterface(IID_ITOVCursor, reinterpret_cast<void**>(&cursor))))
            records = recordsOf(cursor);
        else
            fail(E_NOINTERFACE, u"Records come from a collection or a cursor.");
        ObjectLock lock(this);
        // Taken before the insert changes the size. A store standing past its end stays there:
        // with 3 records and position 3, adding 2 moves it to 5, where an unchanged 3 would now be
        // the first new record. At -1 it stays at -1, so MoveNext reaches the first record.
        const bool atEnd = m_position >= static_cast<std::ptrdiff_t>(m_records.size());
        m_records.insert(m_records.end(), records.begin(), records.end());
        if (atEnd) m_position = static_cast<std::ptrdiff_t>(m_records.size());
        return S_OK;
    });
}

HRESULT CTOVRecordStore::RemoveAll() {
    std::vector<ATL::CComPtr<ITOVRecord>> previous;
    ObjectLock lock(this);
    previous.swap(m_records);
    // Back before the first record, so that after new records are appended one MoveNext stands on
    // the first of them.
    m_position = -1;
    return S_OK;
}

std::span<const persist::Member> CTOVRecordStore::members() const {
    return kRecordListMembers;
}

std::vector<ATL::CComPtr<IUnknown>> CTOVRecordStore::getObjects(std::size_t) {
    ObjectLock lock(this);
    return std::vector<ATL::CComPtr<IUnknown>>(m_records.begin(), m_records.end());
}

void CTOVRecordStore::setObject(std::size_t, IUnknown* value) {
    ATL::CComPtr<ITOVRecord> record(static_cast<ITOVRecord*>(value));
    ObjectLock lock(this);
    // Unlike AppendRecords, this leaves the position alone: a store emptied by clearItems and then
    // filled here still stands at -1.
    m_records.push_back(record);
}

void CTOVRecordStore::clearItems(std::size_t) {
    persist::check(RemoveAll());
}

}  // namespace reportmodel
