// The folder tree view: rows, drawing, mouse, wheel, the folder menu, text
// inputs, drag and drop, the timer and its script lines.
//
// Design rules:
// - The visible-folder list (depth and folder of each row below the
//   display root, collapsed subtrees left out) is built from the tree only
//   when it may have changed: the folders' structure stamp moved (a folder
//   made, freed, attached, sorted, expanded or collapsed anywhere), the
//   display root or the junk filter changed, a list message came, or the
//   list or the size changed. Drawing and hit tests read the same list; a draw walks only
//   the rows on screen, so 5,000 folders paint like 40 (bench_PresetViews).
// - Folders are held between events by path and looked up again.
#include "ZT_View/Presets/ZT_View_PresetManager.h"

#include "Platform/ZT_EditorKeys.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ZT_Files/Database/ZT_PresetDatabase.h"
#include "ZT_Files/PresetFolders/PresetFileFolder.h"
#include "ZT_Files/PresetFolders/PresetRootFolder.h"
#include "ZT_Files/PresetFolders/PresetFolder.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_Files/ZT_FileUtilities.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/Presets/ZT_PresetViewSupport.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_View_BaseModalMessageBox.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace {

const int32_t kManagerPortTypes[] = {0x604};
const ZT_PortDescriptor kManagerPorts[] = {{0, "MPreset", 1, kManagerPortTypes}};
const char kManagerColours[][32] = {
    "PresetManagerBackground", "Text", "HiliteBack", "HiliteText", "ScrollBorder", "ScrollBar"};
const char kManagerGraphics[][32] = {"PresetManagerBackground"};
const char* const kExpansionLevels[] = {"none",     "top level only", "one down",
                                        "two down", "three down",     "all levels"};

bool managerInside(const ZT_Rect& r, const vec2& p) {
    return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

std::string managerTrim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

ZT_ViewControl* ZT_View_PresetManager::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_PresetManager(viewMan, bounds);
    view->setFactory(&ZT_View_PresetManager::create);
    return view;
}

ZT_View_PresetManager::ZT_View_PresetManager(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 1, kManagerPorts, 0, nullptr, kNumColours, kManagerColours, 1, kManagerGraphics,
                 true);
    if (getColour(kText) == nullptr && viewMan != nullptr)
        setColour(viewMan->getColour("black"), kText);
    label.text = getName();
}

// --- The list ---

void ZT_View_PresetManager::attach(ModulePresetList* list) {
    m_list = list;
    m_rowsValid = false;
    m_pressedPath.clear();
    m_menuTargetPath.clear();
    m_dropHoverPath.clear();
    m_waitingForDatabase = list != nullptr && !ZT_PresetViews::databaseDrawable(*list);
}

void ZT_View_PresetManager::setList(const std::string& listName, ModulePresetList* list) {
    m_listName = listName;
    attach(list);
    m_firstRow = 0;
    redraw();
}

PresetFolder* ZT_View_PresetManager::byPath(const std::string& path) const {
    if (m_list == nullptr || path.empty()) return nullptr;
    return m_list->folderAtPath(path, false);
}

PresetFolder* ZT_View_PresetManager::resolvedSelection() const {
    if (m_list == nullptr || m_list->selectedFolderPath.empty()) return nullptr;
    return m_list->folderAtPath(m_list->selectedFolderPath, true);
}

bool ZT_View_PresetManager::showFolderIcons() const {
    if (m_list == nullptr || !m_list->preferences) return true;
    return (*m_list->preferences)[PresetBrowserPreference::kShowFolderIcons].value();
}

// --- Rows ---

const std::vector<ZT_View_PresetManager::Row>& ZT_View_PresetManager::rows() {
    if (m_list == nullptr) {
        m_rows.clear();
        return m_rows;
    }
    const uint64_t stamp = PresetFolder::structureStamp();
    if (!m_rowsValid || m_rowsStamp != stamp || m_rowsList != m_list ||
        m_rowsDisplayRoot != m_list->displayRootPath || m_rowsShowJunk != m_list->showJunk() ||
        m_rowsWidth != m_bounds.w || m_rowsHeight != m_bounds.h) {
        m_rows.clear();
        for (const ModulePresetList::VisibleFolder& v : m_list->getVisibleFolders(false))
            m_rows.push_back({v.depth, v.folder});
        m_rowsValid = true;
        m_rowsStamp = PresetFolder::structureStamp();
        m_rowsList = m_list;
        m_rowsDisplayRoot = m_list->displayRootPath;
        m_rowsShowJunk = m_list->showJunk();
        m_rowsWidth = m_bounds.w;
        m_rowsHeight = m_bounds.h;
        ++m_rowBuilds;
    }
    return m_rows;
}

