// The preset inspector over the real "Presets" list of a factory bank, its
// meta texts in fake "PCore" parameters: the rows of the current preset,
// a description of several lines drawn inside its own rows, the multiple
// selection and loaded-preset cases, and tag edits from the tag menu
// reaching the database, the file's meta block (read back by python3) and
// the engine through the ports; a search from tags saved, or, when it
// cannot be stored, neither listed nor left unsaid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_SearchLists.h"
#include "ZT_Files/Presets/ZT_PresetRecords.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_View/Controls/Presets/ZT_View_PresetInspector.h"
#include "ZT_View/Controls/Buttons/ZT_StateButton.h"
#include "ZT_View/Controls/Text/ZT_View_Header.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "ZT_Files/PresetFolders/PresetListItem.h"
#include "tests/ZT_View/Presets/PresetViewsRig.h"
#include "tests/support/FullDiskVfs.h"
#include "tests/support/PresetListRig.h"

namespace {

using InspectorTestButton = ZT_StateButton::Control;

struct InspectorRig {
    explicit InspectorRig(std::vector<std::string> extraFiles = {})
        : views(options(std::move(extraFiles))) {
        const char* const names[] = {"MetaA",   "MetaB", "MetaD",  "MetaH",
                                     "MetaCat", "MetaF", "MetaCha"};
        for (const char* n : names)
            ids.push_back(views.rig.door.addParameter("PCore", n, k_complexText, 0, 512, 0));
        // What the engine holds after loading "Acid Line".
        const char* const texts[] = {"Vorn",
                                     "Factory",
                                     ("A square wave into a resonant filter with a "
                                      "snappy envelope, and glide between overlapping notes."),
                                     "",
                                     "Bass:Acid Bass",
                                     "Mono, Glide",
                                     "Bright, Hard"};
        for (size_t i = 0; i < ids.size(); ++i) setText(i, texts[i]);
        path = (views.lib.local / "Bass" / "Acid Line.vpt").string();
        views.list->currentPresetID = views.database->findPresetID(path);
        views.list->currentPresetName = "Acid Line";

        ZT_Rect bounds{380, 0, 220, 600};
        inspector = static_cast<ZT_View_PresetInspector*>(
            ZT_View_PresetInspector::create(views.vm, &bounds));
        ZT_ViewControl* root = views.vm->getRootControl();
        root->addControl(inspector, ZT_ViewControl::kAllLayers, false);
        root->setBounds({0, 0, 600, 600});
        for (int32_t port : {5, 6, 7})
            inspector->connectParameterPort(
                port, views.rig.door.getParamInfo(ids[size_t(port - 1)], false));
        inspector->receiveMessage(nullptr, ZT_ViewMessage_ViewInitialized, 0, nullptr);
    }
    static ZT_PresetViewsTest::PresetViewsOptions options(std::vector<std::string> extraFiles) {
        ZT_PresetViewsTest::PresetViewsOptions o;
        o.categories = 3;
        o.extraFiles = std::move(extraFiles);
        return o;
    }
    void setText(size_t i, const std::string& text) {
        std::vector<char> block(512, '\0');
        std::strncpy(block.data(), text.c_str(), block.size() - 1);
        views.rig.door.view_setParameter(ids[i], block.data());
    }
    std::string engineText(size_t i) {
        return static_cast<const char*>(views.rig.door.getParameterValue(ids[i]));
    }
    void layout() { inspector->layout(); }
    std::vector<std::string> tags(const char* group) {
        std::vector<std::string> out;
        ZT_View_Header* h = inspector->getTagHeader(group);
        for (ZT_ViewControl* c = h->getFirstChildControl()->getFirstChildControl(); c;
             c = c->getNextControl())
            out.push_back(static_cast<InspectorTestButton*>(c)->text);
        return out;
    }
    InspectorTestButton* tagButton(const char* group, const std::string& text) {
        ZT_View_Header* h = inspector->getTagHeader(group);
        for (ZT_ViewControl* c = h->getFirstChildControl()->getFirstChildControl(); c;
             c = c->getNextControl())
            if (static_cast<InspectorTestButton*>(c)->text == text)
                return static_cast<InspectorTestButton*>(c);
        return nullptr;
    }
    // The file's meta block entry `key`, as python3 reads it.
    std::string fileMeta(const std::string& key) {
        const std::string command =
            "python3 -c \"import re,sys; t=open(sys.argv[1],encoding='utf-8').read(); "
            "m=re.search(r'^" +
            key +
            ":\\n\\'(.*?)\\'', t, re.M|re.S); "
            "print(m.group(1) if m else '<none>', end='')\" '" +
            path + "'";
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buffer[512];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
            pclose(p);
        }
        return out;
    }

