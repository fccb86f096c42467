// The tag description loaded from an attached tags database, its name
// conversions in both directions, and the NKS mapping it builds.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/NKS_DefaultMapping.h"
#include "ZT_Files/Presets/ZT_MetaParser.h"
#include "ZT_Files/Presets/ZT_NKSMapFile.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_Files/Presets/ZT_TagsDatabase.h"
#include "tests/support/TestSupport.h"

namespace fs = boost::filesystem;

namespace {

using ZT_Tags::Description;

// A description loaded the way the preset database does it: the tags
// database attached as "tagsDB" to another connection.
struct TagDescriptionLoaded {
    ZT_Sqlite::Database connection{":memory:"};
    Description description;
    explicit TagDescriptionLoaded(const fs::path& tagsdb) {
        ZT_Sqlite::Statement attach(connection, "ATTACH DATABASE ? AS tagsDB;");
        attach.bindText(1, tagsdb.string());
        attach.step();
        Description::load(description, connection);
    }
};

// Our own tag set and mapping, built into a temporary folder.
struct TagDescriptionOurs {
    ZT_Test::TempDir dir;
    fs::path tagsdb = dir.path() / "Pulsemire_Presets.tagsdb";
    TagDescriptionOurs() {
        const fs::path scripts =
            ZT_Test::sourceDir() / "Content" / "Vorn" / "Pulsemire" / "Scripts";
        ZT_Tags::rebuildDatabase(scripts / "Pulsemire_Presets.tags", scripts / "Pulsemire.nksmap",
                                 tagsdb);
    }
};

// A tags database made from a definition text, with an optional mapping
// text and extra SQL run afterwards.
fs::path tagDescriptionFile(const ZT_Test::TempDir& dir, const std::string& definition,
                            const std::string& mapping, const std::string& sql = "") {
    const fs::path path = dir.path() / "t.tagsdb";
    fs::remove(path);
    ZT_Sqlite::Database db(path.string());
    ZT_Sqlite::Transaction transaction(db);  // one write to the disk, not one per row
    ZT_Tags::createDatabase(db, "T_Presets");
    ZT_Tags::DatabaseCreationDelegate delegate(db);
    ZT_Parser::parse(definition, delegate);
    if (!mapping.empty()) ZT_Tags::parseNKSMap(dir.write("t.nksmap", mapping).string(), db);
    if (!sql.empty()) db.exec(sql);
    transaction.commit();
    return path;
}

TEST(TagDescription, OurTagSetLoadsWithItsGroupsNamesAndMapping) {
    TagDescriptionOurs ours;
    TagDescriptionLoaded loaded(ours.tagsdb);
    const Description& d = loaded.description;
    ASSERT_EQ(d.groups.size(), 15u);
    EXPECT_TRUE(d.displaysGroups);
    EXPECT_EQ(d.nksKind, 0);
    EXPECT_EQ(d.nksVersion, 1);
    const ZT_Tags::TagGroup* features = d.findGroup("Features");
    ASSERT_NE(features, nullptr);
    EXPECT_EQ(features->displayName, "Features");  // an instrument's
    EXPECT_EQ(features->minTagID, 130000);
    const ZT_Tags::TagGroup* bass = d.findGroup("Bass");
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(bass->parentID, std::optional<int64_t>(1));
    EXPECT_EQ(Description::getChildGroups(d.groups, *d.findGroup("Categories")).size(), 11u);

    struct Name {
        int64_t id;
        Description::NameMode mode;
        const char* text;
    };
    const Name names[] = {
        {20001, Description::kName, "Sub Bass"},
        {20001, Description::kQualified, "Bass:Sub Bass"},
        {20000, Description::kQualified, "Bass"},   // the sub-group's own tag
        {130000, Description::kQualified, "Mono"},  // a top-level group's tag
        {130004, Description::kAlternative, "Arp"},
        {130001, Description::kAlternative, "Poly"},  // no alternative: the name
        {2, Description::kAlternative, "2"},          // a favourite mark: its number
        {0, Description::kAlternative, "Junk"},
        {99999, Description::kName, ""},
    };
    for (const Name& n : names) {
        EXPECT_EQ(Description::getTagName(d.groups, n.id, n.mode), n.text) << n.id;
    }
    EXPECT_EQ(ZT_Tags::joinTagNames(d, {20001, 30003, 130000}),
              "Bass:Sub Bass, Lead:Sync Lead, Mono");
    EXPECT_EQ(ZT_Tags::joinTagNames(d, {140000}), "Dark");
    EXPECT_EQ(ZT_Tags::joinTagNames(d, {}), "");
    EXPECT_EQ(ZT_Tags::parseTagNames(d, "Lead:Sync Lead, Bass, Keys:Nope, Bass, Nothing",
                                     *d.findGroup("Categories")),
              (std::vector<int64_t>{20000, 30003}));
    EXPECT_EQ(ZT_Tags::parseTagNames(d, " Arp, Mono ,Nope, Mono", *features),
              (std::vector<int64_t>{130000, 130004}));

    ASSERT_NE(d.mapping, nullptr);
    const NKS_Mapping& m = *d.mapping;
    using Pairs = NKS_Mapping::StringPairList;
    EXPECT_EQ(m.getTypes({"Lead", "Lead"}, {"Mono"}, {}, d),
              (Pairs{{"Synth Lead", "Classic Mono"}}));
    EXPECT_EQ(m.getTypes({"Lead", "Lead"}, {"Poly"}, {}, d),
              (Pairs{{"Synth Lead", "Classic Poly"}}));
    EXPECT_EQ(m.getTypes({"Bass", "Sub Bass"}, {}, {}, d), (Pairs{{"Bass", "Synth"}}));
    EXPECT_EQ(m.getTypes({"Bass", "Nope"}, {}, {}, d), Pairs{});
    EXPECT_EQ(m.getFeatureModes("Arp", {}, {}, d), std::vector<std::string>{"Arpeggiated"});
    EXPECT_EQ(m.getCharacterModes("Moving", {}, {}, d), std::vector<std::string>{"Evolving"});
    EXPECT_EQ(m.getCategoryModes({"Bass", "Sub Bass"}, {}, {}, d), std::vector<std::string>{"Sub"});
    EXPECT_EQ(m.getPreDefinedModes(), std::vector<std::string>{"Synthetic"});
    EXPECT_TRUE(m.getPreDefinedTypes().empty());
}

TEST(TagDescription, GlobalsAndTablesOfOtherFiles) {
    ZT_Test::TempDir dir;
    {  // An effect shows "Features" as "Application"; the mapping finds it by name.
        TagDescriptionLoaded fx(tagDescriptionFile(dir, "Favourites: 2\nFeatures:\n'Mono, Wide'\n",
                                                   "FX\nApplication, 'Wide', 'Synth'\n"));
        EXPECT_EQ(fx.description.nksKind, 1);
        EXPECT_EQ(fx.description.findGroup("Features")->displayName, "Application");
        ASSERT_NE(fx.description.mapping, nullptr);
        EXPECT_EQ(fx.description.mapping->getFeatureModes("Wide", {}, {}, fx.description),
                  std::vector<std::string>{"Synth"});
    }
    {  // No tagGlobals row: the constructed values stay.
        TagDescriptionLoaded empty(
            tagDescriptionFile(dir, "Favourites: 2\nTags:\n'a'\n", "", "DELETE FROM tagGlobals;"));
        EXPECT_TRUE(empty.description.displaysGroups);
        EXPECT_EQ(empty.description.nksKind, 1);
        EXPECT_EQ(empty.description.nksVersion, 0);
    }
    {  // Favourites only: no mapping.
        TagDescriptionLoaded marks(tagDescriptionFile(dir, "Favourites: 3\n", ""));
        EXPECT_EQ(marks.description.groups.size(), 1u);
        EXPECT_EQ(marks.description.mapping, nullptr);
    }
    {  // An older file without NKSCategoryModes loads.
        TagDescriptionLoaded older(tagDescriptionFile(dir, "Favourites: 2\nTags:\n'a'\n", "",
                                                      "DROP TABLE NKSCategoryModes;"));
        EXPECT_NE(older.description.mapping, nullptr);
        EXPECT_EQ(older.description.groups.size(), 2u);
    }
    {  // Hidden group names: the description says so.
        TagDescriptionLoaded hidden(
            tagDescriptionFile(dir, "Favourites: 2\nCategoriesHidden:\n'Pads: Warm'\n", ""));
        EXPECT_FALSE(hidden.description.displaysGroups);
        EXPECT_EQ(
            Description::getTagName(hidden.description.groups, 20000, Description::kQualified),
            "Pads:Warm");
    }
}

// A reload of the NKS part after the tables changed gives what a fresh
// load gives, and keeps nothing of the state before where a row is gone.
TEST(TagDescription, ReloadingTheNKSPartFollowsTheTables) {
    ZT_Test::TempDir dir;
    TagDescriptionLoaded loaded(tagDescriptionFile(dir, "Favourites: 2\nFeatures:\n'Mono, Wide'\n",
                                                   "Synth\nFeature, 'Mono', 'Arpeggiated'\n"));
    Description& d = loaded.description;
    const ZT_Tags::TagGroup* features = d.findGroup("Features");
    ASSERT_NE(features, nullptr);
    ASSERT_EQ(d.nksKind, 0);
    ASSERT_EQ(features->displayName, "Features");

    loaded.connection.exec(
        "UPDATE tagsDB.tagGlobals SET NKSKind=1, NKSVersion=0, displaysGroups=0;"
        "DELETE FROM tagsDB.NKSFeatureApplicationModes;"
        "INSERT INTO tagsDB.NKSFeatureApplicationModes(feature,mode) VALUES('Wide','Synth');");
    Description::reloadNKS(d, loaded.connection);
    Description fresh;
    Description::load(fresh, loaded.connection);
    EXPECT_EQ(d.findGroup("Features"), features);  // the groups stay
    for (const Description* each : {&d, &fresh}) {
        EXPECT_EQ(each->nksKind, 1);
        EXPECT_EQ(each->nksVersion, 0);
        EXPECT_FALSE(each->displaysGroups);
        EXPECT_EQ(each->findGroup("Features")->displayName, "Application");
        ASSERT_NE(each->mapping, nullptr);
        EXPECT_EQ(each->mapping->getFeatureModes("Wide", {}, {}, *each),
                  std::vector<std::string>{"Synth"});
        EXPECT_TRUE(each->mapping->getFeatureModes("Mono", {}, {}, *each).empty());
    }

    loaded.connection.exec("DELETE FROM tagsDB.tagGlobals;");
    Description::reloadNKS(d, loaded.connection);
    EXPECT_EQ(d.nksKind, 1);
    EXPECT_EQ(d.nksVersion, 0);
    EXPECT_TRUE(d.displaysGroups);
}

TEST(TagDescription, TheMappingStoresTheDescriptionsSpelling) {
    ZT_Test::TempDir dir;
    TagDescriptionLoaded loaded(tagDescriptionFile(
        dir, "Favourites: 2\nCategories:\n'Keys/Tasten: Organ/Orgel'\nFeatures:\n'Mono'\n", ""));
    const Description& d = loaded.description;
    NKS_DefaultMapping m;
    EXPECT_TRUE(m.getPreDefinedTypes().empty());
    // A row written with alternative names is stored under the tags' names
    // and found by either spelling; an unknown category is dropped; two rows
    // for one pair keep both entries in order.
    m.addTypeMapping(0, "Tasten", "Orgel", "Organ", "Synth", d);
    m.addTypeMapping(0, "Keys", "Organ", "Organ", "Electric", d);
    m.addTypeMapping(0, "Keys", "Organ", "Organ", "Synth", d);
    m.addTypeMapping(0, "Drums", "Kick", "Drums", "Kick", d);
    m.addTypeMapping(7, "Keys", "Organ", "Organ", "Other", d);
    ASSERT_EQ(m.categoryTypes.size(), 1u);
    using Pairs = NKS_Mapping::StringPairList;
    const Pairs expected{{"Organ", "Synth"}, {"Organ", "Electric"}, {"Organ", "Synth"}};
    EXPECT_EQ(m.getTypes({"Keys", "Organ"}, {}, {}, d), expected);
    EXPECT_EQ(m.getTypes({"Tasten", "Orgel"}, {}, {}, d), expected);
    // The mono list needs the "Features" group's "Mono" tag among the
    // preset's features; without it the poly list is taken.
    m.addTypeMapping(1, "Keys", "Organ", "Organ", "Mono", d);
    m.addTypeMapping(2, "Keys", "Organ", "Organ", "Poly", d);
    EXPECT_EQ(m.getTypes({"Keys", "Organ"}, {"Mono"}, {}, d).back(),
              (NKS_Mapping::StringPair{"Organ", "Mono"}));
    EXPECT_EQ(m.getTypes({"Keys", "Organ"}, {}, {}, d).back(),
              (NKS_Mapping::StringPair{"Organ", "Poly"}));
}

}  // namespace
