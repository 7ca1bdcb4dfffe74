// The group path of a request, and the octet form in which every object travels to and from
// the Java server: the complete output of the XML serializer component for that object, with
// no header or length prefix. serialize and deSerialize are the only converters.
//
// Failures are raised as _com_error (the module's error convention); a raised buildGroupPaths
// leaves the list as it was.
#pragma once

#include <vector>

#include "atl/comptr.h"
#include "com/stream.h"
#include "kti_names.h"
#include "typelib/ovlovlib.h"

using GroupPathList = std::vector<ATL::CComPtr<ITOVGroupPath>>;

// Appends exactly one group path: one element per context node, from the top, each the Name
// of the schema level's field (empty when no level bears the node's name), "[", the node's
// value as text and "]". No context, or one without nodes, gives one empty path.
HRESULT buildGroupPaths(ILOVContext* context, ILOVField* schemaRoot, GroupPathList* list);

// The octet form of an object that offers IOVXmlSerialize.
HRESULT serialize(IUnknown* object, KTI_KTIovlov_SeqOctet* out);
// The object that octets hold, as its event-handler interface; out is assigned like a smart
// pointer.
HRESULT deSerialize(const KTI_KTIovlov_SeqOctet* octets, ATL::CComPtr<IUnknown>& out);

// Copies a whole stream into out; takes over the caller's reference to the stream.
HRESULT IStreamToBinaryArray(IStream* stream, KTI_KTIovlov_SeqOctet* out);
// A new memory stream holding the octets, left at its end.
HRESULT BinaryArrayToIStream(const KTI_KTIovlov_SeqOctet* octets, IStream** out);
