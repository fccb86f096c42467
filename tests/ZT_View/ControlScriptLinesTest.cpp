// A control's own script lines, its property lines, and cloning with the
// GUI editor's cloning modes.
#include <gtest/gtest.h>

#include "ZT_View/ZT_View_Pane.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <cstdio>
#include <string>

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

namespace {

// What a call writes into a FILE.
template <typename F>
std::string controlLinesWritten(F&& write) {
    char* buffer = nullptr;
    size_t size = 0;
    // The stream allocates the buffer and sets buffer and size when it is flushed or closed. The
    // text may therefore be copied only after fclose, and the buffer must then be freed here.
    FILE* f = open_memstream(&buffer, &size);
    write(f);
    std::fclose(f);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// A test control with a boolean property whose default is true.
class ControlLinesSwitch : public TestControl {
public:
    using TestControl::TestControl;
    // Adds one entry behind those of the base class and returns the new total. The descriptor
    // holds the address of lit, so reading and writing the property go straight to the field.
    int getPropertyList(ZT_PropertyDescriptor* list) override {
        const int n = TestControl::getPropertyList(list);
        list[n] = ZT_PropertyDescriptor::makeBoolean("Lit", &lit, true);
        return n + 1;
    }
    bool lit = true;
};

// An editor with 50 parameters in modules A (0 to 24) and B (25 to 49),
// short names p0 to p24 in each.
struct ControlLinesEditor {
    // Declared before the rig, so it is in place when the rig is built and goes away after it.
    ZT_Test::ScopedHome home;
    ViewRig rig{"TestProduct", 0.0f, true};
    TestViewMan* vm = nullptr;
    ZT_ViewControl* parent = nullptr;
    ControlLinesEditor() {
        // The names start again at p0 in module B, so parameters 15 and 40 are both called p15.
        for (int i = 0; i < 50; ++i)
            rig.door.addParameter(i < 25 ? "A" : "B", ("p" + std::to_string(i % 25)).c_str(),
                                  k_float, 0, 1, 0.5f);
        // vm is assigned when open returns, so the callback has to use its own argument v.
        vm = &rig.open([this](TestViewMan& v, ZT_ViewControl* root) {
            ZT_Rect r = {100, 100, 300, 300};
            parent = v.createControl("Pane", &r);
            parent->setName("Holder");
            root->addControl(parent, ZT_ViewControl::kAllLayers, false);
        });
    }
    // The rectangle counts from the corner of the pane Holder at (100, 100), and the script line
    // shows the same relative numbers.
    TestControl* add(const char* name, ZT_Rect relative,
                     uint32_t layers = ZT_ViewControl::kAllLayers) {
        TestControl* c = TestControl::make(*vm, relative);
        c->setName(name);
        parent->addControl(c, layers, true);
        return c;
    }
};

TEST(ControlScriptLines, TheControlLineHasRelativeBoundsParentAndLayerMask) {
    ControlLinesEditor e;
    TestControl* c = e.add("K", {10, 20, 40, 30}, 3);
    const std::string text = controlLinesWritten([&](FILE* f) { c->outputControl(f); });
    // The comparison stops at the first PROPERTY line, because outputControl writes the control's
    // properties after its own line.
    EXPECT_EQ(text.substr(0, text.find("\nPROPERTY")),
              "\n\nCONTROL type='TestControl' name='K' bounds='10.00 20.00 40.00 30.00' "
              "parent='Holder' layerMask='3'");
    // Without a parent: no parent attribute.
    TestControl lone(e.vm, nullptr);
    const std::string loneText = controlLinesWritten([&](FILE* f) { lone.outputControl(f); });
    EXPECT_EQ(loneText.find("parent="), std::string::npos);
}

TEST(ControlScriptLines, PropertiesAreWrittenWhenTheyDifferFromTheirDefaults) {
    ControlLinesEditor e;
    ControlLinesSwitch c(e.vm, nullptr);
    c.setName("S");
    std::string text = controlLinesWritten([&](FILE* f) { c.outputProperties(f); });
    EXPECT_EQ(text, "\nPROPERTY control='S' name='Caption' id='0' value=''") << "texts always";
    c.lit = false;
    // 0.125 lies exactly between two values of two decimals and is written as 0.12, so a script
    // doesn't carry the full precision of a level.
    c.level = 0.125f;
    text = controlLinesWritten([&](FILE* f) { c.outputProperties(f); });
    EXPECT_NE(text.find("name='Lit' id='0' value='NO'"), std::string::npos);
    EXPECT_NE(text.find("name='Level' id='0' value='0.12'"), std::string::npos);
    // The way back: the text goes through the same descriptor and sets the field.
    c.setProperty("Lit", 0, "YES");
    EXPECT_TRUE(c.lit);
}

TEST(ControlScriptLines, ANonPersistentPaneHidesItsSubtreeButNotItsSiblings) {
    ControlLinesEditor e;
    ZT_Rect r = {0, 0, 50, 50};
    ZT_ViewControl* hidden = e.vm->createControl("Pane", &r);
    hidden->setName("Hidden");
    e.parent->addControl(hidden, ZT_ViewControl::kAllLayers, true);
    TestControl* inner = TestControl::make(*e.vm, r);
    inner->setName("Inner");
    hidden->addControl(inner, ZT_ViewControl::kAllLayers, true);
    e.add("After", {60, 0, 10, 10});
    hidden->setBuiltInFlags(false, true, false);
    // The walk starts at the first child, which is the hidden pane itself. It must skip that pane
    // with its subtree and still go on to the sibling After.
    const std::string text = controlLinesWritten(
        [&](FILE* f) { e.parent->getFirstChildControl()->outputControlTree(f); });
    EXPECT_EQ(text.find("Hidden"), std::string::npos);
    EXPECT_EQ(text.find("Inner"), std::string::npos);
    EXPECT_NE(text.find("name='After'"), std::string::npos);
}

// Mode m from 1 to 16 binds the parameter m further on, 17 the same name in
// the next module, 0 nothing; with Command held, the same parameter.
TEST(ControlScriptLines, ClonesBindTheirPortsByTheCloningMode) {
    ControlLinesEditor e;
    TestControl* c = e.add("Src", {10, 10, 20, 20});
    // The source stays on parameter 15 throughout, so each mode below starts from the same place.
    c->connectParameterPort(0, e.rig.door.getParamInfo(15, false));
    struct Mode {
        int32_t mode;
        bool command;
        int32_t bound;  // -1: none
    } modes[] = {{3, false, 18}, {0, false, -1}, {17, false, 40}, {5, true, 15}, {16, false, 31}};
    // From 15, mode 3 gives 18 and mode 16 gives 31, which is already in module B. Mode 17 looks
    // for p15 in B and finds 25 + 15 = 40. With Command held, mode 5 is ignored and 15 stays.
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode);
        e.vm->setCloningMode(m.mode);
        e.vm->setCloningWithCommand(m.command);
        ZT_ViewControl* copy = c->clone(false, nullptr, 0, 0);
        ASSERT_NE(copy, nullptr);
        ZT_parameter* p = copy->getParamInfo(0);
        EXPECT_EQ(p != nullptr ? p->ParamID : -1, m.bound);
        const std::string text = controlLinesWritten([&](FILE* f) { copy->outputControl(f); });
        // An unbound port writes no PARAMETER line at all, rather than one with an empty value.
        EXPECT_EQ(text.find("PARAMETER") != std::string::npos, m.bound >= 0);
        EXPECT_EQ(copy->getPrototype(), c);
    }
}

