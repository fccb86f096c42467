// The product's main GUI script, as the build stages it: it binds every
// published parameter of the engine (the engine's own list is the oracle),
// loads without a complaint in the log, saves the text it read, an edit
// through one control of each module reaches the engine, every caption and
// value text fits its place at scales 1 and 2, every selector opens its
// values as a menu (a long one grouped), the window-size choices read
// as sizes and resize the editor, the editor fits a small laptop screen
// at its default size, the tabs show one page at a time, the modulation
// page's tables list the inputs of the sources they watch in the Synth
// page's words with their depths, and the browser page holds the whole
// preset browser and the taggers.
#include <gtest/gtest.h>

#include "Instrument/Pulsemire_AudioMan.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ControlBase/ZT_ViewControlPorts.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "ZT_View/Controls/Presets/ZT_View_PresetBrowser.h"
#include "ZT_View/Controls/Tables/ZT_View_ModulationTable.h"
#include "ZT_View/Controls/Displays/ZT_View_Display.h"
#include "ZT_View/Controls/Text/ZT_View_Header.h"
#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Controls/Containers/ZT_View_LayerSelector.h"
#include "ZT_View/ZT_MenuItem.h"
#include "tests/ZT_View/Controls/ScriptEngineEditor.h"
#include "tests/ZT_View/Controls/ScriptLayoutCheck.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <sys/stat.h>

#include <boost/filesystem.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace fs = boost::filesystem;

namespace {

const fs::path kMainScriptStaged = fs::path(ZT_STAGED_PRODUCT_DATA) / "Scripts" / "Pulsemire.txt";

std::string mainScriptText() {
    return ZT_Test::readFile(kMainScriptStaged);
}

std::string mainScriptParamName(ZT_AudioMan& engine, const ZT_parameter* p) {
    const ZT_parameterModuleInfo* m = engine.getModuleInfo(p->moduleIndex);
    return std::string(m != nullptr ? m->shortName : "?") + ":" + p->shortName;
}

template <typename F>
void mainScriptEachControl(ZT_ViewControl* c, const F& f) {
    for (; c != nullptr; c = c->getNextControl()) {
        f(c);
        mainScriptEachControl(c->getFirstChildControl(), f);
    }
}

ZT_ViewControl* mainScriptControl(ZT_ControlsTest::ScriptEngineEditor& editor, const char* name) {
    return dynamic_cast<ZT_ViewControl*>(
        ZT_ViewMan::findViewNode(editor.vm->getRootControl(), name));
}

// Shown on screen: the control and every pane it is in.
bool mainScriptShown(const ZT_ViewControl* c) {
    for (; c != nullptr; c = c->getParentControl())
        if (!c->isVisible(false)) return false;
    return true;
}

// The editor's pages, in the order of their tabs.
const char* const kMainScriptPages[] = {"Synth", "Env & FX", "Modulation", "Browser"};
constexpr int32_t kMainScriptPageCount = 4;

}  // namespace

TEST(MainScript, EveryPublishedParameterIsBoundToAControl) {
    ZT_ControlsTest::ScriptEngineEditor editor(mainScriptText(), ZT_STAGED_PRODUCT_DATA);
    std::set<int32_t> bound;
    mainScriptEachControl(editor.vm->getRootControl(), [&](ZT_ViewControl* c) {
        for (int32_t n = 0; n < c->getNumPorts(); ++n)
            if (const ZT_ViewControl_PortInstance* port = c->getPort(n))
                if (port->parameter != nullptr && port->parameter->publishedIndex >= 0)
                    bound.insert(port->parameter->publishedIndex);
    });
    ZT_AudioMan& engine = *editor.engine;
    std::string unbound;
    for (int32_t i = 0; i < engine.getNumParameters(true); ++i)
        if (bound.count(i) == 0) {
            const ZT_parameter* p = engine.getParamInfo(i, true);
            unbound += mainScriptParamName(engine, p) + " type=" + std::to_string(p->type) + " " +
                       std::to_string(p->minValue) + ".." + std::to_string(p->maxValue) + " '" +
                       p->longName + "'\n";
        }
    EXPECT_EQ(unbound, "") << "published parameters no control of the main script binds";
}