    ZT_PresetViewsTest::PresetViewsRig views;
    std::vector<int32_t> ids;  // MetaA, MetaB, MetaD, MetaH, MetaCat, MetaF, MetaCha
    std::string path;
    ZT_View_PresetInspector* inspector = nullptr;
};

TEST(PresetInspector, ShowsTheCurrentPresetsRowsTextsAndTags) {
    InspectorRig r;
    ZT_View_PresetInspector& i = *r.inspector;
    ASSERT_NE(i.getNameLabel(), nullptr);
    EXPECT_STREQ(i.getNameLabel()->getText(), "Acid Line");
    const auto record = r.views.database->getPreset(*r.views.list->currentPresetID);
    EXPECT_STREQ(i.getPathLabel()->getText(), record->databaseFolder.c_str());
    EXPECT_STREQ(i.getAuthorLabel()->getText(), "by Vorn");
    EXPECT_STREQ(i.getBankLabel()->getText(), "in Factory");
    EXPECT_EQ(r.tags("Categories"), std::vector<std::string>{"Bass:Acid Bass"});
    EXPECT_EQ(r.tags("Features"), (std::vector<std::string>{"Mono", "Glide"}));
    EXPECT_EQ(r.tags("Character"), (std::vector<std::string>{"Bright", "Hard"}));
    // Headers in capitals; the description wraps, its label whole lines high.
    EXPECT_EQ(i.getDescriptionHeader()->getTitle(), "DESCRIPTION");
    auto* description =
        static_cast<ZT_View_Label*>(i.getDescriptionHeader()->getFirstChildControl());
    const size_t lines = description->getWrappedLines().size();
    EXPECT_GT(lines, 1u);
    EXPECT_EQ(description->getBounds().h, 16.0f * static_cast<float>(lines));
    // A ".vpt" database preset: buttons on "Tag Background".
    EXPECT_EQ(r.tagButton("Features", "Mono")->states[0].colours[0],
              i.getColour(ZT_View_PresetInspector::kTagBackground));

    // Empty author and bank; a change on a port refreshes at the next pass.
    r.setText(0, "");
    r.setText(1, "");
    float v = 0;
    i.setParameterValue(ZT_View_PresetInspector::kPortAuthor, &v);
    r.layout();
    EXPECT_STREQ(i.getAuthorLabel()->getText(), "by [no Author]");
    EXPECT_STREQ(i.getBankLabel()->getText(), "in [no Bank]");
}

// A description of several lines is drawn line under line inside its own
// rows and ends above the next heading, each line inside its frame: the
// centred lines of a wrapped label are each centred in a line of their own.
TEST(PresetInspector, ADescriptionOfSeveralLinesEndsAboveTheNextHeading) {
    InspectorRig r;
    ZT_View_PresetInspector& i = *r.inspector;
    r.layout();
    auto* description =
        static_cast<ZT_View_Label*>(i.getDescriptionHeader()->getFirstChildControl());
    const size_t lines = description->getWrappedLines().size();
    ASSERT_GE(lines, 2u) << "a description of more than a line in the inspector's width";
    auto* context = dynamic_cast<ZT_Cairo_Context*>(r.views.vm->getGraphicsContext());
    ASSERT_NE(context, nullptr);
    std::vector<ZT_Rect> boxes;
    context->setTextRecorder(&boxes);
    description->draw(context);
    context->setTextRecorder(nullptr);
    ASSERT_EQ(boxes.size(), lines);
    const ZT_Rect& label = description->getBounds();
    const float band = label.h / static_cast<float>(lines);
    const float usage = i.getUsageHeader()->getBounds().y;
    for (size_t n = 0; n < boxes.size(); ++n) {
        SCOPED_TRACE(n);
        const float top = label.y + band * static_cast<float>(n);
        EXPECT_GE(boxes[n].y, top - 0.5f) << "line " << n << " in its own band";
        EXPECT_LE(boxes[n].y + boxes[n].h, top + band + 0.5f);
        EXPECT_LE(boxes[n].y + boxes[n].h, usage) << "above the next heading";
    }
}

