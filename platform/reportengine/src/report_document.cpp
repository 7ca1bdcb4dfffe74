#include "report_document.h"

#include "report_objects.h"
#include "report_query.h"

namespace reportengine {

namespace {

using StatePtr = std::shared_ptr<ReportState>;

// What every controller holds: the report it works on.
template <class Derived>
class ATL_NO_VTABLE ControllerOf : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel> {
public:
    void attach(StatePtr report) { m_report = std::move(report); }

protected:
    StatePtr m_report;
};

class ATL_NO_VTABLE CDatabaseController
    : public ControllerOf<CDatabaseController>,
      public ATL::IDispatchImpl<ITOVDatabaseController, &IID_ITOVDatabaseController,
                                &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CDatabaseController)
    COM_INTERFACE_ENTRY(ITOVDatabaseController)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT AddTable(ITOVTable* table, VARIANT) override {
        return guarded(IID_ITOVDatabaseController, [&]() -> HRESULT {
            if (table == nullptr) fail(E_INVALIDARG, u"A table to add is required.");
            addTable(*m_report, table);
            return S_OK;
        });
    }
    HRESULT AddTableJoin(ITOVTableJoin* join) override {
        return guarded(IID_ITOVDatabaseController, [&]() -> HRESULT {
            if (join == nullptr) fail(E_INVALIDARG, u"A join to add is required.");
            std::lock_guard<std::mutex> lock(m_report->lock);
            m_report->joins.emplace_back(join);
            return S_OK;
        });
    }
};

class ATL_NO_VTABLE CGroupController
    : public ControllerOf<CGroupController>,
      public ATL::IDispatchImpl<ITOVGroupController, &IID_ITOVGroupController, &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CGroupController)
    COM_INTERFACE_ENTRY(ITOVGroupController)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // The group number is the group's place: groups are numbered from 0 in their order.
    HRESULT Add(ITOVGroup* group, LONG position, LONG* groupNumber) override {
        return guarded(IID_ITOVGroupController, [&]() -> HRESULT {
            if (group == nullptr) fail(E_INVALIDARG, u"A group to add is required.");
            ReportGroup entry;
            entry.group = group;
            ATL::CComPtr<ITOVSection> header;
            check(makeObject<CTOVSection>(&header));
            entry.header = header;
            std::lock_guard<std::mutex> lock(m_report->lock);
            auto& groups = m_report->groups;
            if (position < -1 || position > static_cast<LONG>(groups.size()))
                fail(E_INVALIDARG,
                     u"A group goes at a place from 0 to the number of groups, or -1.");
            const std::size_t at =
                position == -1 ? groups.size() : static_cast<std::size_t>(position);
            groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(at), entry);
            for (std::size_t i = 0; i < groups.size(); ++i) {
                auto* section = static_cast<CTOVSection*>(groups[i].header.p);
                section->setName(u"GroupHeaderSection" + win32::fromUtf8(std::to_string(i + 1)));
            }
            if (groupNumber != nullptr) *groupNumber = static_cast<LONG>(at);
            return S_OK;
        });
    }
};

class ATL_NO_VTABLE CSortController
    : public ControllerOf<CSortController>,
      public ATL::IDispatchImpl<ITOVSortController, &IID_ITOVSortController, &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CSortController)
    COM_INTERFACE_ENTRY(ITOVSortController)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // A group's sort: the sort with the group's number.
    HRESULT SetSortDirection(VARIANT index, LONG direction) override {
        return guarded(IID_ITOVSortController, [&]() -> HRESULT {
            ATL::CComVariant number;
            if (FAILED(number.ChangeType(VT_I4, &index)))
                fail(E_INVALIDARG, u"A sort is given by its number.");
            if (direction != 0 && direction != 1)
                fail(E_INVALIDARG, u"A sort direction is 0 (ascending) or 1 (descending).");
            std::lock_guard<std::mutex> lock(m_report->lock);
            if (number.lVal < 0 || number.lVal >= static_cast<LONG>(m_report->groups.size()))
                fail(DISP_E_BADINDEX, u"No sort with that number.");
            m_report->groups[static_cast<std::size_t>(number.lVal)].direction = direction;
            return S_OK;
        });
    }
};

