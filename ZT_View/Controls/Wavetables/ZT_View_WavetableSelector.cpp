// The wavetable selector: the record it shows and sends, the menu over the
// shared tree, stepping, the engine's progress and the two text lines.
#include "ZT_View/Controls/Wavetables/ZT_View_WavetableSelector.h"

#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZT_View/Controls/Wavetables/WaveTableTree.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/ZT_ControlPolling.h"
#include "ZT_View/Controls/Text/ZT_TextEditing.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>
#include <algorithm>
#include <cstring>
#include <exception>

namespace fs = boost::filesystem;

namespace {

enum WavetableSelectorColour : int32_t { kWtBackground = 0, kWtBorder, kWtText, kWtColours = 5 };

const ZT_PortDescriptor* wavetableSelectorPorts() {
    static const int32_t kRecord[] = {k_complex};
    static const int32_t kProgress[] = {k_meter};
    static const ZT_PortDescriptor ports[ZT_View_WavetableSelector::kPorts] = {
        {0, "Wavetable File", 1, kRecord}, {1, "Wavetable Status", 1, kProgress}};
    return ports;
}

const ZT_PortDescriptor* wavetableSelectorListeners() {
    static const int32_t kPlain[] = {k_integer, k_float};
    static const ZT_PortDescriptor listeners[ZT_View_WavetableSelector::kListeners] = {
        {0, "Prev Folder", 2, kPlain},
        {1, "Next Folder", 2, kPlain},
        {2, "Prev Table", 2, kPlain},
        {3, "Next Table", 2, kPlain}};
    return listeners;
}

const char (*wavetableSelectorColourNames())[32] {
    static const char names[kWtColours][32] = {"Background", "Border", "Text", "BackgroundHilite",
                                               "TextHilite"};
    return names;
}

const char (*wavetableSelectorGraphicNames())[32] {
    static const char names[4][32] = {
        "WavetableSelectorBackground", "WavetableSelectorArrowPrevOff",
        "WavetableSelectorArrowPrevOn", "WavetableSelectorArrowNextOff"};
    return names;
}

// A display line holds at most 127 bytes, cut on a character boundary.
std::string wavetableLine(const std::string& text) {
    char buffer[128];
    ZT_TextEditing::copyText(buffer, sizeof buffer, text.c_str());
    return WaveTableTree::displayText(buffer);
}

}  // namespace

ZT_ViewControl* ZT_View_WavetableSelector::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_WavetableSelector(viewMan, bounds);
    view->setFactory(&ZT_View_WavetableSelector::create);
    return view;
}

ZT_View_WavetableSelector::ZT_View_WavetableSelector(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, kPorts, wavetableSelectorPorts(), kListeners, wavetableSelectorListeners(),
                 kWtColours, wavetableSelectorColourNames(), 4, wavetableSelectorGraphicNames(),
                 true);
}

WaveTableTree* ZT_View_WavetableSelector::tree() {
    if (m_viewMan == nullptr) return ZT_WavetableLibrary::currentTree();
    return ZT_WavetableLibrary::rebuildWaveTableTree(m_viewMan->getProcessDescription(), false);
}

void ZT_View_WavetableSelector::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                               void* data) {
    if (id == kMessageContentInstalled && m_viewMan != nullptr) {
        ZT_WavetableLibrary::rebuildWaveTableTree(m_viewMan->getProcessDescription(), true);
        redraw();
        return;
    }
    ZT_FontControl::receiveMessage(sender, id, argument, data);
}

// --- Values ---

void ZT_View_WavetableSelector::setParameterValue(int32_t n, void* value) {
    if (n != kFile) return;
    const ZT_parameter* p = getParamInfo(kFile);
    if (value != nullptr && value != &m_record) {
        const size_t size = p != nullptr && p->maxValue > 0.0f
                                ? std::min(static_cast<size_t>(p->maxValue), sizeof m_record)
                                : sizeof m_record;
        m_record = ZT_WavetableFileRecord();
        std::memcpy(&m_record, value, size);
    }
    const WaveTableTree* root = tree();
    const std::string rootPath = root != nullptr ? root->getName() : std::string();
    m_currentPath.clear();
    if (m_record.kind != ZT_WavetableFileRecord::kFormula &&
        m_record.kind != ZT_WavetableFileRecord::kNothingLoaded && !rootPath.empty()) {
        const std::string relative(m_record.pathText());
        const std::string problem = m_record.pathTerminated()
                                        ? ZT_WavetablePaths::relativePathProblem(rootPath, relative)
                                        : "no end";
        if (!problem.empty()) {
            ZT_STD::printv("ERROR: wavetable record refused (%s): %s", problem.c_str(),
                           relative.c_str());
        } else {
            m_currentPath = relative.empty() ? rootPath : rootPath + "/" + relative;
        }
    }
    ZT_ViewControl::setParameterValue(n, value);
}

