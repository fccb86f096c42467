// ZT_ViewMan: GUI scripts between files and the editor. Loading a script
// file (with the panes of an incomplete installation), script text under a
// parent placeholder, the inject file, the GUI editor's root view, writing
// the editable script back, writing one control's subtree as a script of
// its own, and the V_PROPERTY lines.
//
// Writing. Every object writes its own lines (ZT_ViewControl, ZT_Colour,
// ZT_Graphic): the writer only orders them. It delivers the write messages
// (39 definitions, 40 properties) object by object in tree order, to the
// same objects a broadcast would reach, so a script reads back into the
// same objects and writes back to the same bytes, however the object
// host's registry happens to be ordered. The file is written whole to a
// temporary file that then replaces the script in one rename: a crash while
// saving leaves the old script. saveSetup writes the main script (the file
// loaded at the outermost level), never a file an INCLUDE or THEME line
// loaded.
//
// Loading. Scripts come from users and skin makers: a file that is
// missing or empty shows the installation pane; INCLUDE and THEME lines
// may name each other in a circle: a script already being read is not read
// again (a log line says so), loads nest at most kMaxLoadDepth deep, and
// one load reads at most kMaxScriptsPerLoad files.
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZT_View/ZT_RootView.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/Files/ZT_FileView.h"
#include "ZentrixFrame/Files/ZT_WholeFile.h"
#include "ZentrixFrame/Preferences/ZT_Preferences.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr const char* kPlaceholder = "*placeholder*";
constexpr int32_t kMaxLoadDepth = 16;
// Scripts one load may read, the outermost and everything it includes: a
// script that includes two others, each of which includes two more, and so
// on, reads exponentially many files without ever naming one twice on the
// way down. The product's scripts read two (the default file and the main
// script); skins that split themselves into a file per pane stay far below.
constexpr int32_t kMaxScriptsPerLoad = 64;

// A FILE that collects what is written into memory (open_memstream).
class MemoryFile {
public:
    MemoryFile() : m_file(open_memstream(&m_buffer, &m_size)) {}
    ~MemoryFile() {
        if (m_file != nullptr) std::fclose(m_file);
        std::free(m_buffer);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    FILE* get() const { return m_file; }
    // Closes the stream and hands over what was written.
    std::string take() {
        if (m_file != nullptr) std::fclose(m_file);
        m_file = nullptr;
        return std::string(m_buffer != nullptr ? m_buffer : "", m_size);
    }

private:
    char* m_buffer = nullptr;
    size_t m_size = 0;
    FILE* m_file = nullptr;
};

void writeBanner(FILE* file, const char* title) {
    std::fputs("\n\n/********************************************************", file);
    std::fputs("\n*                                                       *", file);
    std::fputs(title, file);
    std::fputs("\n*                                                       *", file);
    std::fputs("\n********************************************************/", file);
}

// `message` to `object` and its subtree, depth first, with the siblings
// after it: the audience of a broadcast, in tree order.
void deliverInTreeOrder(ZT_Tree* object, ZT_Object* sender, int32_t message, FILE* file) {
    for (ZT_Tree* node = object; node != nullptr; node = node->getNextSibling()) {
        node->receiveMessage(sender, message, 0, file);
        if (ZT_Tree* child = node->getFirstChild())
            deliverInTreeOrder(child, sender, message, file);
    }
}

// A section: its banner only when its objects wrote something.
void writeSection(FILE* file, const char* title, const std::string& lines) {
    if (lines.empty()) return;
    writeBanner(file, title);
    std::fwrite(lines.data(), 1, lines.size(), file);
}

// Every `kPlaceholder` of `text` replaced by `name`; false when there is none.
bool replacePlaceholder(std::string& text, const char* name) {
    const std::string replacement = name;
    bool found = false;
    for (size_t at = text.find(kPlaceholder); at != std::string::npos;
         at = text.find(kPlaceholder, at + replacement.size())) {
        text.replace(at, std::strlen(kPlaceholder), replacement);
        found = true;
    }
    return found;
}

}  // namespace

// --- Loading ---

