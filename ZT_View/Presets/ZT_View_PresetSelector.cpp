// The preset selector: its layout, drawing, mouse, wheel, keys, messages
// and script lines. The preset menu, the drag source, the drop target and
// the promised archive are in ZT_View_PresetSelectorMenu.cpp.
//
// Design rules:
// - One layout (ZT_View_PresetSelector::Layout) serves drawing and hit
//   tests; it is computed only when the row count, the bounds, the columns,
//   the orientation or the scroll position changed. A draw of an unchanged
//   view computes nothing and walks only the rows on screen, so a list of
//   10,000 presets paints as fast as one of 40 (bench_PresetViews).
// - Presets are remembered by full path between events; rows are looked up
//   again when they are needed.
#include "ZT_View/Presets/ZT_View_PresetSelector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_Files/PresetFolders/PresetListItem.h"
#include "ZT_Files/PresetList/ZT_ModulePresetList.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Presets/ZT_PresetViewSupport.h"
#include "ZT_View/Presets/ZT_View_PresetSaver.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_PreferenceDescriptor.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_parameter.h"

namespace {

const int32_t kSelectorPortTypes[] = {0x604};
const ZT_PortDescriptor kSelectorPorts[] = {{0, "MPreset", 1, kSelectorPortTypes}};
const char kSelectorColours[][32] = {"PresetSelectorBackground",
                                     "Text",
                                     "HiliteBack",
                                     "HiliteText",
                                     "ScrollBorder",
                                     "ScrollBar",
                                     "FavText",
                                     "FavHiliteText",
                                     "FavBack",
                                     "FavHiliteBack",
                                     "JunkText",
                                     "JunkHiliteText",
                                     "JunkBack",
                                     "JunkHiliteBack"};
const char kSelectorGraphics[][32] = {"PresetSelectorBackground",
                                      "JunkIcon",
                                      "FavIcon1",
                                      "FavIcon2",
                                      "FavIcon3",
                                      "FavIcon4",
                                      "FavIcon5",
                                      "FavIcon6",
                                      "FavIcon7",
                                      "FavIcon8"};
const char kSelectorScrollTypes[][32] = {"vertical", "horizontal", "auto", ""};
const char kSelectorWheelOptions[][32] = {"standard", "inverted"};

// The favourite mark of a row: -1 none, 0 junk, n favourite n.
int32_t selectorMark(const PresetListItem& row) {
    return row.record ? static_cast<int32_t>(row.record->mark) : -1;
}

bool selectorInside(const ZT_Rect& r, const vec2& p) {
    return r.w > 0 && p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

}  // namespace

ZT_ViewControl* ZT_View_PresetSelector::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_PresetSelector(viewMan, bounds);
    view->setFactory(&ZT_View_PresetSelector::create);
    return view;
}

ZT_View_PresetSelector::ZT_View_PresetSelector(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 1, kSelectorPorts, 0, nullptr, kNumColours, kSelectorColours, 10,
                 kSelectorGraphics, false);
    if (getColour(kText) == nullptr && viewMan != nullptr)
        setColour(viewMan->getColour("black"), kText);
    label.text = getName();
    redraw();
}

// --- The list ---

void ZT_View_PresetSelector::setList(const std::string& listName, ZT_View_PresetSaver* owner,
                                     ModulePresetList* list) {
    m_listName = listName;
    m_ownerSaver = owner;
    m_list = list;
    m_scrollPosition = 0;
    m_pressedPath.clear();
    redraw();
}

void ZT_View_PresetSelector::attachByName() {
    if (m_list == nullptr) m_list = ZT_PresetViews::findList(m_viewMan, m_listName);
}

int32_t ZT_View_PresetSelector::displayedCount() const {
    return m_list != nullptr ? static_cast<int32_t>(m_list->displayedPresets.size()) : 0;
}

const PresetListItem* ZT_View_PresetSelector::rowAtIndex(int32_t index) const {
    if (index < 0 || index >= displayedCount()) return nullptr;
    return &m_list->displayedPresets[static_cast<size_t>(index)];
}

int32_t ZT_View_PresetSelector::indexOfPath(const std::string& path) const {
    for (int32_t i = 0; i < displayedCount(); ++i)
        if (m_list->displayedPresets[static_cast<size_t>(i)].getFullPath() == path) return i;
    return -1;
}

