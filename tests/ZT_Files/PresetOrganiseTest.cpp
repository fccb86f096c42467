// Organising presets on the list model, headless: the tag, untagged,
// duplicate-name, author, bank and favourite folders (counts and lists
// against sets worked out by hand, drop feedback from a table, drops with a
// scripted alert answerer), favourites files read by python3's json,
// tag and meta editing through the files' meta blocks (a tag, author or
// bank that cannot reach its file changing nothing, alone or in a bulk
// edit; a file written back when the database refuses the commit), no
// drop offered while a scan runs, and the file operations (numbered
// duplicates, a case-only rename, the trash) on a temporary tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/PresetFolders/PresetFavouriteFolder.h"
#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetFolderDrops.h"
#include "ZT_Files/PresetFolders/PresetMetaDataFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetTagFolder.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "tests/support/PresetLibrary.h"
#include "tests/support/PresetListRig.h"

namespace fs = boost::filesystem;

namespace {

// Answers alerts from a script and records them ("message|button,button").
class OrganiseAnswerer final : public ZT_Alert::Presenter {
public:
    std::string run(const std::string& message, const std::string&,
                    const std::vector<std::string>& buttons, int) override {
        std::string line = message + "|";
        for (const std::string& b : buttons) line += b + ",";
        asked.push_back(line);
        if (answers.empty()) return {};
        const std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<std::string> answers;
    std::vector<std::string> asked;
};

// A library of the test's own presets below "Local" (relative path, meta
// block), scanned, and a main list attached to it.
struct OrganiseLibrary {
    explicit OrganiseLibrary(const std::vector<std::pair<std::string, std::string>>& presets,
                             int32_t listKind = ModulePresetList::kMainPatches) {
        for (const auto& [relative, meta] : presets) lib.writePreset(lib.local, relative, meta);
        database = std::shared_ptr<ZT_Presets::Database>(lib.openReady());
        list = std::make_unique<ModulePresetList>(&editor, "Presets", "main", listKind, 64);
        ZT_Test::makeDatabaseTree(*list, lib.local.string(), lib.user.string());
        ZT_Test::attachDatabase(*list, editor, database);
        answerer = std::make_shared<OrganiseAnswerer>();
        previous = ZT_Alert::setPresenter(answerer);
    }
    ~OrganiseLibrary() {
        ZT_Alert::setPresenter(previous);
        list.reset();
    }

