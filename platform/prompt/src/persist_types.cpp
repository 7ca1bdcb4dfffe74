// This server's persistable classes by the ProgIDs their type names give.
#include "converter.h"
#include "group.h"
#include "picklist.h"
#include "prompt.h"
#include "values.h"

namespace comserver::persist {

// Compares the ProgID with one type name after another and returns a new object for the first that
// matches. The name tested is the one a class gives from typeName, so both must use the same
// constant.
ATL::CComPtr<ISPersistXml> createOwnType(std::u16string_view progId) {
    using namespace ::prompt;
    if (names(progId, kTypePromptGroups)) return make<CPromptGroups>();
    if (names(progId, kTypePromptGroup)) return make<CPromptGroup>();
    if (names(progId, kTypePrompts)) return make<CPrompts>();
    if (names(progId, kTypePrompt)) return make<CPrompt>();
    if (names(progId, kTypePromptPickList)) return make<CPromptPickList>();
    if (names(progId, kTypePromptPickListColumn)) return make<CPromptPickListColumn>();
    if (names(progId, kTypePromptValues)) return make<CPromptValues>();
    if (names(progId, kTypeDiscreteValue)) return make<CDiscreteValue>();
    if (names(progId, kTypeRangeValue)) return make<CRangeValue>();
    if (names(progId, kTypeValueConverter)) return make<CValueConverter>();
    // An unknown ProgID is not an error here: the caller gets an empty pointer and has to test for
    // it.
    return {};
}

}  // namespace comserver::persist
