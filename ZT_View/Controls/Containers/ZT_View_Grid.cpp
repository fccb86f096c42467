#include "ZT_View/Controls/Containers/ZT_View_Grid.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/Containers/ZT_View_Rack.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Graphics/ZT_MultiFrameGraphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

const int32_t kGridTypes[] = {k_complex};
const ZT_PortDescriptor kGridPorts[] = {{0, "Grid Structure", 1, kGridTypes}};
const char kGridColours[][32] = {"Background",   "Border",     "Dot",          "Line",
                                 "Text",         "Moduleback", "Moduleborder", "Moduleshade",
                                 "ModuleSelect", "TextSelect", "TextOff",      "ModulebackOff"};
const char kGridGraphics[][32] = {"Background", "ModuleBG", "ModuleBGSelect", "ModuleBGOff"};
enum GridColour {
    kGridBackground = 0,
    kGridBorder,
    kGridDot,
    kGridLine,
    kGridText,
    kGridModuleback,
    kGridModuleborder,
    kGridModuleshade,
    kGridModuleSelect,
    kGridTextSelect,
    kGridTextOff,
    kGridModulebackOff
};
enum GridGraphic {
    kGridGraphicBackground = 0,
    kGridModuleBG,
    kGridModuleBGSelect,
    kGridModuleBGOff
};

// Menu arguments (command Action).
enum GridMenuArgument : int32_t {
    kGridMenuInput = 1,  // + column (1 to 4)
    kGridMenuSame = 5,
    kGridMenuSideChain = 11,  // + column (11 to 14)
    kGridMenuActive = 20,
    kGridMenuRemove = 21,
    kGridMenuAdd = 1000,  // + the pressed position
};
constexpr int32_t kGridFillPaneMenu = 47;
constexpr int32_t kGridFillTypeMenu = 49;

std::string gridCellName(const ZT_View_Grid::Cell& c) {
    return std::string(c.name, strnlen(c.name, sizeof c.name));
}

}  // namespace

ZT_ViewControl* ZT_View_Grid::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* grid = new ZT_View_Grid(viewMan, bounds);
    grid->setFactory(&ZT_View_Grid::create);
    return grid;
}

ZT_View_Grid::ZT_View_Grid(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0x1700, 1, kGridPorts, 0, nullptr, 12, kGridColours, 4, kGridGraphics, false);
}

void ZT_View_Grid::selectCellName(const char* name) {
    if (m_selectedName[0] != '\0') {
        char old[sizeof m_selectedName + 1] = {};
        std::memcpy(old, m_selectedName, sizeof m_selectedName);
        sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ShowNamed, 0, old);
    }
    if (name != nullptr) {
        std::snprintf(m_selectedName, sizeof m_selectedName, "%s", name);
        char now[sizeof m_selectedName + 1] = {};
        std::memcpy(now, m_selectedName, sizeof m_selectedName);
        sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ShowNamed, 1, now);
    } else {
        m_selectedName[0] = '\0';
    }
}

void ZT_View_Grid::setRackUnit(const char* name, int32_t action) {
    if (auto* rack = dynamic_cast<ZT_View_Rack*>(m_clientRack)) rack->setUnitState(name, action);
}

