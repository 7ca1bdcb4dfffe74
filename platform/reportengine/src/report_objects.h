// The report engine's plain objects: the report options, a table join as the engine takes it
// (class TOVTableJoin), a group (class TOVGroup) with its condition options, a field object
// (class TOVFieldObject), and the group header's area, sections and section.
#pragma once

#include "engine_support.h"

namespace reportengine {

// Group on server, sort on server and keep detail records (on, on, on for a new report),
// and the record limit (0: none).
class ATL_NO_VTABLE CTOVReportOptions
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<ITOVReportOptions, &IID_ITOVReportOptions, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVReportOptions> {
public:
    BEGIN_COM_MAP(CTOVReportOptions)
    COM_INTERFACE_ENTRY(ITOVReportOptions)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    struct Values {
        VARIANT_BOOL groupOnServer = VARIANT_TRUE;
        VARIANT_BOOL sortOnServer = VARIANT_TRUE;
        VARIANT_BOOL keepDetailRecords = VARIANT_TRUE;
        LONG recordLimit = 0;
    };
    Values values() { return held(this, m_values); }
    void setValues(const Values& v) {
        ObjectLock lock(this);
        m_values = v;
    }

    HRESULT Clone(VARIANT_BOOL deepClone, ITOVReportOptions** clone) override;
    HRESULT get_GroupOnServer(VARIANT_BOOL* on) override { return get(&Values::groupOnServer, on); }
    HRESULT put_GroupOnServer(VARIANT_BOOL on) override { return put(&Values::groupOnServer, on); }
    HRESULT get_SortOnServer(VARIANT_BOOL* on) override { return get(&Values::sortOnServer, on); }
    HRESULT put_SortOnServer(VARIANT_BOOL on) override { return put(&Values::sortOnServer, on); }
    HRESULT get_KeepDetailRecords(VARIANT_BOOL* on) override {
        return get(&Values::keepDetailRecords, on);
    }
    HRESULT put_KeepDetailRecords(VARIANT_BOOL on) override {
        return put(&Values::keepDetailRecords, on);
    }
    HRESULT get_RecordLimit(LONG* limit) override { return get(&Values::recordLimit, limit); }
    // A negative limit is refused.
    HRESULT put_RecordLimit(LONG limit) override;

private:
    template <class V>
    HRESULT get(V Values::*member, V* out) {
        if (out == nullptr) return E_POINTER;
        ObjectLock lock(this);
        *out = m_values.*member;
        return S_OK;
    }
    template <class V>
    HRESULT put(V Values::*member, V value) {
        ObjectLock lock(this);
        m_values.*member = value;
        return S_OK;
    }
    Values m_values;
};

class ATL_NO_VTABLE CTOVTableJoin
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVTableJoin, &CLSID_TOVTableJoin>,
      public ATL::IDispatchImpl<ITOVTableJoin, &IID_ITOVTableJoin, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVTableJoin> {
public:
    BEGIN_COM_MAP(CTOVTableJoin)
    COM_INTERFACE_ENTRY(ITOVTableJoin)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    REPORTENGINE_REGISTRY(CLSID_TOVTableJoin, "TableJoin")

    HRESULT get_SourceTableAlias(BSTR* alias) override;
    HRESULT put_SourceTableAlias(BSTR alias) override;
    HRESULT get_TargetTableAlias(BSTR* alias) override;
    HRESULT put_TargetTableAlias(BSTR alias) override;
    HRESULT get_SourceFieldNames(ITOVStrings** names) override;
    HRESULT put_SourceFieldNames(ITOVStrings* names) override;
    HRESULT get_TargetFieldNames(ITOVStrings** names) override;
    HRESULT put_TargetFieldNames(ITOVStrings* names) override;
    HRESULT get_JoinType(LONG* type) override;
    HRESULT put_JoinType(LONG type) override;

private:
    ATL::CComBSTR m_sourceAlias;
    ATL::CComBSTR m_targetAlias;
    ATL::CComPtr<ITOVStrings> m_sourceNames;
    ATL::CComPtr<ITOVStrings> m_targetNames;
    LONG m_type = 0;
};

// The condition options of a group; the date-time condition (0: by day) matters only for
// fields that hold times.
class ATL_NO_VTABLE CTOVDateTimeGroupOptions
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<ITOVDateTimeGroupOptions, &IID_ITOVDateTimeGroupOptions,
                                &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CTOVDateTimeGroupOptions)
    COM_INTERFACE_ENTRY(ITOVDateTimeGroupOptions)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT get_DateTimeCondition(LONG* condition) override;
    HRESULT put_DateTimeCondition(LONG condition) override;

