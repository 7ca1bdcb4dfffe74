// The prompt-model server's module: its object map, its error source and the four entry
// points.
#include "atl/atlcom.h"
#include "converter.h"
#include "group.h"
#include "picklist.h"
#include "prompt.h"
#include "values.h"

namespace comserver {

const char16_t* const kErrorSource = u"Tolvane.Prompt";

}  // namespace comserver

namespace {

CComModule _Module;

// COM finds the class to create by its CLSID here. createOwnType in persist_types.cpp lists the
// same ten classes by type name, so a new class belongs in both.
BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_PromptGroups, prompt::CPromptGroups)
OBJECT_ENTRY(CLSID_PromptGroup, prompt::CPromptGroup)
OBJECT_ENTRY(CLSID_Prompts, prompt::CPrompts)
OBJECT_ENTRY(CLSID_Prompt, prompt::CPrompt)
OBJECT_ENTRY(CLSID_PromptPickList, prompt::CPromptPickList)
OBJECT_ENTRY(CLSID_PromptPickListColumn, prompt::CPromptPickListColumn)
OBJECT_ENTRY(CLSID_PromptValues, prompt::CPromptValues)
OBJECT_ENTRY(CLSID_DiscreteValue, prompt::CDiscreteValue)
OBJECT_ENTRY(CLSID_RangeValue, prompt::CRangeValue)
OBJECT_ENTRY(CLSID_ValueConverter, prompt::CValueConverter)
END_OBJECT_MAP()

}  // namespace

// Stands after the module object and the map it uses, and outside the unnamed namespace, since
// exported functions need external linkage.
OVLOV_SERVER_MODULE_ENTRY_POINTS(_Module, ObjectMap)