bool ZT_View_PresetSelector::isSelected(const PresetListItem& row) const {
    const std::vector<std::string>& paths = m_list->selectedPaths;
    if (paths.empty()) return false;
    return std::find(paths.begin(), paths.end(), row.getFullPath()) != paths.end();
}

// --- Layout ---

void ZT_View_PresetSelector::setColumns(int32_t columns) {
    m_columns = std::clamp(columns, 1, 10);
    if (m_scrollType == kScrollAuto) m_orientation = m_columns == 1 ? kVertical : kHorizontal;
    redraw();
}

void ZT_View_PresetSelector::setScrollType(int32_t type) {
    if (type < 0 || type > 2) return;
    m_scrollType = type;
    m_orientation = type == kScrollHorizontal || (type == kScrollAuto && m_columns > 1)
                        ? kHorizontal
                        : kVertical;
    redraw();
}

void ZT_View_PresetSelector::setOrientation(int32_t orientation) {
    m_orientation = orientation == kHorizontal ? kHorizontal : kVertical;
    redraw();
}

const ZT_View_PresetSelector::Layout& ZT_View_PresetSelector::layout() {
    const int32_t n = displayedCount();
    Layout& l = m_layout;
    if (l.n != n || l.columns != m_columns || l.orientation != m_orientation ||
        l.scrollType != m_scrollType || l.scrollPosition != m_scrollPosition || l.x != m_bounds.x ||
        l.y != m_bounds.y || l.width != m_bounds.w || l.height != m_bounds.h ||
        l.vOffset != label.vOffset) {
        computeLayout(l, n);
        ++m_layoutBuilds;
    }
    return l;
}

void ZT_View_PresetSelector::computeLayout(Layout& l, int32_t n) {
    const ZT_Rect& b = m_bounds;
    const int32_t columns = std::max(1, m_columns);
    const int32_t heightRows = static_cast<int32_t>(b.h * 0.0625f);
    l.scrollBar = false;
    l.track = l.thumb = ZT_Rect{};
    l.pixelsPerStep = 0;
    if (m_orientation == kVertical) {
        // The 16-point strip on the right is the scroll bar's whether it is
        // shown or not: drawing and presses share this column width.
        l.columnWidth = static_cast<float>((static_cast<int32_t>(b.w) - 16) / columns);
        l.rowsPerPage = heightRows;
        l.rowCount = std::max((n + columns - 1) / columns, l.rowsPerPage);
        l.columnCount = columns;
        if (l.rowCount - m_scrollPosition < l.rowsPerPage)
            m_scrollPosition = std::max(l.rowCount - l.rowsPerPage, 0);
        m_scrollPosition = std::max(m_scrollPosition, 0);
        if (l.rowCount > l.rowsPerPage && l.rowsPerPage > 0) {
            l.scrollBar = true;
            l.track = {b.x + l.columnWidth * columns + 2.5f, b.y + 2.5f, 11.0f, b.h - 5.0f};
            const float thumbHeight = (l.track.h - 1.0f) * static_cast<float>(l.rowsPerPage) /
                                      static_cast<float>(l.rowCount);
            l.pixelsPerStep =
                (l.track.h - 1.0f - thumbHeight) / static_cast<float>(l.rowCount - l.rowsPerPage);
            l.thumb = {l.track.x + 0.5f, l.track.y + 0.5f + m_scrollPosition * l.pixelsPerStep,
                       l.track.w - 1.0f, thumbHeight};
        }
    } else {
        int32_t rows = heightRows;
        if (rows == 0) {
            rows = m_rowsPerPage;
        } else if (m_scrollType == kScrollAuto ||
                   (m_scrollType == kScrollHorizontal && columns * rows < n)) {
            rows -= 1;  // the bottom row is the scroll bar's
        }
        l.rowsPerPage = std::max(rows, 0);
        l.rowCount = l.rowsPerPage;
        l.columnWidth = static_cast<float>(static_cast<int32_t>(b.w) / columns);
        if (l.rowsPerPage > 0 && columns * l.rowsPerPage < n) {
            l.columnCount = (n + l.rowsPerPage - 1) / l.rowsPerPage;
            if (m_scrollPosition + columns > l.columnCount)
                m_scrollPosition = l.columnCount - columns;
            m_scrollPosition = std::max(m_scrollPosition, 0);
            l.scrollBar = true;
            l.track = {b.x + 0.5f, b.y + b.h - 12.0f + 0.5f, b.w - 1.0f, 11.0f};
            l.pixelsPerStep = (l.track.w - 1.0f) / static_cast<float>(l.columnCount);
            l.thumb = {l.track.x + 0.5f + m_scrollPosition * l.pixelsPerStep, l.track.y + 0.5f,
                       columns * l.pixelsPerStep, l.track.h - 1.0f};
        } else {
            m_scrollPosition = 0;
            l.columnCount = 1;
        }
    }
    m_rowsPerPage = l.rowsPerPage;
    l.n = n;
    l.columns = m_columns;
    l.orientation = m_orientation;
    l.scrollType = m_scrollType;
    l.scrollPosition = m_scrollPosition;
    l.x = b.x;
    l.y = b.y;
    l.width = b.w;
    l.height = b.h;
    l.vOffset = label.vOffset;
}

