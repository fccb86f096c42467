// The tag filter over the product's own tag set (Categories with eleven
// sub-groups, Features, the paired Character group, eight favourite
// marks) in the real "Presets" list of a factory bank: a scripted click
// sequence state by state (the buttons' states and both id lists), the
// lists set from outside, pair exclusivity, the built panel's rows and
// scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Presets/ZT_TagDescription.h"
#include "ZT_View/Controls/Presets/ZT_View_TagFilter.h"
#include "ZT_View/Controls/Buttons/ZT_StateButton.h"
#include "ZT_View/Controls/Text/ZT_View_Header.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "tests/ZT_View/Presets/PresetViewsRig.h"

namespace {

using TagFilterTestButton = ZT_StateButton::Control;

struct TagFilterCalls : ZT_TagFilterDelegate {
    void tagFilterChanged(const std::vector<int64_t>& tags,
                          const std::vector<int64_t>& groups) override {
        ++calls;
        lastTags = tags;
        lastGroups = groups;
    }
    int calls = 0;
    std::vector<int64_t> lastTags, lastGroups;
};

struct TagFilterRig {
    explicit TagFilterRig(ZT_Rect bounds = {380, 0, 220, 600}, bool categoriesHidden = false)
        : views(options(categoriesHidden)) {
        filter = static_cast<ZT_View_TagFilter*>(ZT_View_TagFilter::create(views.vm, &bounds));
        ZT_ViewControl* root = views.vm->getRootControl();
        root->addControl(filter, ZT_ViewControl::kAllLayers, false);
        // The editor took the size of the tree and the selector: it grows
        // to hold the filter, so that painting the editor reaches it.
        root->setBounds(
            {0, 0, bounds.x + bounds.w, std::max(root->getBounds().h, bounds.y + bounds.h)});
        filter->setDelegate(&calls);
        filter->receiveMessage(nullptr, ZT_ViewMessage_ViewInitialized, 0, nullptr);
    }
    static ZT_PresetViewsTest::PresetViewsOptions options(bool categoriesHidden) {
        ZT_PresetViewsTest::PresetViewsOptions o;
        o.categories = 1;
        o.categoriesHidden = categoriesHidden;
        return o;
    }
    const ZT_Tags::Description& tags() const { return views.database->tagDescription(); }
    int64_t groupId(const char* name) const { return tags().findGroup(name)->tagGroupID; }
    int64_t tagId(const char* group, const char* tag) const {
        for (const ZT_Tags::Tag& t : tags().findGroup(group)->tags)
            if (t.name == tag) return t.tagID;
        ADD_FAILURE() << group << ":" << tag;
        return -1;
    }
    static TagFilterTestButton* find(ZT_ViewControl* row, const std::string& text) {
        for (ZT_ViewControl* c = row != nullptr ? row->getFirstChildControl() : nullptr;
             c != nullptr; c = c->getNextControl())
            if (auto* b = dynamic_cast<TagFilterTestButton*>(c); b != nullptr && b->text == text)
                return b;
        return nullptr;
    }
    static std::vector<std::string> texts(ZT_ViewControl* row) {
        std::vector<std::string> out;
        for (ZT_ViewControl* c = row->getFirstChildControl(); c != nullptr; c = c->getNextControl())
            out.push_back(static_cast<TagFilterTestButton*>(c)->text);
        return out;
    }
    // A click on the button, then the layout pass the next paint runs.
    void click(TagFilterTestButton* b, uint32_t modifiers = 0) {
        ASSERT_NE(b, nullptr);
        filter->handleItemClicked(b, {0, 0}, modifiers);
        filter->layout();
    }
    void clickGroup(const char* name, uint32_t modifiers = 0) {
        click(find(filter->getSubGroupRow(), name), modifiers);
    }
    // A frame as the platform view paints it: layout clients, then paint.
    void paint() {
        for (ZT_LayoutClient* c : std::vector<ZT_LayoutClient*>(views.vm->getLayoutClients()))
            c->layout();
        views.vm->redrawAll();
        filter->paintTree(views.vm->getGraphicsContext(), nullptr, true, false, false);
    }
    int32_t groupState(const char* name) { return find(filter->getSubGroupRow(), name)->state; }

