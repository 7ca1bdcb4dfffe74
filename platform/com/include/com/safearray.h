// SAFEARRAY: self-describing arrays of VARIANT element types.
//
// As on the platform, the bounds are kept in reverse order in rgsabound (rgsabound[0] is the
// last dimension), while dimension numbers (1 = first) and index vectors (rgIndices[0] = first
// dimension, varying fastest) follow the order given at creation. Arrays of BSTR, VARIANT,
// IUnknown and IDispatch own their elements: they are copied in and out, and released when the
// data are destroyed.
#pragma once

#include "com/oatypes.h"

#ifndef FADF_CREATEVECTOR
#define FADF_CREATEVECTOR 0x2000
#endif

// Null for a type that arrays cannot hold (VT_EMPTY, VT_NULL, VT_RECORD, ...), for 0 or more
// than 65535 dimensions, or when memory runs out. The elements start zeroed.
STDAPI_(SAFEARRAY*) SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
STDAPI_(SAFEARRAY*) SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// The descriptor alone (zeroed, no type); E_INVALIDARG for 0 or more than 65535 dimensions.
STDAPI SafeArrayAllocDescriptor(UINT cDims, SAFEARRAY** ppsaOut);
// The descriptor with the type recorded (GetVartype, GetIID) and cbElements set.
STDAPI SafeArrayAllocDescriptorEx(VARTYPE vt, UINT cDims, SAFEARRAY** ppsaOut);
// Zeroed data for the bounds and cbElements already in the descriptor.
STDAPI SafeArrayAllocData(SAFEARRAY* psa);
// DISP_E_ARRAYISLOCKED while the array is locked. Destroy = DestroyData + DestroyDescriptor;
// a null array is S_OK.
STDAPI SafeArrayDestroy(SAFEARRAY* psa);
STDAPI SafeArrayDestroyData(SAFEARRAY* psa);
STDAPI SafeArrayDestroyDescriptor(SAFEARRAY* psa);

STDAPI_(UINT) SafeArrayGetDim(SAFEARRAY* psa);
STDAPI_(UINT) SafeArrayGetElemsize(SAFEARRAY* psa);
// nDim counts from 1; DISP_E_BADINDEX outside 1..cDims.
STDAPI SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
STDAPI SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
STDAPI SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
STDAPI SafeArrayGetIID(SAFEARRAY* psa, GUID* pguid);
STDAPI SafeArraySetIID(SAFEARRAY* psa, REFGUID guid);

// Index checks give DISP_E_BADINDEX. GetElement copies out (BSTR: a new BSTR into *(BSTR*)pv;
// VARIANT: a copy into the uninitialised *(VARIANT*)pv; interfaces: AddRef). PutElement copies
// in: pv is the BSTR itself, the interface pointer itself, or a VARIANT*; other types are
// copied from *pv.
STDAPI SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv);
STDAPI SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv);
STDAPI SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** ppvData);

// Locks are counted up to 65535; E_UNEXPECTED beyond that and when unlocking an unlocked array.
STDAPI SafeArrayLock(SAFEARRAY* psa);
STDAPI SafeArrayUnlock(SAFEARRAY* psa);
STDAPI SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
STDAPI SafeArrayUnaccessData(SAFEARRAY* psa);

// A deep copy; a null source gives a null copy and S_OK.
STDAPI SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
// Copies the elements into an array of the same shape (E_INVALIDARG otherwise).
STDAPI SafeArrayCopyData(SAFEARRAY* psaSource, SAFEARRAY* psaTarget);
// Changes the bounds of the last dimension, keeping the elements that remain.
STDAPI SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew);