void ZT_View_Grid::setParameterValue(int32_t n, void* value) {
    ZT_FontControl::setParameterValue(n, value);
    if (n != 0) return;
    ZT_parameter* p = m_ports[0].parameter;
    if (p == nullptr || value == nullptr) {
        ZT_STD::printv(
            "ZT_View_Grid::setParameterValue ( int inNumPort, void* inValue ) value NULL\n");
        return;
    }
    const float blockSize = p->maxValue;
    Record incoming = {};
    // At most the parameter's block and never more than a record: a short
    // block leaves the rest of the record empty.
    const size_t bytes = blockSize >= static_cast<float>(sizeof(Record))
                             ? sizeof(Record)
                             : (blockSize > 0.0f ? static_cast<size_t>(blockSize) : 0);
    std::memcpy(&incoming, value, bytes);
    if (bytes < 12 || incoming.tag != kTag) {
        ZT_STD::printv(
            "ZT_View_Grid::setParameterValue encountered non-Grid parameter structure\n");
        return;
    }
    if (incoming.columns < 1 || incoming.columns > kMaxColumns || incoming.rows < 1 ||
        incoming.rows > kMaxRows) {
        ZT_STD::printv("ERROR: %s: grid of %d columns and %d rows refused", getName(),
                       incoming.columns, incoming.rows);
        return;
    }
    m_record = incoming;
    m_columns = m_record.columns;
    m_rows = m_record.rows;
    m_originColumn = m_originRow = -1;
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    for (int32_t r = 0; r < kMaxRows; ++r)
        for (int32_t c = 0; c < kMaxColumns; ++c) {
            const Cell& cl = m_record.cells[r][c];
            if (cl.name[0] == '\0') continue;
            const bool state = (cl.flags & kActive) != 0 && r < m_rows && c < m_columns;
            const std::string name = gridCellName(cl);
            setRackUnit(name.c_str(), state ? 1 : 0);
            if (door != nullptr) door->setModuleInUse(name.c_str(), state);
        }
    redraw();
}

void ZT_View_Grid::sendRecord() {
    if (m_ports[0].parameter == nullptr) {
        redraw();
        return;
    }
    Record copy = m_record;
    changeParameterValue(0, &copy);
}

void ZT_View_Grid::cellAt(const vec2& point, int32_t* column, int32_t* row) const {
    const int32_t c = m_bounds.w > 0.0f
                          ? static_cast<int32_t>((point.x - m_bounds.x) * m_columns / m_bounds.w)
                          : 0;
    const int32_t r =
        m_bounds.h > 0.0f ? static_cast<int32_t>((point.y - m_bounds.y) * m_rows / m_bounds.h) : 0;
    *column = std::clamp(c, 0, m_columns - 1);
    *row = std::clamp(r, 0, m_rows - 1);
}

void ZT_View_Grid::toggleCell(int32_t column, int32_t row) {
    Cell& c = cell(column, row);
    const std::string name = gridCellName(c);
    if ((c.flags & kActive) != 0) {
        setRackUnit(name.c_str(), 0);
        selectCellName(nullptr);
        c.flags &= ~uint32_t{kActive};
    } else {
        setRackUnit(name.c_str(), 1);
        selectCellName(name.c_str());
        c.flags |= kActive;
    }
}

void ZT_View_Grid::showAddMenu(const vec2& point, int32_t column, int32_t row) {
    if (m_viewMan == nullptr) return;
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    std::map<int32_t, Cell*> byIndex;  // one entry per module index, ascending
    for (int32_t r = 0; r < kMaxRows; ++r)
        for (int32_t c = 0; c < kMaxColumns; ++c) {
            Cell& cl = m_record.cells[r][c];
            if (cl.name[0] == '\0' || (cl.flags & kAvailable) == 0 || door == nullptr) continue;
            const std::string name = gridCellName(cl);
            if (ZT_parameterModuleInfo* m = door->findModule(name.c_str()))
                byIndex.emplace(m->moduleIndex, &cl);
        }
    m_viewMan->beginMenu(this, &point, 0);
    const int32_t position = column + m_columns * row;
    for (auto& [index, cl] : byIndex) {
        const std::string name = gridCellName(*cl);
        m_viewMan->addMenuItem(
            0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, kGridMenuAdd + position),
            name.c_str(), nullptr, ZT_MenuItem::kOwnedText, cl);
    }
    m_viewMan->showPopupMenu(0, 0);
}