std::pair<int32_t, int32_t> ZT_View_PresetSelector::visibleRange(const Layout& l) const {
    const int32_t n = l.n;
    if (l.rowsPerPage <= 0 || n <= 0) return {0, 0};
    if (l.orientation == kHorizontal) {
        const int32_t first = m_scrollPosition * l.rowsPerPage;
        return {std::min(first, n), std::min(first + std::max(1, m_columns) * l.rowsPerPage, n)};
    }
    // Vertical: every column shows its rows scroll .. scroll + rowsPerPage;
    // the caller walks each column's window.
    return {0, n};
}

ZT_Rect ZT_View_PresetSelector::rowRect(int32_t index) {
    const Layout& l = layout();
    if (l.orientation == kHorizontal) {
        const int32_t rows = std::max(l.rowsPerPage, 1);
        const int32_t column = index / rows - m_scrollPosition;
        return {m_bounds.x + column * l.columnWidth,
                m_bounds.y + label.vOffset + (index % rows) * kRowHeight, l.columnWidth,
                kRowHeight};
    }
    const int32_t perColumn = std::max(l.rowCount, 1);
    const int32_t column = index / perColumn, r = index % perColumn;
    return {m_bounds.x + column * l.columnWidth,
            m_bounds.y + label.vOffset + (r - m_scrollPosition) * kRowHeight, l.columnWidth,
            kRowHeight};
}

int32_t ZT_View_PresetSelector::rowAt(const vec2& point) {
    const Layout& l = layout();
    const int32_t n = l.n;
    if (n <= 0 || l.columnWidth <= 0 || point.y < m_bounds.y || point.x < m_bounds.x) return -1;
    const auto column = static_cast<int32_t>((point.x - m_bounds.x) / l.columnWidth);
    const auto row = static_cast<int32_t>((point.y - m_bounds.y) / kRowHeight);
    if (column >= std::max(1, m_columns)) return -1;
    int32_t index = -1;
    if (l.orientation == kHorizontal) {
        // Below the used rows (the scroll bar's row, a partial row) is no
        // row: it must not select the next column's first presets.
        if (row >= l.rowsPerPage) return -1;
        index = (m_scrollPosition + column) * l.rowsPerPage + row;
    } else {
        if (row >= l.rowsPerPage) return -1;
        index = column * l.rowCount + row + m_scrollPosition;
        if (row + m_scrollPosition >= l.rowCount) return -1;
    }
    return index >= 0 && index < n ? index : -1;
}

// --- Drawing ---

