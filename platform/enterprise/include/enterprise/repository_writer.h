// Fills a repository database: creates the file with its schema, and adds logon tokens and
// objects. Every failure throws RepositoryError.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "enterprise/repository_model.h"

namespace enterprise {

class RepositoryWriter {
public:
    // Opens the file for writing, creating it with the schema when it does not exist. An
    // existing file must hold this schema.
    explicit RepositoryWriter(const std::filesystem::path& file);
    ~RepositoryWriter();
    RepositoryWriter(const RepositoryWriter&) = delete;
    RepositoryWriter& operator=(const RepositoryWriter&) = delete;

    // Makes the token one the repository knows. Only a digest of it is stored.
    void addLogonToken(std::u16string_view token);
    // Adds the object with its properties; its CUID must be new.
    void addObject(const RepositoryObject& object);
    void addObjects(const std::vector<RepositoryObject>& objects);

    // Groups the following additions: commit() keeps them; rollback(), or destruction
    // without commit(), drops them.
    void begin();
    void commit();
    void rollback();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace enterprise