// What the reader says when a line names what it cannot make or find: an
// unknown control type, a font the Fonts folder lacks, a parameter the
// engine lacks, a parent not yet made. A colour or graphic slot is filled
// silently (none when the name is unknown), so every name the script puts
// in a slot is looked up in the loaded editor.
TEST(MainScript, LoadsWithoutAComplaintAndNamesOnlyWhatExists) {
    ZT_Test::LogCapture log;
    const std::string text = mainScriptText();
    std::string unknown;
    {
        ZT_ControlsTest::ScriptEngineEditor editor(text, ZT_STAGED_PRODUCT_DATA, false);
        const std::regex use("name='(colours|graphics)' id='[0-9]+' value='([^']*)'");
        for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it) {
            const std::string name = (*it)[2];
            if (name == "none") continue;
            const bool found = (*it)[1] == "colours"
                                   ? editor.vm->getColour(name.c_str()) != nullptr
                                   : editor.vm->getGraphic(name.c_str()) != nullptr;
            if (!found) unknown += name + " ";
        }
    }
    EXPECT_EQ(unknown, "") << "colours or graphics the editor does not have";
    const std::string said = log.text();
    for (const char* complaint : {"NO SUCH CONTROL TYPE", "no factory", "Font unavailable",
                                  "no target", "wrong port", "CONSISTENCY ERROR", "not found",
                                  "Crazy Bounds", "can't find", "type NULL", "No GUI resources"})
        EXPECT_EQ(said.find(complaint), std::string::npos) << complaint;
}

// The shipped file is the editor's own saved form: saving what was read
// gives it back byte for byte. The editor works on a copy; the staged file
// is made read-only meanwhile, so that a save going to the wrong place
// fails instead of changing it. Two editors save, one opened while the
// other is: the cable sockets' colours come from a counter every editor of
// the process moves on, and a save writes the script's colours, not those.
// With ZT_UPDATE_GOLDENS=1 the save replaces the shipped file (after
// tools/make-main-script.py wrote a new draft).
TEST(MainScript, SavesTheTextItRead) {
    const std::string text = mainScriptText();
    struct stat before {};
    ASSERT_EQ(::stat(kMainScriptStaged.c_str(), &before), 0);
    ASSERT_EQ(::chmod(kMainScriptStaged.c_str(), 0444), 0);
    std::string saved, savedBySecond;
    {
        ZT_ControlsTest::ScriptEngineEditor editor(text, ZT_STAGED_PRODUCT_DATA);
        ZT_ControlsTest::ScriptEngineEditor second(text, ZT_STAGED_PRODUCT_DATA);
        saved = editor.save();
        savedBySecond = second.save();
    }
    ::chmod(kMainScriptStaged.c_str(), before.st_mode & 07777);
    EXPECT_EQ(mainScriptText(), text);
    const char* update = std::getenv("ZT_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1") {
        // The script as tools/make-main-script.py drafted it becomes the
        // editor's own form (the build stages it again).
        std::ofstream(
            (ZT_Test::sourceDir() / "Content/Vorn/Pulsemire/Scripts/Pulsemire.txt").string(),
            std::ios::binary)
            << saved;
        return;
    }
    for (const std::string* s : {&saved, &savedBySecond})
        EXPECT_TRUE(*s == text)
            << "the save differs from the shipped script; first difference at "
            << std::mismatch(s->begin(), s->end(), text.begin(), text.end()).first - s->begin();
}