int32_t ZT_View_PresetManager::getRowCount() {
    return static_cast<int32_t>(rows().size());
}

ZT_View_PresetManager::Row ZT_View_PresetManager::rowAtPoint(const vec2& point) {
    const std::vector<Row>& r = rows();
    const int32_t index = m_firstRow + static_cast<int32_t>((point.y - m_bounds.y) / kRowHeight);
    if (point.y < m_bounds.y || index < 0 || index >= static_cast<int32_t>(r.size()))
        return {-1, nullptr};
    return r[static_cast<size_t>(index)];
}

PresetFolder* ZT_View_PresetManager::folderAtPoint(const vec2& point) {
    return rowAtPoint(point).folder;
}

void ZT_View_PresetManager::makeSelectedFolderVisible() {
    m_rowsValid = false;
    const std::vector<Row>& r = rows();
    PresetFolder* selected = resolvedSelection();
    if (selected == nullptr) return;
    for (size_t k = 0; k < r.size(); ++k) {
        if (r[k].folder != selected) continue;
        const auto i = static_cast<int32_t>(k);
        const int32_t perPage = getRowsPerPage();
        if (i < m_firstRow)
            m_firstRow = i;
        else if (i >= m_firstRow + perPage)
            m_firstRow = i - perPage + 1;
        return;
    }
}

// --- Drawing ---

void ZT_View_PresetManager::draw(ZT_Context* context) {
    if (m_list == nullptr || !ZT_PresetViews::databaseDrawable(*m_list)) return;
    context->setFontSize(label.size);
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &m_bounds, 1.0f);
    if (ZT_Colour* c = getColour(kBackground)) {
        context->setColour(c);
        context->fillRect(&m_bounds);
    }
    const auto textColour = [&](ZT_Colour* c) {
        if (c != nullptr)
            context->setColour(c);
        else
            context->setColourRGBA32(0x000000FF);
    };
    textColour(getColour(kText));
    const int32_t perPage = getRowsPerPage();
    const float rowWidth = static_cast<float>(static_cast<int32_t>(m_bounds.w) - 16);
    const std::vector<Row>& r = rows();
    const auto count = static_cast<int32_t>(r.size());
    if (count == 0) return;
    if (count - m_firstRow < perPage) m_firstRow = std::max(0, count - perPage);
    const int32_t last = std::min(m_firstRow + perPage, count);
    context->saveState();
    ZT_Rect clip = m_bounds;
    if (count > perPage) clip.w -= 16.0f;
    context->setClipRect(&clip);
    PresetFolder* selected = resolvedSelection();
    PresetFolder* menuTarget = byPath(m_menuTargetPath);
    PresetFolder* hover = byPath(m_dropHoverPath);
    ZT_PresetEditor* editor = m_viewMan != nullptr ? m_viewMan->getPresetEditor() : nullptr;
    const bool icons = showFolderIcons();
    // Only the drawn folders are marked shown: the recount starts there.
    if (m_list->rootFolder)
        PresetFolder::forEachFolder(m_list->rootFolder.get(),
                                    [](PresetFolder* f) { f->shown = false; });
    ++m_list->folderDrawCount;
    bool countPending = false;
    float y = m_bounds.y + label.vOffset;
    const float x = m_bounds.x;
    for (int32_t k = m_firstRow; k < last; ++k, y += kRowHeight) {
        PresetFolder* folder = r[static_cast<size_t>(k)].folder;
        const int32_t depth = r[static_cast<size_t>(k)].depth;
        folder->shown = true;
        countPending = countPending || folder->countStale;
        ZT_Colour* hilite = getColour(kHiliteBack);
        ZT_Rect band{x, y + 3.0f, rowWidth, 15.0f};
        if (folder == selected) {
            if (hilite != nullptr) {
                context->setColour(hilite);
                context->fillRect(&band);
            }
            textColour(getColour(kHiliteText) != nullptr ? getColour(kHiliteText)
                                                         : getColour(kText));
        } else if (folder == menuTarget) {
            if (hilite != nullptr) {
                context->setColour(hilite);
                context->strokeRect(&band, 2.0f);
            }
            textColour(getColour(kText));
        } else {
            textColour(getColour(kText));
        }
        if (folder == hover) {
            ZT_Rect frame{x + 0.5f, y + 3.5f, rowWidth - 1.0f, 14.0f};
            context->strokeRect(&frame, 1.0f);
        }
        if (!folder->children.empty()) {
            const float l = x + (depth - 1) * rowIndentPerLevel + 2.0f, t = y + 5.0f;
            vec2 triangle[3];
            if (folder->isExpanded()) {
                triangle[0] = {l, t};
                triangle[1] = {l + 8.0f, t};
                triangle[2] = {l + 4.0f, t + 8.0f};
            } else {
                triangle[0] = {l, t};
                triangle[1] = {l + 8.0f, t + 4.0f};
                triangle[2] = {l, t + 8.0f};
            }
            context->fillPath(triangle, 3);
        }
        float o = (depth - 1) * rowIndentPerLevel + textDistanceToIcon;
        if (ZT_Graphic* icon = editor != nullptr ? folder->getIconName(editor, icons) : nullptr) {
            ZT_Rect iconRect{x + o, y + 2.5f, 14.0f, 14.0f};
            icon->paintSimple(context, &iconRect, 1.0f);
            o += 16.0f;
        }
        // The name ends where the row ends, however deep the folder.
        ZT_Rect text{x + o, y, std::max(rowWidth - o, 0.0f), kRowHeight};
        const std::string name =
            ZT_PresetViews::fitRowText(context, folder->getDisplayName(), text.w);
        context->drawTextNative(name.c_str(), &text, label.alignment, label.vAlignment);
    }
    if (countPending && m_list->database && m_list->database->state() == ZT_Presets::kReady)
        m_list->folderCountState = 1;
    context->restoreState();
    m_pixelsPerRow = 0;
    m_track = m_thumb = ZT_Rect{};
    if (count <= perPage || perPage <= 0) return;
    context->saveState();
    context->setClipRect(&m_bounds);
    m_track = {m_bounds.x + rowWidth + 2.5f, m_bounds.y + 2.5f, 11.0f, m_bounds.h - 5.0f};
    if (ZT_Colour* c = getColour(kScrollBorder)) {
        context->setColour(c);
        context->strokeRect(&m_track, 1.0f);
    }
    const float thumbHeight = static_cast<float>(perPage) / count * (m_bounds.h - 6.0f);
    m_pixelsPerRow = (m_bounds.h - 6.0f - thumbHeight) / static_cast<float>(count - perPage);
    m_thumb = {m_track.x + 0.5f, m_track.y + 0.5f + m_firstRow * m_pixelsPerRow, 10.0f,
               thumbHeight};
    if (ZT_Colour* c = getColour(kScrollBar)) context->setColour(c);
    context->fillRect(&m_thumb);
    context->restoreState();
}

