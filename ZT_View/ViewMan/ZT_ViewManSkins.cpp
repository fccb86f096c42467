// ZT_ViewMan: skins. The list of alternative scripts (fed by ALTERNATIVE
// lines and the Themes folder), the choice of the skin to load (the
// instance's "GFile", the user's "DefaultSkin", the product's default
// file), switching skins at a frame tick, making the current skin the
// default, and the pane an editor shows when its scripts are missing.
//
// Names from scripts (INCLUDE, THEME, ALTERNATIVE) and from patches
// ("GFile") are outside input: a name becomes a path only inside the
// Scripts folder, and one that would lead out of it ("/", ".", "..") is
// refused with a log line. Theme scripts come from the Themes folder scan
// with complete paths of our own making.
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <boost/filesystem/path.hpp>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The pane of an incomplete installation, carried as script text.
const char kInstallationPaneScript[] =
    "COLOUR name='defaultBackground' rgba='c0c0c0ff'\n"
    "COLOUR name='defaultBorder' rgba='000000ff'\n"
    "COLOUR name='defaultText' rgba='000000ff'\n"
    "CONTROL type='Pane' name='MsgPane' bounds='0 0 600 400' parent='root' "
    "layerMask='ffffffff'\n"
    "PROPERTY control='MsgPane' name='colours' id='0' value='defaultBackground'\n"
    "PROPERTY control='MsgPane' name='colours' id='1' value='defaultBorder'\n"
    "PROPERTY control='MsgPane' name='colours' id='2' value='none'\n"
    "PROPERTY control='MsgPane' name='colours' id='3' value='none'\n"
    "PROPERTY control='MsgPane' name='layer' id='0' value='Layer 1'\n"
    "CONTROL type='Label' name='Message3' bounds='0 0 600 100' parent='MsgPane' "
    "layerMask='ffffffff'\n"
    "CONTROL type='Label' name='Message' bounds='0 100 600 100' parent='MsgPane' "
    "layerMask='ffffffff'\n"
    "CONTROL type='Label' name='Message2' bounds='0 200 600 50' parent='MsgPane' "
    "layerMask='ffffffff'\n"
    "CONTROL type='Label' name='Message4' bounds='0 250 600 50' parent='MsgPane' "
    "layerMask='ffffffff'\n";

// Lines of missing data places the installation pane has room for.
constexpr size_t kMaxPlaceLines = 6;

// The name field is a fixed-size array that may be filled to its last byte, so strnlen bounds the
// read instead of relying on a terminating NUL.
std::string productName(const ZT_ProcessDescription& d) {
    return std::string(d.sub, strnlen(d.sub, sizeof d.sub));
}

}  // namespace

// The result points into the caller's string and is valid only as long as that string. Both
// separators count: "a/b\c.txt" gives "c.txt", a path without a separator comes back whole, and
// one that ends in a separator gives an empty string.
const char* ZT_ViewMan::getFileNamePart(const char* path) {
    if (path == nullptr) return nullptr;
    const char* part = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') part = p + 1;
    return part;
}

// An empty result means either a refused name or no Scripts folder, and only the refusal is
// logged. Whether the file exists is not checked here.
std::string ZT_ViewMan::scriptPathInScriptsFolder(const char* name) {
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr ||
        std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        ZT_STD::printv("ERROR: script name '%s' refused: it must name a file in the Scripts folder",
                       name != nullptr ? name : "");
        return {};
    }
    const std::string scripts = getPath(kPathScripts);
    if (scripts.empty()) return {};
    return scripts + "/" + name;
}

// --- The list ---

void ZT_ViewMan::addAlternativeScript(const std::string& path, const char* name,
                                      int32_t themeNumber, bool hasEditorScript) {
    // Comparing as paths rather than as text makes "a//b" and "a/b" the same entry. The first
    // entry for a path stays as it is, even when a later one brings another name or theme number.
    const boost::filesystem::path added(path);
    for (const AlternativeScript& e : m_alternativeScripts)
        if (boost::filesystem::path(e.path) == added) return;
    m_alternativeScripts.push_back(
        {path, name != nullptr ? name : "", themeNumber, hasEditorScript});
}