    ZT_PresetViewsTest::PresetViewsRig views;
    ZT_View_TagFilter* filter = nullptr;
    TagFilterCalls calls;
};

TEST(TagFilter, BuildsTheSectionsOfTheTagSetWithCapitalTitlesAndFavouriteIcons) {
    TagFilterRig r;
    ZT_View_TagFilter& f = *r.filter;
    ASSERT_NE(f.getMainStack(), nullptr);
    std::vector<std::string> titles;
    for (ZT_ViewControl* c = f.getMainStack()->getFirstChildControl(); c; c = c->getNextControl())
        titles.push_back(static_cast<ZT_View_Header*>(c)->getTitle());
    EXPECT_EQ(titles,
              (std::vector<std::string>{"CATEGORIES", "FEATURES", "CHARACTER", "FAVOURITES"}));
    EXPECT_EQ(TagFilterRig::texts(f.getSubGroupRow()).size(), 11u);
    EXPECT_EQ(TagFilterRig::texts(f.getSectionRow("Character")),
              (std::vector<std::string>{"Dark", "Bright", "Soft", "Hard", "Clean", "Dirty",
                                        "Static", "Moving", "Thin", "Fat"}));
    // The alternative name where a tag has one ("Arpeggiated/Arp"): only
    // the favourites' style; features show the plain name.
    EXPECT_NE(TagFilterRig::find(f.getSectionRow("Features"), "Arpeggiated"), nullptr);
    // Pairs: the odd partner's off background is the alternative colour,
    // and each knows its partner.
    TagFilterTestButton* dark = TagFilterRig::find(f.getSectionRow("Character"), "Dark");
    TagFilterTestButton* bright = TagFilterRig::find(f.getSectionRow("Character"), "Bright");
    EXPECT_EQ(ZT_UserDataMixIn::userDataAs<long long>(*dark->findUserData("PairTagID")),
              ZT_View_TagFilter::itemIdOf(bright));
    // Favourite marks are icon buttons, wider by the button's height than
    // a text button of the same text.
    ZT_ViewControl* fav = f.getSectionRow("Favourites")->getFirstChildControl();
    ASSERT_NE(fav, nullptr);
    EXPECT_LT(ZT_View_TagFilter::itemIdOf(fav), 10000);
    EXPECT_EQ(static_cast<TagFilterTestButton*>(fav)->style, TagFilterTestButton::kStyleIcon);
    EXPECT_GE(fav->getBounds().w, f.tagItemHeight + 2 * f.tagTextMarginH);
    // Nothing picked: the picked-categories row and the open row are hidden.
    EXPECT_FALSE(f.getSelectedCategoriesRow()->isVisible(false));
    EXPECT_FALSE(f.getOpenSubGroupRow()->isVisible(false));
    // Headers are stacked one below the other with the line height between.
    ZT_ViewControl* first = f.getMainStack()->getFirstChildControl();
    ZT_ViewControl* second = first->getNextControl();
    EXPECT_FLOAT_EQ(second->getBounds().y, first->getBounds().y + first->getBounds().h + 16);
}

// Rebuilding the sections (a new tag set, a refreshed database) takes the
// key focus only from a control of the old content; a control elsewhere
// that is being pressed or dragged keeps it.
TEST(TagFilter, ARebuildTakesTheFocusOnlyFromItsOwnControls) {
    TagFilterRig r;
    ZT_ViewMan* vm = r.views.vm;
    ZT_ViewControl* root = vm->getRootControl();
    const ZT_Rect elsewhere{0, 0, 40, 20};
    ZT_ViewControl* outside = ZT_StateButton::Control::create(vm, &elsewhere);
    root->addControl(outside, ZT_ViewControl::kAllLayers, false);
    vm->setFocusControl(outside);
    r.filter->receiveMessage(nullptr, ZT_ViewMessage_ViewInitialized, 0, nullptr);
    EXPECT_EQ(vm->getFocusControl(), outside);

    TagFilterTestButton* dark = TagFilterRig::find(r.filter->getSectionRow("Character"), "Dark");
    ASSERT_NE(dark, nullptr);
    vm->setFocusControl(dark);
    r.filter->receiveMessage(nullptr, ZT_ViewMessage_ViewInitialized, 0, nullptr);
    EXPECT_EQ(vm->getFocusControl(), root);
    EXPECT_NE(TagFilterRig::find(r.filter->getSectionRow("Character"), "Dark"), nullptr);
}

// The click sequence walks the sub-group button through its states 0 to 4;
// both lists are checked after every step.
TEST(TagFilter, AScriptedClickSequenceGivesTheStatesAndListsStepByStep) {
    TagFilterRig r;
    ZT_View_TagFilter& f = *r.filter;
    const int64_t bass = r.groupId("Bass"), pad = r.groupId("Pad"), lead = r.groupId("Lead");
    const int64_t subBass = r.tagId("Bass", "Sub Bass");
    using V = std::vector<int64_t>;
    EXPECT_EQ(r.groupState("Bass"), 0);

    // Opened: listed and open, state 3; its tags fill the open row.
    r.clickGroup("Bass");
    EXPECT_EQ(f.getSelectedSubGroups(), V{bass});
    EXPECT_EQ(r.groupState("Bass"), 3);
    EXPECT_TRUE(f.getOpenSubGroupRow()->isVisible(false));
    // The sub-group's main tag (named after it) first, then its tags.
    const std::vector<std::string> open = TagFilterRig::texts(f.getOpenSubGroupRow());
    EXPECT_EQ(std::vector<std::string>(open.begin(), open.begin() + 2),
              (std::vector<std::string>{"Bass", "Sub Bass"}));
    EXPECT_EQ(r.calls.calls, 1);

    // One of its tags picked: the group leaves the list; open with a
    // picked tag, state 4; the picked row shows it with a remove button.
    r.click(TagFilterRig::find(f.getOpenSubGroupRow(), "Sub Bass"));
    EXPECT_EQ(f.getSelectedTags(), V{subBass});
    EXPECT_EQ(f.getSelectedSubGroups(), V{});
    EXPECT_EQ(r.groupState("Bass"), 4);
    EXPECT_EQ(TagFilterRig::texts(f.getSelectedCategoriesRow()),
              (std::vector<std::string>{"Bass:Sub Bass", "X"}));
    EXPECT_EQ(r.calls.lastTags, V{subBass});

    // Another group opened without Command: the list is cleared first;
    // Bass only holds a picked tag (2), Pad is open and listed (3).
    r.clickGroup("Pad");
    EXPECT_EQ(f.getSelectedSubGroups(), V{pad});
    EXPECT_EQ(r.groupState("Bass"), 2);
    EXPECT_EQ(r.groupState("Pad"), 3);

    // With Command alone the list is kept: Pad stays listed (1).
    r.clickGroup("Lead", ZT_Modifier::Command);
    EXPECT_EQ(f.getSelectedSubGroups(), (V{std::min(lead, pad), std::max(lead, pad)}));
    EXPECT_EQ(r.groupState("Pad"), 1);
    EXPECT_EQ(r.groupState("Lead"), 3);

    // The open group clicked again closes and leaves the list.
    r.clickGroup("Lead");
    EXPECT_EQ(f.getSelectedSubGroups(), V{pad});
    EXPECT_EQ(r.groupState("Lead"), 0);
    EXPECT_EQ(f.getOpenSubGroup(), -1);
    EXPECT_FALSE(f.getOpenSubGroupRow()->isVisible(false));

    // Bass reopened (Command keeps Pad); its last tag removed with the
    // remove button: Bass is listed again while open.
    r.clickGroup("Bass", ZT_Modifier::Command);
    EXPECT_EQ(f.getSelectedSubGroups(), V{pad});
    EXPECT_EQ(r.groupState("Bass"), 4);
    TagFilterTestButton* remove = TagFilterRig::find(f.getSelectedCategoriesRow(), "X");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(ZT_View_TagFilter::itemTypeOf(remove), ZT_View_TagFilter::ItemType::RemoveTag);
    r.click(remove);
    EXPECT_EQ(f.getSelectedTags(), V{});
    EXPECT_EQ(f.getSelectedSubGroups(), (V{std::min(bass, pad), std::max(bass, pad)}));
    EXPECT_EQ(r.groupState("Bass"), 3);
    // Listed sub-groups keep the picked row visible (empty of tags).
    EXPECT_TRUE(f.getSelectedCategoriesRow()->isVisible(false));
    EXPECT_EQ(r.calls.lastGroups, f.getSelectedSubGroups());
}

TEST(TagFilter, ListsSetFromOutsideShowTheClickedStatesWithoutCallingTheDelegate) {
    TagFilterRig clicked;
    clicked.clickGroup("Bass");
    clicked.click(TagFilterRig::find(clicked.filter->getOpenSubGroupRow(), "Growl Bass"));
    clicked.clickGroup("Pad", ZT_Modifier::Command);
    clicked.click(TagFilterRig::find(clicked.filter->getSectionRow("Features"), "Glide"));

    TagFilterRig set;
    set.filter->receiveMessage(nullptr, ZT_View_TagFilter::kMessageOpenTagSubGroup,
                               static_cast<int32_t>(set.groupId("Pad")), nullptr);
    // Unsorted on purpose: the filter keeps both lists sorted.
    std::vector<int64_t> tags = clicked.filter->getSelectedTags();
    std::reverse(tags.begin(), tags.end());
    set.filter->setSelectedTags(tags, clicked.filter->getSelectedSubGroups());
    set.filter->layout();
    EXPECT_EQ(set.calls.calls, 0);
    EXPECT_EQ(set.filter->getSelectedTags(), clicked.filter->getSelectedTags());
    const auto states = [](TagFilterRig& r) {
        std::map<std::string, int32_t> s;
        for (ZT_ViewControl* row :
             {static_cast<ZT_ViewControl*>(r.filter->getSubGroupRow()),
              static_cast<ZT_ViewControl*>(r.filter->getSectionRow("Features")),
              static_cast<ZT_ViewControl*>(r.filter->getOpenSubGroupRow())})
            for (ZT_ViewControl* c = row->getFirstChildControl(); c; c = c->getNextControl())
                s[static_cast<TagFilterTestButton*>(c)->text] =
                    static_cast<TagFilterTestButton*>(c)->state;
        return s;
    };
    EXPECT_EQ(states(set), states(clicked));
    EXPECT_EQ(TagFilterRig::texts(set.filter->getSelectedCategoriesRow()),
              TagFilterRig::texts(clicked.filter->getSelectedCategoriesRow()));

    // Open, listed and holding a picked tag at once (only outside lists
    // make it) shows as open with a picked tag.
    const int64_t pad = set.groupId("Pad"), warm = set.tagId("Pad", "Warm Pad");
    set.filter->setSelectedTags({warm}, {pad});
    EXPECT_EQ(set.groupState("Pad"), 4);
}

// A tag set whose categories show no sub-groups: one flat row of every
// category tag (no sub-group row), whose buttons pick and drop tags like a
// section's and follow lists set from outside.
TEST(TagFilter, CategoriesWithoutDisplayedGroupsAreOneFlatRowOfTags) {
    TagFilterRig r({380, 0, 220, 600}, true);
    ZT_View_TagFilter& f = *r.filter;
    ASSERT_FALSE(r.tags().displaysGroups);
    EXPECT_EQ(f.getSubGroupRow(), nullptr);
    ASSERT_NE(f.getFlatCategoriesRow(), nullptr);
    const std::vector<std::string> texts = TagFilterRig::texts(f.getFlatCategoriesRow());
    ASSERT_EQ(texts.size(), 43u);  // the tags of the eleven sub-groups, without the groups' own
    EXPECT_EQ(texts.front(), "Sub Bass");
    EXPECT_EQ(texts.back(), "Noise Drone");

    ZT_Layout::LineFlow* row = f.getFlatCategoriesRow();
    const int64_t acid = r.tagId("Bass", "Acid Bass"), warm = r.tagId("Pad", "Warm Pad");
    r.click(TagFilterRig::find(row, "Warm Pad"));
    r.click(TagFilterRig::find(row, "Acid Bass"));
    EXPECT_EQ(f.getSelectedTags(), (std::vector<int64_t>{acid, warm}));
    EXPECT_EQ(r.calls.lastTags, f.getSelectedTags());
    EXPECT_TRUE(r.calls.lastGroups.empty());
    EXPECT_EQ(TagFilterRig::find(row, "Warm Pad")->state, 1);
    r.click(TagFilterRig::find(row, "Warm Pad"));
    EXPECT_EQ(f.getSelectedTags(), std::vector<int64_t>{acid});
    EXPECT_EQ(TagFilterRig::find(row, "Warm Pad")->state, 0);
    EXPECT_EQ(r.calls.calls, 3);

    f.setSelectedTags({warm}, {});
    EXPECT_EQ(r.calls.calls, 3);
    EXPECT_EQ(TagFilterRig::find(row, "Warm Pad")->state, 1);
    EXPECT_EQ(TagFilterRig::find(row, "Acid Bass")->state, 0);
    r.paint();  // builds and paints without the sub-group rows
}

TEST(TagFilter, PairButtonsExcludeEachOther) {
    TagFilterRig r;
    ZT_Layout::LineFlow* row = r.filter->getSectionRow("Character");
    const int64_t dark = r.tagId("Character", "Dark"), bright = r.tagId("Character", "Bright");
    const int64_t fat = r.tagId("Character", "Fat");
    struct Step {
        const char* click;
        std::vector<int64_t> tags;
        int32_t darkState, brightState;
    };
    for (const Step& s : {Step{"Dark", {dark}, 1, 0}, Step{"Bright", {bright}, 0, 1},
                          Step{"Fat", {std::min(bright, fat), std::max(bright, fat)}, 0, 1},
                          Step{"Dark", {std::min(dark, fat), std::max(dark, fat)}, 1, 0},
                          Step{"Dark", {fat}, 0, 0}}) {
        r.click(TagFilterRig::find(row, s.click));
        EXPECT_EQ(r.filter->getSelectedTags(), s.tags) << s.click;
        EXPECT_EQ(TagFilterRig::find(row, "Dark")->state, s.darkState) << s.click;
        EXPECT_EQ(TagFilterRig::find(row, "Bright")->state, s.brightState) << s.click;
    }
}

TEST(TagFilter, TheWheelScrollsOnlyTallContentAndAShrinkingContentPullsItBack) {
    // Tall enough for every row: the wheel does nothing.
    TagFilterRig tall({380, 0, 220, 2000});
    tall.paint();
    tall.filter->mouseWheel(-3, 0);
    EXPECT_EQ(tall.filter->getScrollBar().position, 0);

    TagFilterRig r({380, 0, 220, 120});
    r.paint();
    const float content = r.filter->getScrollBar().contentSize;
    ASSERT_GT(content, 120);
    const float top = r.filter->getMainStack()->getBounds().y;
    r.filter->mouseWheel(-1, 0);
    EXPECT_EQ(r.filter->getScrollBar().position, 16);
    EXPECT_EQ(r.filter->getMainStack()->getBounds().y, top - 16);
    r.filter->mouseWheel(-1000, 0);
    EXPECT_EQ(r.filter->getScrollBar().position, content - 120);
    r.filter->mouseWheel(1000, 0);
    EXPECT_EQ(r.filter->getScrollBar().position, 0);

    // At the end, collapsing the first section shrinks the content: the
    // position comes back within range at the next paint.
    r.filter->mouseWheel(-1000, 0);
    auto* header = static_cast<ZT_View_Header*>(r.filter->getMainStack()->getFirstChildControl());
    header->collapsed = true;
    r.filter->enflateChanged();
    r.paint();
    const ZT_ScrollBar& bar = r.filter->getScrollBar();
    EXPECT_LT(bar.contentSize, content);
    EXPECT_EQ(bar.position, std::max(0.0f, bar.contentSize - bar.viewport.h));
}

}  // namespace
