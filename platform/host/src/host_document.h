// A data source kept in a document file, as a host keeps it with its report: the XML form
// that the serializer component writes (the logon token only scrambled) and reads back.
#pragma once

#include <string>

#include "atl/comptr.h"
#include "typelib/ovlovlib.h"

namespace host {

// Writes the source's XML form into file, readable by its owner alone; the file is replaced
// whole or not at all. False with a message.
bool saveDocument(ILOVDataSource* source, const std::string& file, std::string& error);

// Makes a data source from a document: its root object is created by progId (the type name
// it records is the class's persistence name, not a registered ProgID), the objects inside
// it by their types. False with a message.
bool loadDocument(const std::string& file, const std::u16string& progId,
                  ATL::CComPtr<ILOVDataSource>& source, std::string& error);

}  // namespace host