// One control of each module, edited as a press or drag would: the value
// reaches the engine's parameter.
TEST(MainScript, AnEditThroughOneControlOfEachModuleReachesTheEngine) {
    struct Case {
        const char* control;
        const char* port;
        const char* module;
        const char* parameter;
        float value;
    };
    const Case cases[] = {
        {"PhsIV VtoD", "Knob Value", "PhsIV", "VtoD", 40.0f},
        {"Osc1 Tune", "Knob Value", "Osc1", "Tune", 12.0f},
        {"Osc2 PDWv1", "integer", "Osc2", "PDWv1", 3.0f},
        {"Multi1 Gain12", "Knob Value", "Multi1", "Gain12", 60.0f},
        {"Multi2 In1A", "integer", "Multi2", "In1A", 3.0f},
        {"Filt1 Cutoff", "Knob Value", "Filt1", "Cutoff", 90.0f},
        {"Lag1 Attack", "Knob Value", "Lag1", "Attack", 4.0f},
        {"VCA1 Vol", "Knob Value", "VCA1", "Vol", 80.0f},
        {"ENV1 Atk", "Knob Value", "ENV1", "Atk", 20.0f},
        {"ENV2 Snappy", "Button Value", "ENV2", "Snappy", 1.0f},
        {"LFO1 Rate", "Knob Value", "LFO1", "Rate", 1.5f},
        {"MMap1 Mode", "integer", "MMap1", "Mode", 2.0f},
        {"Seq1 Div", "Knob Value", "Seq1", "Div", 4.0f},
        {"Snapshot 1 Steps", "Value 3", "Seq1", "V1_3", 50.0f},
        {"Delay1 FeedB", "Knob Value", "Delay1", "FeedB", 60.0f},
        {"VCC Voices", "integer", "VCC", "Voices", 3.0f},
        {"VCC PortaM", "integer", "VCC", "PortaM", 1.0f},
        {"main CcOp", "Knob Value", "main", "CcOp", 150.0f},
    };
    ZT_ControlsTest::ScriptEngineEditor editor(mainScriptText(), ZT_STAGED_PRODUCT_DATA);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        auto* control = dynamic_cast<ZT_ViewControl*>(
            ZT_ViewMan::findViewNode(editor.vm->getRootControl(), c.control));
        ASSERT_NE(control, nullptr);
        int32_t port = -1;
        for (int32_t n = 0; n < control->getNumPorts(); ++n)
            if (std::string(control->getPortDescriptor(n)->name) == c.port) port = n;
        ASSERT_GE(port, 0);
        const ZT_parameter* p = control->getPort(port)->parameter;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(
            mainScriptParamName(*editor.engine, editor.engine->getParamInfo(p->ParamID, false)),
            std::string(c.module) + ":" + c.parameter);
        float value = c.value;
        control->changeParameterValue(port, &value);
        EXPECT_FLOAT_EQ(editor.engine->getParameterValue(p->ParamID, false), c.value);
    }
}

// Every caption, label and value text (each value of a selector) lies
// inside its control, keeps a point inside the frames drawn around it and
// overlaps no other control's text, measured by the editor's own font code
// at both scales; a cable over a text rests ghosted. On every page; no two
// panes overlap either. The settings and MIDI panes, shown, each alike.
TEST(MainScript, EveryTextFitsItsPlaceAtScalesOneAndTwo) {
    // The product's preferences as a new user has them (cables at rest
    // ghosted), not those a run before left in the real home.
    ZT_Test::ScopedHome home;
    ZT_ControlsTest::ScriptEngineEditor editor(mainScriptText(), ZT_STAGED_PRODUCT_DATA, false);
    ZT_ViewControl* pages = mainScriptControl(editor, "Pages");
    ASSERT_NE(pages, nullptr);
    for (int32_t page = 0; page < pages->getNumLayers(); ++page) {
        SCOPED_TRACE(pages->getLayerName(page));
        pages->setLayer(page);
        for (const float scale : {1.0f, 2.0f})
            EXPECT_EQ(ZT_ControlsTest::checkScriptLayout(*editor.vm, scale), "")
                << "scale " << scale;
    }
    // The panes of the top bar's buttons, each shown over the page alone:
    // the settings with their player's words, the MIDI assignments.
    for (const char* overlay : {"PreferencesPane", "MidiAssignPane"}) {
        SCOPED_TRACE(overlay);
        ZT_ViewControl* pane = mainScriptControl(editor, overlay);
        ASSERT_NE(pane, nullptr);
        pane->setVisible(true, ZT_ViewControl::kAllLayers, true);
        for (const float scale : {1.0f, 2.0f})
            EXPECT_EQ(ZT_ControlsTest::checkScriptLayout(*editor.vm, scale, 0.5f, pane), "")
                << "scale " << scale;
        pane->setVisible(false, ZT_ViewControl::kAllLayers, true);
    }
}

