// MissingInfoHandler: what a data source cannot fetch until the host supplies it (database
// logons and report parameter values), kept as prompt groups of the platform's prompt model.
// A request that lacks something adds groups to the missing set; the host reads that set with
// GetMissingInfo, answers and hands the groups back with SetMissingInfo; later requests apply
// the answered set to their connections and parameters.
//
// A group is known by its name alone: "Logon:" groups name a connection by its driver, server
// and database, "Parameter:" groups a parameter by its name, value type and description.
//
// Not a COM object, and not locked: its owner calls it under its own lock. Every operation
// returns the first failing HRESULT of the platform objects as it came; changes made before a
// failure stay. No prompt value (it may be a password) is ever traced.
#pragma once

#include "atl/combstr.h"
#include "atl/comptr.h"
#include "typelib/ovlovlib.h"
#include "typelib/prompt.h"

class MissingInfoHandler {
public:
    // localeId: the owner's locale when the handler is made; the prompt descriptions of the
    // logon groups are read in it.
    explicit MissingInfoHandler(ULONG localeId);
    virtual ~MissingInfoHandler();
    MissingInfoHandler(const MissingInfoHandler&) = delete;
    MissingInfoHandler& operator=(const MissingInfoHandler&) = delete;

    ULONG localeId() const { return m_localeId; }
    // The two sets as they stand (null until first needed), for the owner's requests.
    IPromptGroups* missingGroups() const { return m_spMissingGroups; }
    IPromptGroups* answeredGroups() const { return m_spAnsweredGroups; }

    // ---- The exchange with the host ----------------------------------------------------------

    // *groups := the missing set itself, with a reference for the caller; null (and S_OK) when
    // nothing is missing. A null groups: E_POINTER.
    HRESULT getPromptGroups(IPromptGroups** groups);
    // The host's answers: taken out of the missing set by name and stored, as copies of
    // their own, in the answered set; a later answer of a name replaces the earlier one and
    // moves to the end. An empty collection changes nothing; null: E_POINTER.
    HRESULT setPromptGroups(IPromptGroups* answers);

    // ---- Groups and prompts ------------------------------------------------------------------

    // For each source group, in order: the first target group of the same name is removed,
    // and when add, the source group itself is appended to the target.
    HRESULT mergePromptGroups(ATL::CComPtr<IPromptGroups>& target,
                              ATL::CComPtr<IPromptGroups>& source, bool add);
    // The first group of the set named name, or alternativeName when that is not empty. Not
    // found: S_OK, *group untouched, *index 0.
    HRESULT findPromptGroup(BSTR name, ATL::CComPtr<IPromptGroups>& set, LONG* index,
                            IPromptGroup** group, BSTR alternativeName);
    // The first prompt of the group named name; not found: S_OK, *prompt untouched.
    HRESULT findPrompt(BSTR name, ATL::CComPtr<IPromptGroup>& group, IPrompt** prompt);
    // A new prompt with Name, Description (the name when empty) and ValueType.
    HRESULT createPrompt(BSTR name, BSTR description, ParameterValueType type, IPrompt** prompt);
    // Makes text the prompt's one discrete value.
    HRESULT setPromptStringValue(ATL::CComPtr<IPrompt>& prompt, BSTR text, bool allowCustom);
    // The text of the prompt's first value, which must be discrete.
    HRESULT getPromptStringValue(ATL::CComPtr<IPrompt>& prompt, BSTR* text);
    // That text as a value of the prompt's ValueType.
    HRESULT getPromptTypedValue(ATL::CComPtr<IPrompt>& prompt, VARIANT* value);

    // ---- Names and type maps -----------------------------------------------------------------

    // "Parameter:" + name + ";" + value-type name + ";" + description + ";".
    HRESULT buildParameterGroupName(ATL::CComPtr<ITOVField>& field, BSTR* name, BSTR* description,
                                    BSTR* groupName);
    static HRESULT getFieldValueTypeName(OvFieldValueTypeEnum type, BSTR* name);
    HRESULT toPromptRangeBoundType(LONG reportBoundType, LONG* promptBoundType);
    HRESULT toReportRangeBoundType(LONG promptBoundType,
                                   OvRangeValueBoundTypeEnum* reportBoundType);
    // 0 to 6 unchanged, anything else 0.
    ParameterValueType checkParameterValueType(LONG value);
    static HRESULT fieldTypeToParameterValueType(OvFieldValueTypeEnum type,
                                                 ParameterValueType* valueType);
    static HRESULT parameterValueTypeToFieldType(ParameterValueType valueType,
                                                 OvFieldValueTypeEnum* type);
    // Minimum and maximum of a parameter field by its type.
    HRESULT setDefaultParameterLimits(ITOVParameterField* field);