// The pointer leads into the vector, so an addAlternativeScript that grows the list can leave it
// dangling. Copy what is needed before doing anything that may add entries.
ZT_ViewMan::AlternativeScript* ZT_ViewMan::getAlternativeScript(int32_t index) {
    return index >= 0 && index < getNumAlternativeScripts() ? &m_alternativeScripts[index]
                                                            : nullptr;
}

// The match is exact and case-sensitive. Names need not be unique, since addAlternativeScript only
// rejects repeated paths; the earliest entry wins.
ZT_ViewMan::AlternativeScript* ZT_ViewMan::findAlternativeScript(const char* name) {
    if (name == nullptr) return nullptr;
    for (AlternativeScript& e : m_alternativeScripts)
        if (e.name == name) return &e;
    return nullptr;
}

// Only notes the index; timerUpdate does the loading at a later tick, outside the call that asked
// for it. A second request before that tick replaces the first, and a negative index means nothing
// is pending.
void ZT_ViewMan::requestAlternativeScript(int32_t index) {
    m_pendingAlternativeScript = index;
    // The controls about to go stop listening to preferences now.
    std::vector<ZT_PreferenceDescriptor*> registered;
    if (m_rootControl != nullptr) m_rootControl->unregisterPreferences(true, registered);
}

// --- Choosing and loading ---

int32_t ZT_ViewMan::loadDefaultSkin(std::string& path) {
    // The returned theme number tells the caller how to read path: non-zero means a complete theme
    // path, zero a file name still to be placed in the Scripts folder. A "GFile" that names no
    // listed entry falls through to the user's preference.
    if (m_viewInterface != nullptr)
        if (ZT_parameter* file = m_viewInterface->findParameter("PCore", "GFile")) {
            const auto* value =
                static_cast<const char*>(m_viewInterface->getParameterValue(file->ParamID));
            if (value != nullptr) {
                // The block is the parameter's maximum in bytes; it need not
                // end in a NUL.
                const size_t size = file->maxValue > 0 ? static_cast<size_t>(file->maxValue) : 0;
                // A maximum of zero or less gives size 0 and so an empty name, without reading the
                // block at all.
                const std::string name(value, strnlen(value, size));
                if (AlternativeScript* e = findAlternativeScript(name.c_str())) {
                    ZT_STD::printv("!ZT_STD::Strcmp( G_File, AScript->name ) %s", e->name.c_str());
                    path = e->path;
                    return e->themeNumber;
                }
            }
        }
    // The preference holds an entry's name, not its path, as makeDefaultTheme stores it. A name
    // that is no longer in the list is passed over.
    const char* preferred = getPreference("AllViews", "DefaultSkin", 0);
    if (preferred != nullptr && !m_alternativeScripts.empty())
        if (AlternativeScript* e = findAlternativeScript(preferred)) {
            path = e->path;
            ZT_STD::printv("will load %s, because it's set as user preference default skin",
                           path.c_str());
            return e->themeNumber;
        }
    // For a product called "Abc" this is "Abcdefault.txt", the same file makeDefaultTheme writes.
    path = productName(m_description) + "default.txt";
    return 0;
}

void ZT_ViewMan::loadSetupByName(const char* name) {
    if (name == nullptr) return;
    ZT_STD::printv("filename %s", name);
    std::string path;
    if (boost::filesystem::path(name) == boost::filesystem::path("default")) {
        std::string chosen;
        const int32_t number = loadDefaultSkin(chosen);
        // Zero stands for a script in the Scripts folder and any other value for a theme.
        // makeDefaultTheme later reads this to decide which kind of line to write.
        m_currentGraphicPath = number;
        if (number != 0) {
            path = chosen;
        } else {
            const std::string scripts = getPath(kPathScripts);
            if (!scripts.empty()) path = scripts + "/" + chosen;
        }
    } else {
        // Returning here keeps a refused name from reaching loadSetup with an empty path, so the
        // current setup stays.
        if (std::strchr(name, '/') != nullptr || std::strcmp(name, "..") == 0 ||
            std::strcmp(name, ".") == 0) {
            scriptPathInScriptsFolder(name);  // logs the refusal
            return;
        }
        path = scriptPathInScriptsFolder(name);
    }
    ZT_STD::printv("loadSetup %s", path.c_str());
    loadSetup(path, m_editorActive ? 1 : 0, nullptr);
}

