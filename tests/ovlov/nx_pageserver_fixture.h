// What the tests of the page-server path share: the geography LOV's scheduled instances with
// their stored results in the repository, the page server's documents opened through the
// session as the data source opens them, the context of a cascading prompt, and a scripted
// page-server document for the answers that a stored result never gives.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dispatch_stub.h"
#include "lovCursor2.h"
#include "lovhelper.h"
#include "nx_values_fixture.h"
#include "typelib/lovcontext.h"

namespace nxpage {

using namespace nxvalues;
using nxobjects::raised;

// The geography LOV's values as a scheduled run stores them: five countries.
inline enterprise::StoredResult geographyResult() {
    enterprise::StoredResult result;
    result.fields = {u"Country", u"CountryCode", u"Region", u"RegionCode", u"Population", u"City"};
    result.rows = {
        {u"France", u"FR", u"Ile-de-France", u"IDF", u"12", u"Paris"},
        {u"France", u"FR", u"Rhone", u"RHO", u"5", u"Lyon"},
        {u"Spain", u"ES", u"Madrid", u"MAD", u"6", u"Madrid"},
        {u"Spain", u"ES", u"Andalusia", u"AND", u"8", u"Seville"},
        {u"Italy", u"IT", u"Lazio", u"LAZ", u"5", u"Rome"},
        {u"Peru", u"PE", u"Lima", u"LIM", u"9", u"Lima"},
        {u"Chile", u"CL", u"Santiago", u"SAN", u"7", u"Santiago"},
    };
    return result;
}

inline ATL::CComPtr<ILOVContext> contextOf(
    const std::vector<std::pair<const char16_t*, const char16_t*>>& nodes) {
    ATL::CComPtr<ILOVContext> result = make<ILOVContext>(CLSID_LOVContext);
    ATL::CComPtr<ILOVContextBuilder> builder;
    result.QueryInterface(&builder);
    for (const auto& [name, value] : nodes) {
        ATL::CComPtr<ILOVNode> node = make<ILOVNode>(CLSID_LOVNode);
        node->put_Name(ATL::CComBSTR(name));
        ATL::CComPtr<ITOVValues> values;
        node->get_Values(&values);
        ATL::CComPtr<ITOVValue> one = make<ITOVValue>(CLSID_TOVParameterDiscreteValue);
        one->put_Value(ATL::CComVariant(value));
        values->Add(one);
        builder->AddNode(node);
    }
    return result;
}

// Every record a host reads with MoveNext from the start, values joined by ",".
inline std::vector<std::string> readRecords(ITOVCursor* cursor) {
    std::vector<std::string> out;
    VARIANT_BOOL more = VARIANT_FALSE;
    while (cursor->MoveNext(&more) == S_OK && more != VARIANT_FALSE) {
        ATL::CComPtr<ITOVRecord> record;
        cursor->get_CurrentRecord(&record);
        LONG count = 0;
        if (record) record->get_Count(&count);
        std::string text;
        for (LONG i = 0; i < count; ++i) {
            ATL::CComVariant v;
            record->get_Item(i, &v);
            text += (i ? "," : "") + (v.vt == VT_BSTR ? nxtest::narrow(v.bstrVal) : "?");
        }
        out.push_back(text);
    }
    return out;
}

// A page-server document whose answers a test chooses, and that writes down each call.
class ScriptedDocument final : public testsupport::DispatchStub<DataInterface>,
                               public testsupport::DispatchStub<IWQMissingInfo> {
public:
    // Results of the rowset set-ups in turn (then S_OK); what a question about missing
    // information answers; the rows each successful set-up gives.
    std::vector<HRESULT> setups;
    HRESULT missingResult = S_OK;
    ATL::CComPtr<ITOVConnectionInfos> missingConnections;
    ATL::CComPtr<ITOVFields> missingParameters;
    bool offersMissingInfo = true;
    std::vector<std::string> log;
    ATL::CComPtr<IWQRowsetRequest> lastRequest;

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
            IsEqualIID(iid, IID_DataInterface))
            *out = static_cast<DataInterface*>(this);
        else if (IsEqualIID(iid, IID_IWQMissingInfo) && offersMissingInfo)
            *out = static_cast<IWQMissingInfo*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }

    HRESULT SetMaximumRecords(LONG maximum) override {
        log.push_back("SetMaximumRecords " + std::to_string(maximum));
        return S_OK;
    }
    HRESULT createRowsetCursor(IWQRowsetRequest* request, ITOVGroupPath* path,
                               ITOVRowsetMetadata* fields, ITOVCursor** out) override {
        ATL::CComBSTR text;
        path->get_Text(&text);
        log.push_back("createRowsetCursor " + nxtest::narrow(text.m_str) + contextText());
        lastRequest = request;
        *out = nullptr;
        if (fields == nullptr) return E_POINTER;
        if (!setups.empty()) {
            const HRESULT hr = setups.front();
            setups.erase(setups.begin());
            if (FAILED(hr)) return hr;
        }
        ATL::CComPtr<ITOVRecordStore> store = make<ITOVRecordStore>(CLSID_TOVRecordStore);
        ATL::CComPtr<ITOVRecords> records = make<ITOVRecords>(CLSID_TOVRecords);
        for (const char16_t* v : {u"s1", u"s2"}) {
            ATL::CComPtr<ITOVRecord> record = make<ITOVRecord>(CLSID_TOVRecord);
            record->Add(ATL::CComVariant(v));
            records->Add(record);
        }
        store->AppendRecords(records);
        *out = store.Detach();
        return S_OK;
    }
    HRESULT GetMissingParameters(IWQMissingInfoRequest*, ITOVFields** out) override {
        log.push_back("GetMissingParameters");
        *out = missingParameters;
        if (*out) (*out)->AddRef();
        return missingResult;
    }
    HRESULT GetMissingConnections(IWQMissingInfoRequest*, ITOVConnectionInfos** out) override {
        log.push_back("GetMissingConnections");
        *out = missingConnections;
        if (*out) (*out)->AddRef();
        return missingResult;
    }

    // What the request context of the data source holds when a call comes: the host's
    // answers, which must be there before the set-up.
    ATL::CComPtr<IWQRequestContext> context;