class ATL_NO_VTABLE CParameterController
    : public ControllerOf<CParameterController>,
      public ATL::IDispatchImpl<ITOVParameterController, &IID_ITOVParameterController,
                                &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CParameterController)
    COM_INTERFACE_ENTRY(ITOVParameterController)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // The report's own parameter fields, in the order the database declares them.
    HRESULT GetParameterFields(ITOVPropertyBag*, ITOVFields** fields) override {
        return guarded(IID_ITOVParameterController, [&]() -> HRESULT {
            if (fields == nullptr) return E_POINTER;
            *fields = nullptr;
            auto list = createObject<ITOVFields>(CLSID_TOVFields);
            std::vector<ReportParameter> parameters;
            {
                std::lock_guard<std::mutex> lock(m_report->lock);
                parameters = m_report->parameters;
            }
            for (const auto& p : parameters) check(list->Add(p.field));
            *fields = list.Detach();
            return S_OK;
        });
    }
    HRESULT SetCurrentValues(BSTR, BSTR parameterName, ITOVValues* values) override {
        return guarded(IID_ITOVParameterController, [&]() -> HRESULT {
            std::vector<ReportParameter> parameters;
            {
                std::lock_guard<std::mutex> lock(m_report->lock);
                parameters = m_report->parameters;
            }
            for (const auto& p : parameters) {
                ATL::CComBSTR name;
                check(p.field->get_Name(&name));
                if (bstrView(name) == bstrView(parameterName))
                    return p.field->put_CurrentValues(values);
            }
            fail(E_INVALIDARG, u"The report has no parameter of that name.");
        });
    }
};

class ATL_NO_VTABLE CDataDefController
    : public ControllerOf<CDataDefController>,
      public ATL::IDispatchImpl<ITOVDataDefController, &IID_ITOVDataDefController,
                                &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CDataDefController)
    COM_INTERFACE_ENTRY(ITOVDataDefController)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT get_GroupController(ITOVGroupController** controller) override {
        return made<CGroupController>(controller);
    }
    // The data definition is the report's database seen as a whole.
    HRESULT get_DataDefinition(IDispatch** definition) override {
        if (definition == nullptr) return E_POINTER;
        std::lock_guard<std::mutex> lock(m_report->lock);
        return m_report->database.QueryInterface(definition);
    }
    HRESULT get_Database(ITOVDatabase** database) override {
        if (database == nullptr) return E_POINTER;
        std::lock_guard<std::mutex> lock(m_report->lock);
        return m_report->database.CopyTo(database);
    }
    HRESULT get_SortController(ITOVSortController** controller) override {
        return made<CSortController>(controller);
    }
    HRESULT get_ParameterController(ITOVParameterController** controller) override {
        return made<CParameterController>(controller);
    }

private:
    template <class C, class I>
    HRESULT made(I** out) {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        return guarded(IID_ITOVDataDefController,
                       [&]() { return makeObject<C>(out, [&](C& c) { c.attach(m_report); }); });
    }
};

class ATL_NO_VTABLE CReportDefinition
    : public ControllerOf<CReportDefinition>,
      public ATL::IDispatchImpl<ITOVReportDefinition, &IID_ITOVReportDefinition, &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CReportDefinition)
    COM_INTERFACE_ENTRY(ITOVReportDefinition)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT GetGroupHeaderArea(LONG groupNumber, ITOVArea** area) override {
        return guarded(IID_ITOVReportDefinition, [&]() -> HRESULT {
            if (area == nullptr) return E_POINTER;
            *area = nullptr;
            ATL::CComPtr<ITOVSection> header;
            {
                std::lock_guard<std::mutex> lock(m_report->lock);
                if (groupNumber < 0 || groupNumber >= static_cast<LONG>(m_report->groups.size()))
                    fail(DISP_E_BADINDEX, u"No group with that number.");
                header = m_report->groups[static_cast<std::size_t>(groupNumber)].header;
            }
            ATL::CComPtr<ITOVSections> sections;
            check(makeObject<CTOVSections>(&sections,
                                           [&](CTOVSections& s) { s.setSection(header); }));
            return makeObject<CTOVArea>(area, [&](CTOVArea& a) { a.setSections(sections); });
        });
    }
};

