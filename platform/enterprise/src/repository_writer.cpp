#include "enterprise/repository_writer.h"

#include <system_error>

#include "enterprise/property_names.h"
#include "schema.h"
#include "sha256.h"
#include "sqlite_db.h"
#include "win32/text.h"

namespace enterprise {

namespace {

std::string utf8(std::u16string_view text) {
    return win32::toUtf8(text);
}

// The names under which an object's columns show in its own bag.
constexpr const char16_t* kColumnNames[] = {WP_ZP_CUID_W,
                                            WP_ZP_KIND_W,
                                            WP_ZP_NAME_W,
                                            WP_ZP_PARENT_CUID_W,
                                            WP_ZP_INSTANCE_OBJECT_W,
                                            WP_ZP_SCHEDULE_STATUS_W,
                                            WP_ZP_ENDTIME_W};

void checkBag(const Property& bag, const std::u16string& cuid, bool top) {
    for (std::size_t i = 0; i < bag.bag.size(); ++i) {
        const Property& p = bag.bag[i];
        if (p.name.empty())
            throw RepositoryError("object " + utf8(cuid) + ": a property has no name");
        for (std::size_t j = 0; j < i; ++j)
            if (sameName(bag.bag[j].name, p.name))
                throw RepositoryError("object " + utf8(cuid) + ": property " + utf8(p.name) +
                                      " occurs twice in one bag");
        if (top)
            for (const char16_t* column : kColumnNames)
                if (sameName(p.name, column))
                    throw RepositoryError("object " + utf8(cuid) + ": property " + utf8(p.name) +
                                          " is one of the object's columns");
        if (!p.isBag && !p.bag.empty())
            throw RepositoryError("object " + utf8(cuid) + ": property " + utf8(p.name) +
                                  " has entries but is not a bag");
        checkBag(p, cuid, false);
    }
}

}  // namespace

struct RepositoryWriter::Impl {
    explicit Impl(const std::filesystem::path& file)
        : db(file, detail::Database::Mode::ReadWriteCreate) {
        detail::Statement tables(db, "SELECT count(*) FROM sqlite_master");
        tables.step();
        if (tables.columnInt(0) == 0)
            detail::createSchema(db);
        else
            detail::checkSchema(db);
        insertToken.emplace(db, "INSERT OR IGNORE INTO logon_tokens (digest) VALUES (?1)");
        insertObject.emplace(
            db,
            "INSERT INTO objects (cuid, kind, name, parent_cuid, is_instance, schedule_status, "
            "end_time) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        insertProperty.emplace(
            db,
            "INSERT INTO properties (object_id, bag_id, position, name, value_type, value, "
            "is_bag) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    }

    void insertBag(std::int64_t objectId, std::optional<std::int64_t> bagId, const Property& bag) {
        std::int64_t position = 0;
        for (const Property& p : bag.bag) {
            insertProperty->reset();
            insertProperty->bindInt(1, objectId);
            if (bagId)
                insertProperty->bindInt(2, *bagId);
            else
                insertProperty->bindNull(2);
            insertProperty->bindInt(3, ++position);
            insertProperty->bindText(4, p.name);
            std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, std::monostate>) {
                        insertProperty->bindText(5, u"empty");
                        insertProperty->bindNull(6);
                    } else if constexpr (std::is_same_v<V, std::u16string>) {
                        insertProperty->bindText(5, u"text");
                        insertProperty->bindText(6, v);
                    } else if constexpr (std::is_same_v<V, std::int32_t>) {
                        insertProperty->bindText(5, u"long");
                        insertProperty->bindInt(6, v);
                    } else if constexpr (std::is_same_v<V, bool>) {
                        insertProperty->bindText(5, u"bool");
                        insertProperty->bindInt(6, v ? 1 : 0);
                    } else {
                        insertProperty->bindText(5, u"double");
                        insertProperty->bindDouble(6, v);
                    }
                },
                p.value);
            insertProperty->bindInt(7, p.isBag ? 1 : 0);
            insertProperty->step();
            const std::int64_t id = sqlite3_last_insert_rowid(db.handle());
            if (p.isBag) insertBag(objectId, id, p);
        }
    }