void ZT_View_PresetSelector::draw(ZT_Context* context) {
    if (m_list == nullptr) return;
    context->setFontSize(label.size);
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &m_bounds, 1.0f);
    if (ZT_Colour* c = getColour(kBackground)) {
        context->setColour(c);
        context->fillRect(&m_bounds);
    }
    const auto setText = [&] {
        if (ZT_Colour* c = getColour(kText))
            context->setColour(c);
        else
            context->setColourRGBA32(0x000000FF);
    };
    setText();
    ZT_Rect bounds = m_bounds;
    if (!ZT_PresetViews::databaseDrawable(*m_list)) {
        context->drawTextNative("updating database...", &bounds, 1, 1);
        return;
    }
    if (m_list->displayedPresets.empty()) {
        context->drawTextNative("folder empty", &bounds, 1, 1);
        return;
    }
    const Layout& l = layout();
    if (l.rowsPerPage <= 0) return;
    // The selection looked up once per draw, not once per row.
    std::unordered_set<std::string> selected(m_list->selectedPaths.begin(),
                                             m_list->selectedPaths.end());
    const auto drawIndex = [&](int32_t k) {
        const PresetListItem& row = m_list->displayedPresets[static_cast<size_t>(k)];
        ZT_Rect r = rowRect(k);
        context->saveState();
        if (l.orientation == kHorizontal) {
            ZT_Rect clip{r.x, r.y, r.w, m_bounds.h};
            context->setClipRect(&clip);
        }
        drawRow(context, r, row, !selected.empty() && selected.count(row.getFullPath()) != 0);
        context->restoreState();
    };
    if (l.orientation == kHorizontal) {
        const auto [first, last] = visibleRange(l);
        for (int32_t k = first; k < last; ++k) drawIndex(k);
    } else {
        for (int32_t column = 0; column < std::max(1, m_columns); ++column) {
            const int32_t start = column * l.rowCount + m_scrollPosition;
            const int32_t end = std::min({start + l.rowsPerPage, (column + 1) * l.rowCount, l.n});
            for (int32_t k = start; k < end; ++k) drawIndex(k);
        }
    }
    if (!l.scrollBar) return;
    ZT_Rect track = l.track, thumb = l.thumb;
    if (ZT_Colour* c = getColour(kScrollBorder)) context->setColour(c);
    context->strokeRect(&track, 1.0f);
    if (ZT_Colour* c = getColour(kScrollBar)) context->setColour(c);
    context->fillRect(&thumb);
}

void ZT_View_PresetSelector::drawRow(ZT_Context* context, const ZT_Rect& rect,
                                     const PresetListItem& row, bool selected) {
    const int32_t m = selectorMark(row);
    ZT_Colour* back = nullptr;
    if (selected) {
        if (m > 0)
            back = getColour(kFavHiliteBack);
        else if (m == 0)
            back = getColour(kJunkHiliteBack);
        if (back == nullptr) back = getColour(kHiliteBack);
    }
    if (back == nullptr) {
        if (m > 0)
            back = getColour(kFavBack);
        else if (m == 0)
            back = getColour(kJunkBack);
    }
    if (back != nullptr) {
        ZT_Rect fill{rect.x, rect.y + 3.0f, rect.w, 14.0f};
        context->setColour(back);
        context->fillRect(&fill);
    }
    ZT_Colour* text = getColour(kText);
    const auto take = [&](int32_t slot) {
        if (ZT_Colour* c = getColour(slot)) text = c;
    };
    if (selected) {
        take(kHiliteText);
        if (m > 0)
            take(kFavHiliteText);
        else if (m == 0)
            take(kJunkHiliteText);
    } else if (m > 0) {
        take(kFavText);
    } else if (m == 0) {
        take(kJunkText);
    }
    if (text != nullptr)
        context->setColour(text);
    else
        context->setColourRGBA32(0x000000FF);
    ZT_Rect textRect{rect.x + 16.0f, rect.y, rect.w - 16.0f, 16.0f};
    context->saveState();
    context->setClipRect(&textRect);
    const std::string shown = ZT_PresetViews::fitRowText(context, row.label(), textRect.w);
    context->drawTextNative(shown.c_str(), &textRect, label.alignment, label.vAlignment);
    context->restoreState();
    if (m >= 0 && m <= 8) {
        if (ZT_Graphic* icon = getGraphic(m + 1)) {
            ZT_Rect iconRect{rect.x, rect.y + 3.0f, 14.0f, 14.0f};
            icon->paintSimple(context, &iconRect, 1.0f);
        }
    }
}

// --- Mouse ---