// The editor opens on its first page, the modules, and shows nothing of
// the others; a press on a tab shows that page alone. The tab strip lies
// in the top bar, above the pages.
TEST(MainScript, TheTabsShowOnePageAtATime) {
    ZT_ControlsTest::ScriptEngineEditor editor(mainScriptText(), ZT_STAGED_PRODUCT_DATA, false);
    ZT_ViewControl* pages = mainScriptControl(editor, "Pages");
    auto* tabs = dynamic_cast<ZT_View_LayerSelector*>(mainScriptControl(editor, "Page Tabs"));
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->getClient(0), pages);
    EXPECT_TRUE(tabs->isThroughMidiLearn());
    ASSERT_EQ(pages->getNumLayers(), kMainScriptPageCount);
    EXPECT_LE(tabs->getBounds().y + tabs->getBounds().h, pages->getBounds().y);
    // A control of each page and one deep inside it.
    const char* const shownOn[][2] = {{"Oscillator 1", "Osc1 Tune"},
                                      {"Envelope 1", "ENV1 Atk"},
                                      {"Modulation A", "Modulation A Table"},
                                      {"Browser Pane", "_PresetSelectorView"}};
    const auto expectPage = [&](int32_t page) {
        EXPECT_EQ(pages->getCurrentLayer(), page);
        for (int32_t p = 0; p < kMainScriptPageCount; ++p)
            for (const char* name : shownOn[p]) {
                ZT_ViewControl* c = mainScriptControl(editor, name);
                ASSERT_NE(c, nullptr) << name;
                EXPECT_EQ(mainScriptShown(c), p == page)
                    << name << " with page " << page << " chosen";
            }
    };
    editor.vm->timerUpdate();
    expectPage(0);
    const ZT_Rect& b = tabs->getBounds();
    for (const int32_t page : {1, 2, 3, 0, 3}) {
        EXPECT_EQ(std::string(pages->getLayerName(page)), kMainScriptPages[page]);
        // The strip's tabs share its width less a pixel each side.
        vec2 at = {b.x + 1 + (b.w - 2) * (page + 0.5f) / kMainScriptPageCount, b.y + b.h / 2};
        EXPECT_EQ(editor.vm->getRootControl()->getControlInPoint(at, false, nullptr), tabs);
        editor.vm->handleMouseDown(&at, 0);
        editor.vm->handleMouseUp(&at, 0);
        editor.vm->timerUpdate();
        expectPage(page);
    }
}

// The browser page holds the whole preset browser (the browser finds all
// 24 of its named parts) and a tagger for each tag group of the current
// preset, bound to the engine's meta text of that group.
TEST(MainScript, TheBrowserPageHoldsTheWholeBrowserAndATaggerPerGroup) {
    ZT_ControlsTest::ScriptEngineEditor editor(mainScriptText(), ZT_STAGED_PRODUCT_DATA, false);
    auto* browser =
        dynamic_cast<ZT_View_PresetBrowser*>(mainScriptControl(editor, "Preset Browser"));
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->foundChildren(), 24);
    using Binding = std::pair<const char*, const char*>;
    for (const auto& [tagger, meta] :
         {Binding{"Tagger Character", "MetaCha"}, Binding{"Tagger Features", "MetaF"},
          Binding{"Tagger Categories", "MetaCat"}}) {
        ZT_ViewControl* c = mainScriptControl(editor, tagger);
        ASSERT_NE(c, nullptr) << tagger;
        const ZT_parameter* p = c->getNumPorts() > 0 ? c->getPort(0)->parameter : nullptr;
        ASSERT_NE(p, nullptr) << tagger;
        const ZT_parameter* bound = editor.engine->getParamInfo(p->ParamID, false);
        EXPECT_EQ(mainScriptParamName(*editor.engine, bound), std::string("PCore:") + meta);
    }
}