private:
    LONG m_condition = 0;
};

class ATL_NO_VTABLE CTOVGroup
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVGroup, &CLSID_TOVGroup>,
      public ATL::IDispatchImpl<ITOVGroup, &IID_ITOVGroup, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVGroup> {
public:
    BEGIN_COM_MAP(CTOVGroup)
    COM_INTERFACE_ENTRY(ITOVGroup)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    REPORTENGINE_REGISTRY(CLSID_TOVGroup, "Group")

    HRESULT FinalConstruct();
    HRESULT get_ConditionField(ITOVField** field) override;
    HRESULT put_ConditionField(ITOVField* field) override;
    HRESULT get_ConditionOptions(IDispatch** options) override;

private:
    ATL::CComPtr<ITOVField> m_field;
    ATL::CComPtr<ITOVDateTimeGroupOptions> m_options;
};

class ATL_NO_VTABLE CTOVFieldObject
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVFieldObject, &CLSID_TOVFieldObject>,
      public ATL::IDispatchImpl<ITOVFieldObject, &IID_ITOVFieldObject, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVFieldObject> {
public:
    BEGIN_COM_MAP(CTOVFieldObject)
    COM_INTERFACE_ENTRY(ITOVFieldObject)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    REPORTENGINE_REGISTRY(CLSID_TOVFieldObject, "FieldObject")

    HRESULT get_DataSource(BSTR* formula) override;
    HRESULT put_DataSource(BSTR formula) override;
    HRESULT get_FieldValueType(OvFieldValueTypeEnum* type) override;
    HRESULT put_FieldValueType(OvFieldValueTypeEnum type) override;

private:
    ATL::CComBSTR m_dataSource;
    OvFieldValueTypeEnum m_type = ovFieldValueTypeUnknownField;
};

// A section with the report objects placed in it, in order.
class ATL_NO_VTABLE CTOVSection
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<ITOVSection, &IID_ITOVSection, &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CTOVSection)
    COM_INTERFACE_ENTRY(ITOVSection)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT FinalConstruct();
    void setName(const std::u16string& name) { m_name = name.c_str(); }
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_ReportObjects(ITOVIndexedCollection** objects) override;

private:
    ATL::CComBSTR m_name;
    ATL::CComPtr<ITOVIndexedCollection> m_objects;
};

// The sections of an area: one section, as a group header has.
class ATL_NO_VTABLE CTOVSections
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<ITOVSections, &IID_ITOVSections, &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CTOVSections)
    COM_INTERFACE_ENTRY(ITOVSections)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    void setSection(ITOVSection* section) { m_section = section; }
    HRESULT get_Count(LONG* count) override;
    // index: 0 as any integer VARIANT.
    HRESULT get_Item(VARIANT index, ITOVSection** section) override;

private:
    ATL::CComPtr<ITOVSection> m_section;
};

class ATL_NO_VTABLE CTOVArea : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                               public ATL::IDispatchImpl<ITOVArea, &IID_ITOVArea, &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CTOVArea)
    COM_INTERFACE_ENTRY(ITOVArea)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    void setSections(ITOVSections* sections) { m_sections = sections; }
    HRESULT get_Sections(ITOVSections** sections) override;

private:
    ATL::CComPtr<ITOVSections> m_sections;
};

}  // namespace reportengine