TEST(ControlScriptLines, CloningTheFirstOfASelectionClonesEachByTheSameOffset) {
    ControlLinesEditor e;
    TestControl* a = e.add("A", {0, 0, 10, 10});
    TestControl* b = e.add("B", {20, 0, 10, 10});
    TestControl* c = e.add("C", {40, 0, 10, 10});
    // Values other than the defaults, so that the last copy can show that it took them over from
    // its source.
    c->level = 0.9f;
    c->mode = 1;
    // The head of the chain is cleared in each round, yet a is first afterwards: adding from the
    // editor root rebuilds the chain with the controls selected earlier.
    for (TestControl* s : {a, b, c}) {
        ZT_ViewControl* tail = nullptr;
        e.vm->setFirstSelected(nullptr);
        e.vm->getEditorRoot()->addToSelection(&tail, s, false, false);
    }
    ASSERT_EQ(e.vm->getFirstSelected(), a);
    int before = 0;
    for (ZT_ViewControl* x = e.parent->getFirstChildControl(); x; x = x->getNextControl()) ++before;
    // One call on the head of the chain copies all three; a call for each control would give too
    // many copies.
    a->clone(false, nullptr, 5, 7);
    int after = 0;
    TestControl* lastCopy = nullptr;
    // New controls go to the end of the child list, so the last one seen is the copy of c.
    for (ZT_ViewControl* x = e.parent->getFirstChildControl(); x; x = x->getNextControl()) {
        ++after;
        lastCopy = dynamic_cast<TestControl*>(x);
    }
    EXPECT_EQ(after, before + 3);
    ASSERT_NE(lastCopy, nullptr);
    EXPECT_EQ(lastCopy->getBounds().x, c->getBounds().x + 5);
    EXPECT_EQ(lastCopy->getBounds().y, c->getBounds().y + 7);
    EXPECT_FLOAT_EQ(lastCopy->level, 0.9f);
    EXPECT_EQ(lastCopy->mode, 1);
    // Cloning takes the selection off the originals.
    EXPECT_FALSE(a->isInSelection());
}

}  // namespace
