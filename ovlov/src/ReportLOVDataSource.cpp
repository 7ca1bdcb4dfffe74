/*
 * Supplies lists of values by building a report document from a query definition and a schema of
 * fields, then reading cursors from it. GetValues drives the work: it rebuilds the report when
 * none is ready or the thread locale has changed, turns the context into group paths, and joins
 * one cursor per path into a composite. When a logon or parameter values are lacking, the request
 * ends with LOV_E_MISSING_INFO and the prompts stay in a handler shared by the whole object. The
 * client reads them with GetMissingInfo, answers through SetMissingInfo and calls GetValues again.
 */
#include "ReportLOVDataSource.h"

#include <algorithm>
#include <new>

#include "lovargs.h"
#include "lovhelper.h"
#include "lovwire.h"
#include "ovlov/logger_facade.h"
#include "vevid/tracer.h"
#include "win32/locale.h"
#include "xmllib/xmlutil.h"

namespace {

constexpr const char* kSource = "ReportLOVDataSource";
// A database logon failed; a cursor's parameters have no values.
constexpr HRESULT kLogonFailed = static_cast<HRESULT>(0x8004100F);
// Tested by exact value in getCursors, as the logon code above is in addTablesToReport. Both are
// turned into a recorded prompt plus LOV_E_MISSING_INFO, while other failure codes go back to the
// caller unchanged.
constexpr HRESULT kParameterValuesMissing = static_cast<HRESULT>(0x8004100E);

// The line number is a parameter because __LINE__ has to be expanded at the place being reported;
// used in here it would name this function.
void trace(int line, const WCHAR* message) {
    LogTrace(kSource, line, message, 1);
}

// The facade trace, then the failure as a code of our own.
[[noreturn]] void raiseTraced(HRESULT hr, int line, const WCHAR* message) {
    // Control must not come back from here: callers test a pointer, call this when it is null, and
    // then use the pointer with no else branch.
    raiseFixedCode(hr, kSource, line, message);
}

// Raises on failure, so it may be used only below a comBoundary, as in the steps run by GetValues.
// Steps that hand back an HRESULT instead, such as getParameterInfo, call CoCreateInstance
// directly.
template <class I>
ATL::CComPtr<I> createByClassId(REFCLSID clsid) {
    ATL::CComPtr<I> object;
    raiseIfFailed(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(I),
                                   reinterpret_cast<void**>(&object)));
    // A creation that reports success but yields no pointer is raised as well, so callers use the
    // result without a null test.
    if (!object) raiseFixedCode(E_NOINTERFACE);
    return object;
}

// A call's failure as the result of an internal step: returned, not raised.
#define RETURN_IF_FAILED(expr)       \
    do {                             \
        const HRESULT hr_ = (expr);  \
        if (FAILED(hr_)) return hr_; \
    } while (0)

}  // namespace

// The members are emptied by hand to fix the order of release, with the report document last.
// Their own destructors run afterwards, find them empty and do nothing more.
CReportLOVDataSource::~CReportLOVDataSource() {
    m_pMissingInfoHandler.reset();
    m_spQueryDefinition.Release();
    m_bstrDesc.Empty();
    m_bstrName.Empty();
    m_descFieldsForGroupVec.clear();
    m_sortForGroupVec.clear();
    m_spGroupFields.Release();
    m_spField.Release();
    m_pDoc.Release();
}

// The registry gets two names for the class: one ending in the version number and one without it,
// so a client can ask for this version or for whichever is current.
HRESULT CReportLOVDataSource::UpdateRegistry(BOOL bRegister) {
    return lovds::updateClassRegistry(
        bRegister, CLSID_ReportLOVDataSource, u"OVLOV ReportLOVDataSource 1.5",
        u"OVLOV.ReportLOVDataSource.1.5", u"OVLOV.ReportLOVDataSource");
}

void CReportLOVDataSource::SerializeXml(IXMLDOMElement* element, bool load, IUnknown* context) {
    using namespace _xml_util;
    // Both directions share the element names Name, Desc, Field and QueryDefinition, so a name
    // changed in one branch has to change in the other. The locale, the prompts and the built
    // report are not stored.
    if (!load) {
        WriteVersionAttribute(element, context, u"2");
        WriteStringElement(element, u"Name", m_bstrName, context);
        WriteStringElement(element, u"Desc", m_bstrDesc, context);
        ATL::CComQIPtr<ISPersistXml> field(m_spField.p);
        WriteObjectElement(element, u"Field", field, context);
        ATL::CComQIPtr<ISPersistXml> definition(m_spQueryDefinition.p);
        WriteObjectElement(element, u"QueryDefinition", definition, context);
        return;
    }
    ReadStringElement(element, u"Name", m_bstrName);
    ReadStringElement(element, u"Desc", m_bstrDesc);
    // Loading replaces the schema instead of merging with it: an element that yields no object
    // leaves the member null. The release must also come before &m_spField below, since CComPtr's
    // operator& expects an empty pointer and would otherwise overwrite the reference without
    // giving it up.
    m_spField.Release();
    ATL::CComPtr<ISPersistXml> loaded;
    ReadObjectElement(element, u"Field", &loaded, nullptr, context);
    if (loaded) loaded->QueryInterface(IID_ILOVField, reinterpret_cast<void**>(&m_spField));
    m_spQueryDefinition.Release();
    // The pointer is used a second time for the query definition. Without this release, operator&
    // would be applied to a full pointer, and the test below could mistake the field read earlier
    // for a definition.
    loaded.Release();
    ReadObjectElement(element, u"QueryDefinition", &loaded, nullptr, context);
    if (loaded)
        loaded->QueryInterface(IID_ITOVQueryDefinition,
                               reinterpret_cast<void**>(&m_spQueryDefinition));
}

HRESULT CReportLOVDataSource::InterfaceSupportsErrorInfo(REFIID riid) {
    // S_OK tells a client that error objects left on the thread belong to calls made through this
    // interface; for another interface the answer is S_FALSE.
    return InlineIsEqualGUID(riid, IID_ILOVDataSource) ? S_OK : S_FALSE;
}

