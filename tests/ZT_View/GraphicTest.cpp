// ZT_Graphic: construction, the tree rules, script lines and GR_PROPERTY
// values, the property text rules, and the messages that reach graphics
// through the editor's object host.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Graphics/ZT_PngGraphic.h"
#include "ZT_View/ViewMan/ZT_Headless_ViewMan.h"
#include "ZT_View/Graphics/ZT_ImageLoader.h"
#include "ZentrixFrame/ZT_ObjectHost.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A graphic that paints nothing: the base class under test.
class PlainGraphic : public ZT_Graphic {
public:
    using ZT_Graphic::ZT_Graphic;
    void paint(ZT_Context*, ZT_Rect*, ZT_Colour*, ZT_Colour*, float, float, float) override {}
};

// A PNG graphic whose "image" is a flag; counts its loads.
class FlagPng : public ZT_PngGraphic {
public:
    using ZT_PngGraphic::ZT_PngGraphic;
    bool isLoaded() override { return loaded; }
    bool ensureLoaded() override {
        ++loads;
        loaded = true;
        return true;
    }
    void paint(ZT_Context*, ZT_Rect*, ZT_Colour*, ZT_Colour*, float, float, float) override {}
    bool loaded = false;
    int loads = 0;
};

template <typename F>
std::string captured(F write) {
    FILE* f = std::tmpfile();
    write(f);
    std::string text(4096, '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
}

// One property of each type, for the conversion rules.
class PropertyBag : public iView_PropertyInterface {
public:
    int getPropertyList(ZT_PropertyDescriptor* list) override {
        static const char kNames[][32] = {"off", "on", ""};
        list[0] = ZT_PropertyDescriptor::makeFloat("coarse", &coarse, 0, 1, 0.5f, 0.01f);
        list[1] = ZT_PropertyDescriptor::makeFloat("fine", &fine, 0, 1, 0.5f, 0.001f);
        list[2] = ZT_PropertyDescriptor::makeInteger("mode", &mode, 0, 1, 0, 1, kNames);
        list[3] = ZT_PropertyDescriptor::makeInteger("count", &count, 0, 9, 8, 1);
        list[4] = ZT_PropertyDescriptor::makeBoolean("flag", &flag, true);
        list[5] = ZT_PropertyDescriptor::makeText("label", label, sizeof label);
        return 6;
    }
    float coarse = 0.5f, fine = 0.5f;
    int32_t mode = 0, count = 8;
    bool flag = true;
    char label[8] = "abc";
};

}  // namespace

TEST(Graphic, NewGraphicHasItsStartingStateAndWritesItsDefinition) {
    ZT_Headless_ViewMan viewMan(nullptr);
    viewMan.nextObjectNumber();
    PlainGraphic g(&viewMan, 3);
    EXPECT_EQ(g.getObjectNumber(), 1);
    EXPECT_EQ(std::strncmp(g.getName(), "Shape ", 6), 0);
    EXPECT_EQ(g.getFlags(), 0x101400u);
    EXPECT_TRUE(g.isPersistent());
    EXPECT_EQ(g.getWidth(), 256.0f);
    EXPECT_TRUE(g.isScalable());
    EXPECT_EQ(g.getKind(), 0);
    EXPECT_EQ(g.getSetupId(), 3);
    EXPECT_STREQ(g.getTypeName(), "no type");
    g.setName("knob");
    g.setPathId(2);
    EXPECT_EQ(captured([&](FILE* f) { g.outputProperties(f); }),
              "\n\nGRAPHIC name='knob' path='2' type='no type'"
              "\nGR_PROPERTY graphic='knob' name='width' id='0' value='256.00'"
              "\nGR_PROPERTY graphic='knob' name='height' id='0' value='256.00'"
              "\nGR_PROPERTY graphic='knob' name='scalable' id='0' value='yes'");
    // An adjustment away from its default adds its line; nothing for no file.
    g.setAdjustment(ZT_Graphic::kHue, 120.0f);
    EXPECT_NE(captured([&](FILE* f) {
                  g.outputProperties(f);
              }).find("\nGR_PROPERTY graphic='knob' name='Hue' id='0' value='120.00'"),
              std::string::npos);
    g.outputProperties(nullptr);
}

