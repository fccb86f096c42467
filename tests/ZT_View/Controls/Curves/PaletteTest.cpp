// The tool palette with clients of the test's own (a control that offers
// five items: two tools, a toggle, a hidden one and one of no kind): the
// layout in both directions, presses reported to client 0, clients by
// script line and by the "Palette Clients" submenu, moving a client
// between palettes, the ninth client, and either side going away.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Curves/ZT_View_Palette.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "tests/ZT_View/Controls/ControlLines.h"
#include "tests/ZT_View/Controls/ControlsRig.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A client with a current tool (codes 'a' and 'b'), a toggle 't', an item
// that is not shown ('h') and one of no kind ('n').
class PaletteTestClient : public ZT_ViewControl, public iPaletteClient {
public:
    PaletteTestClient(ZT_ViewMan* vm, const ZT_Rect* bounds) : ZT_ViewControl(vm, bounds) {
        nameAfterType("PaletteClient");
    }
    ZT_PaletteItem* getPaletteItems() override {
        const struct {
            int32_t code;
            const char* label;
            uint8_t shown;
            int32_t kind;
        } rows[] = {{'a', "A", 1, ZT_PaletteItem::kTool},
                    {'h', "H", 0, ZT_PaletteItem::kTool},
                    {'b', "B", 1, ZT_PaletteItem::kTool},
                    {'t', "T", 1, ZT_PaletteItem::kToggle},
                    {'n', "N", 1, 0}};
        int32_t k = 0;
        for (const auto& r : rows) {
            ZT_PaletteItem& item = items[k++];
            item = {};
            item.code = r.code;
            std::strncpy(item.label, r.label, sizeof item.label - 1);
            item.shown = item.alsoShown = r.shown;
            item.kind = r.kind;
            item.state = uint8_t(r.code == tool || (r.code == 't' && toggle));
        }
        items[k] = {};
        return items;
    }
    void paletteItemSelected(int32_t code, bool on) override {
        presses.emplace_back(code, on);
        if (code == 't')
            toggle = on;
        else if (on)
            tool = code;  // a tool pressed again stays selected
        if (palette != nullptr) palette->updateButtons();
    }
    ZT_PaletteItem items[8];
    int32_t tool = 'a';
    bool toggle = false;
    std::vector<std::pair<int32_t, bool>> presses;
};

struct PaletteRig {
    ControlsEditor e;
    ZT_View_Palette* palette = nullptr;
    ZT_View_Palette* other = nullptr;
    PaletteTestClient* client = nullptr;
    PaletteRig() {
        e.open([&](TestViewMan& vm, ZT_ViewControl* root) {
            const ZT_Rect c = {100, 10, 40, 40};
            client = new PaletteTestClient(&vm, &c);
            root->addControl(client, ZT_ViewControl::kAllLayers, false);
            palette = ControlsEditor::make<ZT_View_Palette>(vm, root, "Palette", {10, 10, 24, 103});
            other = ControlsEditor::make<ZT_View_Palette>(vm, root, "Palette", {10, 120, 100, 20});
            palette->setEditFlags(0);
            other->setEditFlags(0);
        });
    }
};

}  // namespace