void ZT_View_WavetableSelector::pathChanged(const std::string& relativePath) {
    if (!WaveTableTree::isWavetableFileName(relativePath)) return;
    const WaveTableTree* root = tree();
    const std::string problem = ZT_WavetablePaths::relativePathProblem(
        root != nullptr ? root->getName() : std::string(), relativePath);
    if (!problem.empty()) {
        ZT_STD::printv("ERROR: wavetable not chosen (%s): %s", problem.c_str(),
                       relativePath.c_str());
        return;
    }
    m_record = ZT_WavetableFileRecord::make(relativePath, ZT_WavetableFileRecord::kWavetableFolder,
                                            ZT_WavetableFileRecord::kFile);
    changeParameterValue(kFile, &m_record);
}

// --- Stepping ---

void ZT_View_WavetableSelector::listenerValueChanged(int32_t i, void* value) {
    float v = 0.0f;
    if (value != nullptr) std::memcpy(&v, value, sizeof v);
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    ZT_STD::printv("ZT_View_WavetableSelector::listenerValueChanged %d %d", i,
                   static_cast<int32_t>(bits));
    if (v == 0.0f) return;
    if (ZT_parameter* p = getParamInfo(kFile); p != nullptr && m_viewMan != nullptr)
        m_viewMan->addUndoObject(
            new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Wave Table", p, this));
    static const char* const kSteps[kListeners] = {"PREVIOUS FOLDER", "NEXT FOLDER",
                                                   "PREVIOUS FILE", "NEXT FILE"};
    if (i >= 0 && i < kListeners) {
        ZT_STD::printv("%s", kSteps[i]);
        stepWavetable(i);
    }
    redraw();
}

void ZT_View_WavetableSelector::stepWavetable(int32_t listener) {
    WaveTableTree* root = tree();
    if (root == nullptr) return;
    WaveTableTree* current = root->findByFullPath(m_currentPath);
    const WaveTableTree::Neighbours near = root->collectNeighbours(current ? current : root);
    const bool forwards = listener == kNextFolder || listener == kNextTable;
    const bool byFolder = listener == kPrevFolder || listener == kNextFolder;
    WaveTableTree* target = forwards ? (byFolder ? near.nextFolder : near.next)
                                     : (byFolder ? near.previousFolder : near.previous);
    if (target == nullptr) target = forwards ? near.first : near.last;
    if (target == nullptr) {
        pathChanged({});
        return;
    }
    const std::string previous = m_currentPath;
    m_currentPath = target->getFullPath();
    const std::string relative = target->getRelativePath();
    pathChanged(relative);
    if (m_record.pathText() != relative) m_currentPath = previous;  // refused: nothing changed
}

// --- Progress ---

void ZT_View_WavetableSelector::timer() {
    float v = 0.0f;
    if (!ZT_ControlPolling::currentValue(*this, m_ports[kStatus].parameter, v) || v == m_progress)
        return;
    m_progress = v;
    ZT_STD::printv("ZT_View_WavetableSelector progress %f", static_cast<double>(v));
    if (v == 1.0f) {
        if (void* current = getParameterValue(kFile)) setParameterValue(kFile, current);
    }
    redraw();
}

// --- Mouse and menus ---

bool ZT_View_WavetableSelector::mouseEnter(const vec2& previous, const vec2& point) {
    const ZT_parameter* p = getParamInfo(kFile);
    return p == nullptr || (p->flags & ZT_ParamFlag_Hidden) == 0;
}

bool ZT_View_WavetableSelector::mouseDown(const vec2& point, uint32_t modifiers) {
    if (m_viewMan == nullptr) return false;
    WaveTableTree* root = tree();
    WaveTableTree* current = root != nullptr ? root->findByFullPath(m_currentPath) : nullptr;
    if (root == nullptr || (current == root && !root->isFolder())) {
        ZT_STD::printv("current still == nullptr");
        return false;
    }
    if (current == nullptr) ZT_STD::printv("current == nullptr");
    m_viewMan->beginMenu(this, &point, 0);
    m_menuGeneration = ZT_WavetableLibrary::generation();
    // Single sub-folders are skipped.
    WaveTableTree* start = root;
    while (start->getNumChildren() == 1) start = start->firstChildNode();
    if (!ZT_WavetableLibrary::isLargeLibrary()) {
        if (WaveTableTree* first = start->firstChildNode()) {
            first->addToMenu(0, m_viewMan, current, true);
        } else {
            start->addToMenu(0, m_viewMan, current, false);
        }
    } else if (point.y < m_bounds.y + m_bounds.h / 2.0f) {
        root->addFolderListToMenu(0, m_viewMan, current, false);
    } else {
        WaveTableTree* folder = m_browsing ? root->findByFullPath(m_browsedPath) : nullptr;
        if (folder == nullptr && current != nullptr) folder = current->parentNode();
        if (folder == nullptr) folder = start;
        folder->addFilesToMenu(0, m_viewMan, current);
    }
    using ZT_ControlMenus::itemId;
    constexpr int32_t kAction = ZT_MenuCommand::Action;
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    m_viewMan->addMenuItem(0, itemId(kAction, kRefresh), "Refresh Wavetables", nullptr, 0, nullptr);
    m_viewMan->addMenuItem(0, itemId(kAction, kShowInFinder), "Show in Finder", nullptr, 0,
                           nullptr);
    if (m_record.kind != ZT_WavetableFileRecord::kNothingLoaded)
        m_viewMan->addMenuItem(0, itemId(kAction, kUnload), "Unload Current", nullptr, 0, nullptr);
    m_viewMan->showPopupMenu(0, 0);
    return false;
}

bool ZT_View_WavetableSelector::createMenu(const vec2& point, bool standalone) {
    // The base's entries only: the font commands are not offered.
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_WavetableSelector::menuCommand(const vec2& point, int32_t value, int32_t index,
                                            ZT_MenuItem* item) {
    if (value != 0 || item == nullptr ||
        ZT_ControlMenus::itemCommand(item) != ZT_MenuCommand::Action)
        return ZT_ViewControl::menuCommand(point, value, index, item);
    switch (ZT_ControlMenus::itemArgument(item)) {
        case kChooseNode: {
            if (m_menuGeneration != ZT_WavetableLibrary::generation() || item->data == nullptr) {
                ZT_STD::printv("WARNING: the wavetables were rescanned while the menu was open");
                return true;
            }
            auto* node = static_cast<WaveTableTree*>(item->data);
            if (node->isFolder()) {
                if (!ZT_WavetableLibrary::isLargeLibrary()) {
                    ZT_STD::printv("user chose wavtebale directory... why?");
                    return ZT_ViewControl::menuCommand(point, value, index, item);
                }
                m_browsedPath = node->getFullPath();
                m_browsedName = wavetableLine(node->getClassName());
                m_browsing = true;
                redraw();
                return true;
            }
            m_browsing = false;
            const std::string previous = m_currentPath;
            m_currentPath = node->getFullPath();
            const std::string relative = node->getRelativePath();
            ZT_STD::printv("before pathChanged() %s", m_currentPath.c_str());
            ZT_STD::printv("relative File %s", relative.c_str());
            pathChanged(relative);
            if (m_record.pathText() != relative) m_currentPath = previous;  // refused
            redraw();
            return true;
        }
        case kRefresh:
            if (m_viewMan != nullptr)
                ZT_WavetableLibrary::rebuildWaveTableTree(m_viewMan->getProcessDescription(), true);
            redraw();
            return true;
        case kShowInFinder: {
            boost::system::error_code ec;
            const fs::path file(m_currentPath);
            if (m_currentPath.empty() || !fs::is_directory(file.parent_path(), ec)) return true;
            // The file selected in its folder, or the folder opened when the
            // file manager cannot select or the file is gone.
            try {
                revealInFinder(file, true);
            } catch (const std::exception& e) {
                ZT_STD::printv("ERROR: Could not show %s - %s", m_currentPath.c_str(), e.what());
            }
            return true;
        }
        case kUnload:
            m_record = ZT_WavetableFileRecord::make({}, ZT_WavetableFileRecord::kNotFound,
                                                    ZT_WavetableFileRecord::kNothingLoaded);
            m_currentPath.clear();
            changeParameterValue(kFile, &m_record);
            return true;
        default:
            return ZT_ViewControl::menuCommand(point, value, index, item);
    }
}

void ZT_View_WavetableSelector::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    const bool was = m_visible;
    ZT_FontControl::setVisible(visible, layerMask, withSiblings);
    if (was != m_visible) {
        m_browsing = false;
        m_browsedPath.clear();
        m_browsedName.clear();
    }
}

// --- Texts and drawing ---

void ZT_View_WavetableSelector::updateDisplayTexts() {
    if (m_record.kind == ZT_WavetableFileRecord::kNothingLoaded) {
        m_upperLine = "Click here to";
        m_lowerLine = "Browse Wavetables";
        return;
    }
    if (m_record.kind == ZT_WavetableFileRecord::kFormula) {
        const std::string formula(m_record.pathText());
        // The first 20 whole characters.
        size_t end = 0;
        for (int32_t n = 0; n < 20 && end < formula.size(); ++n) {
            ++end;
            while (end < formula.size() &&
                   (static_cast<unsigned char>(formula[end]) & 0xC0) == 0x80)
                ++end;
        }
        m_lowerLine = wavetableLine(formula.substr(0, end) + "...");
        m_upperLine = "<formula>";
        return;
    }
    std::string path = m_currentPath;
    if (path.size() <= 4 && m_viewMan != nullptr) {
        // Composed only: a paint creates no folder.
        if (const ZT_OptionalPath folder = SFindDirectoryForProduct(
                ZT_FolderType::Wavetables, ZT_FolderDomain::Local,
                &m_viewMan->getProcessDescription(), ZT_FolderCreateMode::AsIs))
            path = (*folder / "Factory").string();
    }
    const fs::path file(path);
    m_lowerLine = wavetableLine(file.filename().string());
    switch (m_record.source) {
        case ZT_WavetableFileRecord::kNotFound:
            m_upperLine = "File Not Found";
            break;
        case ZT_WavetableFileRecord::kPresetFolder:
            m_upperLine = "Preset Diretcory";
            break;
        case ZT_WavetableFileRecord::kEmbedded:
            m_upperLine = "Embedded in Preset";
            break;
        default: {
            boost::system::error_code ec;
            m_upperLine = !path.empty() && fs::is_regular_file(file, ec)
                              ? wavetableLine(file.parent_path().filename().string())
                              : "<empty>";
        }
    }
}

void ZT_View_WavetableSelector::shortenToWidth(ZT_Context* context, std::string& line,
                                               float width) {
    const float limit = width * context->getScaleFactor();
    while (!line.empty() && context->getTextWidth(line.c_str()) > limit)
        line.erase(ZT_TextEditing::previousCharacter(line, line.size()));
}

void ZT_View_WavetableSelector::draw(ZT_Context* context) {
    if (context == nullptr) return;
    context->setFont(m_font);
    context->setFontSize(m_fontSize);
    ZT_Rect bounds = m_bounds;
    if (ZT_Graphic* background = m_graphics[0]) background->paintSimple(context, &bounds, 0.0f);
    if (ZT_Colour* fill = m_colours[kWtBackground]) {
        context->setColour(fill);
        context->fillRect(&bounds);
    }
    if (ZT_Colour* border = m_colours[kWtBorder]) {
        ZT_Rect inset = {bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->setColour(border);
        context->strokeRect(&inset, 1.0f);
    }
    ZT_Colour* text = m_colours[kWtText];
    if (text == nullptr) return;
    updateDisplayTexts();
    ZT_Rect upper = {bounds.x, bounds.y + m_fontVOffset, bounds.w, bounds.h / 2.0f};
    ZT_Rect lower = {upper.x, upper.y + upper.h, upper.w, upper.h};
    std::string& top = m_browsing ? m_browsedName : m_upperLine;
    shortenToWidth(context, top, upper.w);
    shortenToWidth(context, m_lowerLine, lower.w);
    context->setColour(text);
    context->drawTextNative(top.c_str(), &upper, m_fontAlignment, m_fontVAlignment);
    context->drawTextNative(m_lowerLine.c_str(), &lower, m_fontAlignment, m_fontVAlignment);
}
