// The folder tree's spine on folders of no particular kind: the root, paths
// and depths, the walks (next and previous with collapsed folders, the
// searches, the whole-tree walk, counting), a very deep tree, the rows a
// folder lists, and the name order.
#include <gtest/gtest.h>

#include <memory>

#include "ZT_Files/PresetFolders/PresetDBFolder.h"
#include "ZT_Files/PresetFolders/PresetListItem.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetVirtualFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "tests/support/PresetListRig.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ZT_Test;

// A folder that counts its destructions.
class TreeTestFolder : public PresetFolder {
public:
    // The counter is borrowed, so the int must outlive the folder. Null means nobody is counting,
    // which is what treeTestAdd passes by default.
    TreeTestFolder(std::string name, int* destroyed)
        : PresetFolder(std::move(name)), m_destroyed(destroyed) {}
    ~TreeTestFolder() override {
        if (m_destroyed) ++*m_destroyed;
    }

private:
    int* m_destroyed;
};

// Links the child to its parent while the unique_ptr still owns it, then hands it over. The
// pointer returned is borrowed from the parent and dangles once the tree is destroyed.
PresetFolder* treeTestAdd(PresetFolder* parent, const std::string& name, int* destroyed = nullptr) {
    auto child = std::make_unique<TreeTestFolder>(name, destroyed);
    child->setParent(parent, true);
    return parent->appendChild(std::move(child));
}

// Follows one direction until a folder answers null, so the result begins with start itself and
// shows both the order and the end of the walk.
std::vector<std::string> treeTestWalk(PresetFolder* start, bool forward, bool includeCollapsed) {
    std::vector<std::string> names;
    for (PresetFolder* f = start; f;
         f = forward ? f->getNextFolder(includeCollapsed) : f->getPreviousFolder(includeCollapsed))
        names.push_back(f->getName());
    return names;
}

// Members initialise in this order: the list needs the editor, the root needs the list, and each
// folder needs its parent. Destruction runs backwards, so the list and its tree go while the
// editor still exists.
struct TreeTestRig {
    ScopedHome home;
    RecordingEditor editor;
    ModulePresetList list{&editor, "Presets", "main", ModulePresetList::kMainPatches, 64};
    // The constructor hands the new root to the list as its rootFolder, so this plain new has no
    // matching delete and the member is only a borrowed pointer.
    PresetRootFolder* root = new PresetRootFolder(list);
    // /A (A1, A2 (A2x)), /B, /C (C1)
    PresetFolder* a = treeTestAdd(root, "A");
    PresetFolder* a1 = treeTestAdd(a, "A1");
    PresetFolder* a2 = treeTestAdd(a, "A2");
    PresetFolder* a2x = treeTestAdd(a2, "A2x");
    PresetFolder* b = treeTestAdd(root, "B");
    PresetFolder* c = treeTestAdd(root, "C");
    PresetFolder* c1 = treeTestAdd(c, "C1");
};