private:
    std::string contextText() const {
        if (!context) return "";
        ATL::CComPtr<ITOVConnectionInfos> infos;
        ATL::CComPtr<ITOVFields> fields;
        context->get_ConnectionInfos(&infos);
        context->get_ParameterFields(&fields);
        return std::string(infos ? " +connections" : "") + (fields ? " +parameters" : "");
    }

    ULONG m_refs = 1;

public:
    virtual ~ScriptedDocument() = default;
};

class PageServerTest : public NXValuesTest {
protected:
    void addInstance(const std::u16string& cuid, std::int32_t status, const std::u16string& ended,
                     std::optional<enterprise::StoredResult> result) {
        enterprise::RepositoryObject object =
            enterprise::buildInstanceObject(cuid, u"LOV1", status, ended, u"geography.rpt");
        object.storedResult = std::move(result);
        enterprise::RepositoryWriter writer(repositoryFile());
        writer.addObject(object);
    }

    // The page server's document of that CUID, opened as the data source opens it.
    ATL::CComPtr<IUnknown> openDocument(const std::u16string& escapedCuid) {
        ATL::CComPtr<ISessionMgr> manager = make<ISessionMgr>(CLSID_SessionMgr);
        ATL::CComPtr<IEnterpriseSession> session;
        EXPECT_EQ(manager->LogonWithToken(ATL::CComBSTR(u"tokSERVER"), &session), S_OK);
        ATL::CComPtr<IUnknown> service;
        EXPECT_EQ(
            session->GetService(ATL::CComBSTR(u""), ATL::CComBSTR(u"WQReportFactory"), &service),
            S_OK);
        ATL::CComQIPtr<IWQReportFactory> factory(service);
        ATL::CComPtr<IUnknown> document;
        EXPECT_EQ(factory->OpenDocument(ATL::CComVariant((u"oxcuid:///" + escapedCuid).c_str()),
                                        &document),
                  S_OK);
        return document;
    }

    // Country > Region > City, without description fields.
    static ATL::CComPtr<ILOVField> threeLevels() {
        ATL::CComPtr<ITOVFields> fields = make<ITOVFields>(CLSID_TOVFields);
        for (const char16_t* name : {u"Country", u"Region", u"City"}) {
            ATL::CComPtr<ITOVField> field = make<ITOVField>(CLSID_TOVDatabaseField);
            field->put_Name(ATL::CComBSTR(name));
            fields->Add(field);
        }
        ATL::CComPtr<ILOVField> root;
        EXPECT_EQ(buildLOVSchema(fields, nullptr, nullptr, &root), S_OK);
        return root;
    }
};

}  // namespace nxpage