// Called from timerUpdate while m_inTimer is set. While m_absolutelyNoDrawing is true a timer call
// returns at once, so each way out of this method must clear it, or the editor would stop ticking.
void ZT_ViewMan::loadAlternativeScript(int32_t index) {
    m_hover = ZT_MoverOverInfo{};
    m_absolutelyNoDrawing = true;
    AlternativeScript* entry = getAlternativeScript(index);
    if (entry == nullptr) {
        m_absolutelyNoDrawing = false;
        return;
    }
    const AlternativeScript chosen = *entry;  // loading may add entries
    createEditorRoot();
    // A theme entry carries a complete path and is loaded as it stands. A script entry carries a
    // bare file name, which has to pass scriptPathInScriptsFolder first.
    if (chosen.themeNumber != 0) {
        m_currentGraphicPath = chosen.themeNumber;
        loadSetup(chosen.path, m_editorActive ? 1 : 0, nullptr);
    } else {
        m_currentGraphicPath = 0;
        const std::string path = scriptPathInScriptsFolder(chosen.path.c_str());
        // With a refused name nothing is loaded, but the steps below still run, among them the one
        // that lets drawing resume.
        if (!path.empty()) {
            setPath(kPathMainScript, path);
            loadSetup(path, m_editorActive ? 1 : 0, nullptr);
        }
    }
    ZT_Rect extent;
    if (!m_editorActive && m_rootControl != nullptr &&
        fitRootsToScript(m_rootControl->getBounds().x, m_rootControl->getBounds().y, &extent) &&
        m_editRootControl != nullptr)
        m_editRootControl->setVisible(true, ZT_ViewControl::kAllLayers, true);
    if (m_editRootControl != nullptr)
        m_editRootControl->sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ViewInitialized, 0,
                                       &m_uiOpenCount);
    ZT_STD::printv("done loading '%s'\n", getPath(kPathMainScript).c_str());
    // Both chains are linked anew from the root before drawing is allowed again, because
    // timerUpdate goes on to run the timer chain and paint in this same tick.
    updateDisplayChain();
    updateTimerChain();
    m_absolutelyNoDrawing = false;
    setGuiScale(getGuiScale());
    // This only sets flags; timerUpdate acts on them right after this method returns, when a view
    // interface is present.
    scheduleModulatorActivityUpdate(true);
    redrawAll();
}

// Makes the choice last in two places: a one-line script in the product's default file, and the
// "DefaultSkin" preference, which loadDefaultSkin consults before it falls back to that file.
void ZT_ViewMan::makeDefaultTheme() {
    const std::string scripts = getPath(kPathScripts);
    if (scripts.empty()) {
        ZT_STD::printv("Not a valid script path, can't make default");
        return;
    }
    const std::string target = scripts + "/" + productName(m_description) + "default.txt";
    if (m_currentGraphicPath != 0) {
        const AlternativeScript* theme = nullptr;
        for (const AlternativeScript& e : m_alternativeScripts)
            if (e.themeNumber == m_currentGraphicPath) {
                theme = &e;
                break;
            }
        if (theme == nullptr) {
            ZT_STD::printv("Not a valid script, can't make default");
            return;
        }
        const std::string name = theme->name;
        // The file is written first and the preference stored only on success, so a failed write
        // leaves the old preference in force. The name is escaped because it stands between single
        // quotes in the script line.
        if (!ZT_STD::replaceFile(target, "THEME name='" + escapeScriptValue(name) + "'\n")) {
            ZT_STD::printv("couldn't write: '%s'", target.c_str());
            return;
        }
        ZT_STD::printv("new default theme: '%s'", name.c_str());
        storePreference("AllViews", "DefaultSkin", name.c_str(), 0, 1, 1);
        return;
    }
    const std::string main = getPath(kPathMainScript);
    // If the default file itself is open, the line written would make it include itself, so this
    // case is turned down.
    if (main.empty() || boost::filesystem::path(main) == boost::filesystem::path(target)) {
        ZT_STD::printv("Couldn't make default: Editor opened on default theme...");
        return;
    }
    // INCLUDE takes a name inside the Scripts folder, so the folder part is dropped. main is not
    // empty here, so the result is never null.
    const std::string file = getFileNamePart(main.c_str());
    if (!ZT_STD::replaceFile(target, "INCLUDE filename='" + escapeScriptValue(file) + "'\n")) {
        ZT_STD::printv("couldn't write: '%s'", target.c_str());
        return;
    }
    ZT_STD::printv("new default: '%s'", file.c_str());
    // Script entries hold bare file names and can match; theme entries hold complete paths and do
    // not. A script that is not in the list still becomes the default file's content, but the
    // preference is left alone.
    for (const AlternativeScript& e : m_alternativeScripts)
        if (e.path == file) {
            storePreference("AllViews", "DefaultSkin", e.name.c_str(), 0, 1, 1);
            break;
        }
}