// The modulation page's four tables each watch a source of the voice
// engine, and each pane's title names it in the words of the Synth page's
// source menus; an input set to that source is listed in the Synth page's
// words ("<pane>: <caption>" of its selector) with its depth, and leaves
// the list when set back to none. Every input of the engine has its words
// and, where the Synth page has a depth knob beside it, its depth. The
// source can be chosen by name; the title follows.
TEST(MainScript, TheModulationTablesListTheInputsOfTheirSourcesInTheSynthPagesWords) {
    ZT_ControlsTest::ScriptEngineEditor editor(mainScriptText(), ZT_STAGED_PRODUCT_DATA, false);
    mainScriptControl(editor, "Pages")->setLayer(2);
    std::set<int32_t> watched;
    for (const char* pane : {"Modulation A", "Modulation B", "Modulation C", "Modulation D"}) {
        SCOPED_TRACE(pane);
        auto* table = dynamic_cast<ZT_View_ModulationTable*>(
            mainScriptControl(editor, (std::string(pane) + " Table").c_str()));
        ASSERT_NE(table, nullptr);
        ASSERT_GT(table->getWatchedSource(), 0);
        watched.insert(table->getWatchedSource());
        EXPECT_FALSE(table->getCandidates().empty());
        auto* header = dynamic_cast<ZT_View_Header*>(
            mainScriptControl(editor, (std::string(pane) + " Header").c_str()));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->getTitle(),
                  "Modulated by " + table->shownSourceName(table->getWatchedSource()));
        // Every input in words: none falls back to the engine's "module:selector".
        table->parseParameterList(nullptr);
        for (const ZT_View_ModulationTable::Entry& e : table->getCandidates())
            EXPECT_NE(table->inputText(e).find(": "), std::string::npos) << table->inputText(e);
    }
    EXPECT_EQ(watched.size(), 4u) << "four different sources";
    // The mod wheel's table and the LFO's depth input.
    auto* table =
        dynamic_cast<ZT_View_ModulationTable*>(mainScriptControl(editor, "Modulation D Table"));
    ASSERT_EQ(std::string(table->sourceName(table->getWatchedSource())), "ModWhl");
    EXPECT_EQ(table->shownSourceName(table->getWatchedSource()), "Mod Wheel");
    ZT_AudioMan& engine = *editor.engine;
    const ZT_parameter* input = engine.findParameter("LFO1", "DMS1");
    const ZT_parameter* depth = engine.findParameter("LFO1", "DMD1");
    ASSERT_NE(input, nullptr);
    ASSERT_NE(depth, nullptr);
    const auto listed = [&] {
        for (const ZT_View_ModulationTable::Entry& e : table->getRows())
            if (e.selector != nullptr && e.selector->ParamID == input->ParamID) return &e;
        return static_cast<const ZT_View_ModulationTable::Entry*>(nullptr);
    };
    const int32_t id = input->ParamID;
    float value = static_cast<float>(table->getWatchedSource());
    editor.door->view_setParameter(id, &value);
    float amount = 35.0f;
    editor.door->view_setParameter(depth->ParamID, &amount);
    table->updateRows();
    ASSERT_NE(listed(), nullptr) << "LFO1:DMS1 set to the mod wheel";
    EXPECT_EQ(table->inputText(*listed()), "LFO: Depth Src");
    ASSERT_NE(listed()->depth, nullptr) << "the LFO's Depth beside it";
    EXPECT_EQ(listed()->depth->ParamID, depth->ParamID);
    EXPECT_FLOAT_EQ(table->valueOf(listed()->depth), 35.0f);
    value = 0.0f;
    editor.door->view_setParameter(id, &value);
    table->updateRows();
    EXPECT_EQ(listed(), nullptr);
    const std::string other = table->sourceName(table->getWatchedSource() + 1);
    table->setProperty("watchedModSource", 1, other.c_str());
    EXPECT_EQ(table->sourceName(table->getWatchedSource()), other);
    auto* header = dynamic_cast<ZT_View_Header*>(mainScriptControl(editor, "Modulation D Header"));
    EXPECT_EQ(header->getTitle(),
              "Modulated by " + table->shownSourceName(table->getWatchedSource()));
}

// At its default size (100 %: no GScale, the default "Window Size") the
// editor fits a 1366 x 768 screen under a desktop panel, a window title and
// a host's toolbar (about 150 of its lines); the larger sizes are one
// choice of the window-size menu away (the test after).
TEST(MainScript, TheEditorFitsASmallScreenAtItsDefaultSize) {
    ZT_ControlsTest::ScriptEngineEditor editor(mainScriptText(), ZT_STAGED_PRODUCT_DATA, false);
    EXPECT_FLOAT_EQ(editor.vm->getGuiScale(), 1.0f);
    EXPECT_LE(editor.vm->getViewWidth(), 1366 - 10) << "a window's frame each side";
    EXPECT_LE(editor.vm->getViewHeight(), 768 - 150);
}

