// Pulsemire's own editor (the main script as the build stages it) over its
// engine, driven block by block as a front end drives it: cables between
// the sources and the routing selectors, the keyboard and the scope.
//
// - Every routing selector (a display of the voice engine's sources) has a
//   socket, and every source of those selectors an outlet named after the
//   engine's own value text; one socket keeps the cables' texts.
// - Cables plugged, hung, cloned and recoloured with the mouse come back
//   from the saved state in a fresh engine and editor, and that engine
//   saves the same text. With ZT_UPDATE_GOLDENS=1 the saved state becomes
//   the patch fixture of the editor-shot tests (tests/tools/editorshot/
//   Cables.vpt).
// - A played note lights its key on the next tick; a click on a key plays
//   it; the scope shows the trace the engine captured.
#include <gtest/gtest.h>

#include "Instrument/Pulsemire_AudioMan.h"
#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/Database/ZT_Sqlite.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_View/Controls/Graph/ZT_View_DataGraph.h"
#include "ZT_View/Controls/Keyboard/ZT_View_Keyboard.h"
#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"
#include "ZT_View/Controls/Wires/ZT_View_WireOut.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/support/EngineDriver.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"

#include <sqlite3.h>

#include <boost/filesystem.hpp>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

const fs::path kPatchMainScript = fs::path(ZT_STAGED_PRODUCT_DATA) / "Scripts" / "Pulsemire.txt";

// The product's engine and its editor, the editor opened on `state` when
// one is given (as a host restores a session: state first, then editor).
struct ProductPatchEditor {
    ZT_Test::EngineDriver<Pulsemire_AudioMan> driver{Pulsemire_AudioMan::kProductID};
    std::unique_ptr<ZT_View_EngineInterface> door;
    std::unique_ptr<ZT_Test::TestViewMan> vm;

    explicit ProductPatchEditor(const std::string* state = nullptr, bool openNow = true) {
        ZT_ControlFactories::provideControlFactories();
        driver.engage();
        if (state != nullptr)
            driver.audioMan.setStateInfo(state->data(), static_cast<int32_t>(state->size()), 0);
        if (openNow) open();
    }
    void open() {
        door = std::make_unique<ZT_View_EngineInterface>(&driver.audioMan);
        ZT_ProcessDescription description = *driver.audioMan.getProcessDescription();
        description.editorEnabled = 0;
        vm = std::make_unique<ZT_Test::TestViewMan>(door.get(), &description);
        vm->setPath(ZT_ViewMan::kPathMainScript, kPatchMainScript.string());
        vm->setUpGUI(ZT_STAGED_PRODUCT_DATA);
        vm->timerUpdate();
    }
    ~ProductPatchEditor() {
        vm.reset();  // the editor goes before its door and engine
        door.reset();
    }
    template <class C = ZT_ViewControl>
    C* find(const std::string& name) {
        return dynamic_cast<C*>(ZT_ViewMan::findViewNode(vm->getRootControl(), name.c_str()));
    }
    template <class C>
    std::vector<C*> all(const char* type) {
        std::vector<ZT_ViewControl*> found;
        vm->getRootControl()->findControlsOfType(type, found);
        std::vector<C*> out;
        for (ZT_ViewControl* c : found) out.push_back(dynamic_cast<C*>(c));
        return out;
    }
    static vec2 middle(const ZT_ViewControl* c) {
        const ZT_Rect& r = c->getBounds();
        return {r.x + 0.5f * r.w, r.y + 0.5f * r.h};
    }
    void drag(const ZT_ViewControl* from, const ZT_ViewControl* to, uint32_t modifiers = 0) {
        vec2 a = middle(from), b = middle(to), mid = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
        vm->handleMouseDown(&a, modifiers);
        vm->handleMouseDrag(&mid, modifiers);
        vm->handleMouseDrag(&b, modifiers);
        vm->handleMouseUp(&b, modifiers);
        vm->timerUpdate();
    }
    void click(vec2 p) {
        vm->handleMouseDown(&p, 0);
        vm->handleMouseUp(&p, 0);
    }
    float value(const char* module, const char* parameter) {
        ZT_parameter* p = door->findParameter(module, parameter);
        return p != nullptr ? *static_cast<const float*>(door->getParameterValue(p->ParamID))
                            : -1.0f;
    }
    std::string state() {
        int32_t length = 0;
        const char* text = driver.audioMan.getStateInfo(&length, 0, nullptr);
        return text != nullptr ? std::string(text, static_cast<size_t>(length)) : std::string();
    }
};

}  // namespace