void ZT_View_Grid::showCellMenu(const vec2& point, int32_t column, int32_t row) {
    if (m_viewMan == nullptr) return;
    const Cell& cl = cell(column, row);
    constexpr int32_t kAction = ZT_MenuCommand::Action;
    auto checked = [](bool on) {
        return ZT_MenuItem::kCheckable | (on ? ZT_MenuItem::kChecked : 0u);
    };
    m_menuColumn = column;
    m_menuRow = row;
    m_viewMan->beginMenu(this, &point, 0);
    char text[32];
    const bool same = (cl.flags & kSame) != 0;
    for (int32_t k = 0; k < m_columns; ++k) {
        std::snprintf(text, sizeof text, "Input %d", k + 1);
        m_viewMan->addMenuItem(
            0, ZT_ControlMenus::itemId(kAction, kGridMenuInput + k), text, nullptr,
            ZT_MenuItem::kOwnedText | checked(!same && (cl.flags & (0x100u << k)) != 0), nullptr);
    }
    m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(kAction, kGridMenuSame), "same", nullptr,
                           checked(same), nullptr);
    if ((cl.flags & kHasSideChain) != 0) {
        m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        for (int32_t k = 0; k < m_columns; ++k) {
            std::snprintf(text, sizeof text, "SideChain %d", k + 1);
            m_viewMan->addMenuItem(
                0, ZT_ControlMenus::itemId(kAction, kGridMenuSideChain + k), text, nullptr,
                ZT_MenuItem::kOwnedText | checked((cl.flags & (0x4000u << k)) != 0), nullptr);
        }
    }
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(kAction, kGridMenuActive), "active", nullptr,
                           checked((cl.flags & kActive) != 0), nullptr);
    if ((cl.flags & kFixed) == 0) {
        m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
        m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(kAction, kGridMenuRemove), "remove",
                               nullptr, 0, nullptr);
    }
    m_viewMan->showPopupMenu(0, 0);
}

bool ZT_View_Grid::mouseDown(const vec2& point, uint32_t modifiers) {
    int32_t column = 0, row = 0;
    cellAt(point, &column, &row);
    const float cw = m_bounds.w / m_columns, ch = m_bounds.h / m_rows;
    const vec2 centre = {m_bounds.x + (column + 0.5f) * cw, m_bounds.y + (row + 0.5f) * ch};
    m_grabOffset = {centre.x - point.x, centre.y - point.y};
    m_mousePoint = centre;
    Cell& cl = cell(column, row);
    if (isEmptyCell(cl)) {
        showAddMenu(point, column, row);
        return false;
    }
    m_originColumn = column;
    m_originRow = row;
    const bool control = (modifiers & ZT_Modifier::Control) != 0;
    if (control && m_columns >= 2) {
        showCellMenu(point, column, row);
        return false;
    }
    redraw();
    if ((modifiers & ~uint32_t{ZT_Modifier::Control}) == 0) {
        if ((cl.flags & kActive) != 0) {
            const std::string name = gridCellName(cl);
            setRackUnit(name.c_str(), 2);
            selectCellName(name.c_str());
        }
        m_targetColumn = column;
        m_targetRow = row;
        return true;
    }
    if ((modifiers & ZT_Modifier::Command) != 0) {
        toggleCell(column, row);
        sendRecord();
        return false;
    }
    m_originColumn = m_originRow = m_targetColumn = m_targetRow = -1;
    return false;
}

void ZT_View_Grid::mouseDrag(const vec2& point, uint32_t) {
    m_mousePoint = {point.x + m_grabOffset.x, point.y + m_grabOffset.y};
    cellAt(m_mousePoint, &m_targetColumn, &m_targetRow);
    redraw();
}

