// The registrar: runs a registration script against the registry, registering (creating
// what the script names) or unregistering (removing it again).
//
// A script is a list of root blocks; words are separated by white space, texts are quoted
// with ' (a doubled '' stands for one ' inside a text):
//
//   HKCR                                  a root: HKCR, HKCU, HKLM or their long names
//   {
//       Thing.Name.1 = s 'A thing'        a key with its default value
//       {
//           CLSID = s '%CLSID%'           %NAME% is a replacement (names ignore case);
//       }                                 %% stands for one %
//       NoRemove CLSID                    never removed (its content is)
//       {
//           ForceRemove %CLSID% = s 'A thing'   removed with its subtree before it is
//           {                                   written, and on unregistration
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Both'   a named value
//               }
//               val Flags = d '16'        d: a DWORD, decimal or 0x hex
//               val Blob = b '00FF10'     b: binary, two hex digits a byte
//           }
//       }
//       Delete Old.Thing                  removed (with its subtree) on registration
//   }
//
// Unregistering removes the named values the script sets, every ForceRemove key with its
// subtree, and every other key (NoRemove keys excepted) that has no subkeys left once its
// own content is removed. The whole script is read before the registry is touched, so a
// malformed script (or an unknown replacement) changes nothing and fails with
// DISP_E_EXCEPTION, with an error object that names the line. A failure of the registry
// itself midway through a registration is answered by unregistering the script again.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "atl/atldef.h"

namespace ATL {

struct _ATL_REGMAP_ENTRY {
    LPCOLESTR szKey;
    LPCOLESTR szData;
};

class CRegObject {
public:
    CRegObject() = default;

    // A replacement for %key%; a later one for the same name (ignoring case) replaces it.
    HRESULT AddReplacement(LPCOLESTR lpszKey, LPCOLESTR lpszItem);
    HRESULT ClearReplacements();

    // The script as text.
    HRESULT StringRegister(LPCOLESTR lpszScript);
    HRESULT StringUnregister(LPCOLESTR lpszScript);

    // The script held by resource (szType, id) of the module hInst: UTF-8 text (a UTF-16
    // text when it starts with its byte-order mark; Windows-1252 when it is no valid UTF-8).
    HRESULT ResourceRegister(HINSTANCE hInst, UINT nID, LPCOLESTR szType);
    HRESULT ResourceUnregister(HINSTANCE hInst, UINT nID, LPCOLESTR szType);
    HRESULT ResourceRegisterSz(HINSTANCE hInst, LPCOLESTR szID, LPCOLESTR szType);
    HRESULT ResourceUnregisterSz(HINSTANCE hInst, LPCOLESTR szID, LPCOLESTR szType);

private:
    HRESULT runResource(HINSTANCE hInst, LPCOLESTR szID, LPCOLESTR szType, bool doRegister);
    HRESULT run(const std::u16string& script, bool doRegister);

    std::vector<std::pair<std::u16string, std::u16string>> m_replacements;
};

}  // namespace ATL
