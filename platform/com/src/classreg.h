// Internal: the class objects registered in this process.
#pragma once

#include "com/objbase.h"

namespace com {

// The class object registered for clsid in a context that meets dwClsContext, with a
// reference for the caller; null when there is none.
IUnknown* findRegisteredClassObject(REFCLSID clsid, DWORD dwClsContext);

}  // namespace com