class ATL_NO_VTABLE CReportObjectController
    : public ControllerOf<CReportObjectController>,
      public ATL::IDispatchImpl<ITOVReportObjectController, &IID_ITOVReportObjectController,
                                &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CReportObjectController)
    COM_INTERFACE_ENTRY(ITOVReportObjectController)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    // Objects go after those already in the section (-1, or the number of objects there).
    HRESULT Add(IDispatch* reportObject, ITOVSection* section, LONG position) override {
        return guarded(IID_ITOVReportObjectController, [&]() -> HRESULT {
            if (reportObject == nullptr || section == nullptr)
                fail(E_INVALIDARG, u"A report object and its section are required.");
            ATL::CComPtr<ITOVIndexedCollection> objects;
            check(section->get_ReportObjects(&objects));
            LONG count = 0;
            check(objects->get_Count(&count));
            if (position != -1 && position != count)
                fail(E_INVALIDARG, u"Report objects are added after those in the section.");
            return objects->Add(reportObject);
        });
    }
};

class ATL_NO_VTABLE CReportDefController
    : public ControllerOf<CReportDefController>,
      public ATL::IDispatchImpl<ITOVReportDefController, &IID_ITOVReportDefController,
                                &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CReportDefController)
    COM_INTERFACE_ENTRY(ITOVReportDefController)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT get_ReportDefinition(ITOVReportDefinition** definition) override {
        return made<CReportDefinition>(definition);
    }
    HRESULT get_ReportObjectController(ITOVReportObjectController** controller) override {
        return made<CReportObjectController>(controller);
    }

private:
    template <class C, class I>
    HRESULT made(I** out) {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        return guarded(IID_ITOVReportDefController,
                       [&]() { return makeObject<C>(out, [&](C& c) { c.attach(m_report); }); });
    }
};

class ATL_NO_VTABLE CRowsetController
    : public ControllerOf<CRowsetController>,
      public ATL::IDispatchImpl<ITOVRowsetController, &IID_ITOVRowsetController, &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CRowsetController)
    COM_INTERFACE_ENTRY(ITOVRowsetController)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    HRESULT CreateCursor(ITOVGroupPath* groupPath, ITOVRowsetMetadata* metadata, LONG,
                         ITOVCursor** cursor) override {
        return guarded(IID_ITOVRowsetController, [&]() -> HRESULT {
            if (cursor == nullptr) return E_POINTER;
            *cursor = nullptr;
            if (groupPath == nullptr || metadata == nullptr)
                fail(E_INVALIDARG, u"A cursor needs a group path and rowset metadata.");
            *cursor = runCursor(*m_report, groupPath, metadata).Detach();
            return S_OK;
        });
    }
};

}  // namespace

HRESULT CTOVReportDocument::FinalConstruct() {
    m_location = u"inproc:multithreaded";
    return makeObject<CTOVReportOptions>(&m_options);
}

std::shared_ptr<ReportState> CTOVReportDocument::report() {
    ObjectLock lock(this);
    return m_report;
}

std::shared_ptr<ReportState> CTOVReportDocument::openReport() {
    auto r = report();
    if (!r) fail(E_UNEXPECTED, u"The document holds no report: call NewReport first.");
    return r;
}

HRESULT CTOVReportDocument::get_ReportEngineLocation(BSTR* location) {
    return guarded(IID_ITOVReportDocument, [&]() -> HRESULT {
        if (location == nullptr) return E_POINTER;
        ObjectLock lock(this);
        *location = copyBstr(m_location);
        return S_OK;
    });
}