bool ZT_View_PresetSelector::mouseDown(const vec2& point, uint32_t modifiers) {
    if (m_list == nullptr || !ZT_PresetViews::databaseDrawable(*m_list)) return false;
    m_thumbDragging = 0;
    m_pressedPath.clear();
    const Layout& l = layout();
    if (selectorInside(l.track, point)) {
        if (l.pixelsPerStep <= 0) return false;
        if (selectorInside(l.thumb, point)) {
            m_grabPoint = point;
            m_thumbDragging = 1;
            return true;
        }
        const int32_t before = m_scrollPosition;
        if (l.orientation == kHorizontal) {
            if (point.x < l.thumb.x)
                m_scrollPosition = std::max(m_scrollPosition - 1, 0);
            else if (point.x > l.thumb.x + l.thumb.w)
                m_scrollPosition += 1;
        } else {
            const auto page = static_cast<int32_t>(l.thumb.h / l.pixelsPerStep);
            if (point.y < l.thumb.y)
                m_scrollPosition = std::max(m_scrollPosition - page, 0);
            else if (point.y > l.thumb.y + l.thumb.h)
                m_scrollPosition += page;
        }
        if (m_scrollPosition != before) redraw();
        return false;
    }
    const int32_t index = rowAt(point);
    if (const PresetListItem* row = rowAtIndex(index)) m_pressedPath = row->getFullPath();
    if ((modifiers & ZT_Modifier::Control) != 0) return optionsMenu(point, modifiers, index);
    if (index < 0) {
        m_list->selectedPaths.clear();
        ZT_PresetViews::broadcastSelectionChanged(m_viewMan, m_list);
        redraw();
        return false;
    }
    pressRow(index, modifiers);
    // The list may have changed its rows while loading: look the pressed
    // preset up again.
    const int32_t now = indexOfPath(m_pressedPath);
    const PresetListItem* row = rowAtIndex(now);
    if (row != nullptr && isSelected(*row) && ZT_PresetViews::databaseReady(*m_list)) {
        m_pressModifiers = modifiers;
        if (m_viewMan != nullptr) m_viewMan->startDragSession(this, point);
        return true;
    }
    return false;
}

void ZT_View_PresetSelector::pressRow(int32_t index, uint32_t modifiers) {
    const PresetListItem& row = m_list->displayedPresets[static_cast<size_t>(index)];
    const bool shift = (modifiers & ZT_Modifier::Shift) != 0;
    const bool command = (modifiers & ZT_Modifier::Command) != 0;
    if (shift != command) {
        if (command) {
            if (isSelected(row))
                m_list->removeFromSelection(&row);
            else
                m_list->addToSelection(row);
        } else {
            shiftSelect(index);
        }
        redraw();
        return;
    }
    if (isSelected(row) && m_list->selectedPaths.size() > 1) {
        redraw();  // keep the selection: it may be dragged
        return;
    }
    const std::string name = row.record ? row.record->name : std::string();
    m_list->loadPreset(row);
    redraw();
    tellOwnerSaver(name);
}

void ZT_View_PresetSelector::shiftSelect(int32_t index) {
    const std::string clickedPath =
        m_list->displayedPresets[static_cast<size_t>(index)].getFullPath();
    const ModulePresetList::SelectedPreset anchor = m_list->findSelectedPreset();
    if (anchor.row == nullptr || anchor.index < 0)
        m_list->addToSelection(m_list->displayedPresets[static_cast<size_t>(index)]);
    const PresetListItem& clicked = m_list->displayedPresets[static_cast<size_t>(index)];
    if (isSelected(clicked)) {
        // Shrink back to the clicked row: the paths added after it leave.
        // A path no row shows any more leaves as well, so this ends.
        std::vector<std::string>& paths = m_list->selectedPaths;
        while (!paths.empty() && paths.back() != clickedPath) {
            if (const PresetListItem* last = m_list->findPresetByPath(paths.back());
                last != nullptr && last->getFullPath() == paths.back())
                m_list->removeFromSelection(last);
            else
                paths.pop_back();
        }
        return;
    }
    // From the anchor to the clicked row, in that order; the current
    // preset clicked by itself is a range of one row.
    const int32_t from = anchor.index >= 0 ? anchor.index : index;
    const int32_t step = index >= from ? 1 : -1;
    for (int32_t k = from;; k += step) {
        const PresetListItem& row = m_list->displayedPresets[static_cast<size_t>(k)];
        if (isSelected(row)) m_list->removeFromSelection(&row);
        m_list->addToSelection(row);
        if (k == index) break;
    }
}

void ZT_View_PresetSelector::tellOwnerSaver(const std::string& name) {
    if (m_ownerSaver == nullptr || m_list == nullptr) return;
    // Below the list's name limit, less one, on a grapheme boundary.
    const size_t limit = m_list->maxNameLength > 2 ? m_list->maxNameLength - 2 : 0;
    m_ownerSaver->sendPresetName(ZT_STD::cutToGraphemes(name, limit));
}

