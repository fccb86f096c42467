#include "tools/EditorShot/ZT_EditorShot.h"

#include "Instrument/Pulsemire_AudioMan.h"
#include "Instrument/Pulsemire_EngineFactory.h"
#include "Platform/ZT_PngEncoder.h"
#include "Platform/ZT_RunLoop.h"
#include "ZT_Files/Presets/ZT_PresetFileReader.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZT_Files/ZT_WorkFolder.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Interface/ZT_View_EngineInterface.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/Files/ZT_OutputFiles.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/Files/ZT_WritePlace.h"
#include "ZentrixFrame/ZT_AudioMan.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ProcessDescription.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "tools/Render/ZT_ArgumentParser.h"
#include "tools/Render/ZT_RenderJob.h"

#include <boost/filesystem.hpp>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <thread>

namespace fs = boost::filesystem;

namespace ZT_EditorShot {

namespace {

constexpr double kMinScale = 0.25, kMaxScale = 4.0;
// How long the images may take to load before the shot is given up.
constexpr double kImageLoadSeconds = 60.0;

bool isFolder(const std::string& path) {
    boost::system::error_code ec;
    return fs::is_directory(path, ec);
}

bool isFile(const std::string& path) {
    boost::system::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Why the file --script names is no GUI script, or empty. A file without a
// single statement (random bytes, a picture, a patch) would paint an empty,
// black editor and pass for a picture of it.
std::string guiScriptProblem(const std::string& path) {
    std::string problem = ZT_STD::inputFileProblem(path, "GUI script", kMaxGuiScriptBytes);
    if (!problem.empty()) return problem;
    std::string text;
    const std::string shown = ZT_STD::quotedFileName(path);
    if (!ZT_STD::readWholeFile(path, text)) return "cannot read " + shown;
    if (!hasGuiScriptStatement(text)) {
        return shown +
               " is no GUI script: no line of it is a statement (CONTROL, COLOUR, "
               "INCLUDE, ...)";
    }
    return {};
}

// A folder of its own for a script given without a data folder, made in
// the temporary folder as a work folder is (ZT_Files/ZT_WorkFolder.h: under
// a name nobody else holds, in the folder the one path walk reached, never
// one that another user put there first), read through the descriptor it
// holds and removed with the object.
struct TemporaryFolder {
    ZT_WorkFolder work{fs::temp_directory_path(), "pulsemire-editor-shot", "shot"};
};

// The first control under `c` (depth first, `c` included) with a layer
// named `name`, turned to that layer; false when none has one.
bool openPage(ZT_ViewControl* c, const std::string& name) {
    for (; c != nullptr; c = c->getNextControl()) {
        for (int32_t n = 0; c->getNumLayers() > 1 && n < c->getNumLayers(); ++n) {
            const char* layer = c->getLayerName(n);
            if (layer == nullptr || name != layer) continue;
            if (n != c->getCurrentLayer()) c->setLayer(n);
            return true;
        }
        if (openPage(c->getFirstChildControl(), name)) return true;
    }
    return false;
}

// Shows the control named `name` and every hidden control above it: a
// control on another layer (page) of its pane turns the pane to that
// layer, a hidden one is shown, and a pane of a top layer joins the top
// layer, as the button that opens it would put it there. Without a
// control of that name, a layer of that name (a page) is chosen. False
// when neither exists.
bool openControl(ZT_ViewMan& viewMan, const std::string& name) {
    auto* target = dynamic_cast<ZT_ViewControl*>(
        ZT_ViewMan::findViewNode(viewMan.getRootControl(), name.c_str()));
    if (target == nullptr) {
        if (!openPage(viewMan.getRootControl(), name)) return false;
        viewMan.redrawAll();
        return true;
    }
    for (ZT_ViewControl* c = target; c != nullptr; c = c->getParentControl()) {
        ZT_ViewControl* parent = c->getParentControl();
        if (parent != nullptr && parent->getNumLayers() > 1 &&
            (c->getLayerMask() & (1u << parent->getCurrentLayer())) == 0)
            for (int32_t n = 0; n < parent->getNumLayers(); ++n)
                if ((c->getLayerMask() & (1u << n)) != 0) {
                    parent->setLayer(n);
                    break;
                }
        if (c->isVisible(false)) continue;
        c->setVisible(true, ZT_ViewControl::kAllLayers, false);
        if (c->getTopLayerLevel() > 0) viewMan.addTopLayerControl(c, true, true);
    }
    viewMan.redrawAll();
    return true;
}

// True while a cable's shaded image is still being painted.
bool wireImagesPending(ZT_ViewControl* root) {
    std::vector<ZT_ViewControl*> sockets;
    if (root != nullptr) root->findControlsOfType(ZT_View_WireIn::kTypeName, sockets);
    for (ZT_ViewControl* c : sockets)
        if (auto* socket = dynamic_cast<ZT_View_WireIn*>(c);
            socket != nullptr && socket->isWireImagePending())
            return true;
    return false;
}

}  // namespace

const char* usage() {
    return "usage: pulsemire-editor-shot [--patch FILE.vpt] [--script FILE.txt] [--data DIR]\n"
           "                             [--scale S] [--open NAME] [--point NAME]\n"
           "                             [--preference G:N=V]\n"
           "                             [-o OUT.png] [--show] [--gui-editor]\n"
           "Paints the editor over the instrument's engine into a PNG file, without a window.\n"
           "  --patch FILE   the patch the engine plays (default: the built-in default patch)\n"
           "  --script FILE  the GUI script to show (default: the data folder's main script)\n"
           "  --data DIR     the data folder with Scripts, Images and Fonts (default: the\n"
           "                 installed product's, found as the plug-ins find it, else\n"
           "                 the copy a build staged beside its bin folder; an empty one\n"
           "                 with --script)\n"
           "  --scale S      the GUI scale, 0.25 to 4 (default 1)\n"
           "  --open NAME    show the control of that name (and the panes and pages it is\n"
           "                 in) first, or the page (a pane's layer) of that name; may be\n"
           "                 given more than once\n"
           "  --point NAME   the pointer rests on the middle of the control of that name\n"
           "                 (on a cable's socket, the cable shows solid)\n"
           "  --preference GROUP:NAME=VALUE\n"
           "                 an editor preference for this picture only (not saved), e.g.\n"
           "                 'Wire In:WireWeight=natural'; may be repeated\n"
           "  -o OUT.png     the picture\n"
           "  --show         also open the editor in a window, until it is closed\n"
           "  --gui-editor   with the built-in GUI editor on (its panes hidden until\n"
           "                 an --open names them)\n"
           "  --quiet        standard error only for failures (the default)\n"
           "  --verbose      the program's log on standard error too\n"
           "  -h, --help     this text\n";
}

bool parseArguments(const std::vector<std::string>& args, Options& o, std::string& error) {
    ZT_Render::ArgumentParser parser;
    parser.value({"--patch"}, o.patch)
        .value({"--script"}, o.script)
        .value({"--data"}, o.data)
        .value({"--scale"},
               [&o](const std::string& v, std::string& error) {
                   if (!ZT_Render::parseNumber(v, o.scale) || o.scale < kMinScale ||
                       o.scale > kMaxScale) {
                       error = "--scale takes a GUI scale from 0.25 to 4, not " + v;
                       return false;
                   }
                   return true;
               })
        .value({"--open"},
               [&o](const std::string& name, std::string&) {
                   o.open.push_back(name);
                   return true;
               })
        .value({"--point"}, o.point)
        .value({"--preference"},
               [&o](const std::string& v, std::string& error) {
                   const size_t colon = v.find(':'),
                                equals = v.find('=', colon == std::string::npos ? 0 : colon);
                   if (colon == std::string::npos || colon == 0 || equals == std::string::npos ||
                       equals == colon + 1) {
                       error = "--preference takes GROUP:NAME=VALUE, not " + v;
                       return false;
                   }
                   o.preferences.push_back({v.substr(0, colon),
                                            v.substr(colon + 1, equals - colon - 1),
                                            v.substr(equals + 1)});
                   return true;
               })
        .value({"-o", "--output"}, o.output)
        .flag({"--show"}, o.show)
        .flag({"--gui-editor"}, o.guiEditor)
        .flag({"--quiet"}, o.quiet)
        .flag({"--verbose"}, o.verbose);
    if (!parser.parse(args, o.help, error)) return false;
    if (o.help) return true;
    if (o.quiet && o.verbose) {
        error = "--quiet and --verbose exclude each other";
        return false;
    }
    if (o.output.empty() && !o.show) {
        error = "no output file: -o OUT.png";
        return false;
    }
    return true;
}

namespace {

// Every file the options name, checked before anything is built; the
// patch's text goes to `patch`.
bool checkShotFiles(const Options& options, std::string& patch, std::string& error) {
    if (!options.patch.empty() && !ZT_Render::readPatchFile(options.patch, patch, error))
        return false;
    if (!options.script.empty()) {
        error = guiScriptProblem(options.script);
        if (!error.empty()) return false;
    }
    if (!options.data.empty() && !isFolder(options.data)) {
        boost::system::error_code ec;
        const std::string shown = ZT_STD::quotedFileName(options.data);
        error = fs::exists(options.data, ec) ? shown + " is a file, not a data folder"
                                             : shown + ": no such data folder";
        return false;
    }
    return true;
}

// The picture's file, opened before the engine is built (a folder that
// cannot be written costs no paint); false with the reason.
bool openShotOutput(const std::string& output, ZT_STD::WholeFileWriter& picture,
                    std::string& error) {
    if (picture.open(output, ZT_STD::NonRegularFile::WriteInPlace, ZT_STD::kOutputFileMode))
        return true;
    error = "cannot write " + ZT_STD::quotedFileName(output) + ": " + picture.failure();
    return false;
}

// The engine as the render host builds it, playing `patch` (empty: the
// built-in default patch).
std::unique_ptr<ZT_AudioMan> makeShotEngine(ZT_Platform::RunLoop& loop, const std::string& patch) {
    std::unique_ptr<ZT_AudioMan> engine = Pulsemire_createEngine(Pulsemire_AudioMan::kProductID);
    engine->setRunLoop(&loop);
    engine->setPresetReader(&ZT_PresetFileReader::instance());
    engine->engage();
    if (!patch.empty()) engine->setStateInfo(patch.data(), static_cast<int32_t>(patch.size()), 0);
    return engine;
}

// The data folder the editor reads: --data, a folder of its own for a
// --script given alone (kept in `temporary`), else the installed product's.
// Without --script, the folder's main script must be there.
bool findShotData(const Options& options, const ZT_ProcessDescription& description,
                  std::unique_ptr<TemporaryFolder>& temporary, std::string& data,
                  std::string& mainScript, std::string& error) {
    data = options.data;
    if (data.empty() && !options.script.empty()) {
        temporary = std::make_unique<TemporaryFolder>();
        if (temporary->work.path().empty()) {
            error = "cannot make a data folder in " +
                    ZT_STD::quotedFileName(temporary->work.parent().string()) + ": " +
                    ZT_STD::writeErrorReason(temporary->work.errorNumber(),
                                             temporary->work.parent().string());
            return false;
        }
        data = temporary->work.heldPath("");
    }
    if (data.empty()) {
        // As the plug-ins look for it; a build's own staged copy (share/
        // beside its bin/) is the last place, used when nothing is
        // installed.
        const ZT_OptionalPath installed =
            SFindDirectoryForProduct(ZT_FolderType::ProductData, ZT_FolderDomain::Local,
                                     &description, ZT_FolderCreateMode::MustExist);
        if (!installed || !isFolder(installed->string())) {
            error =
                "the product's data folder is not installed (pulsemire-presets --help names "
                "the places looked at); give --data or --script";
            return false;
        }
        data = installed->string();
    }
    if (options.script.empty()) {
        const std::string main =
            (fs::path(data) / "Scripts" /
             (std::string(description.sub, strnlen(description.sub, sizeof description.sub)) +
              ".txt"))
                .string();
        if (!isFile(main)) {
            error = ZT_STD::quotedFileName(main) + ": no such GUI script";
            return false;
        }
        mainScript = main;
    }
    return true;
}

// The folders the editor reads its files from: the data folder (scripts,
// images, fonts, the preferences menu, the tag set), the maker's folders
// (the preferences, the MIDI assignments, the preset database, the
// tunings, the installed data folder) and the product's preset folders.
std::vector<ZT_STD::NamedFile> shotReadFolders(const std::string& data,
                                               const ZT_ProcessDescription& description) {
    std::vector<ZT_STD::NamedFile> folders{{"the data folder", data}};
    for (const ZT_FolderDomain domain : {ZT_FolderDomain::User, ZT_FolderDomain::Local}) {
        if (const ZT_OptionalPath maker = SFindDirectoryForProduct(
                ZT_FolderType::MakerData, domain, &description, ZT_FolderCreateMode::MustExist))
            folders.push_back({"the maker's data folder", maker->string()});
        if (const ZT_OptionalPath presets = SFindDirectoryForProduct(
                ZT_FolderType::Presets, domain, &description, ZT_FolderCreateMode::MustExist))
            folders.push_back({"the preset folder", presets->string()});
    }
    return folders;
}

// The editor's script read from `data`, its images loaded at once, at the
// GUI scale of the options.
void setUpShotEditor(ZT_X11_ViewMan& viewMan, const Options& options,
                     const ZT_ProcessDescription* shown, const std::string& data) {
    viewMan.setProcessDescription(shown);
    if (!options.script.empty())
        viewMan.setPath(ZT_ViewMan::kPathMainScript, fs::absolute(options.script).string());
    // No preset list loads here: the images may load at once.
    viewMan.setImagesMayLoad(true);
    viewMan.setImageLoadDelayMs(0);
    ZT_Rect rect = {0, 0, 0, 0};
    viewMan.setUpGUI(data, &rect);
    viewMan.setGuiScale(static_cast<float>(options.scale));
}

// Names for a hint, joined: the first dozen and how many there are in all
// (a controller preference offers 120 values).
std::string shotNameList(const std::vector<std::string>& names) {
    constexpr size_t kShown = 12;
    std::string text;
    for (size_t i = 0; i < names.size() && i < kShown; ++i) text += (i > 0 ? ", " : "") + names[i];
    if (names.size() > kShown) text += ", ... (" + std::to_string(names.size()) + " in all)";
    return text;
}

// Why a --preference is none of the editor's preferences, or a value its
// preference does not offer; empty when the editor has it. The editor's
// preferences are what it declared and read once its script is set up;
// one set by a misspelt name would make a new entry that nothing reads,
// and the picture would show the default look as if it were the one asked.
std::string shotPreferenceProblem(ZT_ViewMan& viewMan, const Preference& p) {
    ZT_PreferencesView* store = viewMan.getPreferencesStore();
    if (store == nullptr) return "--preference: the editor has no preferences";
    const std::string shown = "--preference '" + p.group + ":" + p.name + "=" + p.value + "'";
    const ZT_PreferenceEntry* entry = store->find(p.group.c_str(), p.name.c_str(), 0);
    if (entry == nullptr) {
        std::vector<std::string> groups, names;
        for (const auto* list : {&store->getPersistentEntries(), &store->getTransientEntries()})
            for (const auto& e : *list) {
                if (std::find(groups.begin(), groups.end(), e->group) == groups.end())
                    groups.emplace_back(e->group);
                if (p.group == e->group) names.emplace_back(e->name);
            }
        if (names.empty())
            return shown + ": the editor has no preferences of the group " + p.group +
                   " (its groups: " + shotNameList(groups) + ")";
        return shown + ": " + p.group + " has no preference " + p.name + " (it has " +
               shotNameList(names) + ")";
    }
    std::vector<std::string> values;
    for (const std::array<char, 32>& option : entry->options) {
        if (p.value == option.data()) return {};
        values.emplace_back(option.data());
    }
    if (values.empty()) return {};
    return shown + ": " + p.name + " takes " + shotNameList(values) + ", not " + p.value;
}

// The preferences, the controls to open and the pointer of the options,
// put to the editor; false when a preference or a name is none of its own.
bool applyShotState(ZT_X11_ViewMan& viewMan, const Options& options, std::string& error) {
    // Told to the controls that listen to them, as a choice in the
    // preferences menu is, but not written to the product's file.
    for (const Preference& p : options.preferences) {
        error = shotPreferenceProblem(viewMan, p);
        if (!error.empty()) return false;
        viewMan.setPreference(p.group.c_str(), p.name.c_str(), p.value.c_str(), 0, 1, 0);
    }
    for (const std::string& name : options.open)
        if (!openControl(viewMan, name)) {
            error = "no control or page named " + name;
            return false;
        }
    if (options.point.empty()) return true;
    // A pointer move as the window sends it: in view pixels.
    auto* c = dynamic_cast<ZT_ViewControl*>(
        ZT_ViewMan::findViewNode(viewMan.getRootControl(), options.point.c_str()));
    if (c == nullptr) {
        error = "no control named " + options.point;
        return false;
    }
    const ZT_Rect& b = c->getBounds();
    const float scale = viewMan.getGuiScale();
    vec2 at = {(b.x + 0.5f * b.w) * scale, (b.y + 0.5f * b.h) * scale};
    viewMan.handleMouseMove(&at, 0);
    return true;
}

// Ticks the editor until its images, its preset views and its cables'
// images are in; false when they take longer than kImageLoadSeconds. The
// ticks come a frame apart on the editor's clock, however fast they run
// here: what the editor shows for a while (the readout's start-up record)
// lasts as long in ticks as in a host.
bool settleShotEditor(ZT_X11_ViewMan& viewMan, ZT_View_EngineInterface& door, std::string& error) {
    const auto start = std::chrono::steady_clock::now();
    auto frameTime = start;
    for (int tick = 0;; ++tick) {
        frameTime += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(viewMan.frameInterval()));
        viewMan.timerUpdate(frameTime);
        // The preset views show the scanned presets and their counts.
        // Cables of the weight "natural" are shaded by their own
        // thread: the picture waits for their images.
        if (tick >= kSettleTicks && !viewMan.isImageLoaderRunning() &&
            ZT_PresetLists::settled(door.findModulePresetList("Presets")) &&
            !wireImagesPending(viewMan.getRootControl()))
            return true;
        const double waited =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (waited > kImageLoadSeconds) {
            error = "the images or the presets did not load within 60 s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Paints the whole editor, writes it to the options' PNG file through
// `picture` (null without one) and reports its size and paint time on
// `out`.
bool writeShotPicture(ZT_Pulsemire_X11View& view, ZT_X11_ViewMan& viewMan, const Options& options,
                      ZT_STD::WholeFileWriter* picture, std::ostream& out, std::string& error) {
    const auto before = std::chrono::steady_clock::now();
    view.paintWholeFrame();
    const double paintMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before)
            .count();
    ZT_Cairo_Context* window = viewMan.getViewContext();
    const ZT_ViewControl* root = viewMan.getRootControl();
    if (window == nullptr || window->getBackingStore() == nullptr || root == nullptr) {
        error = "the editor painted nothing";
        return false;
    }
    const int w = window->getPixelWidth(), h = window->getPixelHeight();
    if (picture != nullptr) {
        const std::vector<uint8_t> rgba = window->backingStoreAsRgba();
        std::vector<uint8_t> png;
        if (!ZT_Platform::encodePng(w, h, rgba.data(), png, error)) return false;
        if (!picture->write(
                std::string_view(reinterpret_cast<const char*>(png.data()), png.size())) ||
            !picture->commit()) {
            error = "cannot write " + ZT_STD::quotedFileName(options.output) + ": " +
                    picture->failure();
            return false;
        }
    }
    std::ostringstream report;
    report.setf(std::ios::fixed);
    report.precision(2);
    report << (options.output.empty() ? std::string("window")
                                      : ZT_STD::shownFileName(options.output))
           << ": editor " << root->getBounds().w << " x " << root->getBounds().h << " points, " << w
           << " x " << h << " pixels at scale " << options.scale << ", painted in " << paintMs
           << " ms\n";
    out << report.str();
    out.flush();
    return true;
}

// The editor over the engine behind `door`, in `view`: set up, turned as
// the options ask, settled, painted and written, then (with --show) shown
// until its window is closed.
bool paintShotEditor(const Options& options, ZT_Pulsemire_X11View& view,
                     ZT_View_EngineInterface& door, const ZT_ProcessDescription& description,
                     const std::string& data, ZT_STD::WholeFileWriter* picture, const bool& closed,
                     std::ostream& out, std::string& error) {
    // The editor's controls, as a front end provides them.
    ZT_ControlFactories::provideControlFactories();
    ZT_X11_ViewMan viewMan(&door, nullptr, nullptr, &view);
    view.setViewMan(&viewMan, false);
    ZT_ProcessDescription shown = description;
    if (options.guiEditor) shown.editorEnabled = 1;
    setUpShotEditor(viewMan, options, &shown, data);
    const bool painted = applyShotState(viewMan, options, error) &&
                         settleShotEditor(viewMan, door, error) &&
                         writeShotPicture(view, viewMan, options, picture, out, error);
    if (painted && options.show) {
        // Until the window is closed: its events and the frame timer.
        ZT_Platform::Window* window = view.getWindow();
        if (window != nullptr) window->raise();
        while (!closed) viewMan.runFor(0.25, [&closed] { return closed; });
    }
    view.setViewMan(nullptr, false);
    return painted;
}

int shoot(const Options& options, std::ostream& out, std::string& error) {
    std::string patch;
    if (!checkShotFiles(options, patch, error)) return 1;
    ZT_STD::WholeFileWriter picture;
    if (!options.output.empty() && !openShotOutput(options.output, picture, error)) return 1;
    // The window comes before the engine: without a display nothing else
    // is worth doing. The view outlives its view manager, which paints into
    // it.
    ZT_Pulsemire_X11View view;
    bool closed = false;
    view.onCloseRequested = [&closed] { closed = true; };
    if (options.show && !view.openTopLevel("Pulsemire", {0, 0, 100, 100})) {
        error = "--show: no X display to open a window on (is DISPLAY set?)";
        return 1;
    }
    ZT_Platform::RunLoop loop(ZT_Platform::RunLoop::ClockMode::Manual);
    const std::unique_ptr<ZT_AudioMan> engine = makeShotEngine(loop, patch);
    const ZT_ProcessDescription* description = engine->getProcessDescription();
    std::unique_ptr<TemporaryFolder> temporary;
    std::string data, mainScript;
    if (!findShotData(options, *description, temporary, data, mainScript, error)) return 1;
    // The data folder's main script is an input too; the picture's
    // temporary file goes with `picture`, and nothing else was written.
    if (!options.output.empty() && !mainScript.empty()) {
        error = ZT_STD::sameFileProblem({{"the main GUI script", mainScript}},
                                        {{"-o", options.output}});
        if (!error.empty()) return 2;
    }
    // Nor any other file the editor reads: a picture over an image, a font
    // or the preferences would lose it.
    if (!options.output.empty()) {
        error = ZT_STD::readFolderProblem(shotReadFolders(data, *description),
                                          {"-o", options.output}, "the editor");
        if (!error.empty()) return 2;
    }
    ZT_View_EngineInterface door(engine.get());
    return paintShotEditor(options, view, door, *description, data,
                           options.output.empty() ? nullptr : &picture, closed, out, error)
               ? 0
               : 1;
}

// The editor's alerts (a preset database that cannot be used, ...) have no
// dialog here: each is one line on standard error, and answered as with
// nobody to ask (an empty title: every question's most careful choice).
class ShotAlertLines final : public ZT_Alert::Presenter {
public:
    explicit ShotAlertLines(std::ostream& err) : m_err(err) {}
    std::string run(const std::string& message, const std::string& informative,
                    const std::vector<std::string>&, int) override {
        m_err << "pulsemire-editor-shot: "
              << ZT_STD::oneLine(informative.empty() ? message : message + ": " + informative)
              << "\n";
        m_err.flush();
        return {};
    }

private:
    std::ostream& m_err;
};

// Installs a presenter for the life of the object, the one before back after.
class ShotAlertScope {
public:
    explicit ShotAlertScope(std::shared_ptr<ZT_Alert::Presenter> presenter)
        : m_previous(ZT_Alert::setPresenter(std::move(presenter))) {}
    ~ShotAlertScope() { ZT_Alert::setPresenter(m_previous); }
    ShotAlertScope(const ShotAlertScope&) = delete;
    ShotAlertScope& operator=(const ShotAlertScope&) = delete;

private:
    std::shared_ptr<ZT_Alert::Presenter> m_previous;
};

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    std::string error;
    if (!parseArguments(args, options, error)) {
        err << "pulsemire-editor-shot: " << ZT_STD::oneLine(error) << "\n";
        return 2;
    }
    if (options.help) {
        out << usage();
        return 0;
    }
    std::vector<ZT_STD::NamedFile> inputs;
    if (!options.patch.empty()) inputs.push_back({"--patch", options.patch});
    if (!options.script.empty()) inputs.push_back({"--script", options.script});
    if (!options.output.empty()) {
        if (error = ZT_STD::sameFileProblem(inputs, {{"-o", options.output}}); !error.empty()) {
            err << "pulsemire-editor-shot: " << ZT_STD::oneLine(error) << "\n";
            return 2;
        }
    }
    ZT_STD::setStandardErrorLog(options.verbose);
    const ShotAlertScope alerts(std::make_shared<ShotAlertLines>(err));
    // A picture on standard output (-o /dev/stdout | viewer) has it to
    // itself.
    std::ostringstream unreported;
    const int code =
        shoot(options, ZT_STD::reportStream({options.output}, options.quiet, out, err, unreported),
              error);
    if (code != 0) err << "pulsemire-editor-shot: " << ZT_STD::oneLine(error) << "\n";
    return code;
}

}  // namespace ZT_EditorShot