void ZT_View_Grid::mouseUp(const vec2& point, uint32_t) {
    if (m_originColumn < 0 || m_originRow < 0) return;
    int32_t tc = 0, tr = 0;
    cellAt({point.x + m_grabOffset.x, point.y + m_grabOffset.y}, &tc, &tr);
    Cell& origin = cell(m_originColumn, m_originRow);
    if ((origin.flags & kFixed) != 0 && tc == m_originColumn && tr == m_originRow)
        toggleCell(tc, tr);
    if (m_columns == 1) {
        const Cell moving = origin;
        if (tr > m_originRow)
            for (int32_t r = m_originRow; r < tr; ++r) cell(0, r) = cell(0, r + 1);
        else
            for (int32_t r = m_originRow; r > tr; --r) cell(0, r) = cell(0, r - 1);
        cell(0, tr) = moving;
    } else {
        std::swap(origin, cell(tc, tr));
    }
    Cell& landed = cell(tc, tr);
    if ((landed.flags & kSame) != 0)
        landed.flags = (landed.flags & ~uint32_t{kInputMask}) | (0x100u << tc);
    sendRecord();
    m_originColumn = m_originRow = m_targetColumn = m_targetRow = -1;
    redraw();
}

void ZT_View_Grid::mouseDoubleClick(const vec2& point, uint32_t) {
    m_mousePoint = point;
    int32_t column = 0, row = 0;
    cellAt(point, &column, &row);
    const Cell& cl = cell(column, row);
    if (cl.name[0] == '\0' || (cl.flags & kAvailable) != 0) return;
    toggleCell(column, row);
    sendRecord();
}

bool ZT_View_Grid::menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) {
    if (item == nullptr) return true;
    const int32_t command = ZT_ControlMenus::itemCommand(item);
    if (command == ZT_MenuCommand::Object) {
        const int32_t menu = static_cast<int32_t>(item->flags & 0xFFu);
        auto* chosen = static_cast<ZT_ViewControl*>(item->data);
        if (menu == m_attachMenus[0]) m_clientRack = chosen;
        if (menu == m_attachMenus[1]) m_clientPane = chosen;
        if (chosen == nullptr) m_clientRack = m_clientPane = nullptr;
        redraw();
        return true;
    }
    if (command != ZT_MenuCommand::Action)
        return ZT_FontControl::menuCommand(point, value, index, item);
    const int32_t argument = ZT_ControlMenus::itemArgument(item);
    if (argument >= kGridMenuAdd) {
        const int32_t position = argument - kGridMenuAdd;
        const int32_t column = position % m_columns, row = position / m_columns;
        auto* available = static_cast<Cell*>(item->data);
        if (available == nullptr || row >= kMaxRows) return true;
        available->flags = (available->flags & ~uint32_t{kAvailable | kActive | kInputMask}) |
                           kActive | (0x100u << column);
        std::swap(*available, cell(column, row));
        const std::string name = gridCellName(cell(column, row));
        selectCellName(name.c_str());
    } else if (m_menuColumn >= 0 && m_menuRow >= 0) {
        Cell& cl = cell(m_menuColumn, m_menuRow);
        if (argument >= kGridMenuInput && argument < kGridMenuInput + kMaxColumns) {
            cl.flags = (cl.flags & ~uint32_t{kInputMask | kSame}) |
                       (0x100u << (argument - kGridMenuInput));
        } else if (argument == kGridMenuSame) {
            cl.flags = (cl.flags & ~uint32_t{kInputMask}) | (0x100u << m_menuColumn) | kSame;
        } else if (argument >= kGridMenuSideChain && argument < kGridMenuSideChain + kMaxColumns) {
            cl.flags = (cl.flags & ~uint32_t{kSideChainMask}) |
                       (0x4000u << (argument - kGridMenuSideChain));
        } else if (argument == kGridMenuActive) {
            toggleCell(m_menuColumn, m_menuRow);
        } else if (argument == kGridMenuRemove) {
            cl.flags = (cl.flags & ~uint32_t{kActive}) | kAvailable;
        } else {
            return ZT_FontControl::menuCommand(point, value, index, item);
        }
    } else {
        return ZT_FontControl::menuCommand(point, value, index, item);
    }
    sendRecord();
    m_originColumn = m_originRow = -1;
    return true;
}

