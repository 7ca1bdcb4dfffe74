#include "report_objects.h"

namespace reportengine {

HRESULT CTOVReportOptions::Clone(VARIANT_BOOL, ITOVReportOptions** clone) {
    return guarded(IID_ITOVReportOptions, [&]() -> HRESULT {
        if (clone == nullptr) return E_POINTER;
        *clone = nullptr;
        const Values v = values();
        return makeObject<CTOVReportOptions>(clone, [&](CTOVReportOptions& o) { o.setValues(v); });
    });
}

HRESULT CTOVReportOptions::put_RecordLimit(LONG limit) {
    if (limit < 0)
        return setError(E_INVALIDARG, IID_ITOVReportOptions, u"A record limit is 0 or more.");
    return put(&Values::recordLimit, limit);
}

HRESULT CTOVTableJoin::get_SourceTableAlias(BSTR* alias) {
    return readText(this, IID_ITOVTableJoin, m_sourceAlias, alias);
}
HRESULT CTOVTableJoin::put_SourceTableAlias(BSTR alias) {
    return writeText(this, IID_ITOVTableJoin, m_sourceAlias, alias);
}
HRESULT CTOVTableJoin::get_TargetTableAlias(BSTR* alias) {
    return readText(this, IID_ITOVTableJoin, m_targetAlias, alias);
}
HRESULT CTOVTableJoin::put_TargetTableAlias(BSTR alias) {
    return writeText(this, IID_ITOVTableJoin, m_targetAlias, alias);
}
HRESULT CTOVTableJoin::get_SourceFieldNames(ITOVStrings** names) {
    return readObject(this, m_sourceNames, names);
}
HRESULT CTOVTableJoin::put_SourceFieldNames(ITOVStrings* names) {
    return writeObject(this, m_sourceNames, names);
}
HRESULT CTOVTableJoin::get_TargetFieldNames(ITOVStrings** names) {
    return readObject(this, m_targetNames, names);
}
HRESULT CTOVTableJoin::put_TargetFieldNames(ITOVStrings* names) {
    return writeObject(this, m_targetNames, names);
}
HRESULT CTOVTableJoin::get_JoinType(LONG* type) {
    return readValue(this, m_type, type);
}
HRESULT CTOVTableJoin::put_JoinType(LONG type) {
    return writeValue(this, m_type, type);
}

HRESULT CTOVDateTimeGroupOptions::get_DateTimeCondition(LONG* condition) {
    return readValue(this, m_condition, condition);
}
HRESULT CTOVDateTimeGroupOptions::put_DateTimeCondition(LONG condition) {
    return writeValue(this, m_condition, condition);
}

HRESULT CTOVGroup::FinalConstruct() {
    return makeObject<CTOVDateTimeGroupOptions>(&m_options);
}
HRESULT CTOVGroup::get_ConditionField(ITOVField** field) {
    return readObject(this, m_field, field);
}
HRESULT CTOVGroup::put_ConditionField(ITOVField* field) {
    return writeObject(this, m_field, field);
}
HRESULT CTOVGroup::get_ConditionOptions(IDispatch** options) {
    if (options == nullptr) return E_POINTER;
    ObjectLock lock(this);
    return m_options.QueryInterface(options);
}

HRESULT CTOVFieldObject::get_DataSource(BSTR* formula) {
    return readText(this, IID_ITOVFieldObject, m_dataSource, formula);
}
HRESULT CTOVFieldObject::put_DataSource(BSTR formula) {
    return writeText(this, IID_ITOVFieldObject, m_dataSource, formula);
}
HRESULT CTOVFieldObject::get_FieldValueType(OvFieldValueTypeEnum* type) {
    return readValue(this, m_type, type);
}
HRESULT CTOVFieldObject::put_FieldValueType(OvFieldValueTypeEnum type) {
    return writeValue(this, m_type, type);
}

HRESULT CTOVSection::FinalConstruct() {
    return guarded(IID_ITOVSection, [&]() -> HRESULT {
        m_objects = createObject<ITOVIndexedCollection>(CLSID_TOVIndexedCollection);
        return S_OK;
    });
}
HRESULT CTOVSection::get_Name(BSTR* name) {
    return readText(this, IID_ITOVSection, m_name, name);
}
HRESULT CTOVSection::get_ReportObjects(ITOVIndexedCollection** objects) {
    return readObject(this, m_objects, objects);
}

HRESULT CTOVSections::get_Count(LONG* count) {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
}
HRESULT CTOVSections::get_Item(VARIANT index, ITOVSection** section) {
    if (section == nullptr) return E_POINTER;
    *section = nullptr;
    ATL::CComVariant number;
    if (FAILED(number.ChangeType(VT_I4, &index)) || number.lVal != 0) return DISP_E_BADINDEX;
    return m_section.CopyTo(section);
}

HRESULT CTOVArea::get_Sections(ITOVSections** sections) {
    return readObject(this, m_sections, sections);
}

}  // namespace reportengine