HRESULT CTOVReportDocument::put_ReportEngineLocation(BSTR location) {
    return guarded(IID_ITOVReportDocument, [&]() -> HRESULT {
        const auto text = bstrView(location);
        if (text != u"inproc:multithreaded" && text != u"inproc")
            fail(E_INVALIDARG, u"Only the in-process report engine runs here.");
        ObjectLock lock(this);
        assignBstr(m_location, location);
        return S_OK;
    });
}

HRESULT CTOVReportDocument::get_LocaleID(ULONG* localeId) {
    if (localeId == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *localeId = m_localeId;
    return S_OK;
}

HRESULT CTOVReportDocument::put_LocaleID(ULONG localeId) {
    ObjectLock lock(this);
    m_localeId = localeId;
    return S_OK;
}

HRESULT CTOVReportDocument::NewReport() {
    return guarded(IID_ITOVReportDocument, [&]() -> HRESULT {
        auto fresh = std::make_shared<ReportState>();
        fresh->database = createObject<ITOVDatabase>(CLSID_TOVDatabase);
        fresh->recordLimit =
            static_cast<CTOVReportOptions*>(held(this, m_options).p)->values().recordLimit;
        std::shared_ptr<ReportState> previous;  // released outside the lock
        ObjectLock lock(this);
        previous = m_report;
        m_report = fresh;
        return S_OK;
    });
}

HRESULT CTOVReportDocument::get_ReportOptions(ITOVReportOptions** options) {
    if (options == nullptr) return E_POINTER;
    *options = nullptr;
    return held(this, m_options)->Clone(VARIANT_TRUE, options);
}

HRESULT CTOVReportDocument::put_ReportOptions(ITOVReportOptions* options) {
    return guarded(IID_ITOVReportDocument, [&]() -> HRESULT {
        if (options == nullptr) fail(E_INVALIDARG, u"Report options are required.");
        CTOVReportOptions::Values v;
        check(options->get_GroupOnServer(&v.groupOnServer));
        check(options->get_SortOnServer(&v.sortOnServer));
        check(options->get_KeepDetailRecords(&v.keepDetailRecords));
        check(options->get_RecordLimit(&v.recordLimit));
        if (v.recordLimit < 0) fail(E_INVALIDARG, u"A record limit is 0 or more.");
        static_cast<CTOVReportOptions*>(held(this, m_options).p)->setValues(v);
        if (auto r = report()) {
            std::lock_guard<std::mutex> lock(r->lock);
            r->recordLimit = v.recordLimit;
        }
        return S_OK;
    });
}

namespace {

template <class C, class I>
HRESULT controller(REFIID iid, const std::shared_ptr<ReportState>& r, I** out) {
    return guarded(iid, [&]() { return makeObject<C>(out, [&](C& c) { c.attach(r); }); });
}

}  // namespace

HRESULT CTOVReportDocument::get_DatabaseController(ITOVDatabaseController** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return guarded(IID_ITOVReportDocument, [&]() {
        return controller<CDatabaseController>(IID_ITOVReportDocument, openReport(), out);
    });
}

HRESULT CTOVReportDocument::get_DataDefController(ITOVDataDefController** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return guarded(IID_ITOVReportDocument, [&]() {
        return controller<CDataDefController>(IID_ITOVReportDocument, openReport(), out);
    });
}

HRESULT CTOVReportDocument::get_ReportDefController(ITOVReportDefController** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return guarded(IID_ITOVReportDocument, [&]() {
        return controller<CReportDefController>(IID_ITOVReportDocument, openReport(), out);
    });
}

HRESULT CTOVReportDocument::get_RowsetController(ITOVRowsetController** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return guarded(IID_ITOVReportDocument, [&]() {
        return controller<CRowsetController>(IID_ITOVReportDocument, openReport(), out);
    });
}

HRESULT CTOVReportDocument::get_Database(ITOVDatabase** database) {
    if (database == nullptr) return E_POINTER;
    *database = nullptr;
    return guarded(IID_ITOVReportDocument, [&]() -> HRESULT {
        auto r = openReport();
        std::lock_guard<std::mutex> lock(r->lock);
        return r->database.CopyTo(database);
    });
}

}  // namespace reportengine
