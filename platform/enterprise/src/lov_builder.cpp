#include "enterprise/lov_builder.h"

#include <set>
#include <string>

#include "enterprise/property_names.h"

namespace enterprise {

namespace {

std::u16string numberText(std::size_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

std::u16string columnCuidOf(const LovFieldSpec& f) {
    return f.columnCuid.empty() ? f.cuid + u".column" : f.columnCuid;
}

void addFileBag(Property& top, const std::optional<std::u16string>& fileName) {
    Property& files = top.addBag(WP_ZP_FILES_W);
    if (fileName) files.add(u"ZP_FILE1", *fileName);
}

void addFieldObjects(const LovFieldSpec& f, std::vector<RepositoryObject>& out,
                     std::set<std::u16string>& seen) {
    if (!seen.insert(f.cuid).second) return;
    const std::u16string column = columnCuidOf(f);

    RepositoryObject field;
    field.cuid = f.cuid;
    field.kind = kKindField;
    field.name = f.name;
    field.properties.add(WP_ZP_DESCRIPTION_W, f.description);
    field.properties.addNumberedBag(WP_ZP_METADATA_CHILDREN_W, {column});
    Property& meta = field.properties.addBag(WP_ZP_METADATA_PROPERTIES_W);
    meta.add(WP_ZP_METADATA_FIELD_HEADINGTEXT_W, f.headingText);
    meta.add(WP_ZP_METADATA_TABLEALIAS_W, f.tableAlias);
    meta.add(WP_ZP_METADATA_SUMOPERATION_W, f.sumOperation);
    out.push_back(std::move(field));

    if (!seen.insert(column).second) return;
    RepositoryObject col;
    col.cuid = column;
    col.kind = kKindColumn;
    col.name = f.name;
    Property& colMeta = col.properties.addBag(WP_ZP_METADATA_PROPERTIES_W);
    colMeta.add(WP_ZP_METADATA_LENGTH_W, f.length);
    colMeta.add(WP_ZP_METADATA_TYPE_W, f.type);
    out.push_back(std::move(col));
}

}  // namespace

std::vector<RepositoryObject> buildLovObjects(const LovSpec& spec) {
    RepositoryObject lov;
    lov.cuid = spec.cuid;
    lov.kind = kKindLov;
    lov.name = spec.name;
    Property& top = lov.properties;
    top.add(WP_ZP_DESCRIPTION_W, spec.description);

    Property& meta = top.addBag(WP_ZP_METADATA_PROPERTIES_W);
    meta.add(WP_ZP_METADATA_QHCONN_ATTRIBUTES_W, spec.connectionAttributes);
    meta.add(WP_ZP_METADATA_QHCONN_KIND_W, spec.connectionKind);
    Property& sorts = meta.addBag(WP_ZP_METADATA_LOV_FIELD_SORTS_W);
    for (std::size_t k = 0; k < spec.levels.size(); ++k)
        sorts.add(numberText(k), spec.levels[k].sortOrder);

    std::vector<std::u16string> children;
    std::vector<std::u16string> descendants;
    for (const LovLevelSpec& level : spec.levels) {
        children.push_back(level.field.cuid);
        for (const LovFieldSpec& d : level.descriptionFields) descendants.push_back(d.cuid);
    }
    for (const LovLevelSpec& level : spec.levels) {
        descendants.push_back(columnCuidOf(level.field));
        for (const LovFieldSpec& d : level.descriptionFields)
            descendants.push_back(columnCuidOf(d));
    }
    descendants.insert(descendants.end(), spec.extraDescendants.begin(),
                       spec.extraDescendants.end());
    top.addNumberedBag(WP_ZP_METADATA_CHILDREN_W, children);
    top.addNumberedBag(WP_ZP_METADATA_ALL_DESCENDANTS_W, descendants);

    Property& descs = top.addBag(WP_ZP_METADATA_LOV_FIELD_DESC_W);
    descs.add(WP_ZP_TOTAL_W, static_cast<std::int32_t>(spec.levels.size()));
    for (std::size_t j = 0; j < spec.levels.size(); ++j) {
        const LovLevelSpec& level = spec.levels[j];
        Property& entry = descs.addBag(numberText(j + 1));
        entry.addBag(WP_ZP_METADATA_LOV_FIELD_W).add(WP_ZP_CUID_W, level.field.cuid);
        std::vector<std::u16string> cuids;
        for (const LovFieldSpec& d : level.descriptionFields) cuids.push_back(d.cuid);
        entry.addNumberedBag(WP_ZP_METADATA_CHILDREN_W, cuids);
    }
    addFileBag(top, spec.fileName);

    std::vector<RepositoryObject> out;
    out.push_back(std::move(lov));
    std::set<std::u16string> seen{spec.cuid};
    for (const LovLevelSpec& level : spec.levels) addFieldObjects(level.field, out, seen);
    for (const LovLevelSpec& level : spec.levels)
        for (const LovFieldSpec& d : level.descriptionFields) addFieldObjects(d, out, seen);
    return out;
}

RepositoryObject buildInstanceObject(const std::u16string& cuid, const std::u16string& parentCuid,
                                     std::int32_t scheduleStatus, const std::u16string& endTime,
                                     const std::optional<std::u16string>& fileName) {
    RepositoryObject instance;
    instance.cuid = cuid;
    instance.kind = kKindInstance;
    instance.parentCuid = parentCuid;
    instance.instance = true;
    instance.scheduleStatus = scheduleStatus;
    instance.endTime = endTime;
    addFileBag(instance.properties, fileName);
    return instance;
}

}  // namespace enterprise