    void insertResult(std::int64_t objectId, const std::u16string& cuid,
                      const StoredResult& result) {
        if (result.fields.empty())
            throw RepositoryError("object " + utf8(cuid) + ": a stored result needs a field");
        detail::Statement field(db,
                                "INSERT INTO result_fields (object_id, position, name) "
                                "VALUES (?1, ?2, ?3)");
        for (std::size_t i = 0; i < result.fields.size(); ++i) {
            field.reset();
            field.bindInt(1, objectId);
            field.bindInt(2, static_cast<std::int64_t>(i + 1));
            field.bindText(3, result.fields[i]);
            field.step();
        }
        detail::Statement value(db,
                                "INSERT INTO result_values (object_id, row, position, value) "
                                "VALUES (?1, ?2, ?3, ?4)");
        for (std::size_t r = 0; r < result.rows.size(); ++r) {
            if (result.rows[r].size() != result.fields.size())
                throw RepositoryError("object " + utf8(cuid) + ": row " + std::to_string(r + 1) +
                                      " of its stored result does not hold one value a field");
            for (std::size_t i = 0; i < result.rows[r].size(); ++i) {
                value.reset();
                value.bindInt(1, objectId);
                value.bindInt(2, static_cast<std::int64_t>(r + 1));
                value.bindInt(3, static_cast<std::int64_t>(i + 1));
                value.bindText(4, result.rows[r][i]);
                value.step();
            }
        }
    }

    detail::Database db;
    // Prepared once the schema is there.
    std::optional<detail::Statement> insertToken;
    std::optional<detail::Statement> insertObject;
    std::optional<detail::Statement> insertProperty;
    bool inTransaction = false;
};

RepositoryWriter::RepositoryWriter(const std::filesystem::path& file)
    : m_impl(std::make_unique<Impl>(file)) {}

RepositoryWriter::~RepositoryWriter() {
    if (m_impl && m_impl->inTransaction) {
        try {
            m_impl->db.exec("ROLLBACK");
        } catch (const RepositoryError&) {
            // Closing the connection drops the open transaction anyway.
        }
    }
}

void RepositoryWriter::addLogonToken(std::u16string_view token) {
    if (token.empty()) throw RepositoryError("a logon token must not be empty");
    m_impl->insertToken->reset();
    m_impl->insertToken->bindText(1, detail::tokenDigest(token));
    m_impl->insertToken->step();
}

void RepositoryWriter::addObject(const RepositoryObject& object) {
    if (object.cuid.empty()) throw RepositoryError("an object needs a CUID");
    if (object.kind.empty()) throw RepositoryError("object " + utf8(object.cuid) + " needs a kind");
    checkBag(object.properties, object.cuid, true);

    // A savepoint, so that a failing object leaves nothing behind, inside a transaction too.
    m_impl->db.exec("SAVEPOINT add_object");
    try {
        detail::Statement exists(m_impl->db, "SELECT 1 FROM objects WHERE cuid = ?1");
        exists.bindText(1, object.cuid);
        if (exists.step())
            throw RepositoryError("object " + utf8(object.cuid) + " is already in the repository");

        auto& s = *m_impl->insertObject;
        s.reset();
        s.bindText(1, object.cuid);
        s.bindText(2, object.kind);
        if (object.name) s.bindText(3, *object.name);
        if (object.parentCuid) s.bindText(4, *object.parentCuid);
        s.bindInt(5, object.instance ? 1 : 0);
        if (object.scheduleStatus) s.bindInt(6, *object.scheduleStatus);
        if (object.endTime) s.bindText(7, *object.endTime);
        s.step();
        const std::int64_t id = sqlite3_last_insert_rowid(m_impl->db.handle());
        m_impl->insertBag(id, std::nullopt, object.properties);
        if (object.storedResult) m_impl->insertResult(id, object.cuid, *object.storedResult);
    } catch (...) {
        m_impl->db.exec("ROLLBACK TO add_object; RELEASE add_object");
        throw;
    }
    m_impl->db.exec("RELEASE add_object");
}

void RepositoryWriter::addObjects(const std::vector<RepositoryObject>& objects) {
    const bool own = !m_impl->inTransaction;
    if (own) begin();
    try {
        for (const RepositoryObject& o : objects) addObject(o);
    } catch (...) {
        if (own) rollback();
        throw;
    }
    if (own) commit();
}

void RepositoryWriter::begin() {
    if (m_impl->inTransaction) throw RepositoryError("a transaction is already open");
    m_impl->db.exec("BEGIN IMMEDIATE");
    m_impl->inTransaction = true;
}

void RepositoryWriter::rollback() {
    if (!m_impl->inTransaction) return;
    m_impl->inTransaction = false;
    m_impl->db.exec("ROLLBACK");
}

void RepositoryWriter::commit() {
    if (!m_impl->inTransaction) throw RepositoryError("no transaction is open");
    m_impl->db.exec("COMMIT");
    m_impl->inTransaction = false;
}

}  // namespace enterprise
