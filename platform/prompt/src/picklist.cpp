/*
 * Stores a pick list as two separate ordered lists, columns and rows, with a sort kind and a sort
 * column, and copies whole pick lists. The sort settings are only kept: no code here reorders rows
 * or matches a row's length to the columns, so columns, rows and settings may be set in any order.
 * The object lock guards this state. XML persistence addresses it by position in the member tables
 * and stores through the public methods, which keeps the range checks in force for loaded
 * documents.
 */
#include "picklist.h"

#include "values.h"

namespace prompt {

namespace {

// Positions 0 and 1 are served by the object callbacks and 2 and 3 by getLong and setLong, which
// compare against these numbers directly.
constexpr persist::Member kPickListMembers[] = {
    {u"Column", persist::MemberKind::ObjectItems, &IID_IPromptPickListColumn},
    {u"Row", persist::MemberKind::ObjectItems, &IID_IValues},
    {u"SortingType", persist::MemberKind::Long, nullptr},
    {u"SortingIndex", persist::MemberKind::Long, nullptr},
};

// Visible has kind Bool but is served by getLong and setLong, as position 2.
constexpr persist::Member kColumnMembers[] = {
    {u"Name", persist::MemberKind::String, nullptr},
    {u"ValueType", persist::MemberKind::Long, nullptr},
    {u"Visible", persist::MemberKind::Bool, nullptr},
};

// Takes a LONG so that setLong can test a raw number before casting it. The two comparisons cover
// the enumeration because its values run without gaps: 6 passes, 7 and -1 do not.
bool isSortingType(LONG type) {
    return type >= ParameterSortingType_NoSort && type <= ParameterSortingType_DateTimeDescending;
}

}  // namespace

// ---- CPromptPickList ------------------------------------------------------------------------

HRESULT CPromptPickList::AddColumn(IPromptPickListColumn* column) {
    ObjectLock lock(this);
    return m_columns.add(column, IID_IPromptPickList);
}

HRESULT CPromptPickList::get_ColumnCount(LONG* count) {
    ObjectLock lock(this);
    return m_columns.count(count);
}

HRESULT CPromptPickList::get_Column(LONG index, IPromptPickListColumn** column) {
    ObjectLock lock(this);
    return m_columns.item(index, column, IID_IPromptPickList);
}

HRESULT CPromptPickList::AddRow(IValues* row) {
    ObjectLock lock(this);
    return m_rows.add(row, IID_IPromptPickList);
}

HRESULT CPromptPickList::get_RowCount(LONG* count) {
    ObjectLock lock(this);
    return m_rows.count(count);
}

HRESULT CPromptPickList::get_Row(LONG index, IValues** row) {
    ObjectLock lock(this);
    return m_rows.item(index, row, IID_IPromptPickList);
}

HRESULT CPromptPickList::get_SortingType(ParameterSortingType* type) {
    return getNumber(this, m_sortingType, type);
}

HRESULT CPromptPickList::put_SortingType(ParameterSortingType type) {
    // Needs only the argument, so a refused value returns without taking the lock and leaves the
    // old sort kind in place.
    if (!isSortingType(type))
        return setError(E_INVALIDARG, IID_IPromptPickList, u"A sorting type is 0 to 6.");
    ObjectLock lock(this);
    m_sortingType = type;
    return S_OK;
}

HRESULT CPromptPickList::get_SortingIndex(LONG* index) {
    return getNumber(this, m_sortingIndex, index);
}

HRESULT CPromptPickList::put_SortingIndex(LONG index) {
    // There is no upper check against the columns: index 3 is accepted even while the list has
    // none.
    if (index < 0)
        return setError(E_INVALIDARG, IID_IPromptPickList, u"A column index is not negative.");
    ObjectLock lock(this);
    m_sortingIndex = index;
    return S_OK;
}

std::span<const persist::Member> CPromptPickList::members() const {
    return kPickListMembers;
}

LONG CPromptPickList::getLong(std::size_t index) {
    ObjectLock lock(this);
    // Each index other than 2 is answered with the sort column.
    return index == 2 ? static_cast<LONG>(m_sortingType) : m_sortingIndex;
}

void CPromptPickList::setLong(std::size_t index, LONG value) {
    if (index == 3) {
        persist::check(put_SortingIndex(value));
        return;
    }
    // Checked before the cast: a number outside the enumeration is no value of it.
    if (!isSortingType(value)) fail(E_INVALIDARG, u"A sorting type is 0 to 6.");
    persist::check(put_SortingType(static_cast<ParameterSortingType>(value)));
}

std::vector<ATL::CComPtr<IUnknown>> CPromptPickList::getObjects(std::size_t index) {
    ObjectLock lock(this);
    // Each list is copied out under the lock, so the caller can walk the result while rows are
    // being added.
    return index == 0 ? m_columns.unknowns() : m_rows.unknowns();
}

void CPromptPickList::setObject(std::size_t index, IUnknown* value) {
    // Both casts need a pointer obtained for the interface in that row of kPickListMembers, not
    // just any IUnknown of the object.
    if (index == 0)
        persist::check(AddColumn(static_cast<IPromptPickListColumn*>(value)));
    else
        persist::check(AddRow(static_cast<IValues*>(value)));
}

void CPromptPickList::clearItems(std::size_t index) {
    // Just one of these is filled, as clearing columns leaves the rows alone. Both stand before
    // the lock so that the removed objects are released after it is given up.
    std::vector<ATL::CComPtr<IPromptPickListColumn>> columns;
    std::vector<ATL::CComPtr<IValues>> rows;
    ObjectLock lock(this);
    if (index == 0)
        columns = m_columns.take();
    else
        rows = m_rows.take();
}

// ---- CPromptPickListColumn ------------------------------------------------------------------

HRESULT CPromptPickListColumn::get_Name(BSTR* name) {
    return getText(this, m_name, name, IID_IPromptPickListColumn);
}

HRESULT CPromptPickListColumn::put_Name(BSTR name) {
    return putText(this, m_name, name, IID_IPromptPickListColumn);
}

HRESULT CPromptPickListColumn::get_ValueType(ParameterValueType* type) {
    return getNumber(this, m_valueType, type);
}

HRESULT CPromptPickListColumn::put_ValueType(ParameterValueType type) {
    // The same test as in setLong below, which has to make it earlier, on the number before its
    // cast.
    if (!isValueType(type))
        return setError(E_INVALIDARG, IID_IPromptPickListColumn, u"A prompt value type is 0 to 6.");
    ObjectLock lock(this);
    m_valueType = type;
    return S_OK;
}

HRESULT CPromptPickListColumn::get_Visible(VARIANT_BOOL* visible) {
    return getFlag(this, m_visible, visible);
}

HRESULT CPromptPickListColumn::put_Visible(VARIANT_BOOL visible) {
    return putFlag(this, m_visible, visible);
}

std::span<const persist::Member> CPromptPickListColumn::members() const {
    return kColumnMembers;
}

// Name is the one text in kColumnMembers, so the index is not looked at here or in setString.
ATL::CComBSTR CPromptPickListColumn::getString(std::size_t) {
    ATL::CComBSTR copy;
    persist::check(get_Name(&copy));
    return copy;
}

void CPromptPickListColumn::setString(std::size_t, BSTR value) {
    persist::check(put_Name(value));
}

LONG CPromptPickListColumn::getLong(std::size_t index) {
    ObjectLock lock(this);
    // VARIANT_TRUE is -1 as a 16-bit number and stays -1 when widened to LONG; the cast in setLong
    // turns it back into VARIANT_TRUE.
    return index == 1 ? static_cast<LONG>(m_valueType) : m_visible;
}

void CPromptPickListColumn::setLong(std::size_t index, LONG value) {
    if (index == 2) {
        persist::check(put_Visible(static_cast<VARIANT_BOOL>(value)));
        return;
    }
    if (!isValueType(value)) fail(E_INVALIDARG, u"A prompt value type is 0 to 6.");
    persist::check(put_ValueType(static_cast<ParameterValueType>(value)));
}

// ---- Copies ---------------------------------------------------------------------------------

ATL::CComPtr<IPromptPickList> copyPickList(IPromptPickList* source) {
    ATL::CComPtr<IPromptPickList> copy;
    if (source == nullptr) return copy;
    check(makeObject<CPromptPickList>(&copy.p));
    LONG columns = 0;
    check(source->get_ColumnCount(&columns));
    for (LONG i = 0; i < columns; ++i) {
        // Declared inside the loop so that each pass starts with an empty pointer: CComPtr's
        // operator& expects one and would not release an old object.
        ATL::CComPtr<IPromptPickListColumn> column;
        check(source->get_Column(i, &column));
        ATL::CComBSTR name;
        ParameterValueType type = ParameterValueType_String;
        VARIANT_BOOL visible = VARIANT_TRUE;
        check(column->get_Name(&name));
        check(column->get_ValueType(&type));
        check(column->get_Visible(&visible));
        ATL::CComPtr<IPromptPickListColumn> columnCopy;
        // The column gets its name, type and visibility before AddColumn below, so the copied list
        // does not show a half-filled column.
        check(makeObject<CPromptPickListColumn>(&columnCopy.p, [&](CPromptPickListColumn& c) {
            check(c.put_Name(name));
            check(c.put_ValueType(type));
            check(c.put_Visible(visible));
        }));
        check(copy->AddColumn(columnCopy));
    }
    LONG rows = 0;
    check(source->get_RowCount(&rows));
    for (LONG i = 0; i < rows; ++i) {
        ATL::CComPtr<IValues> row;
        check(source->get_Row(i, &row));
        // AddRow keeps the object it is given, so without copyValues both pick lists would share
        // their rows and a change in one would show in the other.
        check(copy->AddRow(copyValues(row)));
    }
    ParameterSortingType sortingType = ParameterSortingType_NoSort;
    LONG sortingIndex = 0;
    check(source->get_SortingType(&sortingType));
    check(source->get_SortingIndex(&sortingIndex));
    // The setters check again: a source of another implementation that reports sort kind 7 or
    // index -1 makes the whole copy fail.
    check(copy->put_SortingType(sortingType));
    check(copy->put_SortingIndex(sortingIndex));
    return copy;
}

}  // namespace prompt