// The script's sockets against the engine: the value texts of the routing
// selectors name the outlets; every selector shown with the grouped source
// menu on the page of the outlets has a socket bound to its own parameter
// (one on another page none: no cable could reach it); one socket is the
// boss of them all.
TEST(ProductCables, EverySelectorHasASocketAndEverySourceAnOutlet) {
    ProductPatchEditor e;
    ZT_parameter* selector = e.door->findParameter("PhsIV", "OutSrc1");
    ASSERT_NE(selector, nullptr);
    std::set<std::string> sources;
    for (int32_t v = static_cast<int32_t>(selector->minValue) + 1;
         v <= static_cast<int32_t>(selector->maxValue); ++v) {
        float value = static_cast<float>(v);
        char text[32] = {};
        e.door->getParameterValue(selector->ParamID, &value, text, sizeof text);
        if (std::string(text) != "n/a") sources.insert(std::string("Wire@") + text);
    }
    std::set<std::string> outlets;
    for (ZT_View_WireOut* out : e.all<ZT_View_WireOut>("Wire Out")) outlets.insert(out->getName());
    EXPECT_EQ(outlets, sources);

    const std::string script = ZT_Test::readFile(kPatchMainScript);
    const std::regex shown("PROPERTY control='([^']*)' name='valueList' id='1' value='SourceMenu'");
    std::set<std::string> selectors;
    for (std::sregex_iterator it(script.begin(), script.end(), shown), end; it != end; ++it)
        selectors.insert((*it)[1]);
    ASSERT_GT(selectors.size(), 30u);
    // The page (a layer of "Pages") a control is on.
    const auto pageOf = [&](ZT_ViewControl* c) {
        while (c != nullptr && c->getParentControl() != nullptr &&
               std::string(c->getParentControl()->getName()) != "Pages")
            c = c->getParentControl();
        return c != nullptr ? c->getLayerMask() : 0u;
    };
    const uint32_t sourcesPage = pageOf(e.find("Sources"));
    ASSERT_NE(sourcesPage, 0u);
    const std::vector<ZT_View_WireIn*> ins = e.all<ZT_View_WireIn>("Wire In");
    std::set<ZT_View_WireIn*> bosses;
    size_t withSockets = 0;
    for (const std::string& name : selectors) {
        SCOPED_TRACE(name);
        auto* socket = e.find<ZT_View_WireIn>(name + " Socket");
        auto* display = e.find(name);
        ASSERT_NE(display, nullptr);
        if (pageOf(display) != sourcesPage) {
            EXPECT_EQ(socket, nullptr) << "a socket no cable reaches";
            continue;
        }
        ++withSockets;
        ASSERT_NE(socket, nullptr);
        ASSERT_NE(socket->getPort(0), nullptr);
        EXPECT_EQ(socket->getPort(0)->parameter, display->getPort(0)->parameter);
        bosses.insert(socket->wireBoss());
    }
    EXPECT_EQ(ins.size(), withSockets);
    EXPECT_LT(withSockets, selectors.size()) << "the sequencer's morph source is on another page";
    ASSERT_EQ(bosses.size(), 1u);
    ASSERT_NE(*bosses.begin(), nullptr);
    EXPECT_EQ((*bosses.begin())->registry().size(), ins.size());
}

// Opening the editor changes nothing the sound saves: the boss replays the
// cables and hands colours to those the patch gave none, but writes neither
// text until the user works a cable (a host would otherwise take the
// sound for edited). Over the default patch (one cable, its colour stored)
// and over the cable fixture.
TEST(ProductCables, OpeningTheEditorLeavesTheSavedStateAsItWas) {
    const std::string cables =
        ZT_Test::readFile(ZT_Test::sourceDir() / "tests/tools/editorshot/Cables.vpt");
    for (const std::string* patch : {static_cast<const std::string*>(nullptr), &cables}) {
        SCOPED_TRACE(patch == nullptr ? "default patch" : "Cables.vpt");
        ProductPatchEditor e(patch, false);
        const std::string before = e.state();
        e.open();
        for (int tick = 0; tick < 5; ++tick) e.vm->timerUpdate();
        EXPECT_NE(e.find<ZT_View_WireIn>("PhsIV OutSrc1 Socket")->sourceSocket(), nullptr);
        EXPECT_EQ(e.state(), before);
    }
}