    template <class Folder>
    Folder* attach(std::unique_ptr<Folder> folder, PresetFolder* parent = nullptr) {
        if (!parent) parent = list->rootFolder.get();
        folder->setParent(parent, true);
        return static_cast<Folder*>(parent->appendChild(std::move(folder)));
    }
    std::string path(const std::string& relative) const { return (lib.local / relative).string(); }
    int64_t id(const std::string& relative) { return *database->findPresetID(path(relative)); }
    int64_t tag(const std::string& group, const std::string& name) {
        const ZT_Tags::TagGroup* g = database->tagDescription().findGroup(group);
        for (const ZT_Tags::Tag& t : g->tags)
            if (t.name == name) return t.tagID;
        ADD_FAILURE() << group << ":" << name;
        return -1;
    }
    // The names a folder lists; its count must count the same rows.
    std::set<std::string> names(PresetFolder& folder) {
        std::set<std::string> out;
        const std::vector<PresetListItem> rows = folder.getPresets();
        for (const PresetListItem& row : rows) out.insert(row.record->name);
        EXPECT_EQ(folder.getPresetCount(), int32_t(rows.size())) << folder.getName();
        return out;
    }
    std::string fileText(const std::string& relative) {
        std::ifstream in(path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    ZT_Test::PresetLibrary lib;
    ZT_Test::EngineHost host;
    ZT_Test::RecordingEditor editor{&host};
    std::shared_ptr<ZT_Presets::Database> database;
    std::unique_ptr<ModulePresetList> list;
    std::shared_ptr<OrganiseAnswerer> answerer;
    std::shared_ptr<ZT_Alert::Presenter> previous;
};

const char* const kWarm = "Author:\n'O'Brien'\n\nBank:\n'B1'\n\nCategories:\n'Pad:Warm Pad'\n";
const char* const kCold = "Author:\n'Vorn'\n\nFeatures:\n'Mono'\n";

ZT_DragDrop::SessionCore organiseSession(ZT_Clipboard::Item item, int32_t operations,
                                         uint32_t modifiers = 0) {
    ZT_DragDrop::SessionCore session;
    session.mClipboard.addItem(item);
    session.mClipboard.operations = operations;
    session.mModifierKeys = modifiers;
    return session;
}

TEST(PresetOrganise, FolderCountsAndListsEqualHandComputedSets) {
    OrganiseLibrary o({{"A/Warm.vpt", kWarm},
                       {"A/Cold.vpt", kCold},
                       {"A/Plain.vpt", ""},
                       {"A/Group1.vpt", ""},
                       {"B/Warm.vpt", "Author:\n'O'Brien'\n"},
                       {"Set [1]/P1.vpt", "Author:\n'Q'\n"},
                       {"Set 1/P2.vpt", "Author:\n'Q'\n"},
                       {"Set [1]2/P3.vpt", "Author:\n'Q'\n"}});
    ASSERT_TRUE(o.database);
    // A tag of group 1 (ids 10000 to 19999) leaves a preset untagged.
    ZT_Sqlite::Database raw(o.database->path());
    raw.exec("INSERT INTO main.tagMap(presetID, tagID) VALUES(" +
             std::to_string(o.id("A/Group1.vpt")) + ", 15000);");
    o.database->incrementChangeCounter();

    auto* mono = o.attach(std::make_unique<PresetTagFolder>(
        ZT_Tags::Tag{o.tag("Features", "Mono"), "Mono", {}}, false));
    auto* untagged = o.attach(std::make_unique<PresetUntaggedFolder>());
    auto* doubles = o.attach(std::make_unique<PresetDoubleNameFolder>());
    auto* authors = o.attach(std::make_unique<PresetAuthorParentFolder>());
    auto* banks = o.attach(std::make_unique<PresetBankParentFolder>());
    using Names = std::set<std::string>;
    EXPECT_EQ(o.names(*mono), Names{"Cold"});
    EXPECT_EQ(o.names(*untagged), (Names{"Plain", "Group1", "Warm", "P1", "P2", "P3"}));
    EXPECT_EQ(o.names(*doubles), Names{"Warm"});
    EXPECT_EQ(doubles->getPresetCount(), 2);

    std::vector<std::string> authorNames;
    for (PresetFolder* f : authors->getChildren()) authorNames.push_back(f->getName());
    EXPECT_EQ(authorNames, (std::vector<std::string>{"O'Brien", "Q", "Vorn", "[no Author]"}));
    EXPECT_EQ(o.names(*authors->find("O'Brien", false)), Names{"Warm"});
    EXPECT_EQ(authors->find("O'Brien", false)->getPresetCount(), 2);  // A and B
    EXPECT_EQ(o.names(*authors->find("[no Author]", false)), (Names{"Plain", "Group1"}));
    std::vector<std::string> bankNames;
    for (PresetFolder* f : banks->getChildren()) bankNames.push_back(f->getName());
    EXPECT_EQ(bankNames, (std::vector<std::string>{"B1", "[no Bank]"}));

    // The display root "/Local/Set [1]": "[" and "]" match themselves, and
    // the sibling "Set [1]2" is not below it.
    o.list->displayRootPath = "/Local/Set [1]";
    authors->handleDisplayRootChanged();
    authorNames.clear();
    for (PresetFolder* f : authors->getChildren()) authorNames.push_back(f->getName());
    EXPECT_EQ(authorNames, (std::vector<std::string>{"Q", "[no Author]"}));
    EXPECT_EQ(o.names(*authors->find("Q", false)), Names{"P1"});
    EXPECT_EQ(o.names(*untagged), Names{"P1"});
    EXPECT_EQ(o.names(*doubles), Names{});
}

struct DropCase {
    const char* what;
    std::string folder;                // the folder's name below the root
    std::vector<std::string> presets;  // relative paths of a preset item
    bool folderItem;                   // the paths as a folder item
    int32_t operations;
    uint32_t modifiers;
    const char* message;
    const char* argument;
    int32_t operation;
    int32_t affected;
};

TEST(PresetOrganise, DropFeedbackOfTagAuthorAndFavouriteFolders) {
    OrganiseLibrary o({{"A/Warm.vpt", kWarm}, {"A/Cold.vpt", kCold}, {"A/Plain.vpt", ""}});
    ASSERT_TRUE(o.database);
    std::ofstream(o.path("A/Host.fxp")) << "not read";
    std::ofstream(o.path("A/._Hidden.vpt")) << "not read";
    auto* mono = o.attach(std::make_unique<PresetTagFolder>(
        ZT_Tags::Tag{o.tag("Features", "Mono"), "Mono", {}}, false));
    o.attach(std::make_unique<PresetUntaggedFolder>());
    auto* authors = o.attach(std::make_unique<PresetAuthorParentFolder>());
    auto* favourites = o.attach(std::make_unique<PresetFavouriteParentFolder>());
    for (int32_t mark = 1; mark <= 8; ++mark)
        o.attach(std::make_unique<PresetFavouriteFolder>(mark), favourites);
    (void)mono;
    const auto folder = [&](const std::string& name) -> PresetFolder* {
        return PresetFolder::visit(o.list->rootFolder.get(),
                                   [&](PresetFolder* f) { return f->getName() == name; });
    };
    const DropCase cases[] = {
        {"all carry the tag",
         "Mono",
         {"A/Cold.vpt"},
         false,
         48,
         0,
         "Preset has already Tag %1",
         "Mono",
         0,
         0},
        {"some carry it: add only, Option or not",
         "Mono",
         {"A/Cold.vpt", "A/Warm.vpt", "A/Plain.vpt"},
         false,
         48,
         4,
         "Add Tag %1",
         "Mono",
         32,
         2},
        {"Option changes", "Mono", {"A/Warm.vpt"}, false, 48, 4, "Change Tag To %1", "Mono", 16, 1},
        {"without Option adds", "Mono", {"A/Warm.vpt"}, false, 48, 0, "Add Tag %1", "Mono", 32, 1},
        {"other formats carry no tags",
         "Mono",
         {"A/Host.fxp"},
         false,
         48,
         0,
         "Not Allowed",
         "",
         0,
         0},
        {"tagged presets lose their tags",
         "[no Tags]",
         {"A/Warm.vpt", "A/Plain.vpt"},
         false,
         16,
         0,
         "Remove All Tags",
         "",
         16,
         1},
        {"nothing to untag", "[no Tags]", {"A/Plain.vpt"}, false, 16, 0, "Not Allowed", "", 0, 0},
        {"an author",
         "Vorn",
         {"A/Warm.vpt", "A/Plain.vpt"},
         false,
         16,
         0,
         "Change Author To %1",
         "Vorn",
         16,
         2},
        {"no author: only those with one",
         "[no Author]",
         {"A/Warm.vpt", "A/Plain.vpt"},
         false,
         16,
         0,
         "Remove Author",
         "[no Author]",
         16,
         1},
        {"a folder on an author", "Vorn", {"A"}, true, 16, 0, "Change Author to 'Vorn'", "", 16, 1},
        {"presets on the parent",
         "Author",
         {"A/Warm.vpt"},
         false,
         16,
         0,
         "Assign New Author to Presets",
         "",
         16,
         1},
        {"a folder on the parent",
         "Author",
         {"A"},
         true,
         16,
         0,
         "Assign New Author to Folder Content",
         "",
         16,
         1},
        {"any format takes a mark, hidden names none",
         "Favourite 3",
         {"A/Warm.vpt", "A/Host.fxp", "A/._Hidden.vpt"},
         false,
         16,
         0,
         "Mark As %1",
         "Favourite 3",
         16,
         2},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.what);
        PresetFolder* target = folder(c.folder);
        ASSERT_TRUE(target) << c.folder;
        ZT_Clipboard::Item::Paths paths;
        for (const std::string& p : c.presets) paths.push_back(o.path(p));
        ZT_DragDrop::SessionCore session = organiseSession(
            ZT_Clipboard::Item::withPaths(
                c.folderItem ? ZT_Clipboard::kDirectory : ZT_Clipboard::kPatch, paths),
            c.operations, c.modifiers);
        const ZT_DragDrop::Info info = target->getDropActions(session);
        EXPECT_EQ(info.mMessage, c.message);
        EXPECT_EQ(info.mMessageArg, c.argument);
        EXPECT_EQ(info.mOperation, c.operation);
        EXPECT_EQ(info.mAffectedItems, c.affected);
    }
    // A favourite folder dragged onto another merges; onto itself nothing.
    ZT_Test::FolderDragSource source(o.list.get(), folder("Favourite 2"));
    for (const auto& [onto, message, operation] :
         {std::tuple<std::string, std::string, int32_t>{"Favourite 5",
                                                        "Merge Favourite 2 With Favourite 5", 16},
          {"Favourite 2", "Not Allowed", 0}}) {
        ZT_DragDrop::SessionCore session = organiseSession(
            ZT_Clipboard::Item::withPromiser(ZT_Clipboard::kDirectory, nullptr), 16);
        session.mClipboard.initiator = &source;
        const ZT_DragDrop::Info info = folder(onto)->getDropActions(session);
        EXPECT_EQ(info.mMessage, message);
        EXPECT_EQ(info.mOperation, operation);
        EXPECT_EQ(info.mAffectedItems, 1);
    }

    // The drops themselves: the tag reaches the file's meta block; presets
    // dropped on "Author" take the name given next, after the question when
    // the name is in use ("Cancel": nothing changes).
    ZT_DragDrop::SessionCore add = organiseSession(
        ZT_Clipboard::Item::withPaths(ZT_Clipboard::kPatch, {o.path("A/Plain.vpt")}), 48);
    add.mInfo.mOperation = 32;
    EXPECT_TRUE(folder("Mono")->performDrop(add));
    EXPECT_TRUE(o.database->hasTag(o.id("A/Plain.vpt"), o.tag("Features", "Mono")));
    EXPECT_NE(o.fileText("A/Plain.vpt").find("Features:\n'Mono'"), std::string::npos);

    ZT_DragDrop::SessionCore named = organiseSession(
        ZT_Clipboard::Item::withPaths(ZT_Clipboard::kPatch, {o.path("A/Plain.vpt")}), 16);
    ASSERT_TRUE(authors->performDrop(named));
    o.answerer->answers = {"Cancel"};
    authors->performFolderAction("New Author...", {"Vorn"});
    EXPECT_EQ(o.answerer->asked,
              std::vector<std::string>{"A Author named 'Vorn' already exists.|Cancel,Add,"});
    EXPECT_EQ(o.database->getMetaData(o.id("A/Plain.vpt"))->author, "");
    authors->performFolderAction("New Author...", {"Newbie"});
    EXPECT_EQ(o.database->getMetaData(o.id("A/Plain.vpt"))->author, "Newbie");
    EXPECT_NE(o.fileText("A/Plain.vpt").find("Author:\n'Newbie'"), std::string::npos);
    ASSERT_TRUE(authors->find("Newbie", false));
}

// The preset type of each list kind, what the folders' drops and the
// editor's drags go by; a kind that takes no presets has none.
TEST(PresetOrganise, ListKindsGiveTheirPresetType) {
    const std::pair<int32_t, ZT_Clipboard::Type> cases[] = {
        {ModulePresetList::kMainPatches, ZT_Clipboard::kPatch},
        {ModulePresetList::kPatches, ZT_Clipboard::kUnknown},
        {ModulePresetList::kModulePresets, ZT_Clipboard::kModulePreset},
        {ModulePresetList::kNoPresetFiles, ZT_Clipboard::kUnknown},
        {ModulePresetList::kTunings, ZT_Clipboard::kTuning},
        {5, ZT_Clipboard::kUnknown},
        {-1, ZT_Clipboard::kUnknown},
    };
    for (const auto& [kind, type] : cases)
        EXPECT_EQ(ModulePresetList::presetTypeOfKind(kind), type) << kind;
}

// A list of a kind that takes no presets: its meta-data folders refuse a
// drop of presets (or of items of no type) and say so, never throw.
TEST(PresetOrganise, AListWithoutPresetsRefusesPresetsOnItsMetaDataFolders) {
    OrganiseLibrary o({{"A/Warm.vpt", kWarm}}, ModulePresetList::kNoPresetFiles);
    ASSERT_TRUE(o.database);
    PresetFolder* targets[] = {
        o.attach(std::make_unique<PresetTagFolder>(
            ZT_Tags::Tag{o.tag("Features", "Mono"), "Mono", {}}, false)),
        o.attach(std::make_unique<PresetAuthorParentFolder>()),
        o.attach(std::make_unique<PresetFavouriteFolder>(3)),
    };
    for (const ZT_Clipboard::Type type : {ZT_Clipboard::kPatch, ZT_Clipboard::kUnknown}) {
        for (PresetFolder* target : targets) {
            SCOPED_TRACE(target->getName() + " type " + std::to_string(type));
            ZT_DragDrop::SessionCore session =
                organiseSession(ZT_Clipboard::Item::withPaths(type, {o.path("A/Warm.vpt")}), 16);
            ZT_DragDrop::Info info;
            EXPECT_NO_THROW(info = target->getDropActions(session));
            EXPECT_EQ(info.mMessage, "Not Allowed");
            EXPECT_EQ(info.mAffectedItems, 0);
            bool dropped = true;
            EXPECT_NO_THROW(dropped = target->performDrop(session));
            EXPECT_FALSE(dropped);
        }
    }
}

TEST(PresetOrganise, FavouritesFilesTravelAndForeignFilesChangeNothing) {
    OrganiseLibrary o({{"A/Warm.vpt", kWarm}, {"A/Cold.vpt", kCold}, {"B/Plain.vpt", ""}});
    ASSERT_TRUE(o.database);
    ZT_ProcessDescription description{};
    o.host.getProcessDescription(description);
    const std::string maker = description.manufacturer, main = description.main,
                      sub = description.sub;
    ASSERT_EQ(o.list->setFavouriteMarks({o.path("A")}, 3), 2);  // a folder: its presets
    ASSERT_EQ(o.list->setFavouriteMarks({o.path("B/Plain.vpt")}, 2), 1);
    const fs::path file = o.lib.local.parent_path() / "Favourite 3.vorn-fav";
    ASSERT_TRUE(o.database->writeFavouritesFile(file.string(), maker, main, sub, 3));

    // python3's json reads the marked presets back.
    const fs::path out = o.lib.local.parent_path() / "json.txt";
    const std::string script =
        "import json,sys; d=json.load(open(sys.argv[1])); "
        "print('\\n'.join(sorted(e['db_path']+'/'+e['name']+e['extension'] for e in "
        "d['tag-category-fav']['Favourite 3'])))";
    const ZT_Test::ProgramRun run = ZT_Test::runProgramWithOutput(
        {"/usr/bin/python3", "-c", script, file.string()}, {}, out, 30);
    if (run.status == 0) {
        EXPECT_EQ(run.output, "/Local/A/Cold.vpt\n/Local/A/Warm.vpt\n");
    } else {
        std::printf("python3 did not run (%d): the file is not read by it\n", run.status);
    }

    // Imported to mark 5 with nothing there yet: merged without a question.
    ASSERT_EQ(o.list->setFavouriteMarks({o.path("A")}, -1), 2);
    auto* favourites = o.attach(std::make_unique<PresetFavouriteParentFolder>());
    auto* five = o.attach(std::make_unique<PresetFavouriteFolder>(5), favourites);
    ZT_DragDrop::SessionCore drop = organiseSession(
        ZT_Clipboard::Item::withPaths(ZT_Clipboard::kFavourites, {file.string()}), 1);
    EXPECT_EQ(five->getDropActions(drop).mMessage, "Import Favourite 3 to %1");
    EXPECT_TRUE(five->performDrop(drop));
    EXPECT_TRUE(o.answerer->asked.empty());
    EXPECT_EQ(o.database->getFavourite(o.id("A/Warm.vpt")), 5);
    EXPECT_EQ(o.database->getFavourite(o.id("A/Cold.vpt")), 5);
    const fs::path back = o.lib.local.parent_path() / "Favourite 5.vorn-fav";
    ASSERT_TRUE(o.database->writeFavouritesFile(back.string(), maker, main, sub, 5));
    std::string exported;
    {
        std::ifstream in(back.string());
        exported.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(exported.find("\"Favourite 5\": [\n"), std::string::npos);
    EXPECT_NE(exported.find("\"name\": \"Warm\""), std::string::npos);

    // A file of another product, and one whose entry is no preset entry:
    // "Replace" answered, yet every mark stays.
    five->updateCount();
    for (const std::string& text :
         {std::string("{\"manufacturer\":\"Other\",\"main_product\":\"") + main +
              "\",\"sub_product\":\"" + sub + "\",\"tag-category-fav\":{\"Favourite 3\":[]}}",
          "{\"manufacturer\":\"" + maker + "\",\"main_product\":\"" + main +
              "\",\"sub_product\":\"" + sub +
              "\",\"tag-category-fav\":{\"Favourite 3\":[{\"name\":\"Warm\"}]}}"}) {
        SCOPED_TRACE(text);
        const fs::path foreign = o.lib.local.parent_path() / "foreign.vorn-fav";
        std::ofstream(foreign.string(), std::ios::trunc) << text;
        o.answerer->answers = {"Replace"};
        o.answerer->asked.clear();
        ZT_DragDrop::SessionCore session = organiseSession(
            ZT_Clipboard::Item::withPaths(ZT_Clipboard::kFavourites, {foreign.string()}), 1);
        EXPECT_TRUE(five->performDrop(session));
        ASSERT_EQ(o.answerer->asked.size(), 2u);
        EXPECT_EQ(o.answerer->asked[0], "Import Favourite 3 to Favourite 5|Replace,Merge,Stop,");
        EXPECT_EQ(o.answerer->asked[1].rfind("Error during importing Favourites file|", 0), 0u);
        EXPECT_EQ(o.database->getFavourite(o.id("A/Warm.vpt")), 5);
        EXPECT_EQ(o.database->getFavourite(o.id("B/Plain.vpt")), 2);
    }
}

TEST(PresetOrganise, TagsAndAuthorsReachTheFilesFirst) {
    OrganiseLibrary o({{"A/Warm.vpt", kWarm}, {"O'Brien/Other.vpt", "Author:\n'O'Brien'\n"}});
    ASSERT_TRUE(o.database);
    const int64_t warm = o.id("A/Warm.vpt");
    // Opposites of "Character" replace each other, in the row and the file.
    const int64_t dark = o.tag("Character", "Dark"), bright = o.tag("Character", "Bright");
    ASSERT_TRUE(o.list->setTag(warm, dark, ModulePresetList::kTagAndFiles));
    ASSERT_TRUE(o.list->setTag(warm, bright, ModulePresetList::kTagAndFiles));
    EXPECT_FALSE(o.database->hasTag(warm, dark));
    EXPECT_NE(o.fileText("A/Warm.vpt").find("Character:\n'Bright'"), std::string::npos);
    // Ten category tags and no more; the refusal is shown in mode 2.
    const ZT_Tags::Description& d = o.database->tagDescription();
    std::vector<int64_t> categories;
    for (const ZT_Tags::TagGroup* g :
         ZT_Tags::Description::getChildGroups(d.groups, *d.findGroup("Categories")))
        for (size_t i = 1; i < g->tags.size(); ++i) categories.push_back(g->tags[i].tagID);
    int accepted = 0;
    for (size_t i = 0; i < categories.size() && accepted < 9; ++i)
        accepted += o.list->setTag(warm, categories[i], ModulePresetList::kTagDatabase) ? 1 : 0;
    ASSERT_EQ(accepted, 9);  // with "Warm Pad": ten
    EXPECT_FALSE(o.list->setTag(warm, categories.back(), ModulePresetList::kTagEverywhere));
    EXPECT_EQ(o.editor.messageBoxes.back(),
              "Tag could not be set.|Preset exceeded maximum number of category tags.");

    // Renaming an author renames it in every file that has it, the one
    // outside the display root too, and in their rows.
    auto* authors = o.attach(std::make_unique<PresetAuthorParentFolder>());
    o.list->displayRootPath = "/Local/A";
    authors->handleDisplayRootChanged();
    PresetFolder* obrien = authors->find("O'Brien", false);
    ASSERT_TRUE(obrien);
    // The selection follows the renamed folder; the file folder of the
    // same name ("/Local/O'Brien") is another folder and keeps its name.
    o.list->selectedFolderPath = obrien->getPath();
    o.list->currentPresetFolder = "/Local/O'Brien";
    obrien->rename(nullptr, "Obi");
    EXPECT_EQ(o.list->selectedFolderPath, "/Author/Obi");
    EXPECT_EQ(o.list->currentPresetFolder, "/Local/O'Brien");
    EXPECT_EQ(o.list->displayRootPath, "/Local/A");
    for (const char* preset : {"A/Warm.vpt", "O'Brien/Other.vpt"}) {
        EXPECT_EQ(o.database->getMetaData(o.id(preset))->author, "Obi") << preset;
        EXPECT_NE(o.fileText(preset).find("Author:\n'Obi'"), std::string::npos) << preset;
    }
    ASSERT_TRUE(authors->find("Obi", false));
    authors->find("Obi", false)->rename(nullptr, "a/b");
    EXPECT_EQ(o.answerer->asked.back(), "Name can't include / or \\ characters.|OK,");
}

// A tag set on a preset whose file cannot be written (a folder the program
// may not write to; a folder in the file's place, or a file without write
// permission in a writable folder, both of which stop the superuser too) is
// one edit that fails whole: the row keeps its tags (the other of the
// "Character" pair too), the file its text, the change counter its value;
// false, and in mode 2 the message. Mode 0 is the database alone.
TEST(PresetOrganise, ATagThatCannotReachItsFileChangesNeitherRowNorFile) {
    enum Way { kReadOnlyFolder, kFolderInItsPlace, kReadOnlyFile };
    struct Row {
        Way way;
        int32_t mode;
        bool done;
        const char* box;  // the message, or none
    };
    const char* const kNotWritten =
        "Tag could not be set.|The preset file 'Warm.vpt' could not be written.";
    const Row rows[] = {
        {kFolderInItsPlace, ModulePresetList::kTagEverywhere, false, kNotWritten},
        {kFolderInItsPlace, ModulePresetList::kTagAndFiles, false, nullptr},
        {kFolderInItsPlace, ModulePresetList::kTagDatabase, true, nullptr},
        {kReadOnlyFolder, ModulePresetList::kTagEverywhere, false, kNotWritten},
        {kReadOnlyFile, ModulePresetList::kTagEverywhere, false, kNotWritten},
        {kReadOnlyFile, ModulePresetList::kTagAndFiles, false, nullptr},
    };
    const char* const wayNames[] = {"read-only folder", "folder in its place", "read-only file"};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(wayNames[row.way]) + ", mode " + std::to_string(row.mode));
        // The superuser writes into any folder; the other way covers it.
        if (row.way == kReadOnlyFolder && ::geteuid() == 0) continue;
        OrganiseLibrary o({{"A/Warm.vpt", "Character:\n'Bright'\n"}});
        ASSERT_TRUE(o.database);
        const int64_t warm = o.id("A/Warm.vpt");
        const int64_t dark = o.tag("Character", "Dark"), bright = o.tag("Character", "Bright");
        ASSERT_TRUE(o.database->hasTag(warm, bright));
        const std::string text = o.fileText("A/Warm.vpt");
        const fs::path folder = o.lib.local / "A";
        if (row.way == kFolderInItsPlace) {
            fs::remove(o.path("A/Warm.vpt"));
            fs::create_directory(o.path("A/Warm.vpt"));
        } else if (row.way == kReadOnlyFile) {
            fs::permissions(o.path("A/Warm.vpt"), fs::owner_read | fs::others_read);
        } else {
            fs::permissions(folder, fs::owner_read | fs::owner_exe);
        }
        const auto counter = [&] {
            return o.database->connection().queryInt64("SELECT dbcc FROM main.globals;");
        };
        const int64_t before = counter();
        const size_t boxes = o.editor.messageBoxes.size();

        EXPECT_EQ(o.list->setTag(warm, dark, row.mode), row.done);
        EXPECT_EQ(o.database->hasTag(warm, dark), row.done);
        EXPECT_EQ(o.database->hasTag(warm, bright), !row.done);
        if (!row.done) EXPECT_EQ(counter(), before);
        ASSERT_EQ(o.editor.messageBoxes.size(), boxes + (row.box ? 1 : 0));
        if (row.box) EXPECT_EQ(o.editor.messageBoxes.back(), row.box);
        if (row.way == kReadOnlyFolder) fs::permissions(folder, fs::owner_all);
        if (row.way != kFolderInItsPlace) EXPECT_EQ(o.fileText("A/Warm.vpt"), text);
        if (row.way == kReadOnlyFile)
            EXPECT_EQ(fs::status(o.path("A/Warm.vpt")).permissions(),
                      fs::owner_read | fs::others_read);
    }
}

// Refuses the next commit of a write transaction on `connection` (SQLite
// makes it a rollback, as it does a commit a full disk stops) after running
// `meanwhile`: what happens to a file between its edit and that commit.
class OrganiseCommitRefusal {
public:
    OrganiseCommitRefusal(const ZT_Sqlite::Database& connection, std::function<void()> meanwhile)
        : m_handle(connection.handle()), m_meanwhile(std::move(meanwhile)) {
        sqlite3_commit_hook(m_handle, &refuse, this);
    }
    ~OrganiseCommitRefusal() { sqlite3_commit_hook(m_handle, nullptr, nullptr); }
    OrganiseCommitRefusal(const OrganiseCommitRefusal&) = delete;
    OrganiseCommitRefusal& operator=(const OrganiseCommitRefusal&) = delete;
    bool refused() const { return m_refused; }

private:
    static int refuse(void* self) {
        auto* r = static_cast<OrganiseCommitRefusal*>(self);
        if (r->m_refused) return 0;
        r->m_refused = true;
        r->m_meanwhile();
        return 1;
    }
    sqlite3* m_handle;
    std::function<void()> m_meanwhile;
    bool m_refused = false;
};

// A tag edit whose file took it and whose rows the database then refused to
// store: the file is written back from the rows the database kept, and the
// box names the database. A file that cannot be written back (its write
// permission gone in between, which stops the superuser too) keeps the
// edit its rows do not have: the box names it too.
TEST(PresetOrganise, AFileThatTookAnEditTheDatabaseRefusedIsWrittenBackOrNamed) {
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "the file locked meanwhile" : "the file writable");
        OrganiseLibrary o({{"A/Warm.vpt", "Character:\n'Bright'\n"}});
        ASSERT_TRUE(o.database);
        const int64_t warm = o.id("A/Warm.vpt");
        const int64_t dark = o.tag("Character", "Dark"), bright = o.tag("Character", "Bright");
        const std::string text = o.fileText("A/Warm.vpt");
        const std::string path = o.path("A/Warm.vpt");
        const size_t boxes = o.editor.messageBoxes.size();
        {
            OrganiseCommitRefusal refusal(o.database->connection(), [&] {
                if (locked) ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
            });
            EXPECT_FALSE(o.list->setTag(warm, dark, ModulePresetList::kTagEverywhere));
            EXPECT_TRUE(refusal.refused()) << "no commit reached";
        }
        EXPECT_TRUE(o.database->hasTag(warm, bright));
        EXPECT_FALSE(o.database->hasTag(warm, dark));
        ASSERT_EQ(o.editor.messageBoxes.size(), boxes + 1);
        if (locked) {
            EXPECT_EQ(o.editor.messageBoxes.back(),
                      "Tag could not be set.|The preset database could not be written.\nThe "
                      "preset file 'Warm.vpt' could not be restored and keeps the change.");
            EXPECT_NE(o.fileText("A/Warm.vpt").find("Character:\n'Dark'"), std::string::npos);
        } else {
            EXPECT_EQ(o.editor.messageBoxes.back(),
                      "Tag could not be set.|The preset database could not be written.");
            EXPECT_TRUE(o.fileText("A/Warm.vpt") == text) << "not written back";
        }
    }
}