// --- Mouse ---

bool ZT_View_PresetManager::mouseDown(const vec2& point, uint32_t modifiers) {
    m_thumbDragging = false;
    if (point.x < m_bounds.x + static_cast<float>(static_cast<int32_t>(m_bounds.w) - 16))
        return pressRow(point, modifiers);
    const int32_t count = getRowCount();
    if (count <= getRowsPerPage()) return false;
    if ((modifiers & ZT_Modifier::Control) != 0) return folderMenu(point, modifiers, nullptr);
    if (m_pixelsPerRow > 0 && managerInside(m_thumb, point)) {
        m_grabPoint = point;
        m_thumbDragging = true;
        return true;
    }
    m_grabPoint = {point.x, m_thumb.y + m_thumb.h * 0.5f};
    m_thumbDragging = true;
    mouseDrag(point, modifiers);
    mouseUp(point, modifiers);
    m_thumbDragging = false;
    return false;
}

bool ZT_View_PresetManager::pressRow(const vec2& point, uint32_t modifiers) {
    const Row row = rowAtPoint(point);
    if ((modifiers & ZT_Modifier::Control) != 0) return folderMenu(point, modifiers, row.folder);
    if (row.folder == nullptr) return false;
    const float dx = point.x - m_bounds.x, e = (row.depth - 1) * rowIndentPerLevel;
    if (dx < e) return false;
    PresetFolder* folder = row.folder;
    if (dx < e + textDistanceToIcon) {
        const bool expand = !folder->isExpanded() && !folder->children.empty();
        folder->setExpanded(expand);
        m_rowsValid = false;
        if (m_list != nullptr) {
            PresetFolder* selected = resolvedSelection();
            if (expand || selected == nullptr) m_list->folderCountState = 1;
            if (!expand && selected != nullptr) {
                for (PresetFolder* f = selected; f != nullptr; f = f->getParent())
                    if (f == folder) {
                        m_list->setSelectedFolder(folder, true);
                        break;
                    }
            }
        }
        redraw();
        return false;
    }
    PresetFolder* pressed = folder;
    if (m_list != nullptr) {
        m_list->setSelectedFolder(folder, true);
        pressed = resolvedSelection();
        if (pressed == nullptr && !m_list->selectedFolderPath.empty()) {
            const std::string selectedPath = m_list->selectedFolderPath;
            const size_t slash = selectedPath.find_last_of('/');
            if (PresetFolder* parent =
                    byPath(slash == 0 ? std::string("/") : selectedPath.substr(0, slash))) {
                m_list->setSelectedFolder(
                    parent->children.empty() ? parent : parent->getFirstChild(), true);
                pressed = resolvedSelection();
            }
        }
        if (pressed == nullptr) return false;
    }
    m_rowsValid = false;
    m_pressedPath = pressed->getPath();
    if (m_list != nullptr && !ZT_PresetViews::databaseReady(*m_list)) {
        redraw();
        return false;
    }
    bool result = false;
    if (pressed->isSelectable(modifiers)) {
        const bool shift = (modifiers & ZT_Modifier::Shift) != 0;
        const bool command = (modifiers & ZT_Modifier::Command) != 0;
        m_dragMode = shift && command ? 2 : (shift ? 1 : 0);
        m_lastScrollStep = std::chrono::steady_clock::now();
        if (m_viewMan != nullptr) m_viewMan->startDragSession(this, point);
        result = true;
    }
    redraw();
    return result;
}

