#include "ZT_Files/Presets/NKS_DefaultMapping.h"

#include <algorithm>

#include "ZT_Files/Presets/ZT_TagDescription.h"

namespace {

bool containsText(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Brings `name` to the spelling of a tag of `group`: the first tag of that
// name, else the first that has it among its alternative names.
bool findTagInGroup(std::string& name, const ZT_Tags::TagGroup* group) {
    if (!group) return false;
    for (const ZT_Tags::Tag& tag : group->tags) {
        if (tag.name == name) return true;
    }
    for (const ZT_Tags::Tag& tag : group->tags) {
        if (containsText(tag.altNames, name)) {
            name = tag.name;
            return true;
        }
    }
    return false;
}

// Brings a (category, sub-category) pair to the description's spelling: the
// category names a group (by name, else by alternative name), the
// sub-category one of its tags.
bool findCategoryTag(std::string& category, std::string& subCategory,
                     const ZT_Tags::Description& description) {
    const ZT_Tags::TagGroup* group = nullptr;
    for (const auto& g : description.groups) {
        if (g->name == category) {
            group = g.get();
            break;
        }
    }
    if (!group) group = ZT_Tags::Description::findGroupOfTag(description.groups, category);
    if (!group) return false;
    category = group->name;
    return findTagInGroup(subCategory, group);
}

template <class Map, class Key>
auto listOf(const Map& map, const Key& key) -> typename Map::mapped_type {
    const auto found = map.find(key);
    return found == map.end() ? typename Map::mapped_type() : found->second;
}

}  // namespace

NKS_Mapping::StringPairList NKS_DefaultMapping::getTypes(const StringPair& category,
                                                         const StringList& features,
                                                         const StringList&,
                                                         const ZT_Tags::Description& d) const {
    const ZT_Tags::TagGroup* featureGroup = d.findGroup("Features");
    StringPair pair = category;
    if (!findCategoryTag(pair.first, pair.second, d)) return {};
    StringPairList result = listOf(categoryTypes, pair);
    std::string mono = "Mono";
    const bool isMono = findTagInGroup(mono, featureGroup) && containsText(features, mono);
    const StringPairList more = listOf(isMono ? monoCategoryTypes : polyCategoryTypes, pair);
    result.insert(result.end(), more.begin(), more.end());
    return result;
}

NKS_Mapping::StringList NKS_DefaultMapping::getCategoryModes(const StringPair& category,
                                                             const StringList&, const StringList&,
                                                             const ZT_Tags::Description& d) const {
    StringPair pair = category;
    if (!findCategoryTag(pair.first, pair.second, d)) return {};
    return listOf(categoryModes, pair);
}

NKS_Mapping::StringList NKS_DefaultMapping::getFeatureModes(const std::string& feature,
                                                            const StringList&, const StringList&,
                                                            const ZT_Tags::Description& d) const {
    std::string name = feature;
    if (!findTagInGroup(name, d.findGroup("Features"))) return {};
    return listOf(featureModes, name);
}

NKS_Mapping::StringList NKS_DefaultMapping::getCharacterModes(const std::string& character,
                                                              const StringList&, const StringList&,
                                                              const ZT_Tags::Description& d) const {
    std::string name = character;
    if (!findTagInGroup(name, d.findGroup("Character"))) return {};
    return listOf(characterModes, name);
}

void NKS_DefaultMapping::addTypeMapping(int maptype, const std::string& category,
                                        const std::string& subCategory, const std::string& type,
                                        const std::string& subType, const ZT_Tags::Description& d) {
    StringPair pair(category, subCategory);
    if (!findCategoryTag(pair.first, pair.second, d)) return;
    std::map<StringPair, StringPairList>* target = maptype == 0   ? &categoryTypes
                                                   : maptype == 1 ? &monoCategoryTypes
                                                   : maptype == 2 ? &polyCategoryTypes
                                                                  : nullptr;
    if (target) (*target)[pair].emplace_back(type, subType);
}

void NKS_DefaultMapping::addFeatureMode(const std::string& feature, const std::string& mode,
                                        const ZT_Tags::TagGroup* features) {
    std::string name = feature;
    if (findTagInGroup(name, features)) featureModes[name].push_back(mode);
}

void NKS_DefaultMapping::addCharacterMode(const std::string& character, const std::string& mode,
                                          const ZT_Tags::TagGroup* characters) {
    std::string name = character;
    if (findTagInGroup(name, characters)) characterModes[name].push_back(mode);
}

void NKS_DefaultMapping::addCategoryMode(const std::string& category,
                                         const std::string& subCategory, const std::string& mode,
                                         const ZT_Tags::Description& d) {
    StringPair pair(category, subCategory);
    if (findCategoryTag(pair.first, pair.second, d)) categoryModes[pair].push_back(mode);
}

void NKS_DefaultMapping::addPreDefinedTypePair(const std::string& type,
                                               const std::string& subType) {
    preDefinedTypes.emplace_back(type, subType);
}

void NKS_DefaultMapping::addPreDefinedModeName(const std::string& mode) {
    preDefinedModes.push_back(mode);
}