// ---- Properties ----------------------------------------------------------------------------

HRESULT CReportLOVDataSource::get_Name(BSTR* name) {
    if (name == nullptr) return lovargs::out(name, u"CReportLOVDataSource::get_Name");
    ObjectLock lock(this);
    return lovds::copyWhole(m_bstrName.m_str, name);
}

HRESULT CReportLOVDataSource::put_Name(BSTR name) {
    ObjectLock lock(this);
    // Compares addresses, not text. Being handed the very string held here would mean copying from
    // a buffer that is about to be replaced, so the call ends early; a null name while none is
    // held ends here too.
    if (name == m_bstrName.m_str) return S_OK;
    return lovds::copyUpToNull(name, m_bstrName);
}

HRESULT CReportLOVDataSource::get_Description(BSTR* description) {
    if (description == nullptr)
        return lovargs::out(description, u"CReportLOVDataSource::get_Description");
    ObjectLock lock(this);
    return lovds::copyWhole(m_bstrDesc.m_str, description);
}

HRESULT CReportLOVDataSource::put_Description(BSTR description) {
    ObjectLock lock(this);
    if (description == m_bstrDesc.m_str) return S_OK;
    return lovds::copyUpToNull(description, m_bstrDesc);
}

HRESULT CReportLOVDataSource::get_Schema(ILOVField** schema) {
    if (schema == nullptr) return lovargs::out(schema, u"CReportLOVDataSource::get_Schema");
    ObjectLock lock(this);
    return m_spField.CopyTo(schema);
}

HRESULT CReportLOVDataSource::put_Schema(ILOVField* schema) {
    ATL::CComPtr<ILOVField> root;
    // The checked interface goes into a local first, so a refused object leaves the present schema
    // in place. The true argument admits a null schema, as it does for the object in
    // put_Definition, and the lock is taken only once the check has passed.
    const HRESULT hr = lovargs::object(schema, root, true, u"CReportLOVDataSource::put_Schema",
                                       u"the schema root");
    if (FAILED(hr)) return hr;
    ObjectLock lock(this);
    m_spField = root;
    return S_OK;
}

HRESULT CReportLOVDataSource::get_Definition(VARIANT* definition) {
    if (definition == nullptr)
        return lovargs::out(definition, u"CReportLOVDataSource::get_Definition");
    ObjectLock lock(this);
    definition->vt = VT_DISPATCH;
    definition->pdispVal = m_spQueryDefinition.p;
    // The caller receives a reference of its own and releases it by clearing the VARIANT. With no
    // definition held, the result is VT_DISPATCH with a null pointer and S_OK, a form that
    // put_Definition accepts back.
    if (definition->pdispVal != nullptr) definition->pdispVal->AddRef();
    return S_OK;
}

HRESULT CReportLOVDataSource::put_Definition(VARIANT definition) {
    constexpr const WCHAR* kMethod = u"CReportLOVDataSource::put_Definition";
    return comBoundary([&]() -> HRESULT {
        // An empty or null VARIANT is not the same as a null object: the first is refused with
        // E_POINTER, while VT_DISPATCH or VT_UNKNOWN holding a null pointer clears the definition.
        // Other types, a string for example, are refused with E_INVALIDARG.
        switch (definition.vt) {
            case VT_EMPTY:
            case VT_NULL:
                trace(__LINE__, u"NULL Pointer@CReportLOVDataSource::put_Definition");
                return lovargs::reject(E_POINTER, kMethod, u"no definition is given");
            case VT_DISPATCH:
            case VT_UNKNOWN: {
                // Both members of the union hold the same pointer. A null one clears the
                // definition; an object that is no query definition is refused, and the
                // definition held stays.
                ATL::CComPtr<ITOVQueryDefinition> queryDefinition;
                const HRESULT hr = lovargs::object(definition.punkVal, queryDefinition, true,
                                                   kMethod, u"the definition object");
                if (FAILED(hr)) return hr;
                ObjectLock lock(this);
                m_spQueryDefinition = queryDefinition;
                return S_OK;
            }
            default:
                trace(__LINE__, u"Invalid argument@CReportLOVDataSource::put_Definition");
                return lovargs::reject(E_INVALIDARG, kMethod,
                                       u"the definition is not a query definition object");
        }
    });
}

HRESULT CReportLOVDataSource::put_LocaleID(ULONG localeId) {
    ObjectLock lock(this);
    m_localeID = localeId;
    return S_OK;
}