void ZT_View_PresetManager::mouseDrag(const vec2& point, uint32_t) {
    m_mouseDragging = true;
    if (!m_thumbDragging || m_pixelsPerRow <= 0) return;
    auto n = static_cast<int32_t>((point.y - m_grabPoint.y) / m_pixelsPerRow);
    if (n == 0) return;
    const int32_t count = getRowCount(), perPage = getRowsPerPage();
    if (m_firstRow + n < 0) n = -m_firstRow;
    if (m_firstRow + perPage + n > count) n = count - (m_firstRow + perPage);
    m_firstRow += n;
    m_grabPoint.y += n * m_pixelsPerRow;
    redraw();
}

void ZT_View_PresetManager::mouseWheel(float delta, uint32_t) {
    const auto d = static_cast<int32_t>(delta);
    m_firstRow -= d;
    const int32_t count = getRowCount(), perPage = getRowsPerPage();
    if (d < 0 && count - m_firstRow < perPage) m_firstRow = count - perPage;
    m_firstRow = std::max(m_firstRow, 0);
    redraw();
}

void ZT_View_PresetManager::mouseDoubleClick(const vec2& point, uint32_t) {
    if (!doubleClickSetsDisplayRoot || m_list == nullptr) return;
    if (point.x >= m_bounds.x + static_cast<float>(static_cast<int32_t>(m_bounds.w) - 16)) return;
    const Row row = rowAtPoint(point);
    if (row.folder == nullptr) return;
    if (point.x - m_bounds.x >= row.depth * rowIndentPerLevel + textDistanceToIcon) {
        m_list->setDisplayRootFolder(row.folder, true);
        m_rowsValid = false;
        m_firstRow = 0;
        redraw();
    }
}

// --- Folder menu ---

