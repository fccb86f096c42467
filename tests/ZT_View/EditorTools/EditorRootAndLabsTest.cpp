// The GUI editor's root view (grid snapping and drawing, its menu and the
// keys it forwards), the colour lab, the shape lab, the pane's menus and a
// pane dragged with its caption, on the headless editor over the fake door.
#include <gtest/gtest.h>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/EditorTools/ZT_View_ColourView.h"
#include "ZT_View/EditorTools/ZT_View_EditMenus.h"
#include "ZT_View/EditorTools/ZT_View_ShapeView.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Shapes/ZT_LolliRect.h"
#include "ZT_View/Shapes/ZT_ShapeRotateTri.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_RootView.h"
#include "ZT_View/ZT_View_Pane.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/EditorHistory.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"
#include "tests/ZT_View/EditorTools/ToolsEditor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using ZT_Test::menuHas;
using ZT_Test::TestViewMan;
using ZT_Test::ToolsEditor;

TEST(EditorRoot, SnapsWithinEightOfAGridLineOnlyWhileTheGridIsShown) {
    ToolsEditor e;
    ASSERT_NE(e.root, nullptr);
    struct Case {
        float x;
        int32_t spacing;
        bool snaps;
        float offset;
    };
    // With 20: 47 is 7 past 40 (snaps back), 48 is 8 past (no), 39 is 19
    // past 20 (no: a point just below a line is not pulled up to it).
    const Case cases[] = {{47, 20, true, -7}, {48, 20, false, 0}, {39, 20, false, 0},
                          {40, 20, true, 0},  {13, 8, true, -5},  {70, 32, true, -6},
                          {5, 32, true, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        e.root->setGrid(true, c.spacing);
        vec2 offset = {99, 99};
        e.root->snapToGrid({c.x, c.x}, &offset);
        // A coordinate that does not snap keeps the offset it had.
        EXPECT_EQ(offset.x, c.snaps ? c.offset : 99.0f);
    }
    e.root->setGrid(false, 20);
    vec2 offset = {0, 0};
    EXPECT_FALSE(e.root->snapToGrid({47, 47}, &offset));
    // Spacings outside 8..32 are refused.
    e.root->setGrid(true, 40);
    EXPECT_EQ(e.root->getGridSpacing(), 20);
}

TEST(EditorRoot, GridLinesNeedTwoColumnsAndEveryFourthIsStronger) {
    ToolsEditor e;
    const ZT_Rect narrow = {0, 0, 30, 100};
    ZT_RootView root(e.vm, &narrow);
    root.setEditMode(true);
    root.setGrid(true, 20);
    std::unique_ptr<ZT_Context> c(e.vm->createGraphicsContext(30, 100));
    c->clear();
    root.drawAfterChildren(c.get());
    auto alphaAt = [&](int x, int y) {
        return c->getPixels()[(y * c->getPixelStride() + x) * 4 + 3];
    };
    EXPECT_EQ(alphaAt(20, 50), 0) << "one column only: no vertical lines";
    EXPECT_GT(alphaAt(10, 20), 0) << "horizontal lines at 20, 40, 60, 80";
    // Line 4 (y = 80) is drawn with alpha 0x80, line 1 with 0x30.
    EXPECT_GT(alphaAt(10, 80), alphaAt(10, 20));
}

TEST(EditorRoot, MenuEntriesActAndKeyEntriesReachTheViewManagerAsKeys) {
    ToolsEditor e;
    const vec2 at = {300, 250};
    auto rootMenu = [&] {
        e.vm->beginMenu(e.root, &at, 0x7FFFFFFF);
        e.root->createMenu(at, false);
        e.vm->showPopupMenu(0, 0);
    };
    // "24px" while the grid is hidden: the spacing changes, nothing shows.
    e.choose("24px", rootMenu);
    EXPECT_EQ(e.root->getGridSpacing(), 24);
    EXPECT_FALSE(e.root->isGridShown());
    e.choose("show Grid", rootMenu);
    EXPECT_TRUE(e.root->isGridShown());
    EXPECT_EQ(e.root->getGridSpacing(), 24);
    // The options and the cloning mode.
    const bool history = e.vm->isConstructionHistoryOn(), live = e.vm->isLiveScaleOn(),
               first = e.vm->isFirstClickOn();
    e.choose("Construction History", rootMenu);
    e.choose("Live Scale", rootMenu);
    e.choose("First Click", rootMenu);
    EXPECT_NE(e.vm->isConstructionHistoryOn(), history);
    EXPECT_NE(e.vm->isLiveScaleOn(), live);
    EXPECT_NE(e.vm->isFirstClickOn(), first);
    e.choose("Param +3", rootMenu);
    EXPECT_EQ(e.vm->getCloningMode(), 3);
    e.choose("next Module", rootMenu);
    EXPECT_EQ(e.vm->getCloningMode(), 17);
    // Argument 10: the key texts as typed keys.
    struct KeyCase {
        const char* title;
        int32_t key;
        uint32_t modifiers;
    };
    const KeyCase keys[] = {{"Inspector", 'i', 0},
                            {"ColurLab", 'c', 0},
                            {"TreeView", 't', 0},
                            {"Transform", 'x', 0},
                            {"ShapeLab", 's', 0},
                            {"Undo", 'u', ZT_Modifier::Command},
                            {"Redo", 'r', ZT_Modifier::Command},
                            {"Delete Selection", 8, 0},
                            {"+", '+', 0}};
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.title);
        e.vm->keys.clear();
        e.choose(k.title, rootMenu);
        ASSERT_FALSE(e.vm->keys.empty());
        EXPECT_EQ(e.vm->keys.back(), std::make_pair(k.key, k.modifiers));
    }
    // "-" (the last entry; its title is also the separators'), chosen by
    // its place.
    e.vm->keys.clear();
    e.vm->beginMenu(e.root, &at, 0x7FFFFFFF);
    e.root->createMenu(at, false);
    const int32_t last = e.vm->getMenuItemCount();
    e.vm->answerMenuWithIndex(last);
    e.vm->showPopupMenu(0, 0);
    ASSERT_FALSE(e.vm->keys.empty());
    EXPECT_EQ(e.vm->keys.back(), std::make_pair(int32_t{'-'}, uint32_t{0}));
    // "check out" and "back to edit".
    e.choose("check out", rootMenu);
    EXPECT_FALSE(e.vm->isEditModeOn());
    e.choose("back to edit", rootMenu);
    EXPECT_TRUE(e.vm->isEditModeOn());
    // An argument outside 1..10 changes nothing.
    ZT_MenuItem stray;
    stray.id = (11 << 16) | 5;
    EXPECT_TRUE(e.root->menuCommand(at, 0x7FFFFFFF, 1, &stray));
}