TEST(PresetFolderTree, TheRootGivesEveryFolderItsPathAndDepth) {
    TreeTestRig rig;
    EXPECT_EQ(rig.list.rootFolder.get(), rig.root);
    EXPECT_EQ(rig.root->getPath(), "/");
    EXPECT_EQ(rig.root->getDepth(), 0);
    EXPECT_TRUE(rig.root->isExpanded() && rig.root->isRoot() && rig.root->canBeDisplayRoot());
    EXPECT_EQ(rig.list.selectedFolderPath, "/");
    EXPECT_EQ(rig.list.displayRootPath, "/");
    EXPECT_EQ(rig.a->getPath(), "/A");
    EXPECT_EQ(rig.a2x->getPath(), "/A/A2/A2x");
    // Depth counts steps from the root: / is 0, A is 1, A2 is 2 and A2x is 3. getAncestorAtDepth
    // uses the same numbers.
    EXPECT_EQ(rig.a2x->getDepth(), 3);
    EXPECT_EQ(rig.a2x->getAncestorAtDepth(0), rig.root);
    EXPECT_EQ(rig.a2x->getAncestorAtDepth(1), rig.a);
    EXPECT_EQ(rig.a2x->getPresetList(), &rig.list);
    // A slash at the start of a name is not doubled by the join: /B and /odd give /B/odd.
    PresetFolder* slash = treeTestAdd(rig.b, "/odd");
    EXPECT_EQ(slash->getPath(), "/B/odd");
    // A folder attached below no root keeps no path until it is.
    auto loose = std::make_unique<TreeTestFolder>("Loose", nullptr);
    PresetFolder* under = treeTestAdd(loose.get(), "Under");
    EXPECT_EQ(under->getPath(), "");
    EXPECT_EQ(under->getPresetList(), nullptr);
    // Under was added while Loose had no root, so attaching Loose has to refresh the paths of
    // folders already below it, not only its own.
    loose->setParent(rig.c1, true);
    PresetFolder* attached = rig.c1->appendChild(std::move(loose));
    EXPECT_EQ(attached->getChildren()[0]->getPath(), "/C/C1/Loose/Under");

    // A second root takes the list, and the first tree goes with it.
    int destroyed = 0;
    // Doomed sits three levels down, so its count shows that destruction reaches through the old
    // tree. After the second root is made, rig.root and the rig's folder pointers dangle; only
    // rig.list may still be used.
    treeTestAdd(rig.a1, "Doomed", &destroyed);
    new PresetRootFolder(rig.list);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(rig.list.rootFolder->getChildren().empty());
}

TEST(PresetFolderTree, WalksSkipCollapsedFoldersWhenAsked) {
    TreeTestRig rig;
    rig.a->setExpanded(true);  // A2 and C stay collapsed
    using V = std::vector<std::string>;
    // A is open, so A1 and A2 appear; A2 and C are listed but closed, so A2x and C1 are stepped
    // over.
    EXPECT_EQ(treeTestWalk(rig.a, true, false), (V{"A", "A1", "A2", "B", "C"}));
    EXPECT_EQ(treeTestWalk(rig.a, true, true), (V{"A", "A1", "A2", "A2x", "B", "C", "C1"}));
    EXPECT_EQ(treeTestWalk(rig.c1, false, true), (V{"C1", "C", "B", "A2x", "A2", "A1", "A"}));
    // Going back from B lands on the last visible folder below A, which is A2, and not on A
    // itself; a parent comes after its children in this direction.
    EXPECT_EQ(treeTestWalk(rig.b, false, false), (V{"B", "A2", "A1", "A"}));
    EXPECT_EQ(rig.a->getPreviousFolder(true), nullptr);  // the root is never returned
    EXPECT_EQ(rig.c1->getNextFolder(true), nullptr);
    // The folder asked is not counted: A, A1, A2, A2x, B, C and C1 make 7. Without collapsed
    // content, A2x and C1 drop out.
    EXPECT_EQ(rig.root->countFolders(true), 7);
    EXPECT_EQ(rig.root->countFolders(false), 5);  // below A: A1, A2
    EXPECT_EQ(rig.c->countFolders(false), 1);     // what the view shows once C opens
    EXPECT_TRUE(rig.c1->isVisible() == false && rig.a1->isVisible());
    rig.root->setExpanded(false);
    EXPECT_TRUE(rig.b->isVisible());  // the root's own flag does not count

    // Searches: children first, exact names, never the root, file folders
    // on request.
    PresetFolder* deepB = treeTestAdd(rig.a1, "B");
    // A depth-first search would meet /A/A1/B first. The root's own child wins because direct
    // children are compared before the search goes deeper.
    EXPECT_EQ(rig.root->find("B", false), rig.b);
    EXPECT_EQ(rig.a->find("B", false), deepB);
    EXPECT_EQ(rig.root->find("b", false), nullptr);
    // The root's name is "/", so this would match if the search looked at its starting folder.
    EXPECT_EQ(rig.root->find("/", false), nullptr);
    // With true as the second argument only file folders match. The A2x of the rig is not one, so
    // the search finds nothing until a PresetDBFolder of that name is added below C.
    EXPECT_EQ(rig.root->find("A2x", false), rig.a2x);
    EXPECT_EQ(rig.root->find("A2x", true), nullptr);
    auto file = std::make_unique<PresetDBFolder>("A2x", "/nowhere/A2x");
    file->setParent(rig.c, true);
    PresetFolder* fileFolder = rig.c->appendChild(std::move(file));
    EXPECT_EQ(rig.root->find("A2x", true), fileFolder);
    // One folder, two addresses: its path in the tree, and the file system path it was built with.
    EXPECT_EQ(rig.root->findDBPathInPresets("/C/A2x", false), fileFolder);
    EXPECT_EQ(rig.root->findFSPathInPresets("/nowhere/A2x"), fileFolder);
    EXPECT_EQ(rig.root->findDBPathInPresets("/", false), nullptr);
}