bool ZT_View_PresetManager::folderMenu(const vec2& point, uint32_t modifiers,
                                       PresetFolder* folder) {
    if (m_viewMan == nullptr) return false;
    m_menuTargetPath = folder != nullptr ? folder->getPath() : std::string();
    m_viewMan->paint(&m_bounds);
    m_viewMan->beginMenu(this, &point, ZT_MenuValue::GuiEdit);
    const bool ready = m_list == nullptr || ZT_PresetViews::databaseIdle(*m_list);
    const bool consolidate =
        m_list != nullptr && m_list->preferences &&
        (*m_list->preferences)[PresetBrowserPreference::kConsolidateLibrary].value();
    const bool fileFolder = dynamic_cast<PresetFileFolder*>(folder) != nullptr;
    const auto id = [](int32_t argument) { return (argument << 16) | ZT_MenuCommand::Action; };
    const auto enabled = [](bool on) {
        return on ? 0u : static_cast<uint32_t>(ZT_MenuItem::kDisabled);
    };
    ZT_ViewMan* vm = m_viewMan;
    vm->addMenuItem(0, id(1), "Refresh", nullptr,
                    enabled(ready) | (consolidate ? ZT_MenuItem::kHasOptionAlternate : 0u), folder);
    if (consolidate)
        vm->addMenuItem(0, id(10), "Consolidate Library", nullptr,
                        enabled(ready) | ZT_MenuItem::kOptionAlternate, folder);
    vm->addMenuItem(0, id(2), "Create New...", nullptr,
                    enabled(ready && folder != nullptr && folder->canCreateSubfolder()), folder);
    vm->addMenuItem(0, id(5), "Rename ...", nullptr,
                    enabled(ready && folder != nullptr && folder->canRename()), folder);
    vm->addMenuItem(0, id(3), "Open in Finder", nullptr,
                    enabled(ready && fileFolder) | ZT_MenuItem::kHasOptionAlternate, folder);
    vm->addMenuItem(0, id(9), "Show in Finder", nullptr,
                    enabled(ready && fileFolder) | ZT_MenuItem::kOptionAlternate, folder);
    vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const std::string removeText = folder != nullptr ? folder->getRemoveText() : "Move to Trash";
    vm->addMenuItem(
        0, id(4), removeText.c_str(), nullptr,
        ZT_MenuItem::kOwnedText | enabled(ready && folder != nullptr && folder->canDelete()),
        folder);
    vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const int32_t sub = vm->addSubMenu(0, "On Open Expand to", nullptr, false);
    const int32_t level = m_list != nullptr ? m_list->folderExpansionLevel() : 1;
    for (int32_t k = 0; k < 6; ++k) {
        const bool checked = k == 5 ? level == 999 : level == k;
        vm->addMenuItem(sub, id(50 + k), kExpansionLevels[k], nullptr,
                        ZT_MenuItem::kCheckable | (checked ? ZT_MenuItem::kChecked : 0u), nullptr);
    }
    if (folder != nullptr && !folder->getExtraMenuItems().empty()) {
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        for (const std::string& extra : folder->getExtraMenuItems())
            vm->addMenuItem(0, id(6), extra.c_str(), nullptr, ZT_MenuItem::kOwnedText, folder);
    }
    if (m_list != nullptr && vm->getGraphic("BrowserIcon-FileFolder") != nullptr) {
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        vm->addMenuItem(0, id(8), "Show Folder Icons", nullptr,
                        ZT_MenuItem::kCheckable | (showFolderIcons() ? ZT_MenuItem::kChecked : 0u),
                        nullptr);
    }
    (void)modifiers;
    return vm->showPopupMenu(0, 0) != 0;
}

void ZT_View_PresetManager::openFolderInput(intptr_t which, const std::string& text) {
    m_textBuffer.fill('\0');
    text.copy(m_textBuffer.data(), 62);
    if (m_viewMan != nullptr)
        m_viewMan->openTextInput(this, 64, m_textBuffer.data(), ZT_PresetViews::userDataOf(which),
                                 false);
}

bool ZT_View_PresetManager::menuCommand(const vec2& point, int32_t value, int32_t index,
                                        ZT_MenuItem* item) {
    // The folder the menu was opened for, by path: the tree may have been
    // rebuilt while the menu was open.
    PresetFolder* folder = byPath(m_menuTargetPath);
    if (!m_menuTargetPath.empty() || value == ZT_MenuValue::GuiEdit) {
        m_menuTargetPath.clear();
        redraw();
    }
    if (index == 0 || item == nullptr) return true;
    const int32_t command = item->id & 0xFFFF, argument = item->id >> 16;
    if (value != ZT_MenuValue::GuiEdit || command != ZT_MenuCommand::Action)
        return ZT_ViewControl::menuCommand(point, value, index, item);
    switch (argument) {
        case 1:
            if (m_list != nullptr) m_list->refresh();
            m_rowsValid = false;
            redraw();
            break;
        case 2:
            if (auto* files = dynamic_cast<PresetFileFolder*>(folder)) {
                m_pendingFolderPath = files->fsPath;
                openFolderInput(kCreateFolderInput, "new");
            }
            break;
        case 3:
        case 9:
            if (auto* files = dynamic_cast<PresetFileFolder*>(folder))
                revealInFinder(files->fsPath, argument == 9);
            break;
        case 4:
        case 6:
            if (folder != nullptr && item->text != nullptr)
                folder->performFolderAction(item->text, {});
            m_rowsValid = false;
            break;
        case 5:
            if (folder != nullptr) {
                m_pendingFolderPath = folder->getPath();
                openFolderInput(kRenameInput, folder->getActionName());
            }
            break;
        case 8:
            if (m_list != nullptr && m_list->preferences) {
                PreferencesSyncedValue& icons =
                    (*m_list->preferences)[PresetBrowserPreference::kShowFolderIcons];
                icons.store(!icons.value());
            }
            redraw();
            break;
        case 10:
            if (m_list != nullptr && folder != nullptr) m_list->consolidatePresets({folder});
            break;
        default:
            if (argument >= 50 && argument <= 55 && m_viewMan != nullptr)
                m_viewMan->setPreference("PresetManager", "Folder Expansion Level",
                                         kExpansionLevels[argument - 50], 0, 0, 1);
            break;
    }
    return true;
}