// --- The pane of an incomplete installation ---

void ZT_ViewMan::showInstallationErrorPane(const char* message, int32_t centre) {
    // Also in the log: the pane may be hidden, or have no labels to show it.
    ZT_STD::printv("installation pane: %s", message != nullptr ? message : "unspecified error");
    // The pane must be parsed before its labels can be looked up below. The length leaves out the
    // literal's closing NUL.
    parseScript(kInstallationPaneScript, static_cast<int32_t>(sizeof kInstallationPaneScript - 1),
                false);
    struct Text {
        std::string label;
        std::string text;
        float size;
    };
    // The order here is not the order on screen: by their bounds, Message3 with the product name
    // is at the top, followed by Message, Message2 and Message4.
    std::vector<Text> texts = {
        {"Message", message != nullptr ? message : "unspecified error", 20.0f},
        {"Message2", "please run the installer again", 20.0f},
        {"Message4", "If that does not help, please contact our support.", 12.0f},
        {"Message3", productName(m_description), 20.0f},
    };
    if (!m_missingDataPlaces.empty()) {
        // One line per place below the pane's texts: which folders a user
        // install, a system install or the plug-in's own data would be.
        texts[1].text = "its data folder is in none of these places:";
        std::string lines;
        const size_t shown = std::min<size_t>(m_missingDataPlaces.size(), kMaxPlaceLines);
        for (size_t i = 0; i < shown; ++i) {
            const std::string name = "Place" + std::to_string(i);
            // Rows start at y 300, below Message4, and are 16 high. The sixth starts at 380 and
            // ends at 396, just inside the pane's height of 400, so raising kMaxPlaceLines needs a
            // taller pane.
            lines += "CONTROL type='Label' name='" + name + "' bounds='10 " +
                     std::to_string(300 + 16 * int(i)) +
                     " 580 16' parent='MsgPane' layerMask='ffffffff'\n";
            texts.push_back({name, m_missingDataPlaces[i], 10.0f});
        }
        // These labels name MsgPane as their parent, so this parse has to follow the first one and
        // come before the texts are set.
        parseScript(lines.c_str(), static_cast<int32_t>(lines.size()), false);
    }
    for (const Text& t : texts) {
        auto* label = dynamic_cast<ZT_ViewControl*>(findViewNode(m_rootControl, t.label.c_str()));
        // A label that was not created is skipped, and the others still get their text.
        if (label == nullptr) continue;
        label->setLabelText(t.text.c_str());
        if (auto* font = dynamic_cast<ZT_FontControl*>(label)) font->setFontSize(t.size);
    }
    if (centre != 0 && m_rootControl != nullptr)
        if (auto* pane = dynamic_cast<ZT_ViewControl*>(findViewNode(m_rootControl, "MsgPane"))) {
            const ZT_Rect& root = m_rootControl->getBounds();
            // The pane starts at 0 0, so moving it by half the spare room centres it: a root of
            // 1000 by 700 gives 200 and 150. A root smaller than the pane gives negative offsets,
            // and the pane overhangs equally on both sides.
            pane->moveBy(false, false, (root.w - 600.0f) / 2.0f, (root.h - 400.0f) / 2.0f);
        }
}
