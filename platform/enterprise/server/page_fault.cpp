#include "page_fault.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "com_support.h"
#include "typelib/tov_cursor_slots.h"

namespace enterprise::server {

namespace {

[[noreturn]] void throwAt(std::string_view step) {
    throw std::runtime_error("page server fault at " + std::string(step));
}

HRESULT failAt(std::string_view step, const StepFault& fault, REFIID iid) {
    return setError(fault.hr, iid,
                    u"Page server: " + win32::fromUtf8(std::string(step)) + u" failed.");
}

// Forwards to the records' cursor; past the first record its moves act out the fault.
class ATL_NO_VTABLE CFaultyRowset
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::IDispatchImpl<TOVCursorReservedSlots<ITOVCursor>, &IID_ITOVCursor,
                                 &kNoTypeLibrary> {
public:
    BEGIN_COM_MAP(CFaultyRowset)
    COM_INTERFACE_ENTRY(ITOVCursor)
    COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    void init(ITOVCursor* records, const StepFault& fault) {
        m_records = records;
        m_fault = fault;
    }

    HRESULT get_CurrentRecord(ITOVRecord** record) override {
        if (m_fault.kind != StepFault::Kind::Null) return m_records->get_CurrentRecord(record);
        if (record == nullptr) return E_POINTER;
        *record = nullptr;
        return S_OK;
    }
    HRESULT MoveFirst() override { return m_records->MoveFirst(); }
    HRESULT MoveLast() override { return m_records->MoveLast(); }
    HRESULT MoveNext(VARIANT_BOOL* more) override {
        if (m_fault.kind == StepFault::Kind::Throw) throwAt("rowset");
        if (m_fault.kind == StepFault::Kind::Fail) return failAt("rowset", m_fault, IID_ITOVCursor);
        return m_records->MoveNext(more);
    }
    HRESULT MovePrevious(VARIANT_BOOL* more) override { return m_records->MovePrevious(more); }
    HRESULT MoveTo(LONG index, LONG reserved) override {
        return m_records->MoveTo(index, reserved);
    }
    HRESULT AddNew() override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT get_RecordCount(LONG* count) override { return m_records->get_RecordCount(count); }
    HRESULT get_IsTotalRecordKnown(VARIANT_BOOL* known) override {
        return m_records->get_IsTotalRecordKnown(known);
    }
    HRESULT get_CurrentRecordNumber(LONG* number) override {
        return m_records->get_CurrentRecordNumber(number);
    }
    HRESULT get_IsEOF(VARIANT_BOOL* eof) override { return m_records->get_IsEOF(eof); }

private:
    ATL::CComPtr<ITOVCursor> m_records;
    StepFault m_fault{StepFault::Kind::Fail, E_FAIL};
};

}  // namespace

std::optional<StepFault> faultAt(std::string_view step) {
    const char* setting = std::getenv("OVPAGESERVER_FAULT");
    if (setting == nullptr) return std::nullopt;
    const std::string_view text(setting);
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos || text.substr(0, blank) != step) return std::nullopt;
    const std::string fault(text.substr(blank + 1));
    if (fault == "null") return StepFault{StepFault::Kind::Null, S_OK};
    if (fault == "throw") return StepFault{StepFault::Kind::Throw, S_OK};
    char* end = nullptr;
    const unsigned long code = std::strtoul(fault.c_str(), &end, 16);
    const auto hr = static_cast<HRESULT>(static_cast<std::uint32_t>(code));
    if (end == fault.c_str() || *end != '\0' || !FAILED(hr)) return std::nullopt;
    return StepFault{StepFault::Kind::Fail, hr};
}

HRESULT pageServerFault(std::string_view step, REFIID iid, bool& null) {
    null = false;
    const std::optional<StepFault> fault = faultAt(step);
    if (!fault) return S_OK;
    switch (fault->kind) {
        case StepFault::Kind::Null:
            null = true;
            return S_OK;
        case StepFault::Kind::Throw:
            throwAt(step);
        case StepFault::Kind::Fail:
            break;
    }
    return failAt(step, *fault, iid);
}

HRESULT faultyRowset(ITOVCursor* records, const StepFault& fault, ITOVCursor** out) {
    return makeObject<CFaultyRowset>(out, [&](CFaultyRowset& r) { r.init(records, fault); });
}

}  // namespace enterprise::server
