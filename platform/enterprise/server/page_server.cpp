#include "page_server.h"

#include <optional>
#include <vector>

#include "page_fault.h"
#include "repository_reader.h"
#include "vevid/tracer.h"
#include "win32/text.h"

namespace enterprise::server {

namespace {

constexpr std::u16string_view kAddressPrefix = u"oxcuid:///";

std::u16string bstrText(BSTR text) {
    return text == nullptr ? std::u16string() : std::u16string(text, SysStringLen(text));
}

template <class Q>
ATL::CComPtr<Q> createObject(const CLSID& clsid) {
    ATL::CComPtr<Q> object;
    const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(Q),
                                        reinterpret_cast<void**>(&object));
    if (FAILED(hr)) fail(hr, u"A record object of the report model cannot be created.");
    if (!object) fail(E_NOINTERFACE, u"A record object of the report model is missing.");
    return object;
}

// "Field[value]": the field part before the first "[", the value up to the final "]".
bool splitElement(const std::u16string& element, std::u16string& field, std::u16string& value) {
    const std::size_t open = element.find(u'[');
    if (open == std::u16string::npos || element.empty() || element.back() != u']') return false;
    field = element.substr(0, open);
    value = element.substr(open + 1, element.size() - open - 2);
    return true;
}

std::size_t fieldIndex(const StoredResult& result, const std::u16string& name) {
    for (std::size_t i = 0; i < result.fields.size(); ++i)
        if (sameName(result.fields[i], name)) return i;
    fail(E_INVALIDARG, u"The stored result has no field " + name + u".");
}

}  // namespace

bool cuidOfDocumentAddress(std::u16string_view address, std::u16string& cuid) {
    if (address.substr(0, kAddressPrefix.size()) != kAddressPrefix) return false;
    address.remove_prefix(kAddressPrefix.size());
    // The escapes stand for UTF-8 bytes.
    const std::string text = win32::toUtf8(std::u16string(address));
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            const int high = i + 1 < text.size() ? win32::hexDigitValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? win32::hexDigitValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) return false;
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '/' || c == '?' || c == '#') {
            // Written as they stand they would end the CUID; a CUID holds them escaped.
            return false;
        } else {
            bytes += c;
        }
    }
    if (bytes.empty()) return false;
    cuid = win32::fromUtf8(bytes);
    return true;
}

// ---- CWQReportFactory -----------------------------------------------------------------------

HRESULT CWQReportFactory::OpenDocument(VARIANT uri, IUnknown** document) {
    if (HRESULT hr = S_OK; faulted("OpenDocument", IID_IWQReportFactory, document, hr)) return hr;
    return guarded(IID_IWQReportFactory, [&]() -> HRESULT {
        if (document == nullptr) return E_POINTER;
        *document = nullptr;
        if (uri.vt != VT_BSTR)
            fail(E_INVALIDARG, u"A document is opened by its address as a text.");
        std::u16string cuid;
        if (!cuidOfDocumentAddress(bstrText(uri.bstrVal), cuid))
            fail(E_INVALIDARG, u"The address is not one of the form oxcuid:/// and a CUID.");
        detail::RepositoryReader reader(m_file);
        if (!reader.hasObject(cuid))
            fail(ENT_E_NO_SUCH_DOCUMENT, u"The repository holds no object " + cuid + u".");
        std::optional<StoredResult> result = reader.storedResult(cuid);
        VEVID_TRACE(result ? u"Page server: opened a stored result."
                           : u"Page server: opened a document without stored data.");
        return makeObject<CWQDocument>(
            document, [&](CWQDocument& d) { d.init(std::move(cuid), std::move(result)); });
    });
}

// ---- CWQDocument ----------------------------------------------------------------------------

HRESULT CWQDocument::queryData(void* pv, REFIID riid, LPVOID* ppv, DWORD_PTR) {
    auto* self = static_cast<CWQDocument*>(pv);
    *ppv = nullptr;
    const bool data = InlineIsEqualGUID(riid, IID_DataInterface);
    if (HRESULT hr = S_OK; faulted(data ? "DataInterface" : "IWQMissingInfo", riid, ppv, hr))
        return FAILED(hr) ? hr : S_OK;
    if (!self->m_result) return E_NOINTERFACE;
    IUnknown* unknown = nullptr;
    if (InlineIsEqualGUID(riid, IID_DataInterface))
        unknown = static_cast<DataInterface*>(self);
    else
        unknown = static_cast<IWQMissingInfo*>(self);
    unknown->AddRef();
    *ppv = unknown;
    return S_OK;
}

