// The module's error convention: inside, a failure travels as the COM exception _com_error
// with its HRESULT and, usually, an error object; each COM method catches it, puts the error
// object back on its thread with reportComError and returns the HRESULT.
#pragma once

#include "atl/comdef.h"
#include "vevid/swcharstring.h"

// The host must call GetMissingInfo, answer the prompt groups, hand them back with
// SetMissingInfo and call GetValues again.
inline constexpr HRESULT LOV_E_MISSING_INFO = static_cast<HRESULT>(0x80044001u);
// The Java server lacks connection information (its result 4097).
inline constexpr HRESULT LOV_E_MISSING_CONNECTION_INFO = static_cast<HRESULT>(0x80044064u);
// The Java server lacks parameter values (its result 4098).
inline constexpr HRESULT LOV_E_MISSING_PARAMETER_VALUES = static_cast<HRESULT>(0x80044065u);

// The source of every error object the module makes.
inline constexpr const OLECHAR* kLOVErrorSource = u"Ovlov.NXLOVDataSource";

// Sets the thread's error object with the description text + " " + detail (the blank always,
// the detail when not empty); hr, or the failure of setting the object. Texts such as
// "getDbSchema " name the failed operation.
HRESULT raiseLOVError(HRESULT hr, REFCLSID clsid, const SWCharString& source,
                      const SWCharString& text, const SWCharString& detail);
// Sets the thread's error object; hr, or the failure of a step. When no error object can be
// made at all, hr and the thread's error object stays as it was.
HRESULT setComErrorInfo(HRESULT hr, REFCLSID clsid, const SWCharString& source,
                        const SWCharString& description);
// For a COM method's catch handler: the exception's error object becomes the thread's (none
// clears it); the exception's HRESULT, or the failure of installing the object.
HRESULT reportComError(const _com_error& error);

// Raises a failed hr with the thread's error object, which leaves the thread.
void raiseIfFailed(HRESULT hr);
// Writes the diagnostic text (such as "NULL Pointer@getFirstArchinode") to the logging
// facade at level 1, then raises hr without an error object.
[[noreturn]] void raiseFixedCode(HRESULT hr, const char* sourceFile, int line, const WCHAR* text);
