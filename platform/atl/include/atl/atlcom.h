// COM objects with the ATL subset: object roots, interface maps, the CComObject family and
// creators, class objects, coclasses, IDispatch and ISupportErrorInfo.
#pragma once

#include "atl/atlbase.h"
#include "atl/classfactory.h"
#include "atl/coclass.h"
#include "atl/comobject.h"
#include "atl/dispatchimpl.h"
#include "atl/intmap.h"
#include "atl/objectroot.h"