TEST(PresetInspector, MultipleSelectionAndALoadedPresetShowOnlyWhatIsKnown) {
    InspectorRig r;
    ZT_View_PresetInspector& i = *r.inspector;
    ModulePresetList* list = r.views.list;
    list->selectedPaths = {r.path, (r.views.lib.local / "Bass" / "Deep Sub.vpt").string()};
    i.receiveMessage(nullptr, kMessageSelectionChanged, 0, list);
    r.layout();
    EXPECT_STREQ(i.getNameLabel()->getText(), "[Multiple Selection]");
    EXPECT_STREQ(i.getPathLabel()->getText(), "");
    EXPECT_FALSE(i.getAuthorLabel()->isVisible(false));
    EXPECT_FALSE(i.getTagHeader("Categories")->isVisible(false));

    // Back to one row, the preset unknown to the database: the list's name
    // and "[Loaded]"; tags on "Header Background".
    list->selectedPaths.clear();
    list->currentPresetID.reset();
    list->currentPresetName = "Sketch";
    i.receiveMessage(nullptr, kMessageSelectionChanged, 0, list);
    r.layout();
    EXPECT_STREQ(i.getNameLabel()->getText(), "Sketch");
    EXPECT_STREQ(i.getPathLabel()->getText(), "[Loaded]");
    EXPECT_TRUE(i.getAuthorLabel()->isVisible(false));
    ASSERT_NE(r.tagButton("Features", "Glide"), nullptr);
    EXPECT_EQ(r.tagButton("Features", "Glide")->states[0].colours[0],
              i.getColour(ZT_View_PresetInspector::kHeaderBackground));
}

// A database preset of another kind than ".vpt" has no meta block: only
// its name and folder are shown, the author, text and tag rows are hidden,
// and they come back with a ".vpt" preset.
TEST(PresetInspector, APresetOfAnotherKindHidesTheLowerRows) {
    InspectorRig r({"Bass/Foreign Bass.fxp"});
    ZT_View_PresetInspector& i = *r.inspector;
    ModulePresetList* list = r.views.list;
    const std::string foreign = (r.views.lib.local / "Bass" / "Foreign Bass.fxp").string();
    const auto id = r.views.database->findPresetID(foreign);
    ASSERT_TRUE(id);
    const auto record = r.views.database->getPreset(*id);
    ASSERT_EQ(record->extension, ".fxp");
    list->currentPresetID = id;
    list->currentPresetName = "Foreign Bass";
    i.receiveMessage(nullptr, kMessageSelectionChanged, 0, list);
    r.layout();
    EXPECT_STREQ(i.getNameLabel()->getText(), "Foreign Bass");
    EXPECT_STREQ(i.getPathLabel()->getText(), record->databaseFolder.c_str());
    EXPECT_FALSE(i.getAuthorLabel()->isVisible(false));
    EXPECT_FALSE(i.getBankLabel()->isVisible(false));
    for (ZT_View_Header* h :
         {i.getDescriptionHeader(), i.getUsageHeader(), i.getTagHeader("Categories"),
          i.getTagHeader("Features"), i.getTagHeader("Character")})
        EXPECT_FALSE(h->isVisible(false)) << h->getTitle();

    list->currentPresetID = r.views.database->findPresetID(r.path);
    list->currentPresetName = "Acid Line";
    i.receiveMessage(nullptr, kMessageSelectionChanged, 0, list);
    r.layout();
    EXPECT_TRUE(i.getAuthorLabel()->isVisible(false));
    EXPECT_TRUE(i.getTagHeader("Features")->isVisible(false));
    EXPECT_STREQ(i.getAuthorLabel()->getText(), "by Vorn");
}

// A removal from a tag button's menu and an addition from a header's menu:
// the database, the file's meta block and the engine all follow.
TEST(PresetInspector, TagEditsFromTheMenusReachTheDatabaseTheFileAndThePorts) {
    InspectorRig r;
    ZT_View_PresetInspector& i = *r.inspector;
    const ZT_Tags::Description& d = r.views.database->tagDescription();
    const ZT_Tags::TagGroup* features = d.findGroup("Features");
    const int64_t id = *r.views.list->currentPresetID;
    const auto featureTags = [&] {
        const auto meta = r.views.database->getMetaData(id);
        return ZT_Tags::joinTagNames(d, meta->tagsByGroup[features->tagGroupID]);
    };
    ASSERT_EQ(featureTags(), "Mono, Glide");

    r.views.vm->answerMenuWith("Remove Tag 'Glide'");
    i.performMenu(r.tagButton("Features", "Glide"), {0, 0}, ZT_Modifier::Control);
    EXPECT_EQ(r.views.vm->getShownMenus().back().front(), "Remove Tag 'Glide'");
    EXPECT_EQ(featureTags(), "Mono");
    EXPECT_EQ(r.fileMeta("Features"), "Mono");
    r.layout();  // the write-back through port 6
    EXPECT_EQ(r.engineText(5), "Mono");
    r.layout();  // the refresh that the port's change asked for
    EXPECT_EQ(r.tags("Features"), std::vector<std::string>{"Mono"});

    // The header's menu has no removal; "Legato" is added.
    r.views.vm->answerMenuWith("Legato");
    i.performMenu(i.getTagHeader("Features"), {0, 0}, ZT_Modifier::Control);
    EXPECT_EQ(r.views.vm->getShownMenus().back().front(), "Create Search from Tags");
    EXPECT_EQ(featureTags(), "Mono, Legato");
    EXPECT_EQ(r.fileMeta("Features"), "Mono, Legato");
    r.layout();
    EXPECT_EQ(r.engineText(5), "Mono, Legato");
}

