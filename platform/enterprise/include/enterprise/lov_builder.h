// The repository objects of a list of values, in the shape that the LOV loader reads: the
// LOV object, a field object for each level and each description field, and a column object
// for each field that gives its type and length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "enterprise/repository_model.h"

namespace enterprise {

struct LovFieldSpec {
    std::u16string cuid;
    std::u16string name;
    std::u16string description;
    std::u16string headingText;
    std::u16string tableAlias;
    std::int32_t type = 11;  // a string field
    std::int32_t length = 64;
    std::int32_t sumOperation = 0;
    // Empty: the field's CUID followed by ".column".
    std::u16string columnCuid;
};

struct LovLevelSpec {
    LovFieldSpec field;
    std::int32_t sortOrder = 0;
    std::vector<LovFieldSpec> descriptionFields;
};

struct LovSpec {
    std::u16string cuid;
    std::u16string name;
    std::u16string description;
    std::int32_t connectionKind = 3;
    std::u16string connectionAttributes;
    // The first stored file ("ZP_FILE1"); none: an empty files bag.
    std::optional<std::u16string> fileName;
    std::vector<LovLevelSpec> levels;
    // Further CUIDs for the descendants bag, after the description fields and columns.
    std::vector<std::u16string> extraDescendants;
};

// The LOV object first, then each level's field and column, then each level's description
// fields with their columns.
std::vector<RepositoryObject> buildLovObjects(const LovSpec& spec);

// A scheduled instance of parent: an instance object with its status, end time and, when
// given, its first stored file.
RepositoryObject buildInstanceObject(const std::u16string& cuid, const std::u16string& parentCuid,
                                     std::int32_t scheduleStatus, const std::u16string& endTime,
                                     const std::optional<std::u16string>& fileName);

}  // namespace enterprise