void ZT_View_PresetSelector::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    const Layout& l = layout();
    if (l.pixelsPerStep > 0 && selectorInside(l.track, point) && !selectorInside(l.thumb, point))
        mouseDown(point, modifiers);
}

void ZT_View_PresetSelector::mouseDrag(const vec2& point, uint32_t) {
    if (m_thumbDragging == 0) m_thumbDragging = -1;
    if (m_thumbDragging != 1) return;
    const float step = m_layout.pixelsPerStep;
    if (step <= 0) return;
    if (m_orientation == kHorizontal) {
        const auto k = static_cast<int32_t>((point.x - m_grabPoint.x) / step);
        if (k == 0) return;
        m_scrollPosition = std::max(m_scrollPosition + k, 0);
        m_grabPoint.x += k * step;
    } else {
        auto k = static_cast<int32_t>((point.y - m_grabPoint.y) / step);
        if (k == 0) return;
        const int32_t needed = (displayedCount() + m_columns - 1) / m_columns;
        if (m_scrollPosition + k < 0) k = -m_scrollPosition;
        if (m_scrollPosition + m_rowsPerPage + k > needed)
            k = needed - m_scrollPosition - m_rowsPerPage;
        m_scrollPosition += k;
        m_grabPoint.y += k * step;
    }
    redraw();
}

void ZT_View_PresetSelector::mouseWheel(float delta, uint32_t) {
    const auto d = static_cast<int32_t>(delta);
    if (m_orientation == kHorizontal) {
        const char* how =
            m_viewMan != nullptr ? m_viewMan->getPreference("All", "Scroll Horizontal") : nullptr;
        const bool inverted = how != nullptr && std::strcmp(how, "inverted") == 0;
        m_scrollPosition += inverted ? -d : d;
    } else {
        m_scrollPosition -= d;
    }
    m_scrollPosition = std::max(m_scrollPosition, 0);
    redraw();
}

void ZT_View_PresetSelector::mouseDragDropFinished() {
    ZT_STD::printv("ZT_View_PresetSelector::mouseDragDropFinished(%d)", 0);
    redraw();
}

// --- Keys ---

void ZT_View_PresetSelector::refreshRowsPerPage() {
    const auto rows = static_cast<int32_t>(m_bounds.h * 0.0625f);
    if (rows == 0) return;
    m_rowsPerPage = rows;
    if (m_orientation == kHorizontal &&
        ((m_scrollType == kScrollHorizontal && m_columns * rows < displayedCount()) ||
         m_scrollType == kScrollAuto))
        m_rowsPerPage -= 1;
}

bool ZT_View_PresetSelector::keyDown(int32_t character, uint32_t) {
    if (m_list == nullptr || !ZT_PresetViews::databaseDrawable(*m_list)) return false;
    const int32_t n = displayedCount();
    switch (character) {
        case ZT_Key::Left:
        case ZT_Key::Right: {
            const int32_t k = m_list->findSelectedPreset().index;
            if (m_columns < 2 || k < 0) return false;
            const Layout& l = layout();
            // One column: rowsPerPage rows across, rowCount rows down.
            const int32_t perColumn = l.orientation == kHorizontal ? l.rowsPerPage : l.rowCount;
            if (perColumn <= 0) return false;
            const int32_t j = character == ZT_Key::Left ? k - perColumn : k + perColumn;
            if (j < 0 || j >= n) return false;
            {
                // The step scrolls by itself: the load's selection message
                // must not scroll as well.
                const bool outer = m_loadingHere;
                m_loadingHere = true;
                m_list->loadPreset(m_list->displayedPresets[static_cast<size_t>(j)]);
                m_loadingHere = outer;
            }
            if (l.orientation == kHorizontal) {
                if (j < perColumn * m_scrollPosition)
                    m_scrollPosition -= 1;
                else if (j >= perColumn * (m_scrollPosition + m_columns))
                    m_scrollPosition += 1;
            }
            redraw();
            break;
        }
        case ZT_Key::Up:
        case ZT_Key::Down:
            if (character == ZT_Key::Up)
                m_list->selectPreviousPreset();
            else
                m_list->selectNextPreset();
            refreshRowsPerPage();
            makeCurrentPresetVisible();
            break;
        default:
            return false;
    }
    tellOwnerSaver(m_list->currentPresetName);
    return true;
}