bool ZT_View_Grid::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_FontControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    m_attachMenus[0] = m_viewMan->addSubMenu(0, "Attach Rack", nullptr, false);
    struct {
        char type[32];
        ZT_ViewControl* current;
    } request = {"Rack", m_clientRack};
    sendMessage(ZT_ViewMask_Controls, kGridFillTypeMenu, m_attachMenus[0], &request);
    m_attachMenus[1] = m_viewMan->addSubMenu(0, "Attach Pane", nullptr, false);
    sendMessage(ZT_ViewMask_Controls, kGridFillPaneMenu, m_attachMenus[1], nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

int32_t ZT_View_Grid::sourceRow(int32_t column, int32_t fromRow) const {
    for (int32_t q = std::min(fromRow, m_rows - 1); q >= 0; --q)
        if (m_record.cells[q][column].name[0] != '\0' &&
            (m_record.cells[q][column].flags & (kActive | kAvailable)) == kActive)
            return q;
    return -1;
}

void ZT_View_Grid::drawSignalCurve(ZT_Context* context, vec2 from, vec2 to, float ch) {
    const float dist = std::hypot(to.x - from.x, to.y - from.y);
    const int32_t n = static_cast<int32_t>(dist / 2.0f);
    if (n < 1) return;
    const float y0 = from.y, y1 = to.y;
    const float c1 = (y1 - y0) / 2.0f - 2.5f * ch, c2 = 1.5f * (y1 - y0) + 7.5f * ch,
                c3 = (y0 - y1) - 5.0f * ch;
    vec2 prev = from;
    for (int32_t i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        vec2 next = {from.x + (to.x - from.x) * (3 * t * t - 2 * t * t * t),
                     y0 + c1 * t + c2 * t * t + c3 * t * t * t};
        context->drawLine(&prev, &next, 1.0f);
        prev = next;
    }
}

void ZT_View_Grid::drawCellLabel(ZT_Context* context, ZT_Rect* rect, int32_t column, int32_t row) {
    const Cell& cl = cell(column, row);
    std::string label = gridCellName(cl);
    if ((cl.flags & kDropTrailingOne) != 0 && !label.empty() && label.back() == '1')
        label.pop_back();
    context->setFontSize(m_fontSize);
    context->drawTextNative(label.c_str(), rect, 1, 1);
}

void ZT_View_Grid::drawCell(ZT_Context* context, ZT_Rect* rect, int32_t column, int32_t row,
                            bool dragged) {
    const Cell& cl = cell(column, row);
    const bool active = (cl.flags & kActive) != 0;
    ZT_Graphic* graphic = nullptr;
    ZT_Colour* text = nullptr;
    const bool offStyle =
        m_graphics[kGridModuleBGOff] != nullptr && m_colours[kGridTextOff] != nullptr;
    if (!active && (!dragged || offStyle)) {
        graphic = m_graphics[kGridModuleBGOff];
        text = m_colours[kGridTextOff] != nullptr ? m_colours[kGridTextOff] : m_colours[kGridText];
    } else {
        graphic = m_graphics[kGridModuleBG] != nullptr ? m_graphics[kGridModuleBG]
                                                       : m_graphics[kGridModuleBGOff];
        text = m_colours[kGridText] != nullptr ? m_colours[kGridText] : m_colours[kGridTextOff];
    }
    const bool selected =
        std::strncmp(cl.name, m_selectedName, sizeof cl.name) == 0 && m_selectedName[0] != '\0';
    if (selected) {
        if (m_graphics[kGridModuleBGSelect] != nullptr) graphic = m_graphics[kGridModuleBGSelect];
        if (m_colours[kGridTextSelect] != nullptr) text = m_colours[kGridTextSelect];
        dragged = false;
    }
    if (auto* frames = dynamic_cast<ZT_MultiFrameGraphic*>(graphic)) {
        std::string name = gridCellName(cl);
        ZT_Graphic* frame = frames->findFrame(name.c_str());
        if (frame == nullptr && name.size() > 1 &&
            std::isdigit(static_cast<unsigned char>(name.back()))) {
            while (name.size() > 1 && std::isdigit(static_cast<unsigned char>(name.back())))
                name.pop_back();
            frame = frames->findFrame(name.c_str());
        }
        if (frame != nullptr) graphic = frame;
    }
    if (ZT_Colour* back = m_colours[kGridModuleback]) {
        context->setColour(selected && m_colours[kGridModuleSelect] != nullptr
                               ? m_colours[kGridModuleSelect]
                               : back);
        if (!active && !dragged) {
            if (m_colours[kGridModulebackOff] != nullptr) {
                context->setColour(m_colours[kGridModulebackOff]);
                context->fillRect(rect);
            } else {
                context->strokeRect(rect, 1.0f);
            }
        } else {
            context->fillRect(rect);
        }
    }
    if (graphic != nullptr) graphic->paintSimple(context, rect, 0.0f);
    if (text != nullptr) {
        ZT_Rect r = {rect->x, rect->y - 1.0f, rect->w, rect->h};
        context->setColour(text);
        drawCellLabel(context, &r, column, row);
    }
}

void ZT_View_Grid::draw(ZT_Context* context) {
    ZT_Rect bounds = m_bounds;
    if (ZT_Colour* c = m_colours[kGridBackground]) {
        context->setColour(c);
        context->fillRect(&bounds);
    }
    if (ZT_Colour* c = m_colours[kGridBorder]) {
        ZT_Rect r = {m_bounds.x + 0.5f, m_bounds.y + 0.5f, m_bounds.w - 1.0f, m_bounds.h - 1.0f};
        context->setColour(c);
        context->strokeRect(&r, 0.8f);
    }
    if (ZT_Graphic* g = m_graphics[kGridGraphicBackground]) g->paintSimple(context, &bounds, 0.0f);
    const float cw = m_bounds.w / m_columns, ch = m_bounds.h / m_rows;
    const bool dragging = m_originColumn >= 0 && m_targetColumn >= 0;
    for (int32_t r = 0; r < m_rows; ++r)
        for (int32_t c = 0; c < m_columns; ++c) {
            float y = m_bounds.y + r * ch + 3.0f;
            if (dragging && m_columns == 1) {
                if (r > m_originRow && r <= m_targetRow) y -= ch;
                if (r < m_originRow && r >= m_targetRow) y += ch;
            }
            ZT_Rect rect = {m_bounds.x + c * cw + 4.0f, y, cw - 8.0f, ch - 6.0f};
            const Cell& cl = cell(c, r);
            const bool origin = dragging && c == m_originColumn && r == m_originRow;
            if (isEmptyCell(cl) || origin) {
                if (ZT_Colour* border = m_colours[kGridModuleborder]) {
                    ZT_Rect o = {rect.x + 0.5f, rect.y + 0.5f, rect.w, rect.h};
                    context->setColour(border);
                    context->strokeRect(&o, 1.0f);
                }
            } else {
                drawCell(context, &rect, c, r, false);
            }
            if (dragging && c == m_targetColumn && r == m_targetRow)
                if (ZT_Colour* shade = m_colours[kGridModuleshade]) {
                    ZT_Rect o = {rect.x + 0.5f, rect.y + 0.5f, rect.w, rect.h};
                    context->setColour(shade);
                    context->strokeRect(&o, 1.0f);
                }
        }
    if (ZT_Colour* line = m_colours[kGridLine]) {
        context->setColour(line);
        for (int32_t c = 0; c < m_columns; ++c) {
            const int32_t lowest = sourceRow(c, m_rows - 1);
            if (lowest < 0) continue;
            const float x = (c + 0.5f) * cw + m_bounds.x + 0.5f;
            vec2 a = {x, (lowest + 1) * ch + m_bounds.y - 3.0f};
            vec2 b = {x, m_bounds.y + m_bounds.h};
            context->drawLine(&a, &b, 1.0f);
        }
        for (int32_t r = 0; r < m_rows; ++r)
            for (int32_t c = 0; c < m_columns; ++c) {
                const Cell& cl = cell(c, r);
                if (cl.name[0] == '\0' || (cl.flags & (kActive | kAvailable)) != kActive) continue;
                const vec2 top = {(c + 0.5f) * cw + m_bounds.x + 0.5f, r * ch + m_bounds.y + 3.0f};
                for (int32_t k = 0; k < m_columns; ++k) {
                    if ((cl.flags & (0x100u << k)) != 0) {
                        const int32_t q = sourceRow(k, k >= c ? r - 1 : r);
                        if (q < 0) continue;
                        vec2 bottom = {(k + 0.5f) * cw + m_bounds.x + 0.5f,
                                       (q + 1) * ch + m_bounds.y - 3.0f};
                        vec2 from = top;
                        if (k == c)
                            context->drawLine(&bottom, &from, 1.0f);
                        else
                            drawSignalCurve(context, from, bottom, ch);
                    }
                    if ((cl.flags & (0x4000u << k)) != 0) {
                        const int32_t q = sourceRow(k, k >= c ? r - 1 : r);
                        if (q < 0) continue;
                        const vec2 from = {(c + (k < c ? 0.25f : 0.75f)) * cw + m_bounds.x,
                                           r * ch + m_bounds.y + 3.0f};
                        const vec2 bottom = {(k + 0.5f) * cw + m_bounds.x + 0.5f,
                                             (q + 1) * ch + m_bounds.y - 3.0f};
                        drawSignalCurve(context, from, bottom, ch);
                    }
                }
            }
    }
    if (dragging) {
        ZT_Rect r = {m_mousePoint.x - cw / 2.0f + 3.0f, m_mousePoint.y - ch / 2.0f + 1.0f,
                     cw - 6.0f, ch - 2.0f};
        r.x = std::clamp(r.x, m_bounds.x, m_bounds.x + m_bounds.w - r.w);
        r.y = std::clamp(r.y, m_bounds.y, m_bounds.y + m_bounds.h - r.h);
        drawCell(context, &r, m_originColumn, m_originRow, true);
    }
}

void ZT_View_Grid::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id == ZT_ViewMessage_ControlRemoved && sender != nullptr) {
        if (sender == m_clientRack) m_clientRack = nullptr;
        if (sender == m_clientPane) m_clientPane = nullptr;
    }
    ZT_FontControl::receiveMessage(sender, id, argument, data);
}