// The default sound's one cable (Osc1 into the first output) has its
// colour stored in the patch, so every editor shows it alike: a cable
// without a stored colour takes the next one of the process-wide colour
// counter, which every editor opened before has moved on. Two editors side
// by side, then a third after both closed.
TEST(ProductCables, TheDefaultPatchsCableHasTheSameColourInEveryEditor) {
    const auto colourOf = [](ProductPatchEditor& e) {
        for (int tick = 0; tick < 3; ++tick) e.vm->timerUpdate();
        auto* boss = e.find<ZT_View_WireIn>("PhsIV OutSrc1 Socket");
        EXPECT_NE(boss, nullptr);
        if (boss == nullptr) return -1;
        EXPECT_NE(boss->sourceSocket(), nullptr);
        const auto* map = static_cast<const char*>(e.driver.audioMan.getParameterValueComplex(
            e.driver.audioMan.getParameterID("PhsIV", "Cmap")));
        EXPECT_EQ(std::string(map != nullptr ? map : ""),
                  std::string(boss->wireId()) + ">" + std::to_string(boss->colourIndex()))
            << "the stored map names the cable's socket";
        return boss->colourIndex();
    };
    std::vector<int32_t> colours;
    {
        ProductPatchEditor a;
        ProductPatchEditor b;
        colours = {colourOf(a), colourOf(b)};
    }
    ProductPatchEditor c;
    colours.push_back(colourOf(c));
    EXPECT_EQ(colours, std::vector<int32_t>(3, colours[0]));
}

// Plug, hang, clone and recolour with the mouse; the saved state read into
// a fresh engine shows the same in a fresh editor, and saves the same text.
TEST(ProductCables, CablesHangersAndColoursComeBackInAFreshEngineAndEditor) {
    struct Cable {
        const char* module;
        const char* parameter;
    };
    // The filter's first frequency input from the LFO; the second hangs
    // from it; a clone into the first mixer's first input; the envelope
    // into the routing's inverter, recoloured by a click.
    const Cable cables[4] = {
        {"Filt1", "FMSrc1"}, {"Filt1", "FMSrc2"}, {"Multi1", "In1A"}, {"PhsIV", "InvSrc1"}};
    const auto socketOf = [](const Cable& c) {
        return std::string(c.module) + " " + c.parameter + " Socket";
    };
    std::string saved;
    float values[4] = {};
    int32_t colours[4] = {};
    {
        ProductPatchEditor a;
        ZT_View_WireIn* in[4] = {};
        for (int i = 0; i < 4; ++i) {
            in[i] = a.find<ZT_View_WireIn>(socketOf(cables[i]));
            ASSERT_NE(in[i], nullptr) << socketOf(cables[i]);
        }
        auto* lfo = a.find<ZT_View_WireOut>("Wire@LFO1 Tri");
        auto* env = a.find<ZT_View_WireOut>("Wire@ADSR1");
        ASSERT_NE(lfo, nullptr);
        ASSERT_NE(env, nullptr);
        a.drag(lfo, in[0]);
        a.drag(in[1], in[0]);     // hangs from the first
        a.drag(in[0], in[2], 1);  // Shift: a clone
        a.drag(env, in[3]);
        const int32_t before = in[3]->colourIndex();
        a.click(ProductPatchEditor::middle(in[3]));  // a quick click recolours
        a.vm->timerUpdate();
        EXPECT_NE(in[3]->colourIndex(), before);
        for (int i = 0; i < 4; ++i) {
            values[i] = a.value(cables[i].module, cables[i].parameter);
            colours[i] = in[i]->colourIndex();
        }
        EXPECT_EQ(values[0], values[1]);
        EXPECT_EQ(values[0], values[2]);
        EXPECT_GT(values[0], 0.0f);
        EXPECT_GT(values[3], 0.0f);
        EXPECT_EQ(in[0]->sourceSocket(), lfo);
        EXPECT_EQ(in[1]->proxyWire(), in[0]);
        EXPECT_EQ(in[2]->proxyWire(), nullptr);
        EXPECT_EQ(in[3]->sourceSocket(), env);
        saved = a.state();
    }
    ASSERT_FALSE(saved.empty());
    ProductPatchEditor b(&saved);
    b.vm->timerUpdate();  // the boss replays the texts on its timer
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(socketOf(cables[i]));
        auto* in = b.find<ZT_View_WireIn>(socketOf(cables[i]));
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(b.value(cables[i].module, cables[i].parameter), values[i]);
        EXPECT_NE(in->sourceSocket(), nullptr);
        EXPECT_EQ(in->colourIndex(), colours[i]);
    }
    EXPECT_EQ(b.find<ZT_View_WireIn>(socketOf(cables[1]))->proxyWire(),
              b.find<ZT_View_WireIn>(socketOf(cables[0])));
    EXPECT_EQ(b.find<ZT_View_WireIn>(socketOf(cables[2]))->proxyWire(), nullptr);
    EXPECT_EQ(b.state(), saved);

    const char* update = std::getenv("ZT_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1")
        ZT_Test::writeFile(ZT_Test::sourceDir() / "tests/tools/editorshot/Cables.vpt", saved);
}