void ZT_ViewMan::loadSetup(const std::string& path, int32_t editable, const char* parentName) {
    ZT_AssertOwnerThread(m_ownerThread);
    m_topLayerSuspend = 0;
    std::string file = path;
    if (editable == -1 && file.empty()) {
        file = getPath(kPathMainScript);
        if (file.empty()) {
            ZT_STD::printv("ERROR(ZT_ViewMan::loadSetup): view setup path invalid.");
            showInstallationErrorPane("Installation Issue: No GUI resources", 0);
            return;
        }
    }
    if (editable == -1) editable = 1;
    if (m_loadDepth >= kMaxLoadDepth) {
        ZT_STD::printv("ERROR: scripts nested more than %d deep, '%s' not loaded", kMaxLoadDepth,
                       file.c_str());
        return;
    }
    boost::system::error_code ec;
    std::string identity = boost::filesystem::canonical(file, ec).string();
    if (ec) identity = file;
    if (std::find(m_scriptsBeingRead.begin(), m_scriptsBeingRead.end(), identity) !=
        m_scriptsBeingRead.end()) {
        ZT_STD::printv(
            "ERROR: script '%s' includes itself (INCLUDE or THEME in a circle), "
            "not loaded again",
            file.c_str());
        return;
    }
    if (m_loadDepth == 0) m_scriptsReadInLoad = 0;
    if (m_scriptsReadInLoad >= kMaxScriptsPerLoad) {
        ZT_STD::printv("ERROR: more than %d scripts included in one load, '%s' not loaded",
                       kMaxScriptsPerLoad, file.c_str());
        return;
    }
    ++m_scriptsReadInLoad;
    if (std::find(m_scriptsLoaded.begin(), m_scriptsLoaded.end(), identity) ==
        m_scriptsLoaded.end())
        m_scriptsLoaded.push_back(identity);
    ZT_STD::printv("LOADING %s", file.c_str());
    resetScriptHints();
    std::string text;
    bool read = false;
    try {
        ZT_FileView::OpenFile script(file);
        read = !file.empty() && script.ok() && script.size() <= kMaxGuiScriptBytes &&
               script.readAll(text, kMaxGuiScriptBytes);
        if (!file.empty() && script.ok() && script.size() > kMaxGuiScriptBytes)
            ZT_STD::printv("ERROR: script '%s' holds more than %d bytes", file.c_str(),
                           static_cast<int32_t>(kMaxGuiScriptBytes));
    } catch (const std::bad_alloc&) {
        showInstallationErrorPane("Installation Issue: GUI Script empty", 0);
        return;
    }
    if (parentName == nullptr && m_loadDepth == 0) m_setupScriptPath = file;
    if (!read || text.empty()) {
        ZT_STD::printv("ALERT Installation Issue: No GUI resources");
        showInstallationErrorPane("Installation Issue: No GUI resources", 0);
        return;
    }
    if (parentName != nullptr) {
        if (!replacePlaceholder(text, parentName)) {
            ZT_STD::printv("'*placeholder*' not found but parent set in loadSetup!");
            return;
        }
    } else {
        m_currentScriptPath = file;
    }
    {
        // Undone on every way out, a parse that throws included.
        struct Reading {
            ZT_ViewMan& vm;
            Reading(ZT_ViewMan& v, std::string identity) : vm(v) {
                ++vm.m_loadDepth;
                vm.m_scriptsBeingRead.push_back(std::move(identity));
            }
            ~Reading() {
                vm.m_scriptsBeingRead.pop_back();
                --vm.m_loadDepth;
            }
        } reading(*this, std::move(identity));
        parseScript(text.c_str(), static_cast<int32_t>(text.size()), editable != 0);
    }
    if (m_editorRoot != nullptr) m_editorRoot->setVisible(true, ZT_ViewControl::kAllLayers, false);
}