    // ---- Logon groups ------------------------------------------------------------------------

    // The connection's server, driver and database texts and its two group names.
    HRESULT buildLogonGroupNames(ATL::CComPtr<ITOVConnectionInfo>& connection, BSTR* server,
                                 BSTR* driver, BSTR* database, BSTR* longGroupName,
                                 BSTR* shortGroupName);
    // Adds the connection's logon group to the missing set, or refreshes it there.
    HRESULT addMissingLogonGroup(ATL::CComPtr<ITOVConnectionInfo>& connection);
    // Writes the answers of the group into the connection.
    HRESULT applyLogonPrompts(ATL::CComPtr<IPromptGroup>& group,
                              ATL::CComPtr<ITOVConnectionInfo>& connection);
    // Applies the connection's answered group, if any (*resolved 1, else 0). For the query
    // driver the caller's reference may be replaced by the nested connection.
    HRESULT resolveConnectionInfo(ATL::CComPtr<ITOVConnectionInfo>& connection, SHORT* resolved);
    // A new connection of kind 5 for each answered logon group; null when there is none.
    HRESULT buildConnectionInfosFromLogonGroups(ITOVConnectionInfos** connections);

    // ---- Parameter groups --------------------------------------------------------------------

    // Prompt values for the parameter values; descriptions, when given, receives one
    // discrete value per converted value holding its description.
    HRESULT convertParameterValue(ITOVValues* values, ParameterValueType valueType,
                                  IValues* descriptions, IValues** promptValues);
    HRESULT buildParameterPrompt(ATL::CComPtr<ITOVParameterField>& field,
                                 ATL::CComPtr<IPrompt>& prompt);
    // One "Parameter:" group per parameter of fields that is not yet missing.
    HRESULT addMissingParameterGroups(ATL::CComPtr<ITOVFields>& fields);

    // ---- Parameter answers -------------------------------------------------------------------

    HRESULT storeAnsweredGroups(ATL::CComPtr<IPromptGroups>& answered, IPromptGroups* answers);
    // Report values for the prompt values (null: an empty list).
    HRESULT convertPromptValue(IValues* promptValues, ParameterValueType valueType,
                               ITOVValues** values);
    // Writes each answered parameter's values into the report through its controller.
    HRESULT applyParameterAnswers(ATL::CComPtr<ITOVParameterController>& controller,
                                  ATL::CComPtr<ITOVFields>& fields);
    // The answered ones of the missing parameter fields, carrying their current values; the
    // out pointer stays as the caller set it when none is answered.
    HRESULT getResolvedParameterFields(ITOVFields* missing, ITOVFields** resolved);
    HRESULT buildParametersFromGroups(ITOVFields** fields);
    HRESULT applyGroupToParameterField(ATL::CComPtr<IPromptGroup>& group,
                                       ATL::CComPtr<ITOVParameterField>& field);

private:
    HRESULT valueToText(ParameterValueType type, const VARIANT& value, BSTR* text);
    HRESULT textToValue(ParameterValueType type, BSTR text, VARIANT* value);
    // The answered group and prompt of a parameter field: S_OK with both set, S_FALSE when
    // there is no group, E_UNEXPECTED when the group lacks the prompt.
    HRESULT findParameterAnswer(ATL::CComPtr<ITOVField>& field, BSTR* name,
                                ATL::CComPtr<IPrompt>& prompt);
    // The prompt's answered values as a report list.
    HRESULT convertAnswer(ATL::CComPtr<IPrompt>& prompt, ITOVValues** values);
    HRESULT addLogonPrompt(ATL::CComPtr<IPrompts>& prompts, const OLECHAR* name, UINT descriptionId,
                           BSTR value, const OLECHAR* editMask, bool isPassword);

    ATL::CComPtr<IPromptGroups> m_spMissingGroups;
    ATL::CComPtr<IPromptGroups> m_spAnsweredGroups;
    ATL::CComPtr<IValueConverter> m_spValueConverter;
    ULONG m_localeId;
};