// A tag edit refused for its file takes its change counter steps back in
// this process's copy of the counter too, not only in the database: the next
// look for other processes' changes finds none when nothing else changed
// (no needless reload), and finds one when another process stepped the
// counter exactly as often as the refused edit had (a copy left ahead would
// take those steps for its own and never show that change). How often the
// edit steps it is measured on a writable twin.
TEST(PresetOrganise, ATagEditRefusedForItsFileLeavesTheChangeCounterInStep) {
    for (const bool otherProcess : {false, true}) {
        SCOPED_TRACE(otherProcess ? "another process wrote" : "nothing else changed");
        OrganiseLibrary o(
            {{"A/Open.vpt", "Character:\n'Bright'\n"}, {"A/Locked.vpt", "Character:\n'Bright'\n"}});
        ASSERT_TRUE(o.database);
        const int64_t dark = o.tag("Character", "Dark");
        const auto counter = [&] {
            return o.database->connection().queryInt64("SELECT dbcc FROM main.globals;");
        };
        o.database->pollExternalChanges();  // every change so far taken in
        const int64_t before = counter();
        ASSERT_TRUE(o.list->setTag(o.id("A/Open.vpt"), dark, ModulePresetList::kTagAndFiles));
        const int64_t steps = counter() - before;
        ASSERT_GT(steps, 0);
        EXPECT_FALSE(o.database->pollExternalChanges()) << "its own edit taken for another's";

        ASSERT_EQ(::chmod(o.path("A/Locked.vpt").c_str(), 0444), 0);
        EXPECT_FALSE(o.list->setTag(o.id("A/Locked.vpt"), dark, ModulePresetList::kTagAndFiles));
        EXPECT_EQ(counter(), before + steps);
        if (otherProcess) {
            ZT_Sqlite::Database other(o.database->path());
            other.exec("UPDATE main.globals SET dbcc = dbcc + " + std::to_string(steps) + ";");
        }
        EXPECT_EQ(o.database->pollExternalChanges(), otherProcess);
        EXPECT_FALSE(o.database->pollExternalChanges());
    }
}