void ZT_ViewMan::parseScriptText(const char* text, int32_t, int32_t editable,
                                 const char* parentName) {
    if (text == nullptr) return;
    std::string copy = text;
    if (parentName != nullptr && !replacePlaceholder(copy, parentName)) {
        ZT_STD::printv("'*placeholder*' not found but parent set in loadSetup!");
        return;
    }
    parseScript(copy.c_str(), static_cast<int32_t>(copy.size()), editable != 0);
}

void ZT_ViewMan::injectSetup(int32_t editable, const char* parentName) {
    const std::string inject = getPath(kPathInject);
    if (inject.empty()) {
        ZT_STD::printv("ERROR(ZT_ViewMan::injectSetup): could not load inject file.");
        return;
    }
    loadSetup(inject, editable, parentName);
}

void ZT_ViewMan::createEditorRoot() {
    flushUndoHistory();
    delete[] m_topLayerControls;
    delete[] m_topLayerData;
    m_topLayerControls = nullptr;
    m_topLayerData = nullptr;
    m_focusControl = nullptr;
    if (m_editorRoot != nullptr) {
        ZT_ViewControl* old = m_editorRoot;
        old->unlink();
        delete old;  // the script's controls with it
        m_editorRoot = nullptr;
    }
    for (ZT_displayInfo& info : m_displayInfo) info.object = nullptr;
    if (m_editRootControl == nullptr) return;
    const ZT_Rect& area = m_editRootControl->getBounds();
    const ZT_Rect bounds = {0.0f, 0.0f, area.w, area.h};
    auto* root = new ZT_RootView(this, &bounds);
    m_editorRoot = root;
    m_editRootControl->addControl(root, ZT_ViewControl::kAllLayers, true);
    // To the front of editRootControl's children; the others keep their order.
    if (m_editRootControl->getFirstChildControl() != root) {
        root->unlink();
        root->insertAsFirstChild(m_editRootControl);
    }
    updateTimerChain();
    updateDisplayChain();
}

bool ZT_ViewMan::getGridSnap(const vec2& point, vec2* offset) {
    auto* root = dynamic_cast<ZT_RootView*>(m_editorRoot);
    return root != nullptr && root->snapToGrid(point, offset);
}

// --- Writing ---

void ZT_ViewMan::saveSetup() {
    ZT_AssertOwnerThread(m_ownerThread);
    if (m_editorRoot != nullptr)
        m_editorRoot->sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_BeforeSaving, 0, nullptr);
    ZT_STD::printv("saving to %s", m_setupScriptPath.c_str());
    MemoryFile out;
    if (m_setupScriptPath.empty() || out.get() == nullptr) {
        ZT_STD::printv("Contact us - I'll have our support team assigned to you");
        return;
    }
    FILE* file = out.get();

    // Transient preferences as DEFAULT lines, oldest first (the list keeps
    // the newest in front), so that reading them back keeps their order.
    if (ZT_PreferencesView* store = getPreferencesStore()) {
        const auto& entries = store->getTransientEntries();
        if (!entries.empty()) {
            writeBanner(file, "\n*\t\t\t\t\t   Default/Pref Properties           *");
            for (auto it = entries.rbegin(); it != entries.rend(); ++it)
                std::fprintf(file, "\n\nDEFAULT type='%s' property='%s' id='%d' value='%s'",
                             escapeScriptValue((*it)->group).c_str(),
                             escapeScriptValue((*it)->name).c_str(), (*it)->key,
                             escapeScriptValue((*it)->value).c_str());
            ZT_STD::printv("%d preferences written", static_cast<int>(entries.size()));
        }
    }
    {
        MemoryFile lines;
        deliverInTreeOrder(m_colours, this, ZT_ViewMessage_WriteDefinitions, lines.get());
        writeSection(file, "\n*\t\t\t\t\t   Colours                           *", lines.take());
    }
    {
        MemoryFile lines;
        deliverInTreeOrder(m_graphics, this, ZT_ViewMessage_WriteDefinitions, lines.get());
        deliverInTreeOrder(m_graphics, this, ZT_ViewMessage_WriteProperties, lines.get());
        writeSection(file, "\n*\t\t\t\t\t Graphics                            *", lines.take());
    }
    if (ZT_ViewControl* first =
            m_editorRoot != nullptr ? m_editorRoot->getFirstChildControl() : nullptr) {
        MemoryFile definitions;
        first->outputControlTree(definitions.get());
        writeSection(file, "\n*\t\t\t\t\t Controls                            *",
                     definitions.take());
        MemoryFile properties;
        deliverInTreeOrder(first, m_editorRoot, ZT_ViewMessage_WriteProperties, properties.get());
        writeSection(file, "\n*\t\t\t\t\tProperties                           *",
                     properties.take());
    }
    std::fprintf(file, "\n\nV_PROPERTY name='ObjectInstance' id='0' value='%d'", m_objectCounter);

    std::string error;
    if (!ZT_STD::replaceFile(m_setupScriptPath, out.take(), &error)) {
        ZT_STD::printv("Contact us - I'll have our support team assigned to you");
        ZT_STD::printv("%s", (ZT_STD::quotedFileName(m_setupScriptPath) + ": " + error).c_str());
        return;
    }
    flushUndoHistory();
    updateTimerChain();
}