HRESULT CReportLOVDataSource::get_ClassName(BSTR* name) {
    if (name == nullptr) return lovargs::out(name, u"CReportLOVDataSource::get_ClassName");
    *name = SysAllocString(u"ReportLOVDataSource");
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

// ---- Missing information -------------------------------------------------------------------

MissingInfoHandler* CReportLOVDataSource::getMissingInfoHandler() {
    // Callers hold the object lock, so two threads cannot both create the handler. The pointer
    // returned stays the property of this object and must not be deleted. The same handler has to
    // live from one GetValues to the next, because it carries the answers given in between.
    if (!m_pMissingInfoHandler) {
        try {
            // The handler takes m_localeID as it stands at this first use. That value comes from
            // put_LocaleID and is separate from m_cachedLocaleID, the thread locale given to the
            // report document.
            m_pMissingInfoHandler = std::make_unique<MissingInfoHandler>(m_localeID);
        } catch (const std::bad_alloc&) {
            // Left null: the caller reports it, and the next call tries again.
        }
    }
    return m_pMissingInfoHandler.get();
}

HRESULT CReportLOVDataSource::GetMissingInfo(IPromptGroups** groups) {
    if (groups == nullptr) return lovargs::out(groups, u"CReportLOVDataSource::GetMissingInfo");
    ObjectLock lock(this);
    MissingInfoHandler* handler = getMissingInfoHandler();
    // The accessor swallows bad_alloc and returns null, so each of its callers has to turn null
    // into E_OUTOFMEMORY.
    if (handler == nullptr) return E_OUTOFMEMORY;
    return handler->getPromptGroups(groups);
}

HRESULT CReportLOVDataSource::SetMissingInfo(IPromptGroups* groups) {
    ATL::CComPtr<IPromptGroups> answers;
    // Unlike put_Schema, this passes false for the null argument: answers have to be an object.
    // They are kept in the handler and take effect when the next GetValues resolves logons and
    // applies parameters.
    const HRESULT checked = lovargs::object(
        groups, answers, false, u"CReportLOVDataSource::SetMissingInfo", u"the answers");
    if (FAILED(checked)) return checked;
    ObjectLock lock(this);
    MissingInfoHandler* handler = getMissingInfoHandler();
    if (handler == nullptr) return E_OUTOFMEMORY;
    return handler->setPromptGroups(answers);
}

// ---- Copying -------------------------------------------------------------------------------

HRESULT CReportLOVDataSource::Clone(VARIANT_BOOL deepClone, ILOVDataSource** clone) {
    if (clone == nullptr) return lovargs::out(clone, u"CReportLOVDataSource::Clone");
    *clone = nullptr;
    ATL::CComPtr<ILOVDataSource> copy;
    // The new object is created through COM and filled through its public interface, so Clone and
    // CopyTo share one way of copying. The caller's pointer is set only after the copy has
    // succeeded; until then the smart pointer would release a half-filled object.
    HRESULT hr = CoCreateInstance(CLSID_ReportLOVDataSource, nullptr, CLSCTX_ALL,
                                  IID_ILOVDataSource, reinterpret_cast<void**>(&copy));
    if (FAILED(hr)) return hr;
    if (!copy) return E_NOINTERFACE;
    const HRESULT copied = CopyTo(copy, deepClone);
    if (FAILED(copied)) {
        // CopyTo has put its error object on the thread.
        trace(__LINE__, u"CReportLOVDataSource::Clone() caught _com_error exception");
        return copied;
    }
    *clone = copy.Detach();
    return hr;
}

// What is copied is taken under this object's lock; the target is called without it, so that
// two objects copying into each other cannot wait on each other.
HRESULT CReportLOVDataSource::CopyTo(ILOVDataSource* target, VARIANT_BOOL deepCopy) {
    ATL::CComPtr<ILOVDataSource> copyTarget;
    const HRESULT checked =
        lovargs::copyTarget(target, copyTarget, u"CReportLOVDataSource::CopyTo");
    if (FAILED(checked)) return checked;
    // From here on calls go through the checked interface, which the local pointer keeps alive
    // until the method ends, whatever the caller does with its own reference.
    target = copyTarget;
    return comBoundary([&]() -> HRESULT {
        ATL::CComBSTR name, description;
        ATL::CComPtr<ILOVField> schema;
        ATL::CComPtr<ITOVQueryDefinition> definition;
        {
            // The locals hold copies of the strings and references to the objects, so the four
            // values belong together even if another thread sets a property once the lock is
            // released. The locale and the missing-information answers are not part of a copy.
            ObjectLock lock(this);
            name = m_bstrName;
            description = m_bstrDesc;
            schema = m_spField;
            definition = m_spQueryDefinition;
        }
        try {
            raiseIfFailed(target->put_Name(name));
            raiseIfFailed(target->put_Description(description));
            // Only the exact value VARIANT_TRUE, which is -1, asks for a deep copy; a caller
            // passing 1 gets a shallow one. A deep copy skips a null schema or definition and
            // leaves the target's own in place, whereas a shallow copy passes the null on and so
            // clears it.
            if (deepCopy == VARIANT_TRUE) {
                if (schema) {
                    ATL::CComPtr<ILOVField> deep;
                    schema->Clone(VARIANT_TRUE, &deep);
                    raiseIfFailed(target->put_Schema(deep));
                }
                if (definition) {
                    ATL::CComPtr<ITOVQueryDefinition> deep;
                    definition->Clone(VARIANT_TRUE, &deep);
                    ATL::CComVariant value(static_cast<IDispatch*>(deep.p));
                    value.vt = VT_DISPATCH;
                    raiseIfFailed(target->put_Definition(value));
                }
            } else {
                raiseIfFailed(target->put_Schema(schema));
                // A plain VARIANT, used to lend the pointer: no reference is added and none is
                // released. The local definition owns the object until after the call. A
                // CComVariant simply given this pointer would release a reference it never took.
                VARIANT value;
                value.vt = VT_DISPATCH;
                value.pdispVal = definition.p;
                raiseIfFailed(target->put_Definition(value));
            }
        } catch (const _com_error&) {
            trace(__LINE__, u"CReportLOVDataSource::CopyTo() caught _com_error exception");
            // The rethrow passes the error on to comBoundary; the handler here only adds the
            // trace.
            throw;
        }
        return S_OK;
    });
}

// ---- Report building -----------------------------------------------------------------------

HRESULT CReportLOVDataSource::buildReport() {
    // The order matters. The document must exist before its controllers can be asked for, tables
    // must be added before the joins that name them by alias, and getGroupsFields must fill the
    // group lists before addGroupsToReport reads them and looks the fields up in the report's
    // database.
    raiseIfFailed(createReportDocument());
    ATL::CComPtr<ITOVQueryDefinition> definition = m_spQueryDefinition;
    VEVID_ASSERT_MSG(definition != nullptr, u"pQEDef!=NULL");
    VEVID_ASSERT_MSG(m_pDoc != nullptr, u"m_pDoc!=0");
    ATL::CComPtr<ITOVDatabaseController> database;
    raiseIfFailed(m_pDoc->get_DatabaseController(&database), m_pDoc, IID_ITOVReportDocument);
    raiseIfFailed(addTablesToReport(definition, database));
    raiseIfFailed(addJoinsToReport(definition, database));
    ATL::CComPtr<ITOVDataDefController> dataDef;
    raiseIfFailed(m_pDoc->get_DataDefController(&dataDef), m_pDoc, IID_ITOVReportDocument);
    raiseIfFailed(getGroupsFields(dataDef));
    ATL::CComPtr<ITOVReportDefController> reportDef;
    raiseIfFailed(m_pDoc->get_ReportDefController(&reportDef), m_pDoc, IID_ITOVReportDocument);
    raiseIfFailed(addGroupsToReport(dataDef, reportDef));
    // Set last, because a failed step raises and never gets here. The flag then stays false and
    // the next GetValues starts again with a new document, which is how a build stopped by a
    // missing logon is repeated after the answers arrive.
    m_reportBuilt = true;
    return S_OK;
}

HRESULT CReportLOVDataSource::createReportDocument() {
    // Releasing first lets the old document go before the new one is created; assignment alone
    // would hold both for a while. If creation raises, m_pDoc is left null.
    m_pDoc.Release();
    m_pDoc = createByClassId<ITOVReportDocument>(CLSID_TOVReportDocument);
    ATL::CComBSTR location(u"inproc:multithreaded");
    if (!location) raiseFixedCode(E_OUTOFMEMORY);
    raiseIfFailed(m_pDoc->put_ReportEngineLocation(location), m_pDoc, IID_ITOVReportDocument);
    // GetValues must have stored the current thread locale before the build starts, since this is
    // where the document receives it.
    raiseIfFailed(m_pDoc->put_LocaleID(m_cachedLocaleID), m_pDoc, IID_ITOVReportDocument);
    raiseIfFailed(m_pDoc->NewReport(), m_pDoc, IID_ITOVReportDocument);
    return updateReportOptions();
}

HRESULT CReportLOVDataSource::updateReportOptions() {
    if (!m_pDoc) raiseTraced(E_POINTER, __LINE__, u"NULL Pointer@updateReportOptions");
    ATL::CComPtr<ITOVReportOptions> options;
    raiseIfFailed(m_pDoc->get_ReportOptions(&options), m_pDoc, IID_ITOVReportDocument);
    if (!options) raiseFixedCode(E_POINTER);
    ATL::CComPtr<ITOVReportOptions> clone;
    // The changes are made on a copy and reach the document only through put_ReportOptions below.
    // A failure halfway therefore leaves the document's options without a partial set of changes.
    raiseIfFailed(options->Clone(VARIANT_TRUE, &clone));
    if (!clone) raiseFixedCode(E_POINTER);
    raiseIfFailed(clone->put_GroupOnServer(VARIANT_TRUE));
    raiseIfFailed(clone->put_SortOnServer(VARIANT_TRUE));
    raiseIfFailed(clone->put_KeepDetailRecords(VARIANT_FALSE));
    // Zero or a negative size means no limit is set here: with 500 the document gets a record
    // limit of 500, with 0 the option keeps the value it was cloned with.
    if (m_lovMaxSize > 0) raiseIfFailed(clone->put_RecordLimit(m_lovMaxSize));
    raiseIfFailed(m_pDoc->put_ReportOptions(clone), m_pDoc, IID_ITOVReportDocument);
    return S_OK;
}

HRESULT CReportLOVDataSource::addTablesToReport(ITOVQueryDefinition* definition,
                                                ITOVDatabaseController* database) {
    // Null arguments raise, but a failure to add a table is returned. buildReport passes the
    // returned code to raiseIfFailed, so both reach GetValues by the same route.
    if (definition == nullptr || database == nullptr)
        raiseTraced(E_POINTER, __LINE__, u"NULL Pointer@addTablesToReport");
    ATL::CComPtr<ITOVTables> tables;
    definition->get_Tables(&tables);
    if (!tables)
        raiseTraced(E_POINTER, __LINE__, u"NULL Pointer@addTablesToReport: Fail to get tables");
    LONG count = 0;
    raiseIfFailed(tables->get_Count(&count));
    HRESULT hr = S_OK;
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<ITOVTable> table;
        raiseIfFailed(tables->get_Item(i, &table));
        VARIANT_BOOL resolved = VARIANT_FALSE;
        // Answers given earlier have to be put on the table before AddTable uses its connection;
        // otherwise the same logon would fail again after the user had answered.
        RETURN_IF_FAILED(updateTableLogonInfo(table, &resolved));
        ATL::CComVariant reserved;
        hr = database->AddTable(table, reserved);
        if (SUCCEEDED(hr)) continue;
        // Work stops at the first table whose logon fails. With three tables and a failure at the
        // second, one prompt is recorded and the third table is not tried until the next build. If
        // recording the prompt fails, that failure is returned instead.
        if (hr == kLogonFailed) {
            RETURN_IF_FAILED(handleTableLogonFailure(table));
            return LOV_E_MISSING_INFO;
        }
        return hr;
    }
    return hr;
}