TEST(PresetFolderTree, TheWholeTreeWalkSeesChildrenMadeOnTheWay) {
    TreeTestRig rig;
    std::vector<std::string> seen;
    // The callback runs before the folder's children are read, which is why B1 and B2 are still
    // visited. Children come last to first, each followed by its own subtree: C and C1, then B,
    // then A.
    PresetFolder::forEachFolder(rig.root, [&](PresetFolder* f) {
        seen.push_back(f->getName());
        if (f == rig.b) {
            treeTestAdd(rig.b, "B1");  // a folder that fills itself when told
            treeTestAdd(rig.b, "B2");
        }
    });
    EXPECT_EQ(seen,
              (std::vector<std::string>{"/", "C", "C1", "B", "B2", "B1", "A", "A2", "A2x", "A1"}));

    // A chain far deeper than any library: walks and searches need no deep
    // call stack.
    PresetFolder* f = rig.c1;
    // C1 has depth 2, so L0 has 3 and L1999 has 2002. The count below C is C1 plus the 2000 links.
    for (int i = 0; i < 2000; ++i) f = treeTestAdd(f, "L" + std::to_string(i));
    EXPECT_EQ(rig.root->find("L1999", false), f);
    EXPECT_EQ(rig.c->countFolders(true), 2001);
    int visited = 0;
    PresetFolder::forEachFolder(rig.root, [&](PresetFolder*) { ++visited; });
    // The 10 are the root, the rig's seven folders, and the B1 and B2 added by the first walk.
    EXPECT_EQ(visited, 2000 + 10);
    EXPECT_EQ(f->getDepth(), 2002);
}