namespace {

// The blue byte of the pixel at (x, y) points of the keyboard drawn alone
// into a context as large as the editor (scale 1; the context's pixels are
// red, green, blue, alpha bytes): the light ink of an idle white key, far
// less under the orange of a held one.
int keyboardBlueAt(ProductPatchEditor& e, ZT_View_Keyboard& keys, float x, float y) {
    const ZT_Rect root = e.vm->getRootControl()->getBounds();
    std::unique_ptr<ZT_Context> c(
        e.vm->createGraphicsContext(static_cast<int32_t>(root.w), static_cast<int32_t>(root.h)));
    c->clear();
    keys.draw(c.get());
    const size_t at =
        static_cast<size_t>(y) * static_cast<size_t>(c->getPixelStride()) + static_cast<size_t>(x);
    return c->getPixels()[at * 4 + 2];
}

// The middle of the lower half of white key `note` (36 .. 96).
vec2 whiteKeyPoint(const ZT_View_Keyboard& keys, int32_t note) {
    static const int32_t kWhiteOf[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
    const ZT_Rect b = keys.getBounds();
    const float w = b.w / 36.0f;
    const int32_t white = 7 * ((note - 36) / 12) + kWhiteOf[note % 12];
    return {b.x + (static_cast<float>(white) + 0.5f) * w, b.y + b.h * 0.85f};
}

}  // namespace

// A note the engine plays lights its key on the editor's next tick, and
// goes dark on the tick after its release.
TEST(ProductKeyboard, APlayedNoteLightsItsKeyOnTheNextTick) {
    ProductPatchEditor e;
    auto* keys = e.find<ZT_View_Keyboard>("Keyboard Keys");
    ASSERT_NE(keys, nullptr);
    const vec2 e4 = whiteKeyPoint(*keys, 64);
    const int idle = keyboardBlueAt(e, *keys, e4.x, e4.y);
    EXPECT_GT(idle, 0xC0);
    e.driver.note(0, 64, 100);
    e.driver.render(64);
    EXPECT_FALSE(keys->keys().isHeld(64)) << "copied on the tick, not before";
    e.vm->timerUpdate();
    EXPECT_TRUE(keys->keys().isHeld(64));
    EXPECT_LT(keyboardBlueAt(e, *keys, e4.x, e4.y), 0xA0);
    e.driver.note(0, 64, 0);
    e.driver.render(64);
    e.vm->timerUpdate();
    EXPECT_FALSE(keys->keys().isHeld(64));
    EXPECT_EQ(keyboardBlueAt(e, *keys, e4.x, e4.y), idle);
}

// The engine reports no last-played note, so the keyboard's KeyMeter is
// not bound: no key carries the thick bottom edge of that mark (middle C,
// where its cache starts, looks like its neighbour).
TEST(ProductKeyboard, NoKeyIsMarkedAsTheLastNotePlayed) {
    ProductPatchEditor e;
    auto* keys = e.find<ZT_View_Keyboard>("Keyboard Keys");
    ASSERT_NE(keys, nullptr);
    ASSERT_TRUE(keys->getPort(0) == nullptr || keys->getPort(0)->parameter == nullptr);
    const float edge = keys->getBounds().y + keys->getBounds().h - 3.0f;
    for (const int32_t note : {60, 62}) {
        SCOPED_TRACE(note);
        EXPECT_GT(keyboardBlueAt(e, *keys, whiteKeyPoint(*keys, note).x, edge), 0xC0);
    }
}

// A click on a key sends the note to the engine, which plays it: its
// voice circuit holds the key after the next block, and the keyboard
// lights it on the tick after that; a click on the held key releases it.
TEST(ProductKeyboard, AClickOnAKeyPlaysItsNote) {
    ProductPatchEditor e;
    auto* keys = e.find<ZT_View_Keyboard>("Keyboard Keys");
    ASSERT_NE(keys, nullptr);
    e.click(whiteKeyPoint(*keys, 67));
    EXPECT_EQ(e.value("VCC", "RNote"), 67.0f);
    EXPECT_GT(e.value("VCC", "RVel"), 0.0f);
    e.driver.render(64);
    e.vm->timerUpdate();
    EXPECT_TRUE(keys->keys().isHeld(67));
    e.click(whiteKeyPoint(*keys, 67));
    EXPECT_EQ(e.value("VCC", "RVel"), 0.0f);
    e.driver.render(64);
    e.vm->timerUpdate();
    EXPECT_FALSE(keys->keys().isHeld(67));
}

// With a note sounding, the blocks run until the oscilloscope reports a
// new capture (its update meter), then the editor ticks once: the scope's
// trace is the capture the engine holds, each point at the height its
// byte gives (0 the foot of the graph, 254 near its top).
TEST(ProductScope, TheScopeShowsTheTraceTheEngineCaptured) {
    ProductPatchEditor e;
    auto* scope = e.find<ZT_View_DataGraph>("Scope Trace");
    ASSERT_NE(scope, nullptr);
    e.driver.note(0, 57, 110);
    ZT_parameter* upd = e.door->findParameter("Scope1", "upd");
    ZT_parameter* plot = e.door->findParameter("Scope1", "Plot");
    ASSERT_NE(upd, nullptr);
    ASSERT_NE(plot, nullptr);
    // Reading the capture clears the meter: first a capture of the note.
    e.door->getParameterValue(plot->ParamID);
    int32_t blocks = 0;
    for (; blocks < 20000 && e.value("Scope1", "upd") < 0.5f; ++blocks) e.driver.render(64);
    ASSERT_GE(e.value("Scope1", "upd"), 0.5f) << "no capture after " << blocks << " blocks";
    const int32_t rendersBefore = scope->renders();
    e.vm->timerUpdate();
    EXPECT_GT(scope->renders(), rendersBefore);
    ASSERT_EQ(scope->curveCount(), 1);
    ASSERT_EQ(scope->curve(0).count, 512);
    const auto* bytes = static_cast<const uint8_t*>(e.door->getParameterValue(plot->ParamID));
    ASSERT_NE(bytes, nullptr);
    const float h = scope->getBounds().h;
    int lowest = 255, highest = 0;
    for (int32_t i = 0; i < 512; ++i) {
        const float expected = h - 2.0f - static_cast<float>(bytes[i]) * (h - 4.0f) / 255.0f;
        ASSERT_NEAR(scope->points()[i].y, expected, 2.5f)
            << "point " << i << " byte " << int(bytes[i]);
        lowest = std::min(lowest, int(bytes[i]));
        highest = std::max(highest, int(bytes[i]));
    }
    EXPECT_GT(highest - lowest, 4) << "the capture holds the note, not silence";
}

namespace {

// The editor painted whole into its window and read back at scale 1: at a
// larger whole scale each block of scale x scale pixels is averaged into
// one. Red, green, blue and alpha bytes, rows of the root's width.
struct ProductPicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int32_t x, int32_t y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + size_t(x)) * 4];
    }
};