HRESULT CReportLOVDataSource::updateTableLogonInfo(ITOVTable* table, VARIANT_BOOL* resolved) {
    if (table == nullptr) raiseTraced(E_POINTER, __LINE__, u"NULL Pointer@updateTableLogonInfo");
    ATL::CComPtr<ITOVConnectionInfo> info;
    RETURN_IF_FAILED(table->get_ConnectionInfo(&info));
    MissingInfoHandler* handler = getMissingInfoHandler();
    if (handler == nullptr) return E_OUTOFMEMORY;
    // Starts as the table's own connection, and the handler may put another object in its place.
    ATL::CComPtr<ITOVConnectionInfo> applied = info;
    SHORT wasResolved = 0;
    RETURN_IF_FAILED(handler->resolveConnectionInfo(applied, &wasResolved));
    if (resolved != nullptr) *resolved = wasResolved != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    // Compares COM identity, not contents. The table is written to only when the handler supplied
    // a different object.
    if (!applied.IsEqualObject(info)) return table->put_ConnectionInfo(applied);
    return S_OK;
}

HRESULT CReportLOVDataSource::handleTableLogonFailure(ITOVTable* table) {
    if (table == nullptr) raiseTraced(E_POINTER, __LINE__, u"NULL Pointer@handleTableLogonFailure");
    ATL::CComPtr<ITOVConnectionInfo> info;
    // Read again from the table, so that the prompt describes the connection in place when
    // AddTable failed, including one set by updateTableLogonInfo.
    RETURN_IF_FAILED(table->get_ConnectionInfo(&info));
    MissingInfoHandler* handler = getMissingInfoHandler();
    if (handler == nullptr) return E_OUTOFMEMORY;
    return handler->addMissingLogonGroup(info);
}