bool ZT_View_PresetManager::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    return ZT_EditMenuFrame::end(*this, standalone);
}

// --- Text inputs ---

void ZT_View_PresetManager::endTextInput(intptr_t which, bool cancelled) {
    const std::string text(m_textBuffer.data(), strnlen(m_textBuffer.data(), m_textBuffer.size()));
    const std::string path = std::move(m_pendingFolderPath);
    m_pendingFolderPath.clear();
    if (which == kCreateFolderInput) {
        PresetFolder* folder = m_list != nullptr && m_list->rootFolder
                                   ? m_list->rootFolder->findFSPathInPresets(path)
                                   : nullptr;
        if (folder == nullptr) {
            ZT_STD::printv("ERORR: Could not find folder '%s' for create folder.", path.c_str());
            return;
        }
        ZT_STD::printv("New folder '%s'", text.c_str());
        const std::string trimmed = managerTrim(text);
        if (trimmed.empty()) {
            if (!cancelled) ZT_STD::printv("zero length - preset folder creation discarted");
        } else if (!cancelled) {
            if (ModulePresetList* list = ZT_PresetViews::findList(m_viewMan, m_listName))
                list->createFolder(folder, trimmed, true, true);
        }
    } else if (which == kRenameInput) {
        PresetFolder* folder = byPath(path);
        if (folder == nullptr) {
            ZT_STD::printv("Error: Could not find folder '%s' for rename folder", path.c_str());
            return;
        }
        // Escape keeps the name: a cancelled input renames nothing.
        if (cancelled) {
        } else if (managerTrim(text).empty() || text == folder->getName()) {
            ZT_STD::printv("zero length - preset folder rename discarted");
        } else if (m_viewMan != nullptr) {
            folder->rename(m_viewMan->getPresetEditor(), text);
        }
    } else if (which == kChildItemInput) {
        if (cancelled) return;
        PresetFolder* folder = byPath(path);
        if (folder == nullptr) {
            ZT_STD::printv("Error: Could not find folder '%s' to create bank", path.c_str());
            return;
        }
        folder->performFolderAction(m_pendingAction, {text});
    }
    m_rowsValid = false;
    redraw();
}

// --- Messages ---

