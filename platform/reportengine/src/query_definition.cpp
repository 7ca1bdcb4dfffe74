#include "query_definition.h"

#include "msxml/msxml.h"

namespace reportengine {

namespace {

constexpr persist::Member kLinkMembers[] = {
    {u"SourceField", persist::MemberKind::Object, &IID_ITOVField},
    {u"TargetField", persist::MemberKind::Object, &IID_ITOVField},
    {u"LinkOperator", persist::MemberKind::Long, nullptr},
};

constexpr persist::Member kJoinMembers[] = {
    {u"SourceTableAlias", persist::MemberKind::String, nullptr},
    {u"TargetTableAlias", persist::MemberKind::String, nullptr},
    {u"Link", persist::MemberKind::ObjectItems, &IID_ITOVQueryLink},
    {u"JoinKind", persist::MemberKind::Long, nullptr},
};

constexpr persist::Member kDefinitionMembers[] = {
    {u"Table", persist::MemberKind::ObjectItems, &IID_ITOVTable},
    {u"Join", persist::MemberKind::ObjectItems, &IID_ITOVQueryJoin},
};

std::vector<ATL::CComPtr<IUnknown>> asUnknowns(const auto& items) {
    return std::vector<ATL::CComPtr<IUnknown>>(items.begin(), items.end());
}

}  // namespace

// ---- CTOVQueryLink ------------------------------------------------------------------------

HRESULT CTOVQueryLink::get_SourceField(ITOVField** field) {
    return readObject(this, m_source, field);
}
HRESULT CTOVQueryLink::put_SourceField(ITOVField* field) {
    return writeObject(this, m_source, field);
}
HRESULT CTOVQueryLink::get_TargetField(ITOVField** field) {
    return readObject(this, m_target, field);
}
HRESULT CTOVQueryLink::put_TargetField(ITOVField* field) {
    return writeObject(this, m_target, field);
}
HRESULT CTOVQueryLink::get_LinkOperator(LONG* linkOperator) {
    return readValue(this, m_operator, linkOperator);
}
HRESULT CTOVQueryLink::put_LinkOperator(LONG linkOperator) {
    return writeValue(this, m_operator, linkOperator);
}

std::span<const persist::Member> CTOVQueryLink::members() const {
    return kLinkMembers;
}
LONG CTOVQueryLink::getLong(std::size_t) {
    return held(this, m_operator);
}
void CTOVQueryLink::setLong(std::size_t, LONG value) {
    writeValue(this, m_operator, value);
}
std::vector<ATL::CComPtr<IUnknown>> CTOVQueryLink::getObjects(std::size_t index) {
    return {ATL::CComPtr<IUnknown>(held(this, index == 0 ? m_source : m_target))};
}
void CTOVQueryLink::setObject(std::size_t index, IUnknown* value) {
    persist::check(
        writeObject(this, index == 0 ? m_source : m_target, static_cast<ITOVField*>(value)));
}

// ---- CTOVQueryJoin ------------------------------------------------------------------------

HRESULT CTOVQueryJoin::FinalConstruct() {
    return guarded(IID_ITOVQueryJoin, [&]() { return makeObject<CTOVQueryLinks>(&m_links); });
}

HRESULT CTOVQueryJoin::get_SourceTableAlias(BSTR* alias) {
    return readText(this, IID_ITOVQueryJoin, m_sourceAlias, alias);
}
HRESULT CTOVQueryJoin::put_SourceTableAlias(BSTR alias) {
    return writeText(this, IID_ITOVQueryJoin, m_sourceAlias, alias);
}
HRESULT CTOVQueryJoin::get_TargetTableAlias(BSTR* alias) {
    return readText(this, IID_ITOVQueryJoin, m_targetAlias, alias);
}
HRESULT CTOVQueryJoin::put_TargetTableAlias(BSTR alias) {
    return writeText(this, IID_ITOVQueryJoin, m_targetAlias, alias);
}
HRESULT CTOVQueryJoin::get_Links(ITOVQueryLinks** links) {
    return readObject(this, m_links, links);
}
HRESULT CTOVQueryJoin::get_JoinKind(LONG* kind) {
    return readValue(this, m_kind, kind);
}
HRESULT CTOVQueryJoin::put_JoinKind(LONG kind) {
    return writeValue(this, m_kind, kind);
}

std::span<const persist::Member> CTOVQueryJoin::members() const {
    return kJoinMembers;
}
ATL::CComBSTR CTOVQueryJoin::getString(std::size_t index) {
    return held(this, index == 0 ? m_sourceAlias : m_targetAlias);
}
void CTOVQueryJoin::setString(std::size_t index, BSTR value) {
    persist::check(
        writeText(this, IID_ITOVQueryJoin, index == 0 ? m_sourceAlias : m_targetAlias, value));
}
LONG CTOVQueryJoin::getLong(std::size_t) {
    return held(this, m_kind);
}
void CTOVQueryJoin::setLong(std::size_t, LONG value) {
    writeValue(this, m_kind, value);
}
std::vector<ATL::CComPtr<IUnknown>> CTOVQueryJoin::getObjects(std::size_t) {
    return asUnknowns(itemsOf<ITOVQueryLink>(held(this, m_links).p));
}
void CTOVQueryJoin::setObject(std::size_t, IUnknown* value) {
    persist::check(held(this, m_links)->Add(static_cast<ITOVQueryLink*>(value)));
}
void CTOVQueryJoin::clearItems(std::size_t) {
    ATL::CComPtr<ITOVQueryLinks> fresh;
    persist::check(makeObject<CTOVQueryLinks>(&fresh));
    persist::check(writeObject(this, m_links, fresh.p));
}

// ---- CTOVQueryDefinition ------------------------------------------------------------------

HRESULT CTOVQueryDefinition::FinalConstruct() {
    return guarded(IID_ITOVQueryDefinition, [&]() -> HRESULT {
        m_tables = createObject<ITOVDatabase>(CLSID_TOVDatabase);
        return makeObject<CTOVQueryJoins>(&m_joins);
    });
}

HRESULT CTOVQueryDefinition::Clone(VARIANT_BOOL deepClone, ITOVQueryDefinition** clone) {
    return guarded(IID_ITOVQueryDefinition, [&]() -> HRESULT {
        if (clone == nullptr) return E_POINTER;
        *clone = nullptr;
        ATL::CComPtr<ITOVQueryDefinition> copy;
        check(makeObject<CTOVQueryDefinition>(&copy));
        auto* target = static_cast<CTOVQueryDefinition*>(copy.p);
        if (deepClone != VARIANT_FALSE) {
            // Through a document element of its own, as the definition is saved with a
            // host's document: every nested object is made anew.
            auto document = createObject<IXMLDOMDocument>(CLSID_DOMDocument40);
            ATL::CComPtr<IXMLDOMElement> root;
            check(document->createElement(ATL::CComBSTR(u"QueryDefinition"), &root));
            check(
                root->setAttribute(ATL::CComBSTR(u"xmlns:xsi"),
                                   ATL::CComVariant(u"http://www.w3.org/2001/XMLSchema-instance")));
            check(document->putref_documentElement(root));
            check(persist::saveToElement(*this, root, nullptr));
            check(persist::loadFromElement(*target, copy, root, nullptr));
        } else {
            for (std::size_t member = 0; member < 2; ++member)
                for (const auto& item : getObjects(member)) target->setObject(member, item);
        }
        *clone = copy.Detach();
        return S_OK;
    });
}

HRESULT CTOVQueryDefinition::get_Tables(ITOVTables** tables) {
    return guarded(IID_ITOVQueryDefinition, [&]() -> HRESULT {
        if (tables == nullptr) return E_POINTER;
        *tables = nullptr;
        return held(this, m_tables)->get_Tables(tables);
    });
}

HRESULT CTOVQueryDefinition::get_TableJoin(ITOVQueryJoins** joins) {
    return readObject(this, m_joins, joins);
}

std::span<const persist::Member> CTOVQueryDefinition::members() const {
    return kDefinitionMembers;
}

std::vector<ATL::CComPtr<IUnknown>> CTOVQueryDefinition::getObjects(std::size_t index) {
    if (index == 1) return asUnknowns(itemsOf<ITOVQueryJoin>(held(this, m_joins).p));
    ATL::CComPtr<ITOVTables> tables;
    check(held(this, m_tables)->get_Tables(&tables));
    return asUnknowns(itemsOf<ITOVTable>(tables.p));
}

void CTOVQueryDefinition::setObject(std::size_t index, IUnknown* value) {
    if (index == 1) {
        persist::check(held(this, m_joins)->Add(static_cast<ITOVQueryJoin*>(value)));
        return;
    }
    ATL::CComPtr<ITOVTables> tables;
    check(held(this, m_tables)->get_Tables(&tables));
    persist::check(tables->Add(static_cast<ITOVTable*>(value)));
}

void CTOVQueryDefinition::clearItems(std::size_t index) {
    if (index == 1) {
        ATL::CComPtr<ITOVQueryJoins> fresh;
        persist::check(makeObject<CTOVQueryJoins>(&fresh));
        persist::check(writeObject(this, m_joins, fresh.p));
        return;
    }
    auto fresh = createObject<ITOVDatabase>(CLSID_TOVDatabase);
    persist::check(writeObject(this, m_tables, fresh.p));
}

}  // namespace reportengine