HRESULT CReportLOVDataSource::addJoinsToReport(ITOVQueryDefinition* definition,
                                               ITOVDatabaseController* database) {
    if (definition == nullptr || database == nullptr)
        raiseTraced(E_POINTER, __LINE__, u"NULL Pointer@addJoinsToReport");
    ATL::CComPtr<ITOVQueryJoins> joins;
    definition->get_TableJoin(&joins);
    if (!joins)
        raiseTraced(E_POINTER, __LINE__, u"NULL Pointer@addJoinsToReport:Fail to get_TableJoin");
    LONG count = 0;
    raiseIfFailed(joins->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<ITOVQueryJoin> join;
        raiseIfFailed(joins->get_Item(i, &join));
        // The query's join and the report's join are different interfaces, so each join gets a new
        // report object into which copyTableJoin transfers the aliases, field names and type.
        auto reportJoin = createByClassId<ITOVTableJoin>(CLSID_TOVTableJoin);
        raiseIfFailed(copyTableJoin(join, reportJoin));
        raiseIfFailed(database->AddTableJoin(reportJoin));
    }
    return S_OK;
}

HRESULT CReportLOVDataSource::copyTableJoin(ITOVQueryJoin* source, ITOVTableJoin* target) {
    ATL::CComBSTR sourceAlias, targetAlias;
    raiseIfFailed(source->get_SourceTableAlias(&sourceAlias));
    raiseIfFailed(source->get_TargetTableAlias(&targetAlias));
    raiseIfFailed(target->put_SourceTableAlias(sourceAlias));
    raiseIfFailed(target->put_TargetTableAlias(targetAlias));
    auto sourceNames = createByClassId<ITOVStrings>(CLSID_TOVStrings);
    auto targetNames = createByClassId<ITOVStrings>(CLSID_TOVStrings);
    ATL::CComPtr<ITOVQueryLinks> links;
    raiseIfFailed(source->get_Links(&links));
    // One operator stands for the whole join: each link overwrites it, so the last link decides.
    // Links with operators 8 and then 16 leave 16. With no links it stays 0, and the two name
    // lists stay empty.
    LONG linkOperator = 0;
    LONG count = 0;
    if (links) raiseIfFailed(links->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<ITOVQueryLink> link;
        raiseIfFailed(links->get_Item(i, &link));
        ATL::CComPtr<ITOVField> from, to;
        raiseIfFailed(link->get_SourceField(&from));
        raiseIfFailed(link->get_TargetField(&to));
        if (!from || !to) raiseFixedCode(E_POINTER);
        ATL::CComBSTR fromName, toName;
        raiseIfFailed(from->get_Name(&fromName));
        raiseIfFailed(to->get_Name(&toName));
        // Both names of a link are added in the same pass, so entry i of one list pairs with entry
        // i of the other. A link lacking either field raises before anything is added for it,
        // which keeps the lists the same length.
        raiseIfFailed(sourceNames->Add(fromName));
        raiseIfFailed(targetNames->Add(toName));
        raiseIfFailed(link->get_LinkOperator(&linkOperator));
    }
    LONG kind = 0;
    raiseIfFailed(source->get_JoinKind(&kind));
    raiseIfFailed(target->put_JoinType(toReportJoinType(kind, linkOperator)));
    raiseIfFailed(target->put_SourceFieldNames(sourceNames));
    raiseIfFailed(target->put_TargetFieldNames(targetNames));
    return S_OK;
}

LONG CReportLOVDataSource::toReportJoinType(LONG kind, LONG linkOperator) {
    // The operator counts only for kind 1: kind 1 with operator 16 gives 5, while kind 2 gives 1
    // whatever the operator. Unlisted kinds, and unlisted operators under kind 1, give 0 instead
    // of an error.
    switch (kind) {
        case 1:
            switch (linkOperator) {
                case 8:
                    return 8;
                case 16:
                    return 5;
                case 32:
                    return 7;
                case 64:
                    return 4;
                case 128:
                    return 6;
                default:
                    return 0;
            }
        case 2:
            return 1;
        case 4:
            return 2;
        case 8:
            return 3;
        default:
            return 0;
    }
}

HRESULT CReportLOVDataSource::getGroupsFields(ITOVDataDefController* dataDef) {
    if (dataDef == nullptr) raiseTraced(E_POINTER, __LINE__, u"NULL Pointer@getGroupsFields");
    // The sort orders, the description lists and the group fields are parallel: index i in each
    // belongs to schema level i. The two vectors are emptied so that a rebuild does not append to
    // the entries of an earlier one.
    m_sortForGroupVec.clear();
    m_descFieldsForGroupVec.clear();
    auto groupFields = createByClassId<ITOVFields>(CLSID_TOVFields);
    // Walks down the child chain, one group per level, and at each level along the sibling chain
    // for description fields. For a schema root A with sibling A2 and child B, the group fields
    // are A and B, and the description lists are {A2} and {}.
    for (ATL::CComPtr<ILOVField> level = m_spField; level;) {
        ATL::CComPtr<ITOVField> field;
        raiseIfFailed(level->get_Field(&field));
        raiseIfFailed(groupFields->Add(field));
        LOVDSSortOrderEnum order = LOVDSSortOrderNoSort;
        raiseIfFailed(level->get_SortOrder(&order));
        m_sortForGroupVec.push_back(order);
        auto descriptions = createByClassId<ITOVFields>(CLSID_TOVFields);
        ATL::CComPtr<ILOVField> sibling;
        raiseIfFailed(level->get_Sibling(&sibling));
        // The chain is walked as it stands; a chain that comes back on itself ends there.
        std::vector<IUnknown*> seen;
        while (sibling) {
            ATL::CComPtr<IUnknown> identity;
            // COM promises one fixed IUnknown pointer per object, whereas pointers to other
            // interfaces of the same object may differ. Hence the comparison is made on this one.
            sibling->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
            // For siblings X, Y and then X again, X and Y are added and the second X ends the
            // walk. Without this test such a chain would never finish.
            if (std::find(seen.begin(), seen.end(), identity.p) != seen.end()) break;
            seen.push_back(identity.p);
            ATL::CComPtr<ITOVField> descField;
            raiseIfFailed(sibling->get_Field(&descField));
            raiseIfFailed(descriptions->Add(descField));
            ATL::CComPtr<ILOVField> next;
            raiseIfFailed(sibling->get_Sibling(&next));
            sibling = next;
        }
        // Pushed even when the level has no siblings. Leaving out an empty list would move the
        // later ones up and put their fields in the wrong group header.
        m_descFieldsForGroupVec.push_back(descriptions);
        ATL::CComPtr<ILOVField> child;
        raiseIfFailed(level->get_Child(&child));
        level = child;
    }
    // Stored only after the whole schema has been walked, so a failure on the way leaves the
    // earlier collection in the member.
    m_spGroupFields = groupFields;
    return S_OK;
}