TEST(Graphic, SetPropertyReadsSizesScalableAndAdjustments) {
    PlainGraphic g(nullptr, 0);
    struct Case {
        const char* name;
        const char* value;
        float width, height;
        bool scalable;
        float exposure;
    } cases[] = {
        {"width", "100.5", 100.5f, 256, true, 0},
        {"height", "0", 100.5f, 256, true, 0},  // 0 and below are ignored
        {"height", "-3", 100.5f, 256, true, 0},
        {"height", "48", 100.5f, 48, true, 0},
        {"scalable", "no", 100.5f, 48, false, 0},
        {"scalable", "yes", 100.5f, 48, true, 0},
        {"scalable", "YES", 100.5f, 48, false, 0},  // only the exact "yes"
        {"Exposure", "-3.5", 100.5f, 48, false, -3.5f},
        {"nothing", "5", 100.5f, 48, false, -3.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        g.setProperty(c.name, c.value);
        EXPECT_EQ(g.getWidth(), c.width);
        EXPECT_EQ(g.getHeight(), c.height);
        EXPECT_EQ(g.isScalable(), c.scalable);
        EXPECT_EQ(g.getAdjustment(ZT_Graphic::kExposure), c.exposure);
    }
}

TEST(Graphic, PropertiesFollowTheScriptTextRules) {
    PropertyBag bag;
    // At their defaults only the text is written.
    EXPECT_EQ(captured([&](FILE* f) { writeGraphicProperties(f, &bag, "stack", 4); }),
              "\nGR_PROPERTY graphic='stack' name='label' id='4' value='abc'");
    bag.coarse = 0.25f;
    bag.fine = 0.125f;
    bag.mode = 1;
    bag.count = 3;
    bag.flag = false;
    EXPECT_EQ(captured([&](FILE* f) { writeGraphicProperties(f, &bag, "stack", 4); }),
              "\nGR_PROPERTY graphic='stack' name='coarse' id='4' value='0.25'"
              "\nGR_PROPERTY graphic='stack' name='fine' id='4' value='0.12500'"
              "\nGR_PROPERTY graphic='stack' name='mode' id='4' value='on'"
              "\nGR_PROPERTY graphic='stack' name='count' id='4' value='3'"
              "\nGR_PROPERTY graphic='stack' name='flag' id='4' value='NO'"
              "\nGR_PROPERTY graphic='stack' name='label' id='4' value='abc'");
    // A value without a name of its own is written as its number.
    bag.mode = 7;
    EXPECT_NE(captured([&](FILE* f) {
                  writeGraphicProperties(f, &bag, "s", 0);
              }).find("name='mode' id='0' value='7'"),
              std::string::npos);

    ZT_PropertyDescriptor list[iView_PropertyInterface::kMaxProperties];
    bag.getPropertyList(list);
    ZT_PropertyDescriptor& mode = list[2];
    struct Case {
        const char* text;
        int32_t value;
    } names[] = {{"on", 1}, {"off", 0}, {"1", 1}, {"2", 0}, {"abc", 0}, {"1x", 0}, {"-1", 0}};
    for (const Case& c : names) {
        SCOPED_TRACE(c.text);
        bag.mode = 5;
        mode.parseValue(c.text);
        EXPECT_EQ(bag.mode, c.value);
    }
    list[3].parseValue("42");  // no names: no range check
    EXPECT_EQ(bag.count, 42);
    list[4].parseValue("YES");
    EXPECT_TRUE(bag.flag);
    list[4].parseValue("yes");
    EXPECT_FALSE(bag.flag);
    list[5].parseValue("a long label");  // cut to the buffer
    EXPECT_STREQ(bag.label, "a long ");
    list[0].parseValue("7.5");  // floats: no range check
    EXPECT_EQ(bag.coarse, 7.5f);
}

TEST(Graphic, OnlyGraphicsBecomeChildrenAndLookupsWalkTheTree) {
    PlainGraphic root(nullptr, 0);
    root.setName("root");
    ZT_Tree stranger;
    root.add(&stranger);  // refused, so never owned
    root.add(nullptr);
    EXPECT_EQ(root.getNumChildren(), 0);
    auto* a = new PlainGraphic(nullptr, 0);
    a->setName("a");
    auto* b = new PlainGraphic(nullptr, 1);
    b->setName("b");
    auto* inner = new PlainGraphic(nullptr, 1);
    inner->setName("a");
    root.add(a);
    root.add(b);
    b->add(inner);
    EXPECT_EQ(root.getNumChildren(), 2);
    EXPECT_EQ(root.findGraphic("a", 0), a);
    EXPECT_EQ(root.findGraphic("a", 1), inner);  // the setup id is half the key
    EXPECT_EQ(root.findGraphic("b", 0), nullptr);

    // Adjustments add up from the root down.
    root.setAdjustment(ZT_Graphic::kExposure, 3);
    b->setAdjustment(ZT_Graphic::kExposure, -1);
    EXPECT_EQ(inner->getAdjustment(ZT_Graphic::kExposure), 2.0f);
    EXPECT_EQ(inner->getAdjustment(9), 0.0f);
    EXPECT_TRUE(inner->hasAdjustments());
    // Sums of 0 below a parent with an adjustment still count as adjusted.
    inner->setAdjustment(ZT_Graphic::kExposure, -2);
    EXPECT_TRUE(inner->hasAdjustments());
    root.setAdjustment(ZT_Graphic::kExposure, 0);
    b->setAdjustment(ZT_Graphic::kExposure, 0);
    inner->setAdjustment(ZT_Graphic::kExposure, 0);
    EXPECT_FALSE(inner->hasAdjustments());

    // The first load loads the children, later ones only count.
    auto* frame = new FlagPng(nullptr, 0);
    a->add(frame);
    root.load();
    root.load();
    EXPECT_EQ(root.getLoadCount(), 2);
    EXPECT_EQ(a->getLoadCount(), 1);
    EXPECT_EQ(frame->getLoadCount(), 1);
}

TEST(Graphic, MessagesWriteScriptLinesAndLoadPendingImagesTenAtATime) {
    ZT_ObjectHost host;
    PlainGraphic list(nullptr, 0);
    list.setName("shape");
    list.setHost(&host);
    auto* hidden = new PlainGraphic(nullptr, 0);
    hidden->setName("hidden");
    auto* png = new FlagPng(nullptr, 0);
    png->setName("png");
    list.addSibling(hidden);
    list.addSibling(png);
    hidden->setBuiltInFlags(true, true, false);
    EXPECT_FALSE(hidden->isPersistent());
    EXPECT_TRUE(png->isPersistent());  // withSiblings false: the next one keeps its flags

    // Message 39: persistent graphics write; PNG graphics only once loaded,
    // and then nothing of their own.
    const std::string lines = captured([&](FILE* f) { host.broadcast(nullptr, 0x1000, 39, 0, f); });
    EXPECT_NE(lines.find("GRAPHIC name='shape'"), std::string::npos);
    EXPECT_EQ(lines.find("hidden"), std::string::npos);
    EXPECT_EQ(lines.find("png"), std::string::npos);

    // Message 127 asks for images that controls hold but that are not in
    // memory, ten per round; a graphic that cannot decode away from the main
    // thread loads at once.
    ZT_ObjectHost loaderHost;
    FlagPng* pngs[12];
    for (FlagPng*& p : pngs) {
        p = new FlagPng(nullptr, 0);
        p->setHost(&loaderHost);
        p->load();
    }
    FlagPng idle(nullptr, 0);  // never loaded by a control
    idle.setHost(&loaderHost);
    ZT_ImageLoadRequests first;
    loaderHost.broadcast(nullptr, 0x1000, 127, 0, &first);
    EXPECT_EQ(first.count, 10);
    EXPECT_TRUE(first.jobs.empty());
    ZT_ImageLoadRequests second;
    loaderHost.broadcast(nullptr, 0x1000, 127, 0, &second);
    EXPECT_EQ(second.count, 2);
    for (FlagPng* p : pngs) {
        EXPECT_EQ(p->loads, 1);
        delete p;
    }
    EXPECT_EQ(idle.loads, 0);
}