// An author or a bank given to a preset whose file has no write permission
// (in a writable folder; the superuser is stopped too) reaches neither the
// file nor the row, however it is given: to the files below a folder, to
// one file, or by renaming the value's folder.
TEST(PresetOrganise, AnAuthorOrBankForAReadOnlyFileChangesNeitherRowNorFile) {
    enum Edit { kBankToFolder, kAuthorToFile, kAuthorFolderRenamed, kBankFolderRenamed };
    const struct {
        Edit edit;
        const char* what;
    } rows[] = {
        {kBankToFolder, "bank given to a folder's presets"},
        {kAuthorToFile, "author given to the file"},
        {kAuthorFolderRenamed, "author's folder renamed"},
        {kBankFolderRenamed, "bank's folder renamed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        OrganiseLibrary o({{"A/Warm.vpt", "Bank:\n'Old Bank'\n\nAuthor:\n'Old Author'\n"}});
        ASSERT_TRUE(o.database);
        const int64_t warm = o.id("A/Warm.vpt");
        const std::string text = o.fileText("A/Warm.vpt");
        fs::permissions(o.path("A/Warm.vpt"), fs::owner_read | fs::others_read);
        switch (row.edit) {
            case kBankToFolder:
                o.list->renameMetaData(kPresetMetaBank, {o.path("A")}, "New", true);
                break;
            case kAuthorToFile:
                o.list->renameMetaData(kPresetMetaAuthor, {o.path("A/Warm.vpt")}, "New", true);
                break;
            case kAuthorFolderRenamed:
            case kBankFolderRenamed: {
                const bool author = row.edit == kAuthorFolderRenamed;
                PresetMetaDataParentFolder* parent =
                    author ? static_cast<PresetMetaDataParentFolder*>(
                                 o.attach(std::make_unique<PresetAuthorParentFolder>()))
                           : o.attach(std::make_unique<PresetBankParentFolder>());
                parent->handleDisplayRootChanged();
                PresetFolder* folder = parent->find(author ? "Old Author" : "Old Bank", false);
                ASSERT_TRUE(folder);
                folder->rename(nullptr, "New");
                break;
            }
        }
        const std::unique_ptr<ZT_Presets::MetaData> meta = o.database->getMetaData(warm);
        EXPECT_EQ(meta->bank, "Old Bank");
        EXPECT_EQ(meta->author, "Old Author");
        EXPECT_TRUE(o.fileText("A/Warm.vpt") == text) << "the file was rewritten";
    }
}

// What a preset's row says of its meta data: author, bank and every tag.
std::string organiseRowOf(ZT_Presets::Database& database, int64_t id) {
    const std::unique_ptr<ZT_Presets::MetaData> meta = database.getMetaData(id);
    std::string row = meta->author + "|" + meta->bank + "|";
    for (const auto& [group, tags] : meta->tagsByGroup)
        for (const int64_t tag : tags) row += std::to_string(tag) + ",";
    return row;
}

// Every bulk edit of tags, authors and banks that the folders offer, over a
// preset whose file has no write permission (0444, which stops the
// superuser too) in a writable folder: alone, and beside a writable preset
// in the same edit. The read-only preset keeps its row (tags, author, bank)
// and its file's bytes and mode, and the database's change counter does
// not move for it, nor this process's copy of it (the next look for other
// processes' changes finds none); the writable one takes the edit in row
// and file; one message names the file that refused. Afterwards, with
// the file writable again, a tag set on it keeps everything else it had
// (an emptied row would have written its tags, author and bank away), and
// a rescan finds the row the file says.
TEST(PresetOrganise, BulkEditsLeaveAPresetWhoseFileCannotBeWrittenAsItWas) {
    const char* const kFull =
        "Bank:\n'Old Bank'\n\nAuthor:\n'Old Author'\n\nCategories:\n'Pad:Warm Pad'\n\n"
        "Features:\n'Mono'\n\nCharacter:\n'Bright'\n";
    const char* const kRefused =
        "Tag could not be set.|The preset file 'Locked.vpt' could not be written.";
    struct Folders {
        PresetFolder *mono, *poly, *untagged;
        PresetMetaDataParentFolder *authors, *banks;
    };
    using Paths = std::vector<std::string>;
    const auto drop = [](PresetFolder* folder, const Paths& paths, int32_t operation) {
        ZT_DragDrop::SessionCore session =
            organiseSession(ZT_Clipboard::Item::withPaths(ZT_Clipboard::kPatch, paths), 48);
        session.mInfo.mOperation = operation;
        EXPECT_TRUE(folder->performDrop(session));
    };
    struct Case {
        const char* what;
        std::function<void(OrganiseLibrary&, Folders&, const Paths&)> edit;
        // The writable preset took it, in row and file.
        std::function<void(OrganiseLibrary&, int64_t)> took;
    };
    const Case cases[] = {
        {"\"Remove Tag\" of a tag folder",
         [](OrganiseLibrary&, Folders& f, const Paths& paths) {
             std::vector<PresetListItem> rows = f.mono->getPresets();
             std::vector<PresetListItem*> chosen;
             for (PresetListItem& row : rows)
                 if (std::count(paths.begin(), paths.end(), row.getFullPath()))
                     chosen.push_back(&row);
             ASSERT_EQ(chosen.size(), paths.size());
             f.mono->removeFromPresets(chosen);
         },
         [](OrganiseLibrary& o, int64_t open) {
             EXPECT_FALSE(o.database->hasTag(open, o.tag("Features", "Mono")));
             EXPECT_EQ(o.fileText("A/Open.vpt").find("Features:"), std::string::npos);
         }},
        {"a drop on \"[no Tags]\"",
         [&](OrganiseLibrary&, Folders& f, const Paths& paths) { drop(f.untagged, paths, 16); },
         [](OrganiseLibrary& o, int64_t open) {
             EXPECT_TRUE(o.database->getMetaData(open)->tagsByGroup.empty());
             EXPECT_EQ(o.fileText("A/Open.vpt").find("Character:"), std::string::npos);
         }},
        {"\"Change Tag To\"",
         [&](OrganiseLibrary&, Folders& f, const Paths& paths) { drop(f.poly, paths, 16); },
         [](OrganiseLibrary& o, int64_t open) {
             EXPECT_FALSE(o.database->hasTag(open, o.tag("Features", "Mono")));
             EXPECT_TRUE(o.database->hasTag(open, o.tag("Features", "Poly")));
             EXPECT_NE(o.fileText("A/Open.vpt").find("Features:\n'Poly'"), std::string::npos);
         }},
        {"\"Add Tag\"",
         [&](OrganiseLibrary&, Folders& f, const Paths& paths) { drop(f.poly, paths, 32); },
         [](OrganiseLibrary& o, int64_t open) {
             EXPECT_TRUE(o.database->hasTag(open, o.tag("Features", "Poly")));
             EXPECT_NE(o.fileText("A/Open.vpt").find("Features:\n'Mono, Poly'"), std::string::npos);
         }},
        {"presets dropped on an author",
         [&](OrganiseLibrary&, Folders& f, const Paths& paths) {
             drop(f.authors->find("Other", false), paths, 16);
         },
         [](OrganiseLibrary& o, int64_t open) {
             EXPECT_EQ(o.database->getMetaData(open)->author, "Other");
             EXPECT_NE(o.fileText("A/Open.vpt").find("Author:\n'Other'"), std::string::npos);
         }},
        {"presets dropped on \"[no Bank]\"",
         [&](OrganiseLibrary&, Folders& f, const Paths& paths) {
             drop(f.banks->find("[no Bank]", false), paths, 16);
         },
         [](OrganiseLibrary& o, int64_t open) {
             EXPECT_EQ(o.database->getMetaData(open)->bank, "");
             EXPECT_EQ(o.fileText("A/Open.vpt").find("Bank:"), std::string::npos);
         }},
        {"\"New Author...\" for dropped presets",
         [&](OrganiseLibrary&, Folders& f, const Paths& paths) {
             drop(f.authors, paths, 16);
             f.authors->performFolderAction("New Author...", {"Newbie"});
         },
         [](OrganiseLibrary& o, int64_t open) {
             EXPECT_EQ(o.database->getMetaData(open)->author, "Newbie");
             EXPECT_NE(o.fileText("A/Open.vpt").find("Author:\n'Newbie'"), std::string::npos);
         }},
        {"an author's folder renamed",
         [](OrganiseLibrary&, Folders& f, const Paths&) {
             f.authors->find("Old Author", false)->rename(nullptr, "Renamed");
         },
         [](OrganiseLibrary& o, int64_t open) {
             EXPECT_EQ(o.database->getMetaData(open)->author, "Renamed");
             EXPECT_NE(o.fileText("A/Open.vpt").find("Author:\n'Renamed'"), std::string::npos);
             EXPECT_EQ(o.list->selectedFolderPath, "/Author/Renamed");
         }},
        {"a bank's folder renamed",
         [](OrganiseLibrary&, Folders& f, const Paths&) {
             f.banks->find("Old Bank", false)->rename(nullptr, "Renamed");
         },
         [](OrganiseLibrary& o, int64_t open) {
             EXPECT_EQ(o.database->getMetaData(open)->bank, "Renamed");
             EXPECT_NE(o.fileText("A/Open.vpt").find("Bank:\n'Renamed'"), std::string::npos);
         }},
        {"\"Remove Author from Presets\"",
         [](OrganiseLibrary&, Folders& f, const Paths&) {
             f.authors->find("Old Author", false)
                 ->performFolderAction("Remove Author from Presets", {});
         },
         [](OrganiseLibrary& o, int64_t open) {
             EXPECT_EQ(o.database->getMetaData(open)->author, "");
             EXPECT_EQ(o.fileText("A/Open.vpt").find("Author:"), std::string::npos);
         }},
        {"\"Remove Presets from Bank\"",
         [](OrganiseLibrary&, Folders& f, const Paths&) {
             f.banks->find("Old Bank", false)->performFolderAction("Remove Presets from Bank", {});
         },
         [](OrganiseLibrary& o, int64_t open) {
             EXPECT_EQ(o.database->getMetaData(open)->bank, "");
             EXPECT_EQ(o.fileText("A/Open.vpt").find("Bank:"), std::string::npos);
         }},
    };
    for (const Case& c : cases) {
        for (const bool beside : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (beside ? ", beside a writable preset" : ", alone"));
            // Alone, the writable preset carries nothing an edit could take.
            OrganiseLibrary o({{"A/Locked.vpt", kFull},
                               {"A/Open.vpt", beside ? kFull : ""},
                               {"B/Other.vpt", "Author:\n'Other'\n\nBank:\n'Other Bank'\n"}});
            ASSERT_TRUE(o.database);
            Folders f{};
            f.mono = o.attach(std::make_unique<PresetTagFolder>(
                ZT_Tags::Tag{o.tag("Features", "Mono"), "Mono", {}}, false));
            f.poly = o.attach(std::make_unique<PresetTagFolder>(
                ZT_Tags::Tag{o.tag("Features", "Poly"), "Poly", {}}, false));
            f.untagged = o.attach(std::make_unique<PresetUntaggedFolder>());
            f.authors = o.attach(std::make_unique<PresetAuthorParentFolder>());
            f.banks = o.attach(std::make_unique<PresetBankParentFolder>());
            f.authors->handleDisplayRootChanged();
            f.banks->handleDisplayRootChanged();
            o.list->selectedFolderPath = "/Author/Old Author";

            const int64_t locked = o.id("A/Locked.vpt");
            const std::string row = organiseRowOf(*o.database, locked);
            const std::string text = o.fileText("A/Locked.vpt");
            ASSERT_EQ(::chmod(o.path("A/Locked.vpt").c_str(), 0444), 0);
            const auto counter = [&] {
                return o.database->connection().queryInt64("SELECT dbcc FROM main.globals;");
            };
            o.database->pollExternalChanges();  // every change so far taken in
            const int64_t before = counter();
            const size_t boxes = o.editor.messageBoxes.size();
            Paths paths{o.path("A/Locked.vpt")};
            if (beside) paths.push_back(o.path("A/Open.vpt"));

            c.edit(o, f, paths);
            EXPECT_FALSE(o.database->pollExternalChanges()) << "a needless reload";
            EXPECT_EQ(organiseRowOf(*o.database, locked), row);
            EXPECT_TRUE(o.fileText("A/Locked.vpt") == text) << "the read-only file was rewritten";
            EXPECT_EQ(fs::status(o.path("A/Locked.vpt")).permissions(), fs::perms(0444));
            EXPECT_EQ(o.editor.messageBoxes.size(), boxes + 1);
            if (o.editor.messageBoxes.size() > boxes)
                EXPECT_EQ(o.editor.messageBoxes.back(), kRefused);
            if (beside) {
                c.took(o, o.id("A/Open.vpt"));
            } else {
                EXPECT_EQ(counter(), before);
                EXPECT_EQ(o.list->selectedFolderPath, "/Author/Old Author");
            }

            // Writable again: a tag set on it adds the tag and keeps the
            // rest (the block is written from the row).
            ASSERT_EQ(::chmod(o.path("A/Locked.vpt").c_str(), 0644), 0);
            ASSERT_TRUE(o.list->setTag(locked, o.tag("Features", "Legato"),
                                       ModulePresetList::kTagAndFiles));
            const std::string after = o.fileText("A/Locked.vpt");
            for (const char* kept : {"Bank:\n'Old Bank'", "Author:\n'Old Author'", "Pad:Warm Pad",
                                     "Features:\n'Mono, Legato'", "Character:\n'Bright'"})
                EXPECT_NE(after.find(kept), std::string::npos) << kept << " in\n" << after;
            // A rescan reads the files: row and file agree.
            const std::string tagged = organiseRowOf(*o.database, locked);
            o.database->rescan(false, false, false);
            ASSERT_TRUE(ZT_Test::PresetLibrary::tickUntilReady(*o.database));
            EXPECT_EQ(organiseRowOf(*o.database, o.id("A/Locked.vpt")), tagged);
        }
    }
}

