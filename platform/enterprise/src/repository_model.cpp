#include "enterprise/repository_model.h"

#include <algorithm>

#include "enterprise/property_names.h"
#include "win32/text.h"

namespace enterprise {

bool sameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

Property& Property::add(std::u16string entryName, PropertyValue entryValue) {
    isBag = true;
    bag.push_back(Property{std::move(entryName), std::move(entryValue), false, {}});
    return bag.back();
}

Property& Property::addBag(std::u16string entryName) {
    isBag = true;
    bag.push_back(Property{std::move(entryName), {}, true, {}});
    return bag.back();
}

Property& Property::addNumberedBag(std::u16string entryName,
                                   const std::vector<std::u16string>& texts) {
    Property& numbered = addBag(std::move(entryName));
    numbered.add(WP_ZP_TOTAL_W, static_cast<std::int32_t>(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        numbered.add(std::u16string(number.begin(), number.end()), texts[i]);
    }
    return numbered;
}

Property* Property::find(std::u16string_view entryName) {
    auto it = std::find_if(bag.begin(), bag.end(),
                           [&](const Property& p) { return sameName(p.name, entryName); });
    return it == bag.end() ? nullptr : &*it;
}

const Property* Property::find(std::u16string_view entryName) const {
    return const_cast<Property*>(this)->find(entryName);
}

bool Property::remove(std::u16string_view entryName) {
    auto it = std::find_if(bag.begin(), bag.end(),
                           [&](const Property& p) { return sameName(p.name, entryName); });
    if (it == bag.end()) return false;
    bag.erase(it);
    return true;
}

}  // namespace enterprise