void ZT_View_PresetManager::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                           void* data) {
    switch (id) {
        case ZT_ViewMessage_TextInputEnded:
            endTextInput(ZT_PresetViews::userDataNumber(data), argument != 0);
            return;
        case kMessageFoldersChanged:
        case kMessageSelectedFolderChanged:
            m_rowsValid = false;
            redraw();
            break;
        case 73:
            if (m_list != nullptr && data != nullptr &&
                m_list->moduleName == static_cast<const char*>(data)) {
                m_list->handlePresetFoldersChanged(nullptr, true);
                m_rowsValid = false;
            }
            break;
        case ZT_ViewMessage_ViewInitialized:
            if (!m_listName.empty()) attach(ZT_PresetViews::findList(m_viewMan, m_listName));
            makeSelectedFolderVisible();
            break;
        case 111:
        case 112:
            if (data == nullptr || m_listName != static_cast<const char*>(data)) return;
            if (m_list != nullptr && m_list->rootFolder) {
                PresetFolder* root = m_list->rootFolder.get();
                if (id == 112) {
                    m_list->setDisplayRootFolder(root, true);
                } else if (m_list->displayRootPath != root->getPath()) {
                    PresetFolder* shown = root->findDBPathInPresets(m_list->displayRootPath, false);
                    if (shown != nullptr && shown != root && shown->getParent() != nullptr)
                        m_list->setDisplayRootFolder(shown->getParent(), true);
                }
                m_rowsValid = false;
            }
            break;
        case kMessagePresetSaved:
            if (m_list == nullptr) return;
            makeSelectedFolderVisible();
            redraw();
            break;
        case kMessageDatabaseReady:
            m_pressedPath.clear();
            if (m_list == nullptr) return;
            m_rowsValid = false;
            if (!isInEditMode()) makeSelectedFolderVisible();
            redraw();
            break;
        default:
            // Every other list message may have changed the tree.
            if (id >= kMessageListChanged && id <= kMessageSelectionChanged) m_rowsValid = false;
            break;
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

void ZT_View_PresetManager::timer() {
    // The clock only while a drag scrolls the tree.
    const auto now = m_autoScroll != 0 ? std::chrono::steady_clock::now() : m_lastScrollStep;
    if (m_autoScroll != 0 && now - m_lastScrollStep > std::chrono::milliseconds(100)) {
        m_lastScrollStep = now;
        const int32_t count = getRowCount(), perPage = getRowsPerPage();
        if (m_autoScroll == 2) {
            const int32_t old = m_firstRow;
            m_firstRow += 1;
            if (old < count - perPage)
                redraw();
            else
                m_firstRow = std::max(count - perPage, 0);
        } else {
            const int32_t old = m_firstRow;
            m_firstRow = std::max(m_firstRow - 1, 0);
            if (old > 0) redraw();
        }
    }
    if (m_waitingForDatabase && m_list != nullptr && ZT_PresetViews::databaseDrawable(*m_list)) {
        m_waitingForDatabase = false;
        if (ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr) {
            for (int32_t message :
                 {kMessageFoldersChanged, kMessagePresetsChanged, kMessageListChanged})
                root->sendMessage(0, message, 0, const_cast<char*>(m_listName.c_str()));
        }
    } else if (m_list != nullptr) {
        if (m_list->refreshRequested) {
            m_list->refresh();
            m_rowsValid = false;
        } else if (m_list->database && ZT_PresetViews::databaseDrawable(*m_list) &&
                   m_list->database->takeNotUpdated() && m_viewMan != nullptr) {
            m_viewMan->showModalMessageBox(new ZT_View_SimpleMessageBox(
                m_viewMan, "Refresh failed", "Preset database was not updated."));
        }
    }
    if (m_list != nullptr && !m_mouseDragging && m_list->updateFolderCounts(isVisible(false)))
        redraw();
}

void ZT_View_PresetManager::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    ZT_ViewControl::setVisible(visible, layerMask, withSiblings);
    if (m_listName.empty()) {
        m_listName = "Presets";
        attach(ZT_PresetViews::findList(m_viewMan, m_listName));
    } else if (m_list != nullptr) {
        m_list->handlePresetFoldersChanged(nullptr, true);
        m_rowsValid = false;
    }
}

// --- Port ---

void ZT_View_PresetManager::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == 0 && parameter != nullptr) {
        const std::string name(parameter->longName,
                               strnlen(parameter->longName, sizeof parameter->longName));
        if (ZT_PresetViews::findList(m_viewMan, name) != nullptr)
            ZT_STD::printv(
                "ERROR: Module '%s' got connected again with ModulePresetList in PresetManager",
                name.c_str());
        m_listName = name;
        attach(ZT_PresetViews::attachModuleList(m_viewMan, *parameter, m_listName));
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

// --- Drag source ---

void ZT_View_PresetManager::fillClipboard(ZT_Clipboard::Clipboard& clipboard) {
    PresetFolder* pressed = byPath(m_pressedPath);
    if (pressed == nullptr) return;
    const size_t before = clipboard.items.size();
    pressed->createDragItem(clipboard, this, m_dragMode);
    if (clipboard.items.size() == before) return;
    const std::vector<Row>& r = rows();
    int32_t i = static_cast<int32_t>(r.size()), d = 0;
    for (size_t k = 0; k < r.size(); ++k)
        if (r[k].folder == pressed) {
            i = static_cast<int32_t>(k);
            d = r[k].depth;
            break;
        }
    const vec2 offset = m_viewMan != nullptr ? m_viewMan->getViewOffset() : vec2{0, 0};
    const vec2 anchor{d * rowIndentPerLevel + textDistanceToIcon + m_bounds.x + offset.x,
                      std::clamp(i - m_firstRow, 0, getRowsPerPage()) * kRowHeight + m_bounds.y +
                          8.0f + offset.y};
    clipboard.items.back().setUserData("PathItemPositions", std::vector<vec2>{anchor});
}

int32_t ZT_View_PresetManager::getDragOperations() {
    PresetFolder* pressed = byPath(m_pressedPath);
    return pressed != nullptr ? pressed->getDragOperations(m_dragMode) : 4;
}

std::string ZT_View_PresetManager::getModuleShortName() {
    return m_list != nullptr ? m_list->folderModuleShortName : std::string();
}

ZT_Clipboard::DragItemLook ZT_View_PresetManager::getDragItemLook(const std::string& path,
                                                                  int32_t itemKind) {
    ZT_Clipboard::DragItemLook look;
    PresetFolder* folder = path.empty() ? byPath(m_pressedPath)
                                        : (m_list != nullptr && m_list->rootFolder
                                               ? m_list->rootFolder->findFSPathInPresets(path)
                                               : nullptr);
    look.rowWidth = m_bounds.w - 16.0f;
    look.rowHeight = kRowHeight;
    look.fontSize = label.size;
    look.textOffset = label.vOffset;
    // A path that matches no folder shows its file name alone.
    look.text =
        folder != nullptr ? folder->getDisplayName() : path.substr(path.find_last_of('/') + 1);
    look.textRect = {16.0f, label.vOffset, look.rowWidth - 16.0f, 15.0f};
    if (folder != nullptr && itemKind != 2) look.iconRect = {0.0f, 2.5f, 14.0f, 14.0f};
    return look;
}

std::vector<std::string> ZT_View_PresetManager::getPromisedPaths(ZT_Clipboard::Item& item,
                                                                 const std::string& destination) {
    // A drag whose folder went away meanwhile (message 120) delivers
    // nothing rather than another folder's files.
    PresetFolder* pressed = byPath(m_pressedPath);
    m_promisedPaths = pressed != nullptr ? pressed->writePromisedFiles(item, destination)
                                         : std::vector<std::string>{};
    return m_promisedPaths;
}

// --- Drop target ---

ZT_DragDrop::Info ZT_View_PresetManager::getDropInfo(ZT_DragDrop::Session& session) {
    ZT_DragDrop::Info info;
    if (m_viewMan == nullptr || m_viewMan->isArchiveDropBlocked()) return info;
    if (ZT_Clipboard::Initiator* from = session.mClipboard.initiator;
        from != nullptr &&
        (m_list == nullptr || from->getModuleShortName() != getModuleShortName()))
        return info;
    const vec2 p{session.mPointX, session.mPointY};
    const int32_t count = getRowCount(), perPage = getRowsPerPage();
    if (p.y < m_bounds.y + 5.28f && m_firstRow > 0) {
        m_autoScroll = 1;
        return info;
    }
    if (p.y > m_bounds.y + m_bounds.h - 5.28f && m_firstRow + perPage < count) {
        m_autoScroll = 2;
        return info;
    }
    m_autoScroll = 0;
    PresetFolder* folder = folderAtPoint(p);
    const std::string path = folder != nullptr ? folder->getPath() : std::string();
    if (path != m_dropHoverPath) redraw();
    if (folder == nullptr) {
        m_dropHoverPath.clear();
        return info;
    }
    info = folder->getDropActions(session);
    m_dropHoverPath = info.mOperation != 0 ? path : std::string();
    return info;
}

void ZT_View_PresetManager::dragExited(ZT_DragDrop::Session&) {
    m_dropHoverPath.clear();
    m_autoScroll = 0;
    m_mouseDragging = false;
    redraw();
}

bool ZT_View_PresetManager::drop(ZT_DragDrop::Session& session) {
    if (m_viewMan == nullptr || m_viewMan->isArchiveDropBlocked()) return false;
    PresetFolder* folder = folderAtPoint({session.mPointX, session.mPointY});
    if (folder == nullptr) return false;
    m_dropHoverPath = folder->getPath();
    const PresetFolder::CreateChildItem child = folder->getCreateChildItem();
    const std::string path = folder->getPath();
    const bool result = folder->performDrop(session);
    if (result && child.enabled && !child.text.empty()) {
        m_pendingFolderPath = path;
        m_pendingAction = child.text;
        openFolderInput(kChildItemInput, "new");
    }
    m_dropHoverPath.clear();
    m_rowsValid = false;
    m_mouseDragging = false;
    redraw();
    return result;
}

// --- Script ---

int ZT_View_PresetManager::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = 0;
    list[n++] =
        ZT_PropertyDescriptor::makeFloat("row intend per level", &rowIndentPerLevel, 0, 99, 16, 1);
    list[n++] = ZT_PropertyDescriptor::makeFloat("text distance to icon", &textDistanceToIcon, 0,
                                                 99, 12, 1);
    return appendProperties(list, n);
}

void ZT_View_PresetManager::setProperty(const char* name, int32_t index, const char* value) {
    ZT_ViewControl::setProperty(name, index, value);
    label.read("", name, value);
}

void ZT_View_PresetManager::outputControl(FILE* file) {
    ZT_ViewControl::outputControl(file);
    label.write(file, "", getName());
}

void ZT_View_PresetManager::cloneSettingsTo(ZT_ViewControl* copy) {
    if (auto* other = dynamic_cast<ZT_View_PresetManager*>(copy)) {
        label.copyLookTo(other->label);
        other->redraw();
    }
}