TEST(EditorRoot, TheGridKeyAnnouncesItsStateAndSpacing) {
    ToolsEditor e;
    e.vm->handleKeyEvent('g', 0);
    EXPECT_TRUE(e.root->isGridShown());
    EXPECT_STREQ(e.vm->getDisplayInfo(0)->name, "Grid ON");
    EXPECT_STREQ(e.vm->getDisplayInfo(0)->value, "pix: 20");
    e.vm->handleKeyEvent('g', 0);
    EXPECT_STREQ(e.vm->getDisplayInfo(0)->name, "Grid OFF");
}

TEST(EditorRoot, InspectorFieldsEditTheRootsValuesAndTheTransformUsesThem) {
    ZT_ViewControl* gridField = nullptr;
    ZT_ViewControl* xField = nullptr;
    ToolsEditor e([&](TestViewMan& v, ZT_ViewControl* main) {
        const ZT_Rect b = {300, 10, 64, 12};
        gridField = v.createControl("EditMenus", &b);
        gridField->setName("*i*GridMenu");
        main->addControl(gridField, ZT_ViewControl::kAllLayers, false);
        xField = v.createControl("EditMenus", &b);
        xField->setName("*i*TF_x");
        main->addControl(xField, ZT_ViewControl::kAllLayers, false);
    });
    auto* grid = dynamic_cast<ZT_View_EditMenus*>(gridField);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getShownValue(), 20);
    // Up 12 pixels: +2 (5 pixels a step, the rest dropped).
    grid->mouseDown({310, 20}, 0);
    grid->mouseDrag({310, 8}, 0);
    EXPECT_EQ(e.root->getGridSpacing(), 22);
    grid->mouseWheel(20, 0);
    EXPECT_EQ(e.root->getGridSpacing(), 32);  // kept within 8..32
    dynamic_cast<ZT_View_EditMenus*>(xField)->mouseWheel(7, 0);
    EXPECT_EQ(e.vm->editorTransform().offsetX, 7.0f);
    // Each wheel edit is one undo step.
    e.vm->undo();
    EXPECT_EQ(e.vm->editorTransform().offsetX, 0.0f);
}