void ZT_View_PresetSelector::makeCurrentPresetVisible() {
    if (m_list == nullptr) return;
    const int32_t k = m_list->findSelectedPreset().index;
    if (k < 0) {
        ZT_STD::printv("makeCurrentPresetVisible failed. name: %s%s (%s:%d)",
                       m_list->currentPresetName.c_str(), m_list->currentPresetExtension.c_str(),
                       "ZT_View_PresetSelector", 0);
        redraw();
        return;
    }
    if (m_rowsPerPage <= 0) {
        redraw();
        return;
    }
    if (m_orientation == kHorizontal) {
        if (k < m_rowsPerPage * m_scrollPosition ||
            k >= m_rowsPerPage * (m_scrollPosition + m_columns))
            m_scrollPosition = k / m_rowsPerPage;
    } else {
        // Each column shows the same window of rows: the row within its
        // column decides.
        const int32_t n = displayedCount();
        const int32_t perColumn = std::max(
            std::max((n + m_columns - 1) / m_columns, static_cast<int32_t>(m_bounds.h * 0.0625f) -
                                                          (m_scrollType == kScrollAuto ? 1 : 0)),
            1);
        const int32_t r = k % perColumn;
        if (r >= m_scrollPosition + m_rowsPerPage) m_scrollPosition = r - m_rowsPerPage + 1;
        if (r < m_scrollPosition) m_scrollPosition = r;
    }
    redraw();
}

void ZT_View_PresetSelector::keepScrollInRange() {
    if (m_rowsPerPage == 0) return;
    const int32_t n = displayedCount();
    if (m_orientation == kHorizontal) {
        if (n <= m_rowsPerPage * (m_scrollPosition + m_columns))
            m_scrollPosition = std::max(n / m_rowsPerPage - m_columns + 1, 0);
    } else {
        const int32_t visible =
            static_cast<int32_t>(m_bounds.h * 0.0625f) - (m_scrollType == kScrollAuto ? 1 : 0);
        const int32_t needed = (n + m_columns - 1) / m_columns;
        if (visible > needed)
            m_scrollPosition = 0;
        else if (m_rowsPerPage + m_scrollPosition - 1 > needed)
            m_scrollPosition = needed - visible;
    }
}

// --- Messages ---