ProductPicture productPictureAtScale1(ProductPatchEditor& e) {
    const ZT_Rect root = e.vm->getRootControl()->getBounds();
    e.vm->paint(&root);
    ZT_Context* window = e.vm->getGraphicsContext();
    const int32_t n = static_cast<int32_t>(e.vm->getGuiScale());
    const uint8_t* pixels = window->getPixels();
    const size_t stride = static_cast<size_t>(window->getPixelStride());
    ProductPicture p;
    p.width = std::min(static_cast<int32_t>(root.w), window->getPixelWidth() / n);
    p.height = std::min(static_cast<int32_t>(root.h), window->getPixelHeight() / n);
    p.rgba.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x)
            for (int32_t k = 0; k < 4; ++k) {
                int32_t sum = 0;
                for (int32_t dy = 0; dy < n; ++dy)
                    for (int32_t dx = 0; dx < n; ++dx)
                        sum += pixels[((static_cast<size_t>(y * n + dy)) * stride +
                                       static_cast<size_t>(x * n + dx)) *
                                          4 +
                                      static_cast<size_t>(k)];
                p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + size_t(x)) * 4 +
                       size_t(k)] = static_cast<uint8_t>(sum / (n * n));
            }
    return p;
}

// The share of the pixels of `r` (points) in which a channel of the two
// pictures differs by more than antialiasing and hinting move it.
double productPicturesDiffer(const ProductPicture& a, const ProductPicture& b, const ZT_Rect& r) {
    const int32_t x0 = std::max(0, static_cast<int32_t>(r.x));
    const int32_t y0 = std::max(0, static_cast<int32_t>(r.y));
    const int32_t x1 = std::min({a.width, b.width, static_cast<int32_t>(r.x + r.w)});
    const int32_t y1 = std::min({a.height, b.height, static_cast<int32_t>(r.y + r.h)});
    int32_t differing = 0, all = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            ++all;
            for (int32_t k = 0; k < 4; ++k)
                if (std::abs(int(a.at(x, y)[k]) - int(b.at(x, y)[k])) > 48) {
                    ++differing;
                    break;
                }
        }
    return all > 0 ? static_cast<double>(differing) / all : 1.0;
}