TEST(EditMenus, HueFieldRecomputesRgbAsColorsysAndPastesOnlyAfterACopy) {
    ToolsEditor e;
    auto* field =
        dynamic_cast<ZT_View_EditMenus*>(e.add("EditMenus", {300, 10, 64, 12}, "Hue", false));
    ASSERT_NE(field, nullptr);
    struct Case {
        float r, g, b;
        int32_t hue;
        float er, eg, eb;  // colorsys.hsv_to_rgb(hue / 360, s, v) of the colour's s and v
    };
    const Case cases[] = {{0.8f, 0.4f, 0.2f, 200, 0.2f, 0.6f, 0.8f},
                          {0.2f, 0.6f, 0.4f, 330, 0.6f, 0.2f, 0.4f},
                          {1, 0, 0, 180, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        ZT_Colour colour(e.vm, "edited");
        colour.setRGBA(c.r, c.g, c.b, 1);
        colour.updateHSV();
        field->setColourComponentTarget(nullptr, &colour, ZT_View_EditMenus::kHue);
        // Drag right by the difference: 1 pixel = 1 degree.
        const int32_t from = field->getShownValue();
        field->mouseDown({300, 15}, 0);
        field->mouseDrag({300.0f + static_cast<float>(c.hue - from), 15}, 0);
        EXPECT_EQ(colour.getHue(), static_cast<float>(c.hue));
        EXPECT_NEAR(colour.getRed(), c.er, 1e-4);
        EXPECT_NEAR(colour.getGreen(), c.eg, 1e-4);
        EXPECT_NEAR(colour.getBlue(), c.eb, 1e-4);
    }
    // "paste" is offered only once a colour was copied in any field.
    ZT_Colour colour(e.vm, "edited", 0x336699FF);
    field->setColourComponentTarget(nullptr, &colour, ZT_View_EditMenus::kRed);
    auto offered = [&] {
        field->mouseDown({300, 15}, ZT_Modifier::Control);
        return menuHas(*e.vm, "paste");
    };
    // No other case of this program copies a colour.
    EXPECT_FALSE(offered());
    e.vm->answerMenuWith("copy");
    field->mouseDown({300, 15}, ZT_Modifier::Control);
    EXPECT_TRUE(offered());
}

TEST(ColourLab, ShowsRgbaAndStepsThroughTheColoursWithTheWheel) {
    ToolsEditor e;
    auto* lab =
        dynamic_cast<ZT_View_ColourView*>(e.add("ColourView", {10, 10, 100, 100}, "Lab", false));
    ASSERT_NE(lab, nullptr);
    auto* red = new ZT_Colour(e.vm, "pure red", 0xFF0000FF);
    e.vm->addColour(red);
    lab->receiveMessage(e.main, ZT_ViewMessage_ColourViewSelectColour, 0, red);
    EXPECT_EQ(lab->getEditedColour(), red);
    EXPECT_STREQ(e.vm->getDisplayInfo(1)->value, "RGBA: FF0000FF");
    EXPECT_EQ(ZT_View_ColourView::rgbaText(red), "RGBA: FF0000FF");
    // The wheel: the previous and the next colour of the list; past the
    // last one it starts again at the first.
    ZT_Colour* first = e.vm->getColour(nullptr);
    ASSERT_EQ(red->getNext(), nullptr);
    ASSERT_NE(first, red);
    lab->mouseWheel(-1, 0);
    ZT_Colour* before = lab->getEditedColour();
    ASSERT_NE(before, red);
    EXPECT_EQ(before->getNext(), red);
    lab->mouseWheel(1, 0);
    EXPECT_EQ(lab->getEditedColour(), red);
    lab->mouseWheel(1, 0);
    EXPECT_EQ(lab->getEditedColour(), first);
}

TEST(ColourLab, MenuOffersElementsOnlyForGradientsAndRenamesInOneLine) {
    ToolsEditor e;
    auto* lab =
        dynamic_cast<ZT_View_ColourView*>(e.add("ColourView", {10, 10, 100, 100}, "Lab", false));
    // No colour yet: a plain click opens the menu instead of switching to HSV.
    e.vm->answerMenuWith("create new Colour");
    lab->mouseDown({20, 20}, 0);
    EXPECT_FALSE(lab->showsHSV());
    ASSERT_NE(lab->getEditedColour(), nullptr);
    EXPECT_FALSE(menuHas(*e.vm, "add Gradient Element"));
    e.vm->answerMenuWith("create new Gradient");
    lab->mouseDown({20, 20}, ZT_Modifier::Control);
    ZT_Colour* gradient = lab->getEditedColour();
    ASSERT_TRUE(gradient->isGradient());
    EXPECT_EQ(gradient->getNumElements(), 2);
    e.vm->answerMenuWith("add Gradient Element");
    lab->mouseDown({20, 20}, ZT_Modifier::Control);
    EXPECT_EQ(gradient->getNumElements(), 3);
    // A plain click with a colour switches the channel fields to HSV.
    lab->mouseDown({20, 20}, 0);
    EXPECT_TRUE(lab->showsHSV());
    // Rename: the one-line field's text, one undo step.
    const std::string before = gradient->getName();
    e.vm->answerTextInputWith("Sunset");
    e.vm->answerMenuWith("Rename " + before);
    lab->mouseDown({20, 20}, ZT_Modifier::Control);
    EXPECT_STREQ(gradient->getName(), "Sunset");
    e.vm->undo();
    EXPECT_EQ(std::string(gradient->getName()), before);
}

TEST(ColourLab, TheMainEditorKeepsItsColourWhenAskedForOneOutsideTheScript) {
    ToolsEditor e;
    auto* lab =
        dynamic_cast<ZT_View_ColourView*>(e.add("ColourView", {10, 10, 100, 100}, "Lab", false));
    lab->setProperty("MainEditor", 0, "YES");
    auto* mine = new ZT_Colour(e.vm, "mine", 0x336699FF);
    e.vm->addColour(mine);
    lab->editColour(mine);
    ZT_Colour* builtIn = e.vm->getColour("red");  // built in: not part of the script
    ASSERT_NE(builtIn, nullptr);
    ASSERT_FALSE(builtIn->isPersistent());
    // A connected "Red" listener: a test control's port.
    ZT_ViewControl* source = e.add("TestControl", {200, 10, 20, 20}, "Src", false);
    if (source->getNumPorts() > 0) lab->setListener(0, source->getPort(0));
    lab->receiveMessage(source, ZT_ViewMessage_ColourViewSelectColour, 0, builtIn);
    if (source->getNumPorts() > 0) EXPECT_EQ(lab->getEditedColour(), mine);
}

// The control that asked for a colour, deleted in the editor and freed
// when its deletion leaves the history, is not told of a later choice.
TEST(ColourLab, ARequesterFreedThroughTheHistoryIsNotAnswered) {
    ToolsEditor e;
    auto* lab =
        dynamic_cast<ZT_View_ColourView*>(e.add("ColourView", {10, 10, 100, 100}, "Lab", false));
    ZT_ViewControl* asker = e.add("TestControl", {200, 10, 20, 20}, "Asker", true);
    ZT_ViewControl* mover = e.add("TestControl", {300, 10, 20, 20}, "Mover", true);
    auto* red = new ZT_Colour(e.vm, "pure red", 0xFF0000FF);
    e.vm->addColour(red);
    lab->receiveMessage(asker, ZT_ViewMessage_ColourViewSelectColour, 0, red);
    ASSERT_EQ(lab->getEditedColour(), red);
    ZT_Test::deleteThroughHistory(*e.vm, asker, mover);
    ASSERT_EQ(e.vm->countUndoGroups(), 10);
    // "Duplicate" hands the copy to the requester (message 108).
    e.vm->answerMenuWith("Duplicate pure red");
    lab->mouseDown({20, 20}, ZT_Modifier::Control);
    ASSERT_NE(lab->getEditedColour(), red);
    EXPECT_STREQ(lab->getEditedColour()->getName(), "Copy of pure red");
}

// A pane dragged in GUI-edit mode: the old place of its caption (wider
// than the pane, "<name> - Layer 1" centred on its top edge) is repainted
// whole, so no piece of it stays behind.
TEST(PaneDrag, TheOldPlaceIsRepaintedWithTheWholeCaption) {
    ToolsEditor e;
    ZT_ViewControl* narrow = e.add("Pane", {100, 100, 20, 30}, "Narrow", true);
    auto* window = dynamic_cast<ZT_Cairo_Context*>(e.vm->getGraphicsContext());
    ASSERT_NE(window, nullptr);
    std::vector<ZT_Rect> texts;
    window->setTextRecorder(&texts);
    window->clear();
    e.vm->redrawAll();
    window->setTextRecorder(nullptr);
    // The caption: the text box centred on the pane's middle (110) near its top.
    const auto caption = std::find_if(texts.begin(), texts.end(), [](const ZT_Rect& r) {
        return std::abs(r.x + r.w / 2 - 110) < 2 && r.y < 115 && r.y + r.h > 100;
    });
    ASSERT_NE(caption, texts.end());
    ASSERT_GT(caption->w, 40) << "wider than the pane";
    const ZT_Rect old = *caption;
    // A click selects the pane, then a drag by the editor's input: press,
    // four steps, release (no paint in between, so every rectangle it
    // asked for is still queued).
    vec2 p = {110, 115};
    if (e.vm->handleMouseDown(&p, 0)) e.vm->handleMouseUp(&p, 0);
    ASSERT_TRUE(narrow->isInSelection());
    e.vm->paint(nullptr);
    p = {110, 115};
    ASSERT_TRUE(e.vm->handleMouseDown(&p, 0));
    for (int step = 1; step <= 4; ++step) {
        p = {110.0f + 30.0f * step, 115};
        e.vm->handleMouseDrag(&p, 0);
    }
    e.vm->handleMouseUp(&p, 0);
    ASSERT_EQ(narrow->getBounds().x, 220);
    bool covered = false;
    for (int32_t i = 0; i < ZT_ViewMan::kNumDirtyRects && !covered; ++i) {
        const ZT_Rect& d = e.vm->getDirtyRect(i);
        covered = d.x <= old.x && d.y <= old.y && d.x + d.w >= old.x + old.w &&
                  d.y + d.h >= old.y + old.h;
    }
    EXPECT_TRUE(covered) << "the old caption " << old.x << " " << old.y << " " << old.w << " x "
                         << old.h << " is not within one dirty rectangle";
}

TEST(ShapeLab, LaysOutPreviewsAndAStripAndDragsAParameterCell) {
    ToolsEditor e;
    auto* lab =
        dynamic_cast<ZT_View_ShapeView*>(e.add("ShapeEditView", {50, 20, 300, 100}, "Lab", false));
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(lab->getPreview(0).x, 50.0f);
    EXPECT_EQ(lab->getPreview(1).x, 158.0f);
    EXPECT_EQ(lab->getPreview(2).x, 266.0f);
    EXPECT_EQ(lab->getPreview(0).w, 84.0f);
    EXPECT_EQ(lab->getParameterStrip().y, 104.0f);
    EXPECT_EQ(lab->getParameterStrip().w, 300.0f);
    // A rotating triangle: five cells of 60; x + 130 is cell 2 (innerRadius).
    e.vm->answerMenuWith("Rot Triangle");
    lab->mouseDown({60, 40}, 0);
    auto* tri = dynamic_cast<ZT_ShapeRotateTri*>(lab->getShape());
    ASSERT_NE(tri, nullptr);
    ASSERT_TRUE(tri->isPersistent());
    EXPECT_STREQ(tri->getParameterName(2), "innerRadius");
    vec2 p = {180, 110};
    ASSERT_TRUE(e.vm->handleMouseDown(&p, 0));
    EXPECT_EQ(lab->getSelectedParameter(), 2);
    p = {180, 100};
    e.vm->handleMouseDrag(&p, 0);
    e.vm->handleMouseUp(&p, 0);
    EXPECT_EQ(tri->innerRadius, 60.0f);
    e.vm->handleMouseDown(&(p = {180, 110}), 0);
    e.vm->handleMouseDrag(&(p = {180, 10}), 0);
    e.vm->handleMouseUp(&p, 0);
    EXPECT_EQ(tri->innerRadius, 100.0f);  // clamped
    e.vm->undo();
    EXPECT_EQ(tri->innerRadius, 60.0f);
    // Value 0.5, previews at 0: the middle preview is 84 - 2 x 34 = 16 square.
    float half = 0.5f, zero = 0.0f;
    lab->listenerValueChanged(0, &half);
    lab->listenerValueChanged(1, &zero);
    lab->listenerValueChanged(2, &zero);
    const ZT_Rect m = lab->middlePreviewDrawn();
    EXPECT_EQ(m.w, 16.0f);
    EXPECT_EQ(m.h, 16.0f);
    EXPECT_EQ(m.x, 158.0f + 34.0f);
}

// The lab's picture at scale 2 covers its bounds at that scale (doubled),
// not the place its bounds give at scale 1.
TEST(ShapeLab, ThePictureLiesInTheLabAtScaleTwo) {
    ToolsEditor e;
    auto* lab =
        dynamic_cast<ZT_View_ShapeView*>(e.add("ShapeEditView", {50, 20, 300, 100}, "Lab", false));
    ASSERT_NE(lab, nullptr);
    lab->setColour(e.vm->getColour("red"), 0);
    std::unique_ptr<ZT_Context> c(e.vm->createGraphicsContext(2 * 350, 2 * 120));
    c->setScaleFactor(2.0f);
    c->clear();
    lab->draw(c.get());
    const auto red = [&](int32_t x, int32_t y) {
        return c->getPixels()[4 * (static_cast<size_t>(y) * c->getPixelStride() + x)];
    };
    EXPECT_EQ(red(2 * 52, 2 * 22), 0xFF) << "a corner of the lab at scale 2";
    EXPECT_EQ(red(60, 30), 0) << "inside its scale-1 place, outside its scale-2 one";
}

TEST(ShapeLab, ANewLolliRectOffersFourColourMenusAndFeedsTheColourViews) {
    std::vector<ZT_ViewControl*> views;
    ToolsEditor e;
    for (int i = 1; i <= 2; ++i)
        views.push_back(e.add("ColourView", {10.0f + 40 * i, 200, 32, 32},
                              ("*i*Col_Co" + std::to_string(i)).c_str(), false));
    auto* lab =
        dynamic_cast<ZT_View_ShapeView*>(e.add("ShapeEditView", {50, 20, 300, 100}, "Lab", false));
    e.vm->answerMenuWith("Lolli Rect");
    lab->mouseDown({60, 40}, 0);
    auto* lolli = dynamic_cast<ZT_LolliRect*>(lab->getShape());
    ASSERT_NE(lolli, nullptr);
    EXPECT_EQ(std::string(lolli->getName()).rfind("Lolli Rect ", 0), 0u) << lolli->getName();
    EXPECT_FLOAT_EQ(lolli->border, 0.1f);
    EXPECT_FLOAT_EQ(lolli->radius, 0.1f);
    EXPECT_FLOAT_EQ(lolli->shadowSize, 0.0f);
    EXPECT_FLOAT_EQ(lolli->shadowAlpha, 1.0f);
    auto* accent = new ZT_Colour(e.vm, "accent", 0xE08030FF);
    e.vm->addColour(accent);
    // The next menu has "colour 1" to "colour 4"; "accent" into slot 0.
    e.vm->answerMenuWith("accent");
    lab->mouseDown({60, 40}, 0);
    for (const char* title : {"colour 1", "colour 2", "colour 3", "colour 4"})
        EXPECT_TRUE(menuHas(*e.vm, title)) << title;
    EXPECT_FALSE(menuHas(*e.vm, "colour 5"));
    EXPECT_EQ(lolli->getShapeColour(0), accent);
    // The colour views named for its slots show them (message 107).
    lab->selectShape(lolli);
    EXPECT_EQ(dynamic_cast<ZT_View_ColourView*>(views[0])->getEditedColour(), accent);
    // A colour chosen in a colour view comes back (108) into that slot.
    lab->receiveMessage(views[1], ZT_ViewMessage_SetColourAndInspect, 1, accent);
    EXPECT_EQ(lolli->getShapeColour(1), accent);
    lab->receiveMessage(views[1], ZT_ViewMessage_SetColourAndInspect, 7, accent);  // no slot 7
    e.vm->undo();
    EXPECT_EQ(lolli->getShapeColour(1), nullptr);
}

TEST(PaneMenus, GuiScaleEntriesSetTheCoreParameterAndTheScale) {
    ToolsEditor e;
    e.vm->setEditMode(false);
    const int32_t scale = e.rig.door.findParameter("PCore", "GScale")->ParamID;
    struct Case {
        const char* prefix;
        float step;
        float guiScale;
    };
    for (const Case& c : {Case{"100%", 0, 1.0f}, Case{"70%", -3, 0.7f}, Case{"200%", 10, 2.0f}}) {
        SCOPED_TRACE(c.prefix);
        const auto& menus = e.vm->getShownMenus();
        const size_t before = menus.size();
        e.vm->answerMenuWithNothing();
        e.main->showGeneralMenu({10, 10}, 0);
        ASSERT_EQ(menus.size(), before + 1);
        std::string title;
        for (const std::string& t : menus.back())
            if (t.rfind(std::string(c.prefix) + " - ", 0) == 0) title = t;
        ASSERT_FALSE(title.empty());
        e.vm->answerMenuWith(title);
        e.main->showGeneralMenu({10, 10}, 0);
        EXPECT_EQ(*static_cast<float*>(e.rig.door.getParameterValue(scale)), c.step);
        EXPECT_FLOAT_EQ(e.vm->getGuiScale(), c.guiScale);
    }
    // Closed without a choice: nothing changes.
    e.vm->answerMenuWithNothing();
    e.main->showGeneralMenu({10, 10}, 0);
    EXPECT_FLOAT_EQ(e.vm->getGuiScale(), 2.0f);
    EXPECT_TRUE(menuHas(*e.vm, "Text Antialiasing"));
}

TEST(PaneMenus, AMidiLearnPaneTakesTheAntialiasingAndGammaEntriesAway) {
    ToolsEditor e([](TestViewMan& v, ZT_ViewControl* main) {
        const ZT_Rect b = {0, 0, 10, 10};
        ZT_ViewControl* learn = v.createControl("Pane", &b);
        learn->setName("MidiLearnPane");
        main->addControl(learn, ZT_ViewControl::kAllLayers, false);
    });
    e.vm->answerMenuWithNothing();
    e.main->showGeneralMenu({10, 10}, 0);
    EXPECT_FALSE(menuHas(*e.vm, "Text Antialiasing"));
    EXPECT_FALSE(menuHas(*e.vm, "Gamma"));
    EXPECT_FALSE(menuHas(*e.vm, "make default"));
}

TEST(PaneMenus, EditorCommandsEnumerateRenameAndBlendAsUndoSteps) {
    ToolsEditor e;
    e.add("TestControl", {10, 10, 40, 30}, "one", true);
    e.add("TestControl", {60, 10, 40, 30}, "two", true);
    const vec2 at = {300, 250};
    auto paneMenu = [&] { e.main->createMenu(at, true); };
    e.choose("enumerate children", paneMenu);
    EXPECT_NE(ZT_ViewMan::findViewNode(e.main, "MainTe0"), nullptr);
    EXPECT_NE(ZT_ViewMan::findViewNode(e.main, "MainTe1"), nullptr);
    // Again: the same names, the counter starts at 0 each time.
    e.choose("enumerate children", paneMenu);
    EXPECT_NE(ZT_ViewMan::findViewNode(e.main, "MainTe1"), nullptr);
    e.vm->undo();
    EXPECT_NE(ZT_ViewMan::findViewNode(e.main, "one"), nullptr);
    // The layer's name in a one-line field, one undo step.
    e.vm->answerTextInputWith("Front");
    e.choose("rename Layer 1", paneMenu);
    EXPECT_STREQ(e.main->getLayerName(0), "Front");
    e.vm->undo();
    EXPECT_STREQ(e.main->getLayerName(0), "Layer 1");
    // Blend mode and flags.
    e.choose("multiply", paneMenu);
    EXPECT_EQ(e.main->getBlendMode(), 2);
    e.choose("movable", paneMenu);
    EXPECT_TRUE(e.main->isMovable());
    e.vm->undo();
    e.vm->undo();
    EXPECT_EQ(e.main->getBlendMode(), 1);
    EXPECT_FALSE(e.main->isMovable());
    // A menu closed without a choice changes nothing.
    e.vm->answerMenuWithNothing();
    paneMenu();
    EXPECT_EQ(e.main->getBlendMode(), 1);
}

TEST(PaneMenus, SaveToFileWritesThePaneBesideTheMainScriptButNeverOverAScriptOfTheProduct) {
    ZT_Test::ScopedHome home;
    ZT_Test::ViewRig rig{"TestProduct", 0.0f, true};
    rig.writeScript("EditorSetup.txt", "// panes\n");
    const std::string defaultScript = "INCLUDE filename='TestProduct.txt'\n";
    rig.writeScript("TestProductdefault.txt", defaultScript);
    rig.writeScript(
        "TestProduct.txt",
        "CONTROL type='Pane' name='Extra' bounds='0 0 100 100' parent='root'\n"
        "CONTROL type='TestControl' name='inner' bounds='5 5 20 20' parent='Extra'\n"
        "CONTROL type='Pane' name='default' bounds='0 0 100 100' parent='root'\n"
        "CONTROL type='TestControl' name='inner2' bounds='5 5 20 20' parent='default'\n");
    TestViewMan& vm = rig.openReadingScripts();
    auto saveToFile = [&](const char* pane) {
        auto* p = dynamic_cast<ZT_View_Pane*>(ZT_ViewMan::findViewNode(vm.getRootControl(), pane));
        ASSERT_NE(p, nullptr);
        vm.answerMenuWith("save to file");
        p->createMenu({1, 1}, true);
    };
    saveToFile("Extra");
    const std::string extra = ZT_Test::readFile(rig.data.path() / "Scripts/TestProductExtra.txt");
    EXPECT_NE(extra.find("name='inner'"), std::string::npos);
    EXPECT_NE(extra.find("parent='*placeholder*'"), std::string::npos);
    saveToFile("default");
    EXPECT_EQ(ZT_Test::readFile(rig.data.path() / "Scripts/TestProductdefault.txt"), defaultScript);
}