namespace {

// A field's table alias, through its database-field interface; none without it.
ATL::CComBSTR tableAliasOf(ITOVField* field) {
    ATL::CComBSTR alias;
    // The query yields null for a field that does not offer the interface; the alias is then left
    // empty, and no error is raised.
    ATL::CComQIPtr<ITOVDatabaseField> databaseField(field);
    if (databaseField) raiseIfFailed(databaseField->get_TableAlias(&alias));
    return alias;
}

// Schema fields come from outside the report, so each is looked up by formula form and table alias
// to get the matching field of the report's own database. The result may be null, and the two
// callers treat that differently: a group field ends the build, a description field is skipped.
ATL::CComPtr<ITOVField> fieldInDatabase(ITOVDatabase* database, ITOVField* field) {
    ATL::CComBSTR formula;
    raiseIfFailed(field->get_FormulaForm(&formula));
    ATL::CComBSTR alias = tableAliasOf(field);
    ATL::CComPtr<ITOVField> found;
    raiseIfFailed(findFieldInDatabase(database, formula, alias, &found));
    return found;
}

}  // namespace

HRESULT CReportLOVDataSource::addGroupsToReport(ITOVDataDefController* dataDef,
                                                ITOVReportDefController* reportDef) {
    if (dataDef == nullptr || reportDef == nullptr)
        raiseTraced(E_POINTER, __LINE__, u"NULL Pointer@addGroupsToReport");
    // Each comes back or the build ends with E_POINTER after the trace naming it.
    const auto required = [](auto&& get, auto* out, int line, const WCHAR* text) {
        get(out);
        // The HRESULT of the getter is ignored and the pointer alone decides, so a getter that
        // reports success without giving an object is caught too.
        if (*out == nullptr) raiseTraced(E_POINTER, line, text);
    };
    ATL::CComPtr<ITOVGroupController> groups;
    required([&](auto* p) { dataDef->get_GroupController(p); }, &groups.p, __LINE__,
             u"NULL Pointer@addGroupsToReport:Fail to get_GroupController");
    ATL::CComPtr<IDispatch> dataDefinition;
    required([&](auto* p) { dataDef->get_DataDefinition(p); }, &dataDefinition.p, __LINE__,
             u"NULL Pointer@addGroupsToReport:Fail to get_DataDefinition");
    ATL::CComPtr<ITOVReportObjectController> objects;
    required([&](auto* p) { reportDef->get_ReportObjectController(p); }, &objects.p, __LINE__,
             u"NULL Pointer@addGroupsToReport:Fail to get_ReportObjectController");
    ATL::CComPtr<ITOVReportDefinition> definition;
    required([&](auto* p) { reportDef->get_ReportDefinition(p); }, &definition.p, __LINE__,
             u"NULL Pointer@addGroupsToReport:Fail to get_ReportDefinition");
    ATL::CComPtr<ITOVDatabase> database;
    required([&](auto* p) { dataDef->get_Database(p); }, &database.p, __LINE__,
             u"NULL Pointer@addGroupsToReport:Fail to get_Database");
    LONG numOfFields = 0;
    raiseIfFailed(m_spGroupFields->get_Count(&numOfFields));
    VEVID_ASSERT_MSG(static_cast<std::size_t>(numOfFields) == m_sortForGroupVec.size(),
                     u"numOfFields==m_sortForGroupVec.size()");
    for (LONG i = 0; i < numOfFields; ++i) {
        ATL::CComPtr<ITOVField> field;
        raiseIfFailed(m_spGroupFields->get_Item(i, &field));
        ATL::CComPtr<ITOVGroup> group;
        CoCreateInstance(CLSID_TOVGroup, nullptr, CLSCTX_ALL, IID_ITOVGroup,
                         reinterpret_cast<void**>(&group));
        if (!group)
            raiseTraced(E_POINTER, __LINE__,
                        u"NULL Pointer@addGroupsToReport:Fail to create ITOVGroup instance");
        ATL::CComPtr<ITOVField> found = fieldInDatabase(database, field);
        if (!found)
            raiseTraced(E_UNEXPECTED, __LINE__,
                        u"NULL Pointer@addGroupsToReport:Fail to findFieldInDatabase");
        raiseIfFailed(group->put_ConditionField(found));
        // Starts as a string type, so if get_Type leaves it unset the group is treated as one
        // without date or time options.
        OvFieldValueTypeEnum type = ovFieldValueTypeStringField;
        found->get_Type(&type);
        if (type == ovFieldValueTypeDateTimeField || type == ovFieldValueTypeTimeField) {
            ATL::CComPtr<IDispatch> options;
            raiseIfFailed(group->get_ConditionOptions(&options));
            ATL::CComQIPtr<ITOVDateTimeGroupOptions> dateTime(options);
            if (dateTime) raiseIfFailed(dateTime->put_DateTimeCondition(8));
        }
        LONG groupNumber = 0;
        // The group is added at index i, in schema order, and the number that comes back, not i
        // itself, is used to find the group's header area.
        raiseIfFailed(groups->Add(group, i, &groupNumber));
        const auto& descriptions = m_descFieldsForGroupVec[static_cast<std::size_t>(i)];
        LONG count = 0;
        if (descriptions) raiseIfFailed(descriptions->get_Count(&count));
        if (count > 0)
            raiseIfFailed(addDescFieldsToGroupHeader(groupNumber, count, descriptions, definition,
                                                     objects, database));
    }
    ATL::CComPtr<ITOVSortController> sorts;
    raiseIfFailed(dataDef->get_SortController(&sorts));
    if (!sorts) raiseFixedCode(E_POINTER);
    // Runs after all groups have been added, so that sort index i can refer to the group added at
    // i in the loop above.
    for (LONG i = 0; i < numOfFields; ++i) {
        ATL::CComVariant index(i);
        index.vt = VT_I4;
        // Only a descending order gives 1. Ascending and no-sort both give 0, so levels ordered
        // descending, no-sort, ascending are set to 1, 0, 0.
        const LONG direction =
            m_sortForGroupVec[static_cast<std::size_t>(i)] == LOVDSSortOrderDescending ? 1 : 0;
        raiseIfFailed(sorts->SetSortDirection(index, direction));
    }
    return S_OK;
}