TEST(PresetFolderTree, RowsCarryTheirLabelsAndPaths) {
    struct Case {
        const char* extension;
        const char* displayName;
    };
    // An empty displayName means the row shows the bare name. The match is case-sensitive: .VPT is
    // not taken for .vpt and, like the unknown .json, keeps its extension in the label.
    const Case cases[] = {{".vpt", ""},
                          {".tun", ""},
                          {".aupreset", "X (AU)"},
                          {".vstpreset", "X (VST3)"},
                          {".fxp", "X (VST)"},
                          {".nksf", "X (NKS)"},
                          {".nksfx", "X (NKSFX)"},
                          {".tfx", "X (TFX)"},
                          {".VPT", "X.VPT"},
                          {".json", "X.json"}};
    std::vector<std::unique_ptr<ZT_Presets::PresetRecord>> records;
    for (const Case& c : cases) {
        auto r = std::make_unique<ZT_Presets::PresetRecord>();
        r->name = "X";
        r->extension = c.extension;
        r->fileSystemFolder = "/p";
        records.push_back(std::move(r));
    }
    // The records are moved out of the vector, which keeps its length but holds null pointers
    // afterwards, so indexing it below is still valid. Without a comparison function the rows keep
    // the order of the records.
    const std::vector<PresetListItem> rows = makePresetListItems(records, nullptr);
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].displayName, cases[i].displayName) << cases[i].extension;
        EXPECT_EQ(rows[i].label(), *cases[i].displayName ? cases[i].displayName : "X");
        EXPECT_FALSE(records[i]);  // taken over
    }
    EXPECT_EQ(rows[0].getFullPath(), "/p/X.vpt");
    // The join adds a slash only where one is needed: none after a folder that already ends in
    // one, and none before the name when the folder is empty.
    const std::pair<const char*, const char*> folders[] = {{"/p/", "/p/X.vpt"}, {"", "X.vpt"}};
    for (const auto& [folder, full] : folders) {
        std::vector<std::unique_ptr<ZT_Presets::PresetRecord>> one;
        one.push_back(std::make_unique<ZT_Presets::PresetRecord>());
        one[0]->name = "X";
        one[0]->extension = ".vpt";
        one[0]->fileSystemFolder = folder;
        EXPECT_EQ(makePresetListItems(one, nullptr)[0].getFullPath(), full);
    }

    // The name order of the tree, and rows sorted by it on request.
    EXPECT_LT(compareNamesLocalized("a2", "a10"), 0);
    EXPECT_LT(compareNamesLocalized("a10", "B"), 0);
    // Names differing only in case must not tie, or their order in a sorted list would be left
    // open.
    EXPECT_NE(compareNamesLocalized("Bass", "bass"), 0);
    EXPECT_EQ(compareNamesLocalized("Bass", "Bass"), 0);
    std::vector<std::unique_ptr<ZT_Presets::PresetRecord>> named;
    for (const char* n : {"Pad 10", "pad 2", "Bass"}) {
        named.push_back(std::make_unique<ZT_Presets::PresetRecord>());
        named.back()->name = n;
        named.back()->extension = ".vpt";
    }
    const std::vector<PresetListItem> sorted =
        makePresetListItems(named, nullptr, compareNamesLocalized);
    EXPECT_EQ(sorted[0].label() + "," + sorted[1].label() + "," + sorted[2].label(),
              "Bass,pad 2,Pad 10");
}

TEST(PresetFolderTree, VirtualFoldersShowTheirIconAndTheirChildrensContent) {
    TreeTestRig rig;
    auto tags = std::make_unique<PresetVirtualFolder>("Tags", "BrowserIcon-TagsFolder");
    tags->setParent(rig.root, true);
    PresetFolder* folder = rig.root->appendChild(std::move(tags));
    // This folder has no icon name and is never attached to a tree, so the null answer needs
    // neither.
    auto plain = std::make_unique<PresetVirtualFolder>("Plain");
    EXPECT_EQ(plain->getIconName(&rig.editor, true), nullptr);
    EXPECT_EQ(folder->getIconName(&rig.editor, false), nullptr);
    EXPECT_NE(folder->getIconName(&rig.editor, true), nullptr);
    // A single entry shows that the call with false did not ask the editor for a graphic.
    EXPECT_EQ(rig.editor.graphicsAsked, std::vector<std::string>{"BrowserIcon-TagsFolder"});
    EXPECT_FALSE(folder->hasContent());
    EXPECT_TRUE(folder->getPresets().empty());
    EXPECT_TRUE(folder->getPresetPaths().empty());
    auto file = std::make_unique<PresetDBFolder>("Files", "/nowhere");
    file->setParent(folder, true);
    // The virtual folder has no presets of its own; the answer changes only because a child now
    // has content.
    folder->appendChild(std::move(file));
    EXPECT_TRUE(folder->hasContent());  // a file folder always has content
    EXPECT_EQ(folder->getRemoveText(), "Move to Trash");
    EXPECT_EQ(folder->getDragOperations(0), 52);
}

}  // namespace
