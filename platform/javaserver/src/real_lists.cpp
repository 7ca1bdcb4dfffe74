#include "real_lists.h"

#include <openssl/crypto.h>

#include <algorithm>

#include "enterprise/repository_setting.h"
#include "sha256.h"
#include "win32/text.h"

namespace standin {

namespace {

std::string utf8(std::u16string_view text) {
    return win32::toUtf8(std::u16string(text));
}

Answer failure(const std::string& message, std::int32_t code = -1) {
    Answer a;
    a.result = code;
    a.errCode = code;
    a.message = message;
    return a;
}

// Compares every byte, so that the time does not tell how much of a digest matched.
bool sameDigest(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool passwordMatches(const std::u16string& password, const std::string& digest) {
    std::string bytes = win32::toUtf8(password);
    const std::string actual = enterprise::detail::sha256Hex(bytes);
    volatile char* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
    return sameDigest(actual, digest);
}

// "Field[value]": the field part before the first "[", the value up to the final "]".
bool splitElement(const std::u16string& element, std::u16string& field, std::u16string& value) {
    const std::size_t open = element.find(u'[');
    if (open == std::u16string::npos || element.size() < open + 2 || element.back() != u']')
        return false;
    field = element.substr(0, open);
    value = element.substr(open + 1, element.size() - open - 2);
    return true;
}

// Digests run on ORB threads, which may outlive main: their crypto state goes when the call
// ends, not in a thread-exit hook that may run after the library's clean-up at process exit.
struct CryptoThreadScope {
    ~CryptoThreadScope() { OPENSSL_thread_stop(); }
};

}  // namespace

RealLists::RealLists(ServerList settings) : m_settings(std::move(settings)) {}

template <class F>
Answer RealLists::inSession(std::int32_t handle, F&& work) {
    std::lock_guard lock(m_mutex);
    auto it = m_sessions.find(handle);
    if (it == m_sessions.end()) return failure("no session " + std::to_string(handle));
    try {
        return work(it->second);
    } catch (const ListError& e) {
        return failure(e.what());
    } catch (const WireError& e) {
        return failure(e.what());
    } catch (const std::exception& e) {
        return failure(std::string("the stand-in failed: ") + e.what());
    } catch (...) {
        return failure("the stand-in failed");
    }
}

Answer RealLists::initialization(const std::u16string& token, const std::u16string& cuid) {
    CryptoThreadScope crypto;
    try {
        std::filesystem::path repository;
        if (m_settings.repository) {
            repository = *m_settings.repository;
        } else if (auto configured = enterprise::readRepositoryPath()) {
            repository = win32::toUtf8(*configured);
        } else {
            return failure("no repository database is configured");
        }
        ListRepository store(repository);
        if (!store.knowsToken(token)) return failure("the logon token is not known");
        std::optional<ListDefinition> list = store.find(cuid);
        if (!list) return failure("the repository has no list of values " + utf8(cuid));
        std::lock_guard lock(m_mutex);
        Answer a;
        a.handle = m_nextHandle++;
        m_sessions[a.handle].list = std::move(*list);
        return a;
    } catch (const std::exception& e) {
        return failure(e.what());
    } catch (...) {
        return failure("the stand-in failed");
    }
}

const ServerEntry* RealLists::server(const Session& s) const {
    return m_settings.find(utf8(s.list.serverName()));
}

WireConnection RealLists::connection(const Session& s) const {
    WireConnection c;
    c.driver = u"sqlite";
    c.server = s.list.serverName();
    c.database = s.list.attribute(u"Database");
    return c;
}

std::vector<DeclaredParameter> RealLists::missingParameters(const Session& s) const {
    const ServerEntry* entry = server(s);
    if (!entry) return {};
    DataFile data(entry->file);
    std::vector<DeclaredParameter> missing;
    for (DeclaredParameter& p : data.parameters())
        if (!s.parameters.count(p.name)) missing.push_back(std::move(p));
    return missing;
}

Answer RealLists::getDbSchema(std::int32_t session) {
    return inSession(session, [&](Session& s) {
        std::vector<WireTable> tables;
        auto add = [&](const WireField& f) {
            auto t = std::find_if(tables.begin(), tables.end(), [&](const WireTable& w) {
                return sameTextIgnoringCase(w.alias, f.tableAlias);
            });
            if (t == tables.end()) t = tables.insert(tables.end(), WireTable{f.tableAlias, {}});
            for (const WireField& known : t->fields)
                if (known.name == f.name) return;
            t->fields.push_back(f);
        };
        for (const ListLevel& level : s.list.levels) {
            add(level.field);
            for (const WireField& d : level.descriptions) add(d);
        }
        Answer a;
        a.out = serializeDatabase(tables, connection(s));
        return a;
    });
}

Answer RealLists::setMaximumRecords(std::int32_t session, std::int32_t maximum) {
    return inSession(session, [&](Session& s) {
        if (maximum < 0) return failure("a negative maximum");
        s.maximum = maximum;
        return Answer();
    });
}

Answer RealLists::getConnectionInfos(std::int32_t session) {
    return inSession(session, [&](Session& s) {
        const ServerEntry* entry = server(s);
        const WireConnection c = connection(s);
        std::vector<const WireConnection*> missing;
        if (entry && entry->user && !s.loggedOn) missing.push_back(&c);
        Answer a;
        a.out = serializeConnections(missing);
        return a;
    });
}

Answer RealLists::putConnectionInfos(std::int32_t session, const Octets& connections) {
    CryptoThreadScope crypto;
    return inSession(session, [&](Session& s) {
        const ServerEntry* entry = server(s);
        // A logon that does not fit is taken without effect: the next createRowsets asks again.
        for (const WireConnection& c : readConnections(connections)) {
            if (!entry || !entry->user || !sameTextIgnoringCase(c.server, s.list.serverName()))
                continue;
            if (utf8(c.userName) == *entry->user &&
                passwordMatches(c.password, entry->passwordSha256))
                s.loggedOn = true;
        }
        return Answer();
    });
}

Answer RealLists::getParams(std::int32_t session) {
    return inSession(session, [&](Session& s) {
        std::vector<WireParameter> out;
        for (const DeclaredParameter& p : missingParameters(s))
            out.push_back({p.name, p.description, u"", false});
        Answer a;
        a.out = serializeParameters(out);
        return a;
    });
}

Answer RealLists::putParamValues(std::int32_t session, const Octets& values) {
    return inSession(session, [&](Session& s) {
        for (const WireParameter& p : readParameters(values))
            if (p.hasValue) s.parameters[p.name] = p.value;
        return Answer();
    });
}

Answer RealLists::createRowsets(std::int32_t session, const std::vector<Octets>& groupPaths,
                                const Octets& rowsetMeta) {
    return inSession(session, [&](Session& s) {
        s.prepared = false;
        s.rows.clear();
        s.handedOut = 0;
        const std::vector<WireField> requested = readRowsetMetadata(rowsetMeta);
        if (requested.empty()) return failure("the rowset metadata names no field");
        const ListLevel* level = nullptr;
        for (const ListLevel& l : s.list.levels)
            if (l.field.name == requested.front().name) level = &l;
        if (!level) return failure("no level of the list is " + utf8(requested.front().name));
        std::vector<std::u16string> columns;
        for (const WireField& f : requested) {
            // Only the level's own field and its description fields are read.
            const bool ofLevel = f.name == level->field.name ||
                                 std::any_of(level->descriptions.begin(), level->descriptions.end(),
                                             [&](const WireField& d) { return d.name == f.name; });
            if (!ofLevel)
                return failure("the field " + utf8(f.name) + " is no field of the level " +
                               utf8(level->field.name));
            if (!sameTextIgnoringCase(f.tableAlias, level->field.tableAlias))
                return failure("the field " + utf8(f.name) + " is not of the table " +
                               utf8(level->field.tableAlias));
            columns.push_back(f.name);
        }

        const ServerEntry* entry = server(s);
        if (!entry) return failure("the server " + utf8(s.list.serverName()) + " is not known");
        if (entry->user && !s.loggedOn)
            return failure("the logon to the server " + entry->name + " is missing",
                           kMissingConnections);
        const std::vector<DeclaredParameter> missing = missingParameters(s);
        if (!missing.empty())
            return failure(
                "the value of the parameter " + utf8(missing.front().name) + " is missing",
                kMissingParameters);

        DataFile data(entry->file);
        std::vector<Filter> parameterFilters;
        for (const DeclaredParameter& p : data.parameters())
            if (!p.column.empty()) parameterFilters.emplace_back(p.column, s.parameters[p.name]);

        std::vector<std::vector<std::u16string>> paths;
        for (const Octets& octets : groupPaths) paths.push_back(readGroupPath(octets));
        if (paths.empty()) paths.emplace_back();
        for (const std::vector<std::u16string>& path : paths) {
            std::vector<Filter> filters = parameterFilters;
            for (const std::u16string& element : path) {
                std::u16string field, value;
                if (!splitElement(element, field, value))
                    return failure("the group path element " + utf8(element) +
                                   " is no Field[value]");
                const bool isLevel =
                    std::any_of(s.list.levels.begin(), s.list.levels.end(),
                                [&](const ListLevel& l) { return l.field.name == field; });
                if (!isLevel) return failure("the group path names no level " + utf8(field));
                filters.emplace_back(field, value);
            }
            const std::size_t left = s.maximum > 0
                                         ? static_cast<std::size_t>(s.maximum) -
                                               std::min<std::size_t>(s.rows.size(), s.maximum)
                                         : 0;
            if (s.maximum > 0 && left == 0) break;
            std::vector<Row> rows = data.distinctValues(level->field.tableAlias, columns, filters,
                                                        level->sortOrder, left);
            s.rows.insert(s.rows.end(), std::make_move_iterator(rows.begin()),
                          std::make_move_iterator(rows.end()));
        }
        s.prepared = true;
        return Answer();
    });
}

Answer RealLists::getNextRowset(std::int32_t session) {
    return inSession(session, [&](Session& s) {
        if (!s.prepared) return failure("no rowsets are prepared");
        const std::size_t size = m_settings.rowsetSize;
        const std::size_t end = std::min(s.rows.size(), s.handedOut + size);
        std::vector<Row> part(s.rows.begin() + static_cast<std::ptrdiff_t>(s.handedOut),
                              s.rows.begin() + static_cast<std::ptrdiff_t>(end));
        Answer a;
        a.out = serializeRowset(part, m_settings.batchSize);
        s.handedOut = end;
        a.more = s.handedOut < s.rows.size();
        if (!a.more) s.prepared = false;
        return a;
    });
}

Answer RealLists::termination(std::int32_t session) {
    std::lock_guard lock(m_mutex);
    if (m_sessions.erase(session) == 0) return failure("no session " + std::to_string(session));
    return Answer();
}

}  // namespace standin