// "Create Search from Tags" under a display root below the root: the saved
// search is selected and finds the preset (the display root keeps the
// search to its folder; no path of its own goes with the search).
TEST(PresetInspector, ASearchFromTagsUnderADisplayRootFindsThePreset) {
    InspectorRig r;
    ModulePresetList& list = *r.views.list;
    ZT_Test::addSearchFolders(list, *r.views.database);
    list.setDisplayRootFolder(r.views.folder("/Local/Bass"), true);
    r.views.vm->answerMenuWith("Create Search from Tags");
    r.inspector->performMenu(r.inspector->getTagHeader("Features"), {0, 0}, ZT_Modifier::Control);
    ASSERT_EQ(list.selectedFolderPath.rfind("/Saved Searches/", 0), 0u) << list.selectedFolderPath;
    const std::vector<std::string> names = r.views.displayedNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Acid Line"), names.end());
    for (const PresetListItem& row : list.displayedPresets)
        EXPECT_EQ(row.record->databaseFolder.rfind("/Local/Bass", 0), 0u) << row.record->name;
}

// "Create Search from Tags" with the disk full from the saved search's
// insert on: the search is not stored, so it is not listed either (the
// next start would not find it), nothing is selected, and a box says why.
TEST(PresetInspector, ASearchFromTagsThatCannotBeStoredIsNotListedAndTheUserIsTold) {
    ZT_Test::FullDiskVfs disk;  // before any connection is opened
    InspectorRig r;
    ModulePresetList& list = *r.views.list;
    ZT_Test::addSearchFolders(list, *r.views.database);
    const std::shared_ptr<ZT_Presets::SavedSearches> saved = r.views.database->savedSearches();
    const auto stored = [&] {
        return r.views.database->connection().queryInt64(
            "SELECT COUNT(*) FROM main.savedSearches;");
    };
    const int64_t before = stored();
    ASSERT_EQ(saved->getItems().size(), size_t(before));
    const std::string selected = list.selectedFolderPath;
    const size_t boxes = r.views.vm->countQueuedModalBoxes();

    disk.armAt("INSERT INTO main.savedSearches");
    r.views.vm->answerMenuWith("Create Search from Tags");
    r.inspector->performMenu(r.inspector->getTagHeader("Features"), {0, 0}, ZT_Modifier::Control);
    EXPECT_TRUE(disk.armed()) << "no insert reached";
    disk.disarm();
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(saved->getItems().size(), size_t(before));
    const PresetFolder* savedFolder = list.folderAtPath("/Saved Searches", false);
    ASSERT_TRUE(savedFolder);
    EXPECT_EQ(savedFolder->children.size(), size_t(before));
    EXPECT_EQ(list.selectedFolderPath, selected);
    // The box's text is the folder tree's "Save Search" one
    // (PresetSearchFolder.ASaveSearchThatCannotBeStoredLeavesTheSearchWhereItWas).
    EXPECT_EQ(r.views.vm->countQueuedModalBoxes(), boxes + 1);
}

TEST(PresetInspector, VisitControlsWalksTheRootItsSubtreeAndTheSiblingsAfterIt) {
    InspectorRig r;
    std::vector<ZT_ViewControl*> seen;
    ZT_ViewControl* stack = r.inspector->getMainStack();
    ZT_View_visitControls(stack, [&](ZT_ViewControl* c) { seen.push_back(c); });
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), stack);
    // Pre-order: a header before its content, the content before the next row.
    const auto at = [&](ZT_ViewControl* c) {
        return std::find(seen.begin(), seen.end(), c) - seen.begin();
    };
    ZT_View_Header* usage = r.inspector->getUsageHeader();
    EXPECT_LT(at(r.inspector->getDescriptionHeader()), at(usage));
    EXPECT_EQ(at(usage) + 1, at(usage->getFirstChildControl()));
    // Starting at a row takes in the rows after it, not those before.
    seen.clear();
    ZT_View_visitControls(usage, [&](ZT_ViewControl* c) { seen.push_back(c); });
    EXPECT_EQ(std::find(seen.begin(), seen.end(), r.inspector->getNameLabel()), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), r.inspector->getTagHeader("Character")),
              seen.end());
}

}  // namespace