HRESULT CWQDocument::InterfaceSupportsErrorInfo(REFIID riid) {
    return InlineIsEqualGUID(riid, IID_DataInterface) || InlineIsEqualGUID(riid, IID_IWQMissingInfo)
               ? S_OK
               : S_FALSE;
}

HRESULT CWQDocument::SetMaximumRecords(LONG maximum) {
    if (HRESULT hr = S_OK; faulted<void>("SetMaximumRecords", IID_DataInterface, nullptr, hr))
        return hr;
    if (maximum < 0)
        return setError(E_INVALIDARG, IID_DataInterface, u"A maximum is not negative.");
    ObjectLock lock(this);
    m_maximum = maximum;
    return S_OK;
}

HRESULT CWQDocument::createRowsetCursor(IWQRowsetRequest* request, ITOVGroupPath* groupPath,
                                        ITOVRowsetMetadata* resultFields,
                                        ITOVCursor** rowsetCursor) {
    if (HRESULT hr = S_OK; faulted("createRowsetCursor", IID_DataInterface, rowsetCursor, hr))
        return hr;
    return guarded(IID_DataInterface, [&]() -> HRESULT {
        if (rowsetCursor == nullptr) return E_POINTER;
        *rowsetCursor = nullptr;
        if (request == nullptr || groupPath == nullptr || resultFields == nullptr)
            fail(E_POINTER, u"A rowset needs its request, group path and result fields.");
        ObjectLock lock(this);
        const StoredResult& result = *m_result;

        // Which column each level of the path selects, and the value it must hold.
        std::vector<std::pair<std::size_t, std::u16string>> conditions;
        LONG levels = 0;
        if (FAILED(groupPath->get_Count(&levels))) fail(E_INVALIDARG, u"A bad group path.");
        for (LONG i = 0; i < levels; ++i) {
            ATL::CComVariant element;
            if (FAILED(groupPath->get_Item(i, &element)) || element.vt != VT_BSTR)
                fail(E_INVALIDARG, u"A group path element is not a text.");
            std::u16string field, value;
            if (!splitElement(bstrText(element.bstrVal), field, value))
                fail(E_INVALIDARG, u"A group path element is not of the form field[value].");
            std::size_t column = static_cast<std::size_t>(i);
            if (!field.empty())
                column = fieldIndex(result, field);
            else if (column >= result.fields.size())
                fail(E_INVALIDARG, u"The group path has more levels than the stored result.");
            conditions.emplace_back(column, std::move(value));
        }

        ATL::CComPtr<ITOVFields> fields;
        if (FAILED(resultFields->get_Fields(&fields)) || !fields)
            fail(E_INVALIDARG, u"The result fields hold no field collection.");
        LONG count = 0;
        if (FAILED(fields->get_Count(&count)) || count <= 0)
            fail(E_INVALIDARG, u"A rowset needs at least one result field.");
        std::vector<std::size_t> columns;
        for (LONG i = 0; i < count; ++i) {
            ATL::CComPtr<ITOVField> field;
            ATL::CComBSTR name;
            if (FAILED(fields->get_Item(i, &field)) || !field || FAILED(field->get_Name(&name)))
                fail(E_INVALIDARG, u"A result field has no name.");
            columns.push_back(fieldIndex(result, bstrText(name)));
        }

        ATL::CComPtr<ITOVRecords> records = createObject<ITOVRecords>(CLSID_TOVRecords);
        std::vector<std::vector<std::u16string>> seen;
        for (const std::vector<std::u16string>& row : result.rows) {
            bool matches = true;
            for (const auto& [column, value] : conditions)
                if (row[column] != value) matches = false;
            if (!matches) continue;
            std::vector<std::u16string> values;
            for (std::size_t column : columns) values.push_back(row[column]);
            bool known = false;
            for (const auto& s : seen)
                if (s == values) known = true;
            if (known) continue;
            if (m_maximum > 0 && static_cast<LONG>(seen.size()) >= m_maximum) break;
            ATL::CComPtr<ITOVRecord> record = createObject<ITOVRecord>(CLSID_TOVRecord);
            for (const std::u16string& v : values) {
                const HRESULT hr = record->Add(
                    ATL::CComVariant(ATL::CComBSTR(static_cast<int>(v.size()), v.data())));
                if (FAILED(hr)) fail(hr, u"A record takes no further value.");
            }
            const HRESULT hr = records->Add(record);
            if (FAILED(hr)) fail(hr, u"A record cannot be added.");
            seen.push_back(std::move(values));
        }
        ATL::CComPtr<ITOVRecordStore> store = createObject<ITOVRecordStore>(CLSID_TOVRecordStore);
        const HRESULT hr = store->AppendRecords(records);
        if (FAILED(hr)) fail(hr, u"The records cannot be stored.");
        if (const std::optional<StepFault> fault = faultAt("rowset"))
            return faultyRowset(store, *fault, rowsetCursor);
        *rowsetCursor = store.Detach();
        return S_OK;
    });
}