HRESULT CReportLOVDataSource::addDescFieldsToGroupHeader(LONG groupNumber, LONG count,
                                                         ITOVFields* descFields,
                                                         ITOVReportDefinition* definition,
                                                         ITOVReportObjectController* objects,
                                                         ITOVDatabase* database) {
    if (definition == nullptr || objects == nullptr)
        raiseTraced(E_POINTER, __LINE__, u"NULL Pointer@addDescFieldsToGroupHeader");
    ATL::CComPtr<ITOVArea> area;
    raiseIfFailed(definition->GetGroupHeaderArea(groupNumber, &area));
    if (!area) raiseFixedCode(E_POINTER);
    ATL::CComPtr<ITOVSections> sections;
    raiseIfFailed(area->get_Sections(&sections));
    if (!sections) raiseFixedCode(E_POINTER);
    LONG lNumSections = 0;
    raiseIfFailed(sections->get_Count(&lNumSections));
    // The new group's header is expected to have exactly one section. The description objects all
    // go into item 0, so a header with more would have the others left alone.
    VEVID_ASSERT_MSG(lNumSections == 1, u"lNumSections == 1");
    ATL::CComVariant first(0L);
    first.vt = VT_I4;
    ATL::CComPtr<ITOVSection> section;
    raiseIfFailed(sections->get_Item(first, &section));
    for (LONG j = 0; j < count; ++j) {
        ATL::CComPtr<ITOVField> descField;
        raiseIfFailed(descFields->get_Item(j, &descField));
        ATL::CComPtr<ITOVField> found = fieldInDatabase(database, descField);
        // A description is optional for a group, so one the database does not know is left out:
        // with three fields and the second not found, two objects are added.
        if (!found) continue;
        auto object = createByClassId<ITOVFieldObject>(CLSID_TOVFieldObject);
        ATL::CComBSTR formula;
        raiseIfFailed(found->get_FormulaForm(&formula));
        // Takes the formula of the field found in the report's database, not that of the schema
        // field it was looked up from.
        raiseIfFailed(object->put_DataSource(formula));
        OvFieldValueTypeEnum type = ovFieldValueTypeUnknownField;
        found->get_Type(&type);
        raiseIfFailed(object->put_FieldValueType(type));
        ATL::CComQIPtr<IDispatch> reportObject(object);
        raiseIfFailed(objects->Add(reportObject, section, -1));
    }
    return S_OK;
}

// ---- Values --------------------------------------------------------------------------------

HRESULT CReportLOVDataSource::GetValues(ILOVContext* context, ITOVStrings* names,
                                        ITOVCursor** cursor) {
    constexpr const WCHAR* kMethod = u"CReportLOVDataSource::GetValues";
    if (cursor == nullptr) return lovargs::out(cursor, kMethod);
    // The arguments before the report is built; no names at all is the code of getLOV.
    const HRESULT checked = lovargs::request(context, names, E_UNEXPECTED, kMethod);
    if (FAILED(checked)) return checked;
    // Held for the whole request, so other callers that need the lock wait while the report is
    // built and the cursors are made. That keeps the document and the group lists from changing
    // midway.
    ObjectLock lock(this);
    return comBoundary([&]() -> HRESULT {
        // Read once in the object's life. The separate flag is needed because 0 is a usable
        // result, meaning no limit, and so cannot also mark a size not yet read.
        if (!m_lovMaxSizeRead) {
            m_lovMaxSize = getLOVMaxSize();
            m_lovMaxSizeRead = true;
        }
        const ULONG threadLocale = GetThreadLocale();
        // The document is tied to the locale it was built with. If a report was built under locale
        // 1033 and a thread running with 1031 calls, the flag is cleared and a new document is
        // built; another call with 1031 reuses it. The locale is stored before the build because
        // createReportDocument reads it.
        if (threadLocale != m_cachedLocaleID) {
            m_reportBuilt = false;
            m_cachedLocaleID = threadLocale;
        }
        if (!m_reportBuilt) raiseIfFailed(buildReport());
        ATL::CComPtr<ITOVCursor> result;
        // The result is collected in a local, and the caller's pointer is set only after success.
        // If a prompt is needed here, the built report is kept, so the repeated call goes straight
        // to the cursors.
        raiseIfFailed(getLOV(context, names, &result));
        *cursor = result.Detach();
        return S_OK;
    });
}

