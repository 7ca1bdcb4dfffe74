// The classes of the report engine's server that hosts create by class id: the query
// definition with its joins and links. Their ProgIDs (at most 39 characters) are
// "Tolvane.ReportEngine.<name>.1" and "Tolvane.ReportEngine.<name>", the type names being
// "QueryDef", "QueryJoin" and "QueryLink".
#pragma once

#include "typelib/tov.h"

inline constexpr CLSID CLSID_TOVQueryDefinition{
    0x6B0F3C52, 0x1D8E, 0x4F27, {0x9A, 0x41, 0x3E, 0x52, 0x7C, 0x90, 0xB1, 0x6D}};
inline constexpr CLSID CLSID_TOVQueryJoin{
    0x2E91A4C7, 0x5B30, 0x4C8D, {0x8F, 0x16, 0xD4, 0x07, 0xA9, 0x3B, 0x62, 0xE5}};
inline constexpr CLSID CLSID_TOVQueryLink{
    0xC05D7E19, 0x84A2, 0x4B6F, {0xB3, 0x9C, 0x71, 0xE8, 0x2F, 0x45, 0xD0, 0x8A}};

namespace reportengine {

inline constexpr const char16_t* kTypeTOVQueryDefinition = u"Tolvane.ReportEngine.QueryDef";
inline constexpr const char16_t* kTypeTOVQueryJoin = u"Tolvane.ReportEngine.QueryJoin";
inline constexpr const char16_t* kTypeTOVQueryLink = u"Tolvane.ReportEngine.QueryLink";

// The engine's settings: the environment variable that names its server list, a file in the
// stand-in server's format (server <name> file=<path> [user=<name> password-sha256=<hex>]). A
// table's connection names its server by the "Server Name" attribute.
inline constexpr const char* kServerListVariable = "OVREPORTENGINE_SERVERS";

// Results of the engine: a table's logon failed; a parameter has no current value.
inline constexpr HRESULT kLogonFailed = static_cast<HRESULT>(0x8004100F);
inline constexpr HRESULT kParameterValuesMissing = static_cast<HRESULT>(0x8004100E);

}  // namespace reportengine