// Ticks until the images are in and the scope has drawn what it holds.
bool productEditorSettles(ProductPatchEditor& e, ZT_View_DataGraph& scope) {
    const int32_t rendersBefore = scope.renders();
    int32_t ticks = 0;
    return ZT_Test::waitUntil(
        [&] {
            e.vm->timerUpdate();
            return ++ticks > 5 && !e.vm->isImageLoaderRunning() && scope.renders() > rendersBefore;
        },
        60.0);
}

}  // namespace

// The scope at scale 2, its picture halved, is the picture at scale 1: the
// trace lies in the scope's rectangle and not at its scale-1 place (the
// rectangle's coordinates halved, over the filter pane). The graph mode
// "fast" draws each render anew, so both show the same capture alone.
TEST(ProductScope, TheTraceStaysInTheScopeAtEveryScale) {
    ProductPatchEditor e;
    auto* scope = e.find<ZT_View_DataGraph>("Scope Trace");
    ASSERT_NE(scope, nullptr);
    struct FastGraphs {
        const int32_t mode = ZT_View_DataGraph::graphMode();
        FastGraphs() { ZT_View_DataGraph::setGraphMode(ZT_View_DataGraph::kFast); }
        ~FastGraphs() { ZT_View_DataGraph::setGraphMode(mode); }
    } fast;
    e.driver.note(0, 57, 110);
    ZT_parameter* plot = e.door->findParameter("Scope1", "Plot");
    ASSERT_NE(plot, nullptr);
    e.door->getParameterValue(plot->ParamID);
    for (int32_t blocks = 0; blocks < 20000 && e.value("Scope1", "upd") < 0.5f; ++blocks)
        e.driver.render(64);
    ASSERT_GE(e.value("Scope1", "upd"), 0.5f);
    ASSERT_TRUE(productEditorSettles(e, *scope));
    const ProductPicture one = productPictureAtScale1(e);
    e.vm->setGuiScale(2.0f);
    ASSERT_TRUE(productEditorSettles(e, *scope));
    const ProductPicture two = productPictureAtScale1(e);

    const ZT_Rect b = scope->getBounds();
    const ZT_Rect scale1Place = {b.x / 2, b.y / 2, b.w / 2, b.h / 2};
    EXPECT_LT(productPicturesDiffer(one, two, b), 0.02);
    EXPECT_LT(productPicturesDiffer(one, two, scale1Place), 0.02);
}

// An open editor that shows nothing new asks its preset database nothing:
// once the presets are in, its frame ticks run no statement on the
// database's connection.
TEST(ProductIdle, IdleTicksRunNoDatabaseStatement) {
    ProductPatchEditor e;
    ModulePresetList* list = e.door->findModulePresetList("Presets");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->database);
    int32_t ticks = 0;
    ASSERT_TRUE(ZT_Test::waitUntil(
        [&] {
            e.vm->timerUpdate();
            return ++ticks > 30 && ZT_PresetLists::settled(list) &&
                   list->database->lastToldState() == ZT_Presets::kReady;
        },
        60.0));
    for (int32_t i = 0; i < 60; ++i) e.vm->timerUpdate();  // the database's looks after set-up
    int statements = 0;
    sqlite3* connection = list->database->connection().handle();
    sqlite3_trace_v2(
        connection, SQLITE_TRACE_STMT,
        [](unsigned, void* count, void*, void*) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &statements);
    for (int32_t i = 0; i < 300; ++i) e.vm->timerUpdate();  // ten seconds of frames
    sqlite3_trace_v2(connection, 0, nullptr, nullptr);
    EXPECT_EQ(statements, 0);
}