HRESULT CWQDocument::GetMissingParameters(IWQMissingInfoRequest* request, ITOVFields** fields) {
    if (HRESULT hr = S_OK; faulted("GetMissingParameters", IID_IWQMissingInfo, fields, hr))
        return hr;
    return guarded(IID_IWQMissingInfo, [&]() -> HRESULT {
        if (fields == nullptr) return E_POINTER;
        *fields = nullptr;
        if (request == nullptr) fail(E_POINTER, u"A question needs its request.");
        *fields = createObject<ITOVFields>(CLSID_TOVFields).Detach();
        return S_OK;
    });
}

HRESULT CWQDocument::GetMissingConnections(IWQMissingInfoRequest* request,
                                           ITOVConnectionInfos** connections) {
    if (HRESULT hr = S_OK; faulted("GetMissingConnections", IID_IWQMissingInfo, connections, hr))
        return hr;
    return guarded(IID_IWQMissingInfo, [&]() -> HRESULT {
        if (connections == nullptr) return E_POINTER;
        *connections = nullptr;
        if (request == nullptr) fail(E_POINTER, u"A question needs its request.");
        *connections = createObject<ITOVConnectionInfos>(CLSID_TOVConnectionInfos).Detach();
        return S_OK;
    });
}

// ---- Request objects ------------------------------------------------------------------------

HRESULT CWQRequestContext::UpdateRegistry(BOOL doRegister) {
    return updateClassRegistry(
        doRegister, CLSID_WQRequestContext, u"Tolvane.PageServer.RequestContext.1",
        u"Tolvane.PageServer.RequestContext", u"Page-server request context");
}

template <class T>
static HRESULT giveOut(const ATL::CComPtr<T>& member, T** out) {
    if (out == nullptr) return E_POINTER;
    *out = member;
    if (*out != nullptr) (*out)->AddRef();
    return S_OK;
}

HRESULT CWQRequestContext::get_ConnectionInfos(ITOVConnectionInfos** infos) {
    ObjectLock lock(this);
    return giveOut(m_infos, infos);
}

HRESULT CWQRequestContext::put_ConnectionInfos(ITOVConnectionInfos* infos) {
    ObjectLock lock(this);
    m_infos = infos;
    return S_OK;
}

HRESULT CWQRequestContext::get_ParameterFields(ITOVFields** fields) {
    ObjectLock lock(this);
    return giveOut(m_fields, fields);
}

HRESULT CWQRequestContext::put_ParameterFields(ITOVFields* fields) {
    ObjectLock lock(this);
    m_fields = fields;
    return S_OK;
}

HRESULT CWQRowsetRequest::UpdateRegistry(BOOL doRegister) {
    return updateClassRegistry(doRegister, CLSID_WQRowsetRequest,
                               u"Tolvane.PageServer.RowsetRequest.1",
                               u"Tolvane.PageServer.RowsetRequest", u"Page-server rowset request");
}

HRESULT CWQRowsetRequest::putref_RequestContext(IWQRequestContext* context) {
    ObjectLock lock(this);
    m_context = context;
    return S_OK;
}

HRESULT CWQMissingInfoRequest::UpdateRegistry(BOOL doRegister) {
    return updateClassRegistry(
        doRegister, CLSID_WQMissingInfoRequest, u"Tolvane.PageServer.MissingInfoRequest.1",
        u"Tolvane.PageServer.MissingInfoRequest", u"Page-server missing-information request");
}

HRESULT CWQMissingInfoRequest::put_Options(LONG options) {
    ObjectLock lock(this);
    m_options = options;
    return S_OK;
}

HRESULT CWQMissingInfoRequest::putref_RequestContext(IWQRequestContext* context) {
    ObjectLock lock(this);
    m_context = context;
    return S_OK;
}

}  // namespace enterprise::server