// While a scan runs (an install's, here, which holds the database in state
// 2 until it ends) no folder whose drop edits the database offers one: each
// would end doing nothing without a word ("[no Tags]" offered "Remove All
// Tags" and then removed nothing). Once the database is ready again, the
// drop on "[no Tags]" is offered and takes the tags from row and file.
TEST(PresetOrganise, NoDropThatEditsTheDatabaseIsOfferedWhileAScanRuns) {
    OrganiseLibrary o({{"A/Warm.vpt", kWarm}, {"A/Plain.vpt", ""}});
    ASSERT_TRUE(o.database);
    o.attach(std::make_unique<PresetTagFolder>(ZT_Tags::Tag{o.tag("Features", "Mono"), "Mono", {}},
                                               false));
    PresetFolder* untagged = o.attach(std::make_unique<PresetUntaggedFolder>());
    auto* authors = o.attach(std::make_unique<PresetAuthorParentFolder>());
    auto* favourites = o.attach(std::make_unique<PresetFavouriteParentFolder>());
    o.attach(std::make_unique<PresetFavouriteFolder>(3), favourites);
    authors->handleDisplayRootChanged();
    const auto folder = [&](const std::string& name) -> PresetFolder* {
        return PresetFolder::visit(o.list->rootFolder.get(),
                                   [&](PresetFolder* f) { return f->getName() == name; });
    };
    const auto session = [&] {
        return organiseSession(
            ZT_Clipboard::Item::withPaths(ZT_Clipboard::kPatch,
                                          {o.path("A/Warm.vpt"), o.path("A/Plain.vpt")}),
            48);
    };
    const std::string text = o.fileText("A/Warm.vpt");
    const std::string row = organiseRowOf(*o.database, o.id("A/Warm.vpt"));

    o.database->beginInstall();
    ASSERT_EQ(o.database->state(), ZT_Presets::kScanning);
    for (const char* name :
         {"[no Tags]", "Mono", "O'Brien", "[no Author]", "Author", "Favourite 3"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(folder(name));
        ZT_DragDrop::SessionCore s = session();
        const ZT_DragDrop::Info info = folder(name)->getDropActions(s);
        EXPECT_EQ(info.mMessage, "Not Allowed");
        EXPECT_EQ(info.mOperation, 0);
        EXPECT_EQ(s.mInfo.mOperation, 0);
    }
    ZT_DragDrop::SessionCore during = session();
    EXPECT_FALSE(untagged->performDrop(during));
    EXPECT_EQ(organiseRowOf(*o.database, o.id("A/Warm.vpt")), row);
    EXPECT_TRUE(o.fileText("A/Warm.vpt") == text);

    o.database->endInstall();
    ZT_DragDrop::SessionCore after = session();
    const ZT_DragDrop::Info info = untagged->getDropActions(after);
    EXPECT_EQ(info.mMessage, "Remove All Tags");
    EXPECT_EQ(info.mOperation, 16);
    EXPECT_EQ(info.mAffectedItems, 1);
    EXPECT_TRUE(untagged->performDrop(after));
    EXPECT_TRUE(o.database->getMetaData(o.id("A/Warm.vpt"))->tagsByGroup.empty());
    EXPECT_EQ(o.fileText("A/Warm.vpt").find("Categories:"), std::string::npos);
}

// One message per edit, whatever the number of presets: the tag limit only
// where the database refused a tag, the files that could not be written by
// name (five, then how many more), each name on the message's one line.
TEST(PresetOrganise, ABulkEditsMessageNamesWhatItCouldNotDo) {
    using Outcome = ModulePresetList::MetaEditOutcome;
    std::vector<std::pair<Outcome, std::string>> seven;
    for (int i = 1; i <= 7; ++i)
        seven.push_back({Outcome::kFileNotWritten, "/x/P" + std::to_string(i) + ".vpt"});
    const struct {
        const char* what;
        std::vector<std::pair<Outcome, std::string>> outcomes;
        const char* text;
    } rows[] = {
        {"all done", {{Outcome::kEdited, "/x/A.vpt"}, {Outcome::kNotEdited, "/x/B.fxp"}}, ""},
        {"one over the limit",
         {{Outcome::kTagLimit, "/x/A.vpt"}, {Outcome::kEdited, "/x/B.vpt"}},
         "Preset exceeded maximum number of category tags."},
        {"two over the limit",
         {{Outcome::kTagLimit, "/x/A.vpt"}, {Outcome::kTagLimit, "/x/B.vpt"}},
         "Some presets exceeded maximum number of category tags."},
        {"one file",
         {{Outcome::kFileNotWritten, "/x/A.vpt"}},
         "The preset file 'A.vpt' could not be written."},
        {"seven files", seven,
         "The preset files 'P1.vpt', 'P2.vpt', 'P3.vpt', 'P4.vpt', 'P5.vpt' and 2 more could not "
         "be written."},
        {"a line feed in a name",
         {{Outcome::kFileNotWritten, "/x/A\nB.vpt"}},
         "The preset file 'A\\nB.vpt' could not be written."},
        {"every reason",
         {{Outcome::kDatabaseNotWritten, "/x/C.vpt"},
          {Outcome::kFileNotWritten, "/x/B.vpt"},
          {Outcome::kTagLimit, "/x/A.vpt"}},
         "Preset exceeded maximum number of category tags.\nThe preset file 'B.vpt' could not be "
         "written.\nThe preset database could not be written."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        MetaEditReport report;
        for (const auto& [outcome, path] : row.outcomes) report.add(outcome, path);
        EXPECT_EQ(report.text(), row.text);
        EXPECT_EQ(report.anyFailed(), *row.text != '\0');
    }

    // A drop of a category tag: the preset holding ten category tags is
    // refused for the limit, the read-only one for its file.
    OrganiseLibrary o({{"A/Locked.vpt", "Categories:\n'Pad:Warm Pad'\n"}, {"A/Full.vpt", ""}});
    ASSERT_TRUE(o.database);
    const ZT_Tags::Description& d = o.database->tagDescription();
    std::vector<int64_t> categories;
    for (const ZT_Tags::TagGroup* g :
         ZT_Tags::Description::getChildGroups(d.groups, *d.findGroup("Categories")))
        for (size_t i = 1; i < g->tags.size(); ++i) categories.push_back(g->tags[i].tagID);
    for (size_t i = 0; i < 10; ++i)
        ASSERT_TRUE(
            o.list->setTag(o.id("A/Full.vpt"), categories[i], ModulePresetList::kTagAndFiles));
    ASSERT_EQ(::chmod(o.path("A/Locked.vpt").c_str(), 0444), 0);
    auto* bell = o.attach(
        std::make_unique<PresetTagFolder>(ZT_Tags::Tag{o.tag("Keys", "Bell"), "Bell", {}}, false));
    for (const auto& [paths, text] :
         {std::pair<std::vector<std::string>, std::string>{
              {o.path("A/Full.vpt")}, "Preset exceeded maximum number of category tags."},
          {{o.path("A/Locked.vpt"), o.path("A/Full.vpt")},
           "Preset exceeded maximum number of category tags.\nThe preset file 'Locked.vpt' could "
           "not be written."}}) {
        ZT_DragDrop::SessionCore session =
            organiseSession(ZT_Clipboard::Item::withPaths(ZT_Clipboard::kPatch, paths), 48);
        session.mInfo.mOperation = 32;
        const size_t boxes = o.editor.messageBoxes.size();
        EXPECT_TRUE(bell->performDrop(session));
        ASSERT_EQ(o.editor.messageBoxes.size(), boxes + 1);
        EXPECT_EQ(o.editor.messageBoxes.back(), "Tag could not be set.|" + text);
    }
    EXPECT_FALSE(o.database->hasTag(o.id("A/Locked.vpt"), o.tag("Keys", "Bell")));
    EXPECT_FALSE(o.database->hasTag(o.id("A/Full.vpt"), o.tag("Keys", "Bell")));
}

TEST(PresetOrganise, FileOperationsOnATemporaryTree) {
    OrganiseLibrary o({{"Ops/Bass 3.vpt", ""},
                       {"Ops/Bass 07.vpt", ""},
                       {"Ops/Pad.vpt", ""},
                       {"Ops/Lead.vpt", ""},
                       {"Ops/LEAD.vpt", ""},
                       {"Ops/Keep.vpt", ""}});
    ASSERT_TRUE(o.database);
    const auto row = [&](const std::string& name) -> PresetListItem* {
        o.list->setSelectedFolder(o.list->folderAtPath("/Local/Ops", false), true);
        for (PresetListItem& r : o.list->displayedPresets)
            if (r.record->name == name) return &r;
        return nullptr;
    };
    o.database->setFavourite(o.id("Ops/Bass 3.vpt"), 4);
    // "Always Save Into User Folder" is on by default: the copies go to
    // "User", under the next free numbered name.
    ASSERT_TRUE(o.list->duplicatePresets({row("Bass 3")}));
    ASSERT_TRUE(o.list->duplicatePresets({row("Bass 07")}));
    EXPECT_TRUE(fs::exists(o.lib.user / "Bass 4.vpt"));
    EXPECT_TRUE(fs::exists(o.lib.user / "Bass 08.vpt"));
    EXPECT_EQ(
        o.database->getFavourite(*o.database->findPresetID((o.lib.user / "Bass 4.vpt").string())),
        4);

    // A case-only rename on a volume that ignores case goes ahead; where the
    // volume tells the names apart and the other name exists, it is refused.
    o.list->caseQuery = [](const std::string&) {
        return ModulePresetList::CaseBehaviour{false, 1};
    };
    EXPECT_TRUE(o.list->renamePreset(row("Pad"), " PAD "));
    EXPECT_TRUE(fs::exists(o.path("Ops/PAD.vpt")));
    EXPECT_EQ(o.database->getPreset(o.id("Ops/PAD.vpt"))->name, "PAD");
    o.list->caseQuery = [](const std::string&) { return ModulePresetList::CaseBehaviour{true, 1}; };
    EXPECT_TRUE(o.list->renamePreset(row("Lead"), "LEAD"));
    EXPECT_EQ(o.editor.messageBoxes.back(),
              "Rename Preset Error|Can not rename preset from 'Lead.vpt' to 'LEAD'. Preset already "
              "exists.");
    EXPECT_TRUE(fs::exists(o.path("Ops/Lead.vpt")));
    EXPECT_FALSE(o.list->renamePreset(row("Keep"), " Keep "));

    // Folders: a forbidden character refused or, asked to, blanked; a name
    // in use numbered.
    PresetFolder* user = o.list->userRoot();
    ASSERT_TRUE(user);
    EXPECT_FALSE(o.list->createFolder(user, "a/b", false, false));
    EXPECT_EQ(o.editor.messageBoxes.back(), "Creating folder failed|The name 'a/b' can't be used.");
    EXPECT_TRUE(o.list->createFolder(o.list->userRoot(), " a/b ", false, true));
    EXPECT_TRUE(fs::is_directory(o.lib.user / "a b"));
    EXPECT_TRUE(o.list->createFolder(o.list->userRoot(), "a b", true, false));
    EXPECT_TRUE(fs::is_directory(o.lib.user / "a b 2"));

    // The trash takes a file and its row goes; a trash that fails keeps both.
    const fs::path trash = fs::path(std::getenv("HOME")) / ".local/share/Trash";
    ASSERT_TRUE(o.list->movePresetsToTrash({row("Keep")}));
    EXPECT_FALSE(fs::exists(o.path("Ops/Keep.vpt")));
    EXPECT_TRUE(fs::exists(trash / "files/Keep.vpt"));
    EXPECT_FALSE(o.database->findPresetID(o.path("Ops/Keep.vpt")));
    const fs::path gioOut = o.lib.local.parent_path() / "gio.txt";
    const ZT_Test::ProgramRun gio =
        ZT_Test::runProgramWithOutput({"/usr/bin/gio", "list", "trash://"}, {}, gioOut, 30);
    if (gio.status == 0) {
        EXPECT_NE(gio.output.find("Keep.vpt"), std::string::npos) << gio.output;
    } else {
        std::printf(
            "gio list trash:// is not available here (%d): the trash folder is checked directly\n",
            gio.status);
    }
    fs::remove_all(trash);
    std::ofstream(trash.string()) << "in the way";
    EXPECT_FALSE(o.list->movePresetsToTrash({row("Bass 3")}));
    EXPECT_TRUE(fs::exists(o.path("Ops/Bass 3.vpt")));
    EXPECT_TRUE(o.database->findPresetID(o.path("Ops/Bass 3.vpt")));
    EXPECT_NE(o.editor.messageBoxes.back().find("Move to Trash Error|"), std::string::npos);
}

}  // namespace
