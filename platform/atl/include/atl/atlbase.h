// The base of the ATL subset: critical sections and thread models, smart pointers, the BSTR
// and VARIANT holders, text conversions, the module and its registrar. As in the original
// library, its names are made visible without the ATL:: prefix unless
// _ATL_NO_AUTOMATIC_NAMESPACE is defined.
#pragma once

#include "atl/atlconv.h"
#include "atl/atldef.h"
#include "atl/combstr.h"
#include "atl/comptr.h"
#include "atl/comvariant.h"
#include "atl/module.h"
#include "atl/moduleroot.h"
#include "atl/registrar.h"
#include "atl/threading.h"

#ifndef _ATL_NO_AUTOMATIC_NAMESPACE
using namespace ATL;
#endif