void ZT_View_PresetSelector::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                            void* data) {
    switch (id) {
        case ZT_ViewMessage_TextInputEnded:
            if (ZT_PresetViews::userDataNumber(data) == kRenameInput) endRename(argument != 0);
            return;
        case kMessageListChanged:
        case kMessagePresetsChanged:
            if (m_list != nullptr && data != nullptr &&
                m_listName == static_cast<const char*>(data)) {
                if (argument != 0) {
                    if (!m_loadingHere) makeCurrentPresetVisible();
                } else {
                    keepScrollInRange();
                    redraw();
                }
                return;
            }
            break;
        case kMessageFoldersChanged:
        case kMessageDatabasePublishing:
            redraw();
            break;
        case ZT_ViewMessage_ViewInitialized:
            attachByName();
            redraw();
            break;
        case kMessageSelectionChanged:
            if (m_list != nullptr && data == m_list && m_list->selectedPaths.size() == 1 &&
                !m_loadingHere)
                makeCurrentPresetVisible();
            break;
        case ZT_ViewMessage_ControlRemoved:
            // The saver told of presets loaded here is told only while it lives.
            if (sender != nullptr && sender == static_cast<ZT_Object*>(m_ownerSaver))
                m_ownerSaver = nullptr;
            break;
        default:
            break;
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

void ZT_View_PresetSelector::endRename(bool cancelled) {
    const std::string text(m_textBuffer.data(), strnlen(m_textBuffer.data(), m_textBuffer.size()));
    const std::string path = std::move(m_renamePath);
    m_renamePath.clear();
    // Escape keeps the name: a cancelled input renames nothing.
    if (cancelled || m_list == nullptr || path.empty()) return;
    ZT_STD::printv("rename preset '%s'", text.c_str());
    const int32_t index = indexOfPath(path);
    if (index < 0) return;  // the preset left the list meanwhile
    PresetListItem& row = m_list->displayedPresets[static_cast<size_t>(index)];
    const bool blank = text.find_first_not_of(' ') == std::string::npos;
    if (blank || (row.record && row.record->name == text)) {
        ZT_STD::printv("zero length or same name - preset rename discarted");
        return;
    }
    const bool current = m_list->findSelectedPreset().index == index;
    m_list->renamePreset(&row, text);
    if (current) makeCurrentPresetVisible();
    redraw();
}

// --- Port ---

void ZT_View_PresetSelector::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == 0 && parameter != nullptr) {
        m_list = ZT_PresetViews::attachModuleList(m_viewMan, *parameter, m_listName);
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

// --- Framework menu ---

bool ZT_View_PresetSelector::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    static const char* const kColumnTitles[] = {"1 Column", "2 Cols", "3 Cols", "4 Cols"};
    for (int32_t c = 1; c <= 4; ++c)
        m_viewMan->addMenuItem(
            0, (c << 16) | ZT_MenuCommand::Action, kColumnTitles[c - 1], nullptr,
            ZT_MenuItem::kCheckable | (m_columns == c ? ZT_MenuItem::kChecked : 0u), nullptr);
    ZT_ViewControl::createMenu(point, false);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_PresetSelector::menuCommand(const vec2& point, int32_t value, int32_t index,
                                         ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    if (value != ZT_MenuValue::GuiEdit)
        return ZT_ViewControl::menuCommand(point, value, index, item);
    const int32_t command = item->id & 0xFFFF, argument = item->id >> 16;
    if (command == ZT_MenuCommand::Action && argument >= 1 && argument <= 4) {
        m_columns = argument;
        if (m_scrollType == kScrollAuto) m_orientation = argument == 1 ? kVertical : kHorizontal;
        redraw();
        return ZT_ViewControl::menuCommand(point, value, index, item);
    }
    if (command == ZT_EditCommand::SelectModule || command == ZT_MenuCommand::Action) {
        sendMessage(0x1000, 33, 0, nullptr);
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

// --- Script ---

int ZT_View_PresetSelector::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = 0;
    list[n++] = ZT_PropertyDescriptor::makeInteger("Columns", &m_columns, 1, 10, 1, 1);
    list[n++] = ZT_PropertyDescriptor::makeInteger("ScrollType", &m_scrollType, 0, 2, 0, 1,
                                                   kSelectorScrollTypes);
    return appendProperties(list, n);
}

void ZT_View_PresetSelector::setProperty(const char* name, int32_t index, const char* value) {
    // The descriptor reads any text; an unknown scroll type keeps the old.
    const int32_t scrollType = m_scrollType;
    ZT_ViewControl::setProperty(name, index, value);
    if (name == nullptr || value == nullptr) return;
    m_scrollType = scrollType;
    const std::string key = name;
    if (key == "Columns") {
        int32_t columns = m_columns;
        if (std::sscanf(value, "%d", &columns) == 1) m_columns = std::clamp(columns, 1, 10);
    } else if (key == "ScrollType") {
        const std::string v = value;
        if (v == "horizontal")
            m_scrollType = kScrollHorizontal;
        else if (v == "vertical")
            m_scrollType = kScrollVertical;
        else if (v == "auto")
            m_scrollType = kScrollAuto;
    } else {
        label.read("m", name, value);
        return;
    }
    setScrollType(m_scrollType);
}

void ZT_View_PresetSelector::outputControl(FILE* file) {
    ZT_ViewControl::outputControl(file);
    const char* control = getName();
    label.write(file, "m", control);
    std::fprintf(file, "\nPROPERTY control='%s' name='Columns' id='1' value='%d'", control,
                 m_columns);
    std::fprintf(file, "\nPROPERTY control='%s' name='ScrollType' id='1' value='%s'", control,
                 m_scrollType == kScrollHorizontal ? "horizontal"
                 : m_scrollType == kScrollAuto     ? "auto"
                                                   : "vertical");
}

void ZT_View_PresetSelector::cloneSettingsTo(ZT_ViewControl* copy) {
    if (auto* other = dynamic_cast<ZT_View_PresetSelector*>(copy)) {
        label.copyLookTo(other->label);
        other->redraw();
    }
}

void ZT_View_PresetSelector::getPreferenceDescriptors(
    std::vector<ZT_PreferenceDescriptor*>& descriptors) {
    static ZT_PreferenceDescriptor scrollHorizontal = {
        "All", "Scroll Horizontal",   "standard", 0, kPreferenceScopeAll,
        0,     kSelectorWheelOptions, 2};
    if (m_orientation == kHorizontal) descriptors.push_back(&scrollHorizontal);
}
