// The late-bound members of IAtlTestName, for the classes that implement it with
// IDispatchImpl.
#pragma once

#include "atl/dispatchimpl.h"
#include "test_interfaces.h"

BEGIN_DISPATCH_MAP(IAtlTestName)
DISP_PROPGET("Name", 1, get_Name)
DISP_PROPPUT("Name", 1, put_Name)
DISP_METHOD("Add", 2, Add)
DISP_METHOD("Fail", 3, Fail)
END_DISPATCH_MAP()