TEST(Palette, ButtonsFollowClientZeroInBothDirections) {
    PaletteRig t;
    t.palette->setProperty("client", 0, t.client->getName());
    ASSERT_EQ(t.client->palette, t.palette);
    t.palette->updateButtons();
    // The hidden item takes no square: the others close up, squares of
    // the width stacked downwards (beyond the bounds when there are many).
    ASSERT_EQ(t.palette->buttonCount(), 4);
    const int32_t codes[4] = {'a', 'b', 't', 'n'};
    for (int32_t n = 0; n < 4; ++n) {
        EXPECT_EQ(t.palette->button(n).code, codes[n]);
        const ZT_Rect& r = t.palette->buttonRect(n);
        EXPECT_EQ(r.x, 10);
        EXPECT_EQ(r.y, 10 + 24 * n);
        EXPECT_EQ(r.w, 24);
        EXPECT_EQ(r.h, 24);
    }
    // Horizontal: squares of the height left to right.
    t.other->setProperty("Vertical", 0, "0");
    t.other->connectClient(t.client, true);
    EXPECT_EQ(t.client->palette, t.other) << "moved to the other palette";
    EXPECT_FALSE(t.palette->isClient(t.client));
    t.other->updateButtons();
    ASSERT_EQ(t.other->buttonCount(), 4);
    EXPECT_EQ(t.other->buttonRect(2).x, 50);
    EXPECT_EQ(t.other->buttonRect(2).y, 120);
    EXPECT_EQ(t.other->buttonRect(2).w, 20);
    // Presses: a tool, the toggle twice, the current tool again (on =
    // false: it stays), an item of no kind (nothing).
    t.e.click({60, 130});
    t.e.click({65, 130});
    t.e.click({40, 130});
    t.e.click({40, 130});
    t.e.click({90, 130});
    const std::vector<std::pair<int32_t, bool>> want = {
        {'t', true}, {'t', false}, {'b', true}, {'b', false}};
    EXPECT_EQ(t.client->presses, want);
    EXPECT_EQ(t.client->tool, 'b');
    EXPECT_EQ(t.other->button(1).state, 1);
    std::unique_ptr<ZT_Context> c(t.e.vm->createGraphicsContext(240, 160));
    t.other->setColour(t.e.vm->getColour("grey30"), 0);
    t.other->setColour(t.e.vm->getColour("grey60"), 1);
    t.other->setColour(t.e.vm->getColour("orange"), 2);
    t.other->setColour(t.e.vm->getColour("white"), 3);
    t.other->draw(c.get());
}

TEST(Palette, ClientsComeFromScriptLinesAndTheSubmenu) {
    PaletteRig t;
    ZT_Test::LogCapture log;
    // A control that is no client connects nothing; a name no control has
    // goes to the base.
    t.palette->setProperty("client", 0, t.other->getName());
    EXPECT_NE(log.text().find(
                  "NULL -> iPaletteClient* client = dynamic_cast<iPaletteClient*>( inClient );"),
              std::string::npos);
    t.palette->setProperty("client", 0, "Nobody");
    EXPECT_EQ(t.palette->client(0), nullptr);
    // The submenu lists the clients of the tree and connects the chosen one.
    t.e.vm->answerMenuWith(t.client->getName());
    t.palette->createMenu({20, 20}, true);
    EXPECT_EQ(t.palette->client(0), t.client);
    EXPECT_NE(log.text().find("Palette_MenuMaker visitied"), std::string::npos);
    const std::string lines = ZT_ControlsTest::controlLines(t.palette, true);
    EXPECT_NE(lines.find("name='client' id='0' value='" + std::string(t.client->getName()) + "'"),
              std::string::npos)
        << lines;
    // Chosen again: disconnected.
    t.e.vm->answerMenuWith(t.client->getName());
    t.palette->createMenu({20, 20}, true);
    EXPECT_EQ(t.palette->client(0), nullptr);
    EXPECT_EQ(t.client->palette, nullptr);
    // Eight clients at most.
    std::vector<std::unique_ptr<PaletteTestClient>> many;
    const ZT_Rect r = {0, 0, 10, 10};
    for (int32_t k = 0; k < 9; ++k) {
        many.push_back(std::make_unique<PaletteTestClient>(t.e.vm, &r));
        t.palette->connectClient(many.back().get(), true);
    }
    EXPECT_EQ(many[7]->palette, t.palette);
    EXPECT_EQ(many[8]->palette, nullptr) << "the ninth is not connected";
    // A client going away leaves the palette; a palette going away clears
    // its clients' pointers.
    many[0].reset();
    EXPECT_EQ(t.palette->client(0), nullptr);
    t.palette->unlink();
    delete t.palette;
    t.palette = nullptr;
    EXPECT_EQ(many[1]->palette, nullptr);
}
