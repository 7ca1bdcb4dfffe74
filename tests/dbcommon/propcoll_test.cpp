/*
 * Checks the starting state of a property and of a collection, and that copying either one goes
 * all the way down. addProperty stores a copy, so the tests can add properties that live on the
 * stack, add the same one twice and keep using the original. A copy has its own names, values and
 * child collections.
 */
#include "dbcommon/propcoll.h"

#include <gtest/gtest.h>

#include <string>

#include "dbcommon/dbstrings.h"

namespace {

TEST(DbProperty, StartsWithANullValueAndCopiesDeep) {
    const DbProperty fresh;
    // The size is compared with a literal and not with sizeof, so it has to be 32 in every build.
    EXPECT_EQ(fresh.structSize, 32u);
    EXPECT_EQ(fresh.dataType, 255u);
    // A new property already has a value object, which is why the code below can call
    // child.value->setSingleValue without creating one.
    ASSERT_NE(fresh.value, nullptr);
    EXPECT_EQ(fresh.value->valueKind, unsigned(DbNullValueKind));
    EXPECT_EQ(fresh.value->dataType, 255u);

    DbProperty group;
    group.propertyName = duplicateWide(u"Connection");
    group.localizedName = duplicateWide(u"Verbindung");
    group.options = 6;
    group.childProperties = new DbProperties();
    DbProperty child;
    child.propertyName = duplicateWide(u"Port");
    child.dataType = int32sValue;
    std::int32_t port = 5000;
    child.value->setSingleValue(int32sValue, &port, true);
    ASSERT_TRUE(group.childProperties->addProperty(&child));

    const DbProperty copy(&group);
    EXPECT_NE(copy.propertyName, group.propertyName);
    EXPECT_EQ(std::u16string(copy.propertyName), u"Connection");
    EXPECT_EQ(std::u16string(copy.localizedName), u"Verbindung");
    EXPECT_EQ(copy.description, nullptr);
    EXPECT_EQ(copy.options, 6u);
    ASSERT_NE(copy.childProperties, nullptr);
    ASSERT_NE(copy.childProperties, group.childProperties);
    ASSERT_EQ(copy.childProperties->count, 1u);
    // Two levels down: the child is a new object as well, and its number 5000 came along.
    const DbProperty* copiedChild = copy.childProperties->items[0];
    EXPECT_NE(copiedChild, group.childProperties->items[0]);
    EXPECT_EQ(copiedChild->value->getInt32(0), 5000);

    // A null source gives the same state as the default constructor.
    const DbProperty fromNull(nullptr);
    EXPECT_EQ(fromNull.propertyName, nullptr);
    EXPECT_EQ(fromNull.value->dataType, 255u);
}

TEST(DbProperties, AddsCopiesInOrderAndDropsValuesWithoutData) {
    DbProperties properties;
    EXPECT_FALSE(properties.addProperty(nullptr));
    EXPECT_EQ(properties.count, 0u);

    DbProperty named;
    named.propertyName = duplicateWide(u"DSN");
    named.dataType = stringValue;
    named.value->setSingleValue(stringValue, const_cast<char16_t*>(u"orders"), true);
    DbProperty empty;
    empty.propertyName = duplicateWide(u"UID");
    empty.dataType = stringValue;
    empty.value->dataType = stringValue;  // a null value of the declared type
    ASSERT_TRUE(properties.addProperty(&named));
    ASSERT_TRUE(properties.addProperty(&empty));
    ASSERT_TRUE(properties.addProperty(&named));  // names need not be unique
    ASSERT_EQ(properties.count, 3u);
    EXPECT_EQ(std::u16string(properties.items[1]->propertyName), u"UID");
    EXPECT_EQ(properties.items[1]->dataType, unsigned(stringValue));
    // The added copy keeps the declared string type on the property, but its value, which has no
    // data, falls back to type 255 although the source's value said string.
    EXPECT_EQ(properties.items[1]->value->dataType, 255u);
    EXPECT_EQ(properties.items[2]->value->getString(), u"orders");
    EXPECT_NE(properties.items[0], properties.items[2]);

    const DbProperties copy(&properties);
    ASSERT_EQ(copy.count, 3u);
    EXPECT_EQ(copy.structSize, 12u);
    EXPECT_NE(copy.items[0], properties.items[0]);
    EXPECT_EQ(copy.items[0]->value->getString(), u"orders");

    properties.clear();
    EXPECT_EQ(properties.count, 0u);
    EXPECT_EQ(properties.items, nullptr);
    // After clear the items pointer is null, and copying from that state must give an empty
    // collection.
    const DbProperties fromEmpty(&properties);
    EXPECT_EQ(fromEmpty.count, 0u);
}

}  // namespace