void ZT_ViewMan::saveControlScript(ZT_ViewControl* control) {
    if (control == nullptr) return;
    if (m_setupScriptPath.size() < 4) {
        ZT_STD::printv("ERROR: no script loaded, can't save %s", control->getName());
        return;
    }
    // The control's name becomes part of a file name: it must not lead out
    // of the script's folder.
    const char* name = control->getName();
    if (std::strchr(name, '/') != nullptr || std::strcmp(name, "..") == 0) {
        ZT_STD::printv("ERROR: control name '%s' can't name a script file", name);
        return;
    }
    std::string path = m_setupScriptPath.substr(0, m_setupScriptPath.size() - 4) + name + ".txt";
    if (path.size() >= 512) {
        ZT_STD::printv("ERROR: script path for %s too long", name);
        return;
    }
    // A script this editor read (the main script, the default file that
    // includes it, a theme's, an included one) is never overwritten by a
    // pane's subtree: "Pulsemire" + a pane named "default" would be the
    // product's default script.
    boost::system::error_code ec;
    std::string identity = boost::filesystem::canonical(path, ec).string();
    if (ec) identity = path;
    char defaultName[48];
    std::snprintf(defaultName, sizeof defaultName, "%.31sdefault.txt", m_description.sub);
    if (std::find(m_scriptsLoaded.begin(), m_scriptsLoaded.end(), identity) !=
            m_scriptsLoaded.end() ||
        std::strcmp(getFileNamePart(path.c_str()), defaultName) == 0) {
        ZT_STD::printv("ERROR: %s is a script the editor loaded; %s not saved over it",
                       path.c_str(), name);
        return;
    }
    ZT_STD::printv("saving to %s", path.c_str());
    MemoryFile out;
    if (out.get() == nullptr) {
        ZT_STD::printv("Contact us - I'll have our support team assigned to you");
        return;
    }
    if (ZT_ViewControl* first = control->getFirstChildControl()) {
        char original[32];
        std::snprintf(original, sizeof original, "%s", name);
        control->setName(kPlaceholder);
        writeBanner(out.get(), "\n*\t\t\t\t\t Controls                           *");
        first->outputControlTree(out.get());
        writeBanner(out.get(), "\n*\t\t\t\t\tProperties                           *");
        first->outputPropertiesTree(out.get());
        control->setName(original);
    }
    if (!ZT_STD::replaceFile(path, out.take()))
        ZT_STD::printv("Contact us - I'll have our support team assigned to you");
}

void ZT_ViewMan::setViewProperty(const char* name, int32_t id, const char* value) {
    if (name == nullptr || value == nullptr) return;
    if (std::strcmp(name, "ObjectInstance") == 0) {
        int32_t counter = 0;
        SScanf(value, "%d", &counter);
        m_objectCounter = counter;
    } else if (std::strcmp(name, "Author") == 0) {
        setAuthorName(value);
    } else if (std::strcmp(name, "Preference") == 0) {
        ZT_Preferences::parseValueList(id, value, *this);
    }
}
