#include "ReportLOVDataSource.h"

CReportLOVDataSource::~CReportLOVDataSource() {
    m_spQueryDefinition.Release();
    m_bstrDesc.Empty();
    m_bstrName.Empty();
    m_descFieldsForGroupVec.clear();
    m_sortForGroupVec.clear();
    m_spGroupFields.Release();
    m_spField.Release();
    m_pDoc.Release();
}

HRESULT CReportLOVDataSource::UpdateRegistry(BOOL bRegister) {
    return lovds::updateClassRegistry(
        bRegister, CLSID_ReportLOVDataSource, u"OVLOV ReportLOVDataSource 1.5",
        u"OVLOV.ReportLOVDataSource.1.5", u"OVLOV.ReportLOVDataSource");
}

void CReportLOVDataSource::SerializeXml(IUnknown*, bool, IUnknown*) {
    raiseFixedCode(E_NOTIMPL);
}

HRESULT CReportLOVDataSource::InterfaceSupportsErrorInfo(REFIID riid) {
    return InlineIsEqualGUID(riid, IID_ILOVDataSource) ? S_OK : S_FALSE;
}

// The object is free-threaded: the slots that read or change its state hold its lock.

HRESULT CReportLOVDataSource::get_Name(BSTR* name) {
    if (name == nullptr) return E_POINTER;
    ObjectLock lock(this);
    return lovds::copyWhole(m_bstrName.m_str, name);
}

HRESULT CReportLOVDataSource::put_Name(BSTR name) {
    ObjectLock lock(this);
    if (name == m_bstrName.m_str) return S_OK;
    return lovds::copyUpToNull(name, m_bstrName);
}

HRESULT CReportLOVDataSource::get_Description(BSTR* description) {
    if (description == nullptr) return E_POINTER;
    ObjectLock lock(this);
    return lovds::copyWhole(m_bstrDesc.m_str, description);
}

HRESULT CReportLOVDataSource::put_Description(BSTR description) {
    ObjectLock lock(this);
    if (description == m_bstrDesc.m_str) return S_OK;
    return lovds::copyUpToNull(description, m_bstrDesc);
}

HRESULT CReportLOVDataSource::put_Schema(ILOVField* schema) {
    ObjectLock lock(this);
    m_spField = schema;
    return S_OK;
}

HRESULT CReportLOVDataSource::put_LocaleID(ULONG localeId) {
    ObjectLock lock(this);
    m_localeID = localeId;
    return S_OK;
}

HRESULT CReportLOVDataSource::get_ClassName(BSTR* name) {
    if (name == nullptr) return E_POINTER;
    *name = SysAllocString(u"ReportLOVDataSource");
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Written with the report building.

HRESULT CReportLOVDataSource::get_Schema(ILOVField** schema) {
    if (schema != nullptr) *schema = nullptr;
    return E_NOTIMPL;
}

HRESULT CReportLOVDataSource::get_Definition(VARIANT*) {
    return E_NOTIMPL;
}

HRESULT CReportLOVDataSource::put_Definition(VARIANT) {
    return E_NOTIMPL;
}

HRESULT CReportLOVDataSource::GetValues(ILOVContext*, ITOVStrings*, ITOVCursor** cursor) {
    if (cursor != nullptr) *cursor = nullptr;
    return E_NOTIMPL;
}

HRESULT CReportLOVDataSource::GetMissingInfo(IPromptGroups** groups) {
    if (groups != nullptr) *groups = nullptr;
    return E_NOTIMPL;
}

HRESULT CReportLOVDataSource::SetMissingInfo(IPromptGroups*) {
    return E_NOTIMPL;
}

HRESULT CReportLOVDataSource::Clone(VARIANT_BOOL, ILOVDataSource** clone) {
    if (clone != nullptr) *clone = nullptr;
    return E_NOTIMPL;
}

HRESULT CReportLOVDataSource::CopyTo(ILOVDataSource*, VARIANT_BOOL) {
    return E_NOTIMPL;
}
