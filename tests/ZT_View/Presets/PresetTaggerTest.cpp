// The preset tagger over the product's tag set in the real "Presets" list:
// the group from the bound parameter, cell geometry for a table of sizes
// (a point on a shared edge in both cells), the two-level category rules,
// the eleventh category tag refused with one message box and nothing
// written, and a click on a preset whose file cannot be written changing
// nothing but one message box.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/Presets/ZT_PresetRecords.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_View/Controls/Presets/ZT_View_PresetTagger.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Presets/PresetViewsRig.h"
#include "tests/support/TestSupport.h"

namespace {

struct TaggerRig {
    TaggerRig(const char* parameter, ZT_Rect bounds) : views(options()) {
        param = views.rig.door.addParameter("PCore", parameter, k_complexText, 0, 512, 0);
        path = (views.lib.local / "Bass" / "Acid Line.vpt").string();
        views.list->currentPresetID = views.database->findPresetID(path);
        tagger =
            static_cast<ZT_View_PresetTagger*>(ZT_View_PresetTagger::create(views.vm, &bounds));
        views.vm->getRootControl()->addControl(tagger, ZT_ViewControl::kAllLayers, false);
        tagger->connectParameterPort(0, views.rig.door.getParamInfo(param, false));
    }
    static ZT_PresetViewsTest::PresetViewsOptions options() {
        ZT_PresetViewsTest::PresetViewsOptions o;
        o.categories = 3;
        return o;
    }
    void setText(const std::string& text) {
        std::vector<char> block(512, '\0');
        std::strncpy(block.data(), text.c_str(), block.size() - 1);
        views.rig.door.view_setParameter(param, block.data());
        tagger->setParameterValue(0, block.data());
    }
    std::string engineText() {
        return static_cast<const char*>(views.rig.door.getParameterValue(param));
    }
    const ZT_Tags::Description& tags() const { return views.database->tagDescription(); }
    int64_t tagId(const char* group, const char* tag) const {
        for (const ZT_Tags::Tag& t : tags().findGroup(group)->tags)
            if (t.name == tag) return t.tagID;
        return -1;
    }
    vec2 centre(const ZT_Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

    ZT_PresetViewsTest::PresetViewsRig views;
    int32_t param = -1;
    std::string path;
    ZT_View_PresetTagger* tagger = nullptr;
};

TEST(PresetTagger, CellGeometryFollowsTheLayoutOfTheGroup) {
    struct Row {
        const char* parameter;  // the group through the bound parameter
        ZT_Rect bounds;
        int32_t cell;   // -1: a sub tag of the right column
        int32_t index;  // cell or sub-tag index
        ZT_Rect expected;
    };
    const Row rows[] = {
        // "Character" (mode 1): two columns, cell i at column i mod 2.
        {"MetaCha", {0, 0, 100, 50}, 1, 3, {50, 5, 50, 5}},
        // "Features", 12 own tags in rows of 10: two columns.
        {"MetaF", {0, 0, 100, 100}, 1, 11, {50, 10, 50, 10}},
        {"MetaF", {10, 20, 101, 100}, 1, 10, {60.5f, 20, 50.5f, 10}},
        // Sizes off the 1/20-point grid are floored onto it.
        {"MetaF", {0, 0, 100.03f, 100}, 1, 10, {50, 0, 50, 10}},
        // "Categories" in two levels: 11 sub-groups raise the rows to 11;
        // cells (w - arrow) / 2 wide, the sub tags right of the arrow.
        {"MetaCat", {0, 0, 120, 110}, 1, 2, {0, 20, 50, 10}},
        {"MetaCat", {0, 0, 120, 110}, -1, 1, {70, 10, 50, 10}},
    };
    for (const Row& row : rows) {
        TaggerRig r(row.parameter, row.bounds);
        SCOPED_TRACE(std::string(row.parameter) + " " + std::to_string(row.index));
        const ZT_Rect got =
            row.cell == -1 ? r.tagger->subTagRect(row.index) : r.tagger->cellRect(row.index);
        EXPECT_FLOAT_EQ(got.x, row.expected.x);
        EXPECT_FLOAT_EQ(got.y, row.expected.y);
        EXPECT_FLOAT_EQ(got.w, row.expected.w);
        EXPECT_FLOAT_EQ(got.h, row.expected.h);
    }
    TaggerRig cat("MetaCat", {0, 0, 120, 110});
    EXPECT_TRUE(cat.tagger->isTwoLevel());
    EXPECT_EQ(cat.tagger->getRows(), 11);
    EXPECT_EQ(cat.tagger->cellText(0), "Bass");
}

TEST(PresetTagger, APointOnASharedEdgeActsOnBothCells) {
    TaggerRig r("MetaF", {0, 0, 100, 100});
    // Without a loaded preset the clicks change only the grid.
    r.views.list->currentPresetID.reset();
    r.tagger->mouseDown({10, 10}, 0);  // the edge between the first two cells
    EXPECT_EQ(r.tagger->getPresetTagIDs(),
              (std::vector<int64_t>{r.tagId("Features", "Mono"), r.tagId("Features", "Poly")}));
    // The port's text replaces what the clicks made; names of no tag of the
    // group leave nothing.
    r.setText("Glide, Nonsense");
    EXPECT_EQ(r.tagger->getPresetTagIDs(), std::vector<int64_t>{r.tagId("Features", "Glide")});
    r.setText("Nonsense");
    EXPECT_TRUE(r.tagger->getPresetTagIDs().empty());
}

TEST(PresetTagger, SubTagsReplaceTheMainTagAndTheLastOneBringsItBack) {
    TaggerRig r("MetaCat", {0, 0, 120, 110});
    r.setText("Bass:Acid Bass");
    const int64_t bass = r.tagId("Bass", "Bass"), acid = r.tagId("Bass", "Acid Bass");
    const int64_t growl = r.tagId("Bass", "Growl Bass");
    const int64_t id = *r.views.list->currentPresetID;
    const auto dbTags = [&] {
        return r.views.database->getMetaData(id)
            ->tagsByGroup[r.tags().findGroup("Bass")->tagGroupID];
    };
    r.tagger->mouseDown(r.centre(r.tagger->cellRect(0)), 0);  // selects Bass
    ASSERT_EQ(r.tagger->getSelectedSubGroup(), 0);
    // Sub tags are indexed from the sub-group's second tag ("Sub Bass" 0).
    r.tagger->mouseDown(r.centre(r.tagger->subTagRect(4)), 0);  // Growl Bass
    EXPECT_EQ(r.tagger->getPresetTagIDs(), (std::vector<int64_t>{acid, growl}));
    EXPECT_EQ(dbTags(), (std::vector<int64_t>{acid, growl}));
    r.tagger->mouseDown(r.centre(r.tagger->subTagRect(2)), 0);  // Acid Bass off
    r.tagger->mouseDown(r.centre(r.tagger->subTagRect(4)), 0);  // Growl Bass off: Bass back
    EXPECT_EQ(r.tagger->getPresetTagIDs(), std::vector<int64_t>{bass});
    EXPECT_EQ(dbTags(), std::vector<int64_t>{bass});
    EXPECT_EQ(r.engineText(), "Bass");
}

TEST(PresetTagger, TheEleventhCategoryTagIsRefusedWithOneMessageAndNothingWritten) {
    TaggerRig r("MetaCat", {0, 0, 120, 110});
    const int64_t id = *r.views.list->currentPresetID;
    // Ten category tags already: one per sub-group but the last.
    const ZT_Tags::TagGroup* categories = r.tags().findGroup("Categories");
    const auto subs = ZT_Tags::Description::getChildGroups(r.tags().groups, *categories);
    ASSERT_EQ(subs.size(), 11u);
    r.views.database->removeTag(id, r.tagId("Bass", "Acid Bass"));
    for (size_t i = 0; i < 10; ++i)
        ASSERT_TRUE(r.views.database->addTag(id, subs[i]->tags.front().tagID));
    ASSERT_TRUE(r.views.list->writeMetaDataToFile(id));
    std::vector<int64_t> ten;
    for (size_t i = 0; i < 10; ++i) ten.push_back(subs[i]->tags.front().tagID);
    r.setText(ZT_Tags::joinTagNames(r.tags(), ten));
    const std::string fileBefore = ZT_Test::readFile(r.path);
    const std::string engineBefore = r.engineText();
    const size_t boxesBefore = r.views.vm->countQueuedModalBoxes();

    // The last sub-group's cell: selected by the first click, set by the second.
    r.tagger->mouseDown(r.centre(r.tagger->cellRect(10)), 0);
    r.tagger->mouseDown(r.centre(r.tagger->cellRect(10)), 0);
    EXPECT_EQ(r.views.vm->countQueuedModalBoxes(), boxesBefore + 1);
    EXPECT_EQ(r.tagger->getPresetTagIDs().size(), 10u);
    EXPECT_EQ(ZT_Test::readFile(r.path), fileBefore);
    EXPECT_EQ(r.engineText(), engineBefore);
    size_t held = 0;
    const auto meta = r.views.database->getMetaData(id);
    for (const ZT_Tags::TagGroup* s : subs) held += meta->tagsByGroup[s->tagGroupID].size();
    EXPECT_EQ(held, 10u);
}

// "Dark" clicked on a preset that holds "Bright" (a pair of the "Character"
// group), its file not writable (a folder in its place, which stops the
// superuser too). Nothing changes but one message box: the database keeps
// "Bright" and gains no "Dark", its change counter stays, the grid and the
// engine's text show what they showed.
TEST(PresetTagger, AClickOnAPresetWhoseFileCannotBeWrittenChangesNothing) {
    TaggerRig r("MetaCha", {0, 0, 100, 50});
    const int64_t id = *r.views.list->currentPresetID;
    const int64_t dark = r.tagId("Character", "Dark"), bright = r.tagId("Character", "Bright");
    ASSERT_TRUE(r.views.database->hasTag(id, bright));
    r.setText("Bright, Hard");
    ASSERT_EQ(r.tagger->cellTagID(0), dark);
    const std::vector<int64_t> grid = r.tagger->getPresetTagIDs();
    namespace fs = boost::filesystem;
    fs::remove(r.path);
    fs::create_directory(r.path);
    const auto counter = [&] {
        return r.views.database->connection().queryInt64("SELECT dbcc FROM main.globals;");
    };
    const int64_t before = counter();
    const size_t boxesBefore = r.views.vm->countQueuedModalBoxes();

    r.tagger->mouseDown(r.centre(r.tagger->cellRect(0)), 0);
    EXPECT_TRUE(r.views.database->hasTag(id, bright));
    EXPECT_FALSE(r.views.database->hasTag(id, dark));
    EXPECT_EQ(counter(), before);
    EXPECT_EQ(r.views.vm->countQueuedModalBoxes(), boxesBefore + 1);
    EXPECT_EQ(r.tagger->getPresetTagIDs(), grid);
    EXPECT_EQ(r.engineText(), "Bright, Hard");

    // With the file back the same click swaps the pair in both.
    fs::remove(r.path);
    ZT_Test::copyFile(r.views.lib.factoryBank() / "Bass" / "Acid Line.vpt", r.path);
    r.tagger->mouseDown(r.centre(r.tagger->cellRect(0)), 0);
    EXPECT_TRUE(r.views.database->hasTag(id, dark));
    EXPECT_FALSE(r.views.database->hasTag(id, bright));
    EXPECT_NE(ZT_Test::readFile(r.path).find("Character:\n'Dark, Hard'"), std::string::npos);
}

}  // namespace
