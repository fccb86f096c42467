// The NKS mapping: which NKS types and modes belong to a preset's
// categories, features and character. NKS_Mapping is the interface the NKS
// preset converter queries; NKS_DefaultMapping, its only implementation, is
// owned by a tag description, which fills it from the NKS tables of its
// tags database (NKSPreDefinedTypes, NKSPreDefinedModes, NKSTypes,
// NKSFeatureApplicationModes, NKSCharacterModes, NKSCategoryModes).
//
// Names given to a fill or a query are first brought to the description's
// spelling: a category, feature or character may be named by a tag's name or
// one of its alternative names; the mapping stores and looks up the tag's
// own name. Entries the description does not know are dropped when filling
// and find nothing when querying.
//
// Thread contract: filled once on the thread that loads the description,
// then only read; concurrent queries are safe. Never the audio thread.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ZT_Tags {
class Description;
struct TagGroup;
}  // namespace ZT_Tags

class NKS_Mapping {
public:
    using StringPair = std::pair<std::string, std::string>;
    using StringPairList = std::vector<StringPair>;
    using StringList = std::vector<std::string>;

    // Queries; the lists after the first argument are what the converter
    // knows of the preset (only getTypes reads the features).
    virtual StringPairList getTypes(const StringPair& category, const StringList& features,
                                    const StringList& characters,
                                    const ZT_Tags::Description& description) const = 0;
    virtual StringList getCategoryModes(const StringPair& category, const StringList& features,
                                        const StringList& characters,
                                        const ZT_Tags::Description& description) const = 0;
    virtual StringList getFeatureModes(const std::string& feature, const StringList& features,
                                       const StringList& characters,
                                       const ZT_Tags::Description& description) const = 0;
    virtual StringList getCharacterModes(const std::string& character, const StringList& features,
                                         const StringList& characters,
                                         const ZT_Tags::Description& description) const = 0;
    virtual StringPairList getPreDefinedTypes() const = 0;
    virtual StringList getPreDefinedModes() const = 0;

    // Fills. maptype 0 always, 1 for mono presets, 2 for all others.
    virtual void addTypeMapping(int maptype, const std::string& category,
                                const std::string& subCategory, const std::string& type,
                                const std::string& subType,
                                const ZT_Tags::Description& description) = 0;
    virtual void addFeatureMode(const std::string& feature, const std::string& mode,
                                const ZT_Tags::TagGroup* features) = 0;
    virtual void addCharacterMode(const std::string& character, const std::string& mode,
                                  const ZT_Tags::TagGroup* characters) = 0;
    virtual void addCategoryMode(const std::string& category, const std::string& subCategory,
                                 const std::string& mode,
                                 const ZT_Tags::Description& description) = 0;
    virtual void addPreDefinedTypePair(const std::string& type, const std::string& subType) = 0;
    virtual void addPreDefinedModeName(const std::string& mode) = 0;

    virtual ~NKS_Mapping() = default;
};

class NKS_DefaultMapping : public NKS_Mapping {
public:
    StringPairList getTypes(const StringPair& category, const StringList& features,
                            const StringList& characters,
                            const ZT_Tags::Description& description) const override;
    StringList getCategoryModes(const StringPair& category, const StringList& features,
                                const StringList& characters,
                                const ZT_Tags::Description& description) const override;
    StringList getFeatureModes(const std::string& feature, const StringList& features,
                               const StringList& characters,
                               const ZT_Tags::Description& description) const override;
    StringList getCharacterModes(const std::string& character, const StringList& features,
                                 const StringList& characters,
                                 const ZT_Tags::Description& description) const override;
    StringPairList getPreDefinedTypes() const override { return preDefinedTypes; }
    StringList getPreDefinedModes() const override { return preDefinedModes; }

    void addTypeMapping(int maptype, const std::string& category, const std::string& subCategory,
                        const std::string& type, const std::string& subType,
                        const ZT_Tags::Description& description) override;
    void addFeatureMode(const std::string& feature, const std::string& mode,
                        const ZT_Tags::TagGroup* features) override;
    void addCharacterMode(const std::string& character, const std::string& mode,
                          const ZT_Tags::TagGroup* characters) override;
    void addCategoryMode(const std::string& category, const std::string& subCategory,
                         const std::string& mode, const ZT_Tags::Description& description) override;
    void addPreDefinedTypePair(const std::string& type, const std::string& subType) override;
    void addPreDefinedModeName(const std::string& mode) override;

    // Lists keep the order of filling, duplicates included.
    std::map<StringPair, StringPairList> categoryTypes;      // maptype 0
    std::map<StringPair, StringPairList> monoCategoryTypes;  // maptype 1
    std::map<StringPair, StringPairList> polyCategoryTypes;  // maptype 2
    std::map<std::string, StringList> featureModes;
    std::map<std::string, StringList> characterModes;
    std::map<StringPair, StringList> categoryModes;
    StringPairList preDefinedTypes;
    StringList preDefinedModes;
};