void ZT_View_Grid::outputProperties(FILE* file) {
    ZT_FontControl::outputProperties(file);
    if (file == nullptr) return;
    const std::string name = escapeScriptValue(m_name);
    if (m_clientRack != nullptr)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientRack' id='1' value='%s'",
                     name.c_str(), escapeScriptValue(m_clientRack->getName()).c_str());
    if (m_clientPane != nullptr)
        std::fprintf(file, "\nPROPERTY control='%s' name='clientPane' id='1' value='%s'",
                     name.c_str(), escapeScriptValue(m_clientPane->getName()).c_str());
}

void ZT_View_Grid::setProperty(const char* name, int32_t index, const char* value) {
    ZT_FontControl::setProperty(name, index, value);
    if (name == nullptr || value == nullptr) return;
    const bool rack = std::strcmp(name, "clientRack") == 0;
    if (!rack && std::strcmp(name, "clientPane") != 0) return;
    ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
    auto* found = dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(root, value));
    if (found == nullptr) {
        ZT_STD::printv("WOOOPS... %s wants clientpane %s, but it doesn't exist...\n", getName(),
                       value);
        return;
    }
    (rack ? m_clientRack : m_clientPane) = found;
    if (m_ports[0].parameter != nullptr && m_record.tag == kTag) sendRecord();
}