HRESULT CReportLOVDataSource::getLOV(ILOVContext* context, ITOVStrings* names,
                                     ITOVCursor** cursor) {
    if (!m_pDoc || names == nullptr || !m_spField)
        raiseTraced(E_UNEXPECTED, __LINE__, u"NULL Pointer@CReportLOVDataSource::getLOV");
    GroupPathList paths;
    // The paths come from the context together with the schema, and say which groups the cursors
    // are opened on; the metadata built next says which fields those cursors deliver. getCursors
    // uses one metadata object for all paths.
    raiseIfFailed(buildGroupPaths(context, m_spField, &paths));
    auto metadata = createByClassId<ITOVRowsetMetadata>(CLSID_TOVRowsetMetadata);
    ATL::CComPtr<ITOVDatabase> database;
    raiseIfFailed(m_pDoc->get_Database(&database), m_pDoc, IID_ITOVReportDocument);
    // The schema's fields name their tables by alias, as the report's groups find them.
    raiseIfFailed(buildRowsetMeta(database, names, m_spField, metadata, true));
    ATL::CComPtr<ITOVRowsetController> rowsets;
    raiseIfFailed(m_pDoc->get_RowsetController(&rowsets), m_pDoc, IID_ITOVReportDocument);
    raiseIfFailed(getCursors(rowsets, paths, metadata, cursor));
    return S_OK;
}

HRESULT CReportLOVDataSource::getCursors(ITOVRowsetController* rowsets,
                                         const std::vector<ATL::CComPtr<ITOVGroupPath>>& paths,
                                         ITOVRowsetMetadata* metadata, ITOVCursor** cursor) {
    if (!m_pDoc || rowsets == nullptr || metadata == nullptr)
        raiseTraced(E_UNEXPECTED, __LINE__, u"NULL Pointer@CReportLOVDataSource::getCursors");
    // Cursors are appended in the order of the paths. An empty path list gives an empty composite
    // and S_OK. If a later path fails, the composite is released with the cursors already in it
    // and the caller's pointer is not touched.
    auto composite = createByClassId<ITOVCompositeCursor>(CLSID_TOVCompositeCursor);
    for (const auto& path : paths) {
        // Has to come before CreateCursor, which fails when a parameter has no value. Nothing from
        // the previous path is reused: the controller and the fields are fetched again each time
        // round.
        RETURN_IF_FAILED(applyResolvedParameters());
        ATL::CComPtr<ITOVCursor> one;
        const HRESULT hr = rowsets->CreateCursor(path, metadata, 0, &one);
        if (hr == kParameterValuesMissing) {
            // The prompts must be in the handler before LOV_E_MISSING_INFO goes back, because the
            // client answers that code by calling GetMissingInfo. The remaining paths are not
            // tried.
            RETURN_IF_FAILED(addMissingParameterPrompts());
            return LOV_E_MISSING_INFO;
        }
        if (FAILED(hr)) return hr;
        raiseIfFailed(composite->AppendCursor(one));
    }
    *cursor = composite.Detach();
    return S_OK;
}

HRESULT CReportLOVDataSource::getParameterInfo(ATL::CComPtr<ITOVParameterController>& controller,
                                               ATL::CComPtr<ITOVFields>& fields) {
    if (!m_pDoc) raiseTraced(E_UNEXPECTED, __LINE__, u"NULL Document Pointer@getParameterInfo");
    ATL::CComPtr<ITOVDataDefController> dataDef;
    RETURN_IF_FAILED(m_pDoc->get_DataDefController(&dataDef));
    if (!dataDef) return E_POINTER;
    // The pointers are the caller's and may already be full; operator& below needs them empty. The
    // caller should use neither after a failure, as the first may have been set before the second
    // could be fetched.
    controller.Release();
    RETURN_IF_FAILED(dataDef->get_ParameterController(&controller));
    if (!controller) return E_POINTER;
    ATL::CComPtr<ITOVPropertyBag> options;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_TOVPropertyBag, nullptr, CLSCTX_ALL,
                                      IID_ITOVPropertyBag, reinterpret_cast<void**>(&options)));
    ATL::CComBSTR key(u"Options");
    if (!key) return E_OUTOFMEMORY;
    RETURN_IF_FAILED(options->put_LongValue(key, 3));
    fields.Release();
    return controller->GetParameterFields(options, &fields);
}

HRESULT CReportLOVDataSource::applyResolvedParameters() {
    ATL::CComPtr<ITOVParameterController> controller;
    ATL::CComPtr<ITOVFields> fields;
    RETURN_IF_FAILED(getParameterInfo(controller, fields));
    MissingInfoHandler* handler = getMissingInfoHandler();
    if (handler == nullptr) return E_OUTOFMEMORY;
    return handler->applyParameterAnswers(controller, fields);
}

HRESULT CReportLOVDataSource::addMissingParameterPrompts() {
    ATL::CComPtr<ITOVParameterController> controller;
    ATL::CComPtr<ITOVFields> fields;
    RETURN_IF_FAILED(getParameterInfo(controller, fields));
    MissingInfoHandler* handler = getMissingInfoHandler();
    if (handler == nullptr) return E_OUTOFMEMORY;
    // Only the parameters still without values: those answered already hold theirs, and
    // asking for them again would only repeat the question.
    ATL::CComPtr<ITOVFields> missing;
    RETURN_IF_FAILED(CoCreateInstance(CLSID_TOVFields, nullptr, CLSCTX_ALL, IID_ITOVFields,
                                      reinterpret_cast<void**>(&missing)));
    LONG count = 0;
    if (fields) RETURN_IF_FAILED(fields->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<ITOVField> field;
        RETURN_IF_FAILED(fields->get_Item(i, &field));
        ATL::CComQIPtr<ITOVParameterField> parameter(field);
        ATL::CComPtr<ITOVValues> values;
        if (parameter) RETURN_IF_FAILED(parameter->get_CurrentValues(&values));
        // Stays 0 when the field offers no parameter interface or has no values collection, so
        // such a field is asked for as well. For three parameters holding 1, 0 and 2 values, only
        // the second goes into the prompt.
        LONG valueCount = 0;
        if (values) RETURN_IF_FAILED(values->get_Count(&valueCount));
        if (valueCount == 0) RETURN_IF_FAILED(missing->Add(field));
    }
    return handler->addMissingParameterGroups(missing);
}