// The save button reads as the other buttons of the top bar: filled,
// framed, with its word on it (a label that lets clicks through to it).
TEST(MainScript, TheSaveButtonWearsItsWord) {
    ZT_ControlsTest::ScriptEngineEditor editor(mainScriptText(), ZT_STAGED_PRODUCT_DATA, false);
    ZT_ViewControl* save = mainScriptControl(editor, "Preset Save");
    auto* word = dynamic_cast<ZT_View_Label*>(mainScriptControl(editor, "Preset Save Text"));
    ASSERT_NE(save, nullptr);
    ASSERT_NE(word, nullptr);
    EXPECT_STREQ(word->getText(), "Save");
    EXPECT_NE(save->getColour(0), nullptr) << "filled";
    EXPECT_NE(save->getColour(1), nullptr) << "framed";
    const ZT_Rect& b = save->getBounds();
    const ZT_Rect& t = word->getBounds();
    EXPECT_TRUE(t.x >= b.x && t.y >= b.y && t.x + t.w <= b.x + b.w && t.y + t.h <= b.y + b.h);
    vec2 at = {b.x + b.w / 2, b.y + b.h / 2};
    EXPECT_EQ(editor.vm->getRootControl()->getControlInPoint(at, false, nullptr), save);
    EXPECT_EQ(mainScriptControl(editor, "Preset Save Cap"), nullptr) << "no caption under it";
}

// A click on any selector opens the menu of its values (none drags); a
// list of more than 30 names comes grouped in submenus. Each on its page.
TEST(MainScript, EverySelectorOpensItsValuesAsAMenu) {
    ZT_ControlsTest::ScriptEngineEditor editor(mainScriptText(), ZT_STAGED_PRODUCT_DATA, false);
    int32_t selectors = 0, grouped = 0;
    ZT_ViewControl* pages = mainScriptControl(editor, "Pages");
    ASSERT_NE(pages, nullptr);
    std::set<ZT_ViewControl*> tried;
    for (int32_t page = 0; page < pages->getNumLayers(); ++page) {
        pages->setLayer(page);
        mainScriptEachControl(editor.vm->getRootControl(), [&](ZT_ViewControl* c) {
            auto* display = dynamic_cast<ZT_View_Display*>(c);
            if (display == nullptr || display->getParamInfo(0) == nullptr) return;
            if (!mainScriptShown(c) || !tried.insert(c).second) return;
            SCOPED_TRACE(c->getName());
            const ZT_parameter* p = display->getParamInfo(0);
            if ((p->type & 0xFF) != k_integer || p->minValue == p->maxValue) return;
            ++selectors;
            const size_t shown = editor.vm->shownFlags.size();
            editor.vm->answerMenuWithNothing();
            const ZT_Rect& b = c->getBounds();
            vec2 point = {b.x + b.w / 2, b.y + b.h / 2};
            EXPECT_FALSE(editor.vm->handleMouseDown(&point, 0)) << "a press that drags";
            editor.vm->handleMouseUp(&point, 0);
            ASSERT_EQ(editor.vm->shownFlags.size(), shown + 1) << "no menu";
            const std::vector<uint32_t>& flags = editor.vm->shownFlags.back();
            EXPECT_GE(flags.size(), 2u);
            const bool submenus = std::any_of(flags.begin(), flags.end(), [](uint32_t f) {
                return (f & ZT_MenuItem::kSubMenu) != 0;
            });
            // A long list of names comes in groups; a long list of numbers (a
            // transposition) reads in order.
            const std::vector<std::string>& titles = editor.vm->getShownMenus().back();
            const bool named = std::any_of(titles.begin(), titles.end(), [](const std::string& t) {
                return t.find_first_not_of("-0123456789") != std::string::npos;
            });
            if (named && p->maxValue - p->minValue > 30) {
                EXPECT_TRUE(submenus) << "a long list without groups";
                grouped += submenus ? 1 : 0;
            }
        });
    }
    EXPECT_GT(selectors, 50);
    EXPECT_GT(grouped, 30) << "the voice engine's source selectors";
}

