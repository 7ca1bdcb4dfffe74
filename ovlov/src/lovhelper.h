// Routines the data sources and the cursors share: the LOV maximum, the schema tree of a loaded
// LOV, walking that tree by name, finding the report fields that requested names stand for,
// and the rowset metadata built from them. None keeps state between calls.
//
// Argument and pointer failures, and failing platform calls, are raised as _com_error. A
// lookup that completes without finding anything sets the thread's error object and returns
// a failure code instead (findFieldInDatabase, convertITOVNamesToFields).
#pragma once

#include "atl/comptr.h"
#include "typelib/ovlovlib.h"

inline constexpr const OLECHAR* kLOVFieldSortTypeKey = u"LOV_Field_Sort_Type";

// The largest number of records a cursor hands out, always at least 1: "TVX_OVLOVMAXSIZE",
// else the registry value "MaxRowsetRecords", else 1000.
LONG getLOVMaxSize();

// The schema tree of a LOV: one level node per field (Child links the levels), each level's
// description fields as its Sibling chain. sorts holds one ITOVPropertyBag per level,
// descFields one ITOVFields per level; either may be null. *root is left alone when there
// are no fields.
HRESULT buildLOVSchema(ITOVFields* fields, ITOVIndexedCollection* sorts,
                       ITOVIndexedCollection* descFields, ILOVField** root);
HRESULT buildDescriptionSiblings(ITOVFields* descFields, ILOVField** first);

// The first node from start on (start included) along Child / Sibling whose Name equals name,
// case-sensitive; null when none. Always S_OK.
HRESULT findChild(ILOVField* start, const WCHAR* name, ILOVField** found);
HRESULT findSibling(ILOVField* start, const WCHAR* name, ILOVField** found);

// The first table with that alias, or null.
ATL::CComPtr<ITOVTable> findTableByAlias(ITOVTables* tables, const WCHAR* alias);

// The first field named fieldName (ignoring case) of the tables whose alias (byAlias) or name
// equals tableText (ignoring case): S_OK, or S_FALSE when no table yields it.
HRESULT findFieldInTables(ITOVTables* tables, const WCHAR* tableText, const WCHAR* fieldName,
                          bool byAlias, ITOVField** found);

// The field of the table with alias tableAlias whose formula form is formulaForm.
HRESULT findFieldInDatabase(ITOVDatabase* database, const WCHAR* formulaForm, BSTR tableAlias,
                            ITOVField** found);

// Appends to result the report field behind each requested name: the first name selects the
// schema level, the others name that level's description fields.
HRESULT convertITOVNamesToFields(ITOVTables* tables, ITOVStrings* names, ILOVField* schemaRoot,
                                 ITOVFields* result, bool byAlias);

// Sets the field collection of rowsetMeta to the report fields of the requested names.
HRESULT buildRowsetMeta(ITOVDatabase* database, ITOVStrings* names, ILOVField* schemaRoot,
                        ITOVRowsetMetadata* rowsetMeta, bool byAlias);
