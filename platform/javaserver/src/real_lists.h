// The real-list mode of the stand-in: the ovlov sessions answered from the repository store
// and the servers' SQLite files (see server_list.h for the settings). The answers carry the
// result, the error code and message, the out octets and flags; the servant sends them.
//
// Per session: initializationEx checks the logon token with the repository and finds the
// list that the CUID names (or whose instance it is); getDbSchema gives its database, one
// table per table alias with the list's fields and the connection; createRowsets answers
// 4097 while the server's logon is not given, 4098 while a parameter that the data declares
// has no value, else it reads the level's distinct values with the requested description
// fields, filtered by the group path and the parameters, in the level's sort order, cut at
// the maximum; getNextRowset hands them out in rowsets of the configured size.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "list_source.h"
#include "server_list.h"
#include "wire_objects.h"

namespace standin {

struct Answer {
    std::int32_t result = 0;
    std::int32_t errCode = 0;
    std::string message;  // UTF-8
    Octets out;
    bool more = false;
    std::int32_t handle = 0;
};

// The servant's codes for missing information.
inline constexpr std::int32_t kMissingConnections = 4097;
inline constexpr std::int32_t kMissingParameters = 4098;

class RealLists {
public:
    explicit RealLists(ServerList settings);

    Answer initialization(const std::u16string& token, const std::u16string& cuid);
    Answer getDbSchema(std::int32_t session);
    Answer createRowsets(std::int32_t session, const std::vector<Octets>& groupPaths,
                         const Octets& rowsetMeta);
    Answer setMaximumRecords(std::int32_t session, std::int32_t maximum);
    Answer getNextRowset(std::int32_t session);
    Answer getConnectionInfos(std::int32_t session);
    Answer putConnectionInfos(std::int32_t session, const Octets& connections);
    Answer getParams(std::int32_t session);
    Answer putParamValues(std::int32_t session, const Octets& values);
    Answer termination(std::int32_t session);

private:
    struct Session {
        ListDefinition list;
        bool loggedOn = false;
        std::map<std::u16string, std::u16string> parameters;
        std::int32_t maximum = 0;
        std::vector<Row> rows;
        std::size_t handedOut = 0;
        bool prepared = false;
    };

    template <class F>
    Answer inSession(std::int32_t handle, F&& work);
    const ServerEntry* server(const Session& s) const;
    WireConnection connection(const Session& s) const;
    std::vector<DeclaredParameter> missingParameters(const Session& s) const;

    ServerList m_settings;
    std::mutex m_mutex;
    std::map<std::int32_t, Session> m_sessions;
    std::int32_t m_nextHandle = 1;
};

}  // namespace standin