// The window-size selector names sizes; choosing one sets the engine's
// "GScale" and the editor takes that size at its next frame tick. A
// refresh of the same value changes nothing.
TEST(MainScript, TheWindowSizesReadAsSizesAndChoosingOneResizesTheEditor) {
    ZT_ControlsTest::ScriptEngineEditor editor(mainScriptText(), ZT_STAGED_PRODUCT_DATA, false);
    auto* size = dynamic_cast<ZT_View_Display*>(
        ZT_ViewMan::findViewNode(editor.vm->getRootControl(), "PCore GScale"));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->currentText(), "100 %");
    EXPECT_FLOAT_EQ(editor.vm->getGuiScale(), 1.0f);
    const ZT_Rect& b = size->getBounds();
    vec2 point = {b.x + b.w / 2, b.y + b.h / 2};
    editor.vm->answerMenuWith("150 %");
    editor.vm->handleMouseDown(&point, 0);
    editor.vm->handleMouseUp(&point, 0);
    const std::vector<std::string>& menu = editor.vm->getShownMenus().back();
    ASSERT_EQ(menu.size(), 14u);
    EXPECT_EQ(menu.front(), "70 %");
    EXPECT_EQ(menu.back(), "200 %");
    const ZT_parameter* scale = editor.engine->findParameter("PCore", "GScale");
    ASSERT_NE(scale, nullptr);
    EXPECT_FLOAT_EQ(editor.engine->getParameterValue(scale->ParamID, false), 5.0f);
    EXPECT_FLOAT_EQ(editor.vm->getGuiScale(), 1.0f) << "not inside the menu's choice";
    editor.vm->timerUpdate();
    EXPECT_FLOAT_EQ(editor.vm->getGuiScale(), 1.5f);
    const float w = editor.vm->getRootControl()->getBounds().w;
    EXPECT_EQ(editor.vm->getViewWidth(), static_cast<int32_t>(std::floor(w * 1.5f)));
    editor.door->updateAllControls();
    editor.vm->timerUpdate();
    EXPECT_FLOAT_EQ(editor.vm->getGuiScale(), 1.5f);
}

// The top bar's buttons open and close the MIDI and the settings panes
// and the MIDI-learn overlay (which covers the pages, not the top bar, so
// its button stays in reach).
TEST(MainScript, TheGlobalButtonsOpenTheirPanes) {
    ZT_ControlsTest::ScriptEngineEditor editor(mainScriptText(), ZT_STAGED_PRODUCT_DATA, false);
    for (const auto& [button, pane] :
         {std::pair<const char*, const char*>{"MIDI Button", "MidiAssignPane"},
          {"Settings Button", "PreferencesPane"},
          {"MIDI Learn Button", "MidiLearnPane"}}) {
        auto* b = dynamic_cast<ZT_ViewControl*>(
            ZT_ViewMan::findViewNode(editor.vm->getRootControl(), button));
        auto* p = dynamic_cast<ZT_ViewControl*>(
            ZT_ViewMan::findViewNode(editor.vm->getRootControl(), pane));
        ASSERT_NE(b, nullptr);
        ASSERT_NE(p, nullptr);
        ASSERT_FALSE(p->isVisible(false)) << pane;
        vec2 at = {b->getBounds().x + b->getBounds().w / 2,
                   b->getBounds().y + b->getBounds().h / 2};
        ZT_ViewControl* hit = editor.vm->getRootControl()->getControlInPoint(at, false, nullptr);
        EXPECT_EQ(hit, b) << (hit != nullptr ? hit->getName() : "none");
        editor.vm->handleMouseDown(&at, 0);
        editor.vm->handleMouseUp(&at, 0);
        editor.vm->timerUpdate();
        EXPECT_TRUE(p->isVisible(false)) << pane;
        editor.vm->handleMouseDown(&at, 0);
        editor.vm->handleMouseUp(&at, 0);
        editor.vm->timerUpdate();
        EXPECT_FALSE(p->isVisible(false)) << pane;
    }
}
