// The repository side of the NX data source: the query texts, the readers of repository
// properties, and the LOV record loaded from a LOV object with its fields, description fields
// and sort orders.
#pragma once

#include <vector>

#include "atl/combstr.h"
#include "atl/comptr.h"
#include "atl/comvariant.h"
#include "typelib/enterprise.h"
#include "vevid/swcharstring.h"

// ---- Query texts --------------------------------------------------------------------------

// A text as a string literal of the query language: in single quotes, each quote doubled, so
// that no text can change the query it is put into.
SWCharString quoteQueryLiteral(const SWCharString& text);
// The newest scheduled instance of the object cuid.
SWCharString newestInstanceQuery(const SWCharString& cuid);
// The object whose CUID is cuid, with its whole property bag.
SWCharString objectByCuidQuery(const SWCharString& cuid);
// Every object whose CUID is in the list, with its whole property bag.
SWCharString objectsByCuidQuery(const std::vector<SWCharString>& cuids);

// ---- Property readers: each returns its HRESULT, nothing is thrown ------------------------

HRESULT getPropertySubBag(const OLECHAR* name, IArchiPropertyBag* bag, IArchiPropertyBag** subBag);
// The property's value as text. optional: a property that cannot be found gives an empty text.
HRESULT getTextProperty(ATL::CComBSTR& text, IArchiPropertyBag* bag, const OLECHAR* name,
                        bool optional);
HRESULT getLongProperty(const OLECHAR* name, IArchiPropertyBag* bag, LONG& value, bool optional);
// The property's nested bag of numbered entries, its total-count entry left out of the count.
// optional: a missing property gives S_OK with both outs null.
HRESULT getNumberedSubBag(const OLECHAR* name, IArchiPropertyBag* bag, IArchiPropertyBag2** counter,
                          IArchiPropertyBag** subBag, bool optional);

// ---- LOV loading --------------------------------------------------------------------------

// The connection kind of a LOV whose fields the NX data source builds a schema from (the only
// one); a LOV record starts and is reset with it.
inline constexpr LONG kSchemaConnectionKind = 3;

// The LOV record of an NX data source.
struct LOVInfo {
    ATL::CComPtr<IArchinode> lovObject;  // set only when a load has fully succeeded
    ATL::CComPtr<ITOVFields> fields;     // one database field per level
    ATL::CComPtr<ITOVIndexedCollection> descriptionFields;  // one ITOVFields per level
    ATL::CComBSTR name;
    ATL::CComBSTR description;
    ATL::CComVariant connectionAttributes;
    LONG connectionKind = kSchemaConnectionKind;
    ATL::CComPtr<ITOVIndexedCollection> sortEntries;  // one ITOVPropertyBag per level
    bool storedFileNotTemporary = false;

    bool isLoaded() const { return lovObject != nullptr; }
    // Everything but the stored-file flag back to its first state.
    void reset();
    // Fills the record from a LOV object. A failing required step returns its code and
    // leaves the record without LOV object.
    HRESULT load(IArchinode* lov);
};

// The record's stored-file flag for the name of the LOV's first stored file.
bool isStoredFileNotTemporary(const SWCharString& fileName);

// Objects of a load, by CUID (VT_DISPATCH repository objects).
using ArchinodeCache = ATL::CComPtr<ITOVPropertyBag>;

// Fetches, in one query, the objects the LOV refers to and are not in the cache yet.
HRESULT fetchArchinodesByCUID(IArchinode* lov, ArchinodeCache& cache);
HRESULT cacheArchinodesByCUID(IArchinodes* result, ArchinodeCache& cache);
// A database field from a field object, its type and length from its column objects.
HRESULT buildLOVFieldFromArchinode(IArchinode* fieldObject, ITOVPropertyBag* cache,
                                   ITOVField** field);
HRESULT setFieldFromProperties(IArchiPropertyBag* top, ITOVField* field, IArchiPropertyBag* meta,
                               bool headingFromMeta, bool skipTypeAndLength);
HRESULT setFieldTypeAndLength(ITOVField* field, IArchinode* column);
