// The single table: slots, properties, layout, drawing, scrolling and the
// routing of input to the columns' interactions. Chains, paging and the
// paging actions are in ZT_View_AbstractTableChain.cpp.
#include "ZT_View/Controls/Tables/ZT_View_AbstractTableControl.h"

#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_Font.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_TextField.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kTableColourNames[ZT_View_AbstractTableControl::kOwnColourSlots] = {
    "Background",       "Border",           "Text",          "BackgroundInactive",
    "BorderInactive",   "TextInactive",     "TextHighLight", "ScrollbarBG",
    "ScrollbarHandle",  "HeaderTextColour", "currentRowBG",  "currentRowText",
    "toolbarInactiveBG"};
constexpr const char* kTableGraphicNames[ZT_View_AbstractTableControl::kOwnGraphicSlots] = {
    "ScrollUp", "ScrollDown"};
enum TableColourSlot : int32_t {
    kSlotBackground,
    kSlotBorder,
    kSlotText,
    kSlotBackgroundInactive,
    kSlotBorderInactive,
    kSlotTextInactive,
    kSlotTextHighlight,
    kSlotScrollbarBG,
    kSlotScrollbarHandle,
    kSlotHeaderText,
    kSlotCurrentRowBG,
    kSlotCurrentRowText,
    kSlotToolbarInactiveBG,
};

// The table's own names and its elements' (which refuse longer ones) have
// at most ZT_View_ElementSlot::kMaxName characters: each fits whole.
std::array<char, 32> tableSlotName(const char* name) {
    std::array<char, 32> out{};
    ZT_copyTextField(out.data(), ZT_View_ElementSlot::kMaxName + 1, name);
    return out;
}

}  // namespace

ZT_View_AbstractTableControl::ZT_View_AbstractTableControl(
    ZT_ViewMan* viewMan, const ZT_Rect* bounds, std::vector<AbstractTableColumn*> columns,
    std::vector<TableToolbarButton*> toolbarButtons)
    : ZT_FontControl(viewMan, bounds),
      m_columns(std::move(columns)),
      m_toolbarButtons(std::move(toolbarButtons)) {
    for (AbstractTableColumn* c : m_columns) m_elements.push_back(c);
    for (TableToolbarButton* b : m_toolbarButtons) m_elements.push_back(b);
    // The slots: the table's own, then each element's in element order.
    for (const char* name : kTableColourNames) m_colourSlotNames.push_back(tableSlotName(name));
    for (const char* name : kTableGraphicNames) m_graphicSlotNames.push_back(tableSlotName(name));
    for (ZT_ViewControl_Element* e : m_elements) {
        for (int32_t n = 0; n < e->getNumberOfColours(); ++n)
            m_colourSlotNames.push_back(tableSlotName(e->getColourInfo(n)->name));
        for (int32_t n = 0; n < e->getNumberOfGraphics(); ++n)
            m_graphicSlotNames.push_back(tableSlotName(e->getGraphicInfo(n)->name));
    }
    // Each element entry learns the number of the first slot of its name.
    auto slotOf = [](const std::vector<std::array<char, 32>>& names, const char* name) {
        for (size_t i = 0; i < names.size(); ++i)
            if (std::strncmp(names[i].data(), name, ZT_View_ElementSlot::kMaxName) == 0)
                return static_cast<int32_t>(i);
        return int32_t{-1};
    };
    for (ZT_ViewControl_Element* e : m_elements) {
        for (int32_t n = 0; n < e->getNumberOfColours(); ++n) {
            const ZT_View_ElementSlot* slot = e->getColourInfo(n);
            const int32_t i = slotOf(m_colourSlotNames, slot->name);
            if (i < 0 || slot->index == nullptr)
                ZT_STD::printv("Error: setColourIndex failed for: %s", slot->name);
            else
                *slot->index = i;
        }
        for (int32_t n = 0; n < e->getNumberOfGraphics(); ++n) {
            const ZT_View_ElementSlot* slot = e->getGraphicInfo(n);
            const int32_t i = slotOf(m_graphicSlotNames, slot->name);
            if (i < 0 || slot->index == nullptr)
                ZT_STD::printv("Error: setGraphicIndex failed for: %s", slot->name);
            else
                *slot->index = i;
        }
    }
    for (AbstractTableColumn* c : m_columns) c->attachToTable(this);
    for (TableToolbarButton* b : m_toolbarButtons) b->attach(this);
    declareSlots(0, 0, nullptr, 0, nullptr, static_cast<int32_t>(m_colourSlotNames.size()),
                 reinterpret_cast<const char(*)[32]>(m_colourSlotNames.data()),
                 static_cast<int32_t>(m_graphicSlotNames.size()),
                 reinterpret_cast<const char(*)[32]>(m_graphicSlotNames.data()), false);
    applyPropertyDefaults();
}

ZT_View_AbstractTableControl::~ZT_View_AbstractTableControl() {
    // Tables of the chain that outlive this one forget it.
    if (m_masterTable != nullptr && m_masterTable->m_slaveTable == this)
        m_masterTable->m_slaveTable = nullptr;
    if (m_slaveTable != nullptr && m_slaveTable->m_masterTable == this)
        m_slaveTable->m_masterTable = nullptr;
    for (AbstractTableColumn* c : m_columns) delete c;
    for (TableToolbarButton* b : m_toolbarButtons) delete b;
}

void ZT_View_AbstractTableControl::assertEditorThread() const {
    ZT_AssertNotInRender();
    if (m_viewMan != nullptr) ZT_AssertOwnerThread(m_viewMan->ownerThread());
}

void ZT_View_AbstractTableControl::applyPropertyDefaults() {
    ZT_PropertyDescriptor list[kMaxProperties];
    const int n = getPropertyList(list);
    for (int i = 0; i < n; ++i) {
        ZT_PropertyDescriptor& d = list[i];
        if (d.value == nullptr) continue;
        if (d.type == ZT_PropertyDescriptor::kInteger)
            *static_cast<int32_t*>(d.value) = static_cast<int32_t>(d.defaultValue);
        else if (d.type == ZT_PropertyDescriptor::kFloat)
            *static_cast<float*>(d.value) = d.defaultValue;
        else
            ZT_STD::printv(
                "ZT_View_AbstractTableControl::ZT_View_AbstractTableControl Error missing value "
                "type");
    }
}

std::string ZT_View_AbstractTableControl::getButtonActionProviderTypeName() {
    const char* type = getTypeName();
    return type != nullptr ? type : "";
}

// ---------------------------------------------------------------- properties

int ZT_View_AbstractTableControl::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_FontControl::getPropertyList(list);
    using D = ZT_PropertyDescriptor;
    list[n++] = D::makeFloat("headerFontSize", &headerFontSize, 0, 50, 10, 1);
    list[n++] = D::makeInteger("maxDisplayedRows", &maxDisplayedRows, 1, 70, 15, 1);
    list[n++] = D::makeFloat("gapYRow", &gapYRow, 1, 50, 10, 1);
    list[n++] = D::makeFloat("gapXColumn", &gapXColumn, 1, 50, 10, 1);
    list[n++] = D::makeFloat("rowHeightFactor", &rowHeightFactor, 1, 10, 1.2f, 0.1f);
    list[n++] = D::makeFloat("headerOffsetY", &headerOffsetY, 0, 200, 10, 1);
    list[n++] = D::makeFloat("offsetYToolbar", &offsetYToolbar, 0, 200, 20, 1);
    list[n++] = D::makeFloat("offsetXRowIndex", &offsetXRowIndex, 1, 200, 10, 1);
    list[n++] = D::makeFloat("widthScrollbar", &widthScrollbar, 1, 200, 10, 1);
    list[n++] = D::makeFloat("offsetXScrollbar", &offsetXScrollbar, 0, 200, 0, 1);
    for (ZT_ViewControl_Element* e : m_elements) {
        ZT_PropertyDescriptor own[8];
        const int k = e->getPropertyDescriptors(own);
        for (int i = 0; i < k; ++i) {
            if (n >= kMaxProperties) {
                ZT_STD::printv("ERROR: wow?! many properties?");
                return n;
            }
            list[n++] = own[i];
        }
    }
    return n;
}

void ZT_View_AbstractTableControl::outputProperties(FILE* file) {
    if (file == nullptr) return;
    // The font line, then the descriptor lines (ZT_FontControl writes both).
    ZT_FontControl::outputProperties(file);
    if (m_deleteAllPane != nullptr)
        std::fprintf(file, "\nPROPERTY control='%s' name='deleteAllPane' id='1' value='%s'", m_name,
                     m_deleteAllPane->getName());
    if (m_masterTable != nullptr)
        std::fprintf(file, "\nPROPERTY control='%s' name='masterTable' id='1' value='%s'", m_name,
                     m_masterTable->getName());
}

void ZT_View_AbstractTableControl::setProperty(const char* name, int32_t index, const char* value) {
    assertEditorThread();
    if (name == nullptr) return;
    if (value == nullptr) value = "";
    // "font" and every descriptor by name.
    ZT_FontControl::setProperty(name, index, value);
    ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
    auto find = [&](const char* n) {
        return dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(root, n));
    };
    if (std::strcmp(name, "deleteAllPane") == 0) {
        m_deleteAllPane = find(value);
        if (m_deleteAllPane == nullptr)
            ZT_STD::printv("WOOOPS... %s wants deleteAllPane %s, but it doesn't exist...\n", m_name,
                           value);
    } else if (std::strcmp(name, "masterTable") == 0) {
        auto* master = dynamic_cast<ZT_View_AbstractTableControl*>(find(value));
        if (master == nullptr) {
            ZT_STD::printv("WOOOPS... %s wants masterTable %s, but it doesn't exist...\n", m_name,
                           value);
            return;
        }
        linkToMaster(master);
    } else if (std::strcmp(name, "displayTextAlignment") == 0) {
        SScanf(value, "%d", &m_fontAlignment);
    } else if (std::strcmp(name, "displayTextVAlignment") == 0) {
        SScanf(value, "%d", &m_fontVAlignment);
    } else if (std::strcmp(name, "displayTextVOffset") == 0) {
        SScanf(value, "%f", &m_fontVOffset);
    }
    // The descriptors took headerFontSize, gapYRow, ... and maxDisplayedRows.
    layoutColumns();
    redraw();
}

// ---------------------------------------------------------------- layout

void ZT_View_AbstractTableControl::layoutColumns() {
    if (m_columns.empty()) return;
    const float rowUnit = getRowUnit();
    float x = offsetXRowIndex;
    for (AbstractTableColumn* c : m_columns) {
        if (dynamic_cast<GenericTableColumn_Trigger*>(c) != nullptr) c->setWidth(rowUnit);
        c->setOffsetX(x);
        x += gapXColumn + c->getWidth();
    }
    AbstractTableColumn* last = m_columns.back();
    calculatedOffsetXScrollbar =
        last->getOffsetX() + last->getWidth() + gapXColumn + offsetXScrollbar;
    bodyHeight = maxDisplayedRows * rowUnit + (maxDisplayedRows - 1) * gapYRow;
    rowPitch = rowUnit + gapYRow;
    if (m_masterTable == nullptr && m_slaveTable == nullptr)
        m_bounds.w = std::trunc(calculatedOffsetXScrollbar + widthScrollbar + 5);
    else
        m_bounds.w = std::trunc(last->getOffsetX() + last->getWidth() + 10);
    m_bounds.h = std::trunc(headerOffsetY + bodyHeight + 5);
    if (!m_toolbarButtons.empty() && m_masterTable == nullptr) {
        x = offsetXRowIndex;
        for (TableToolbarButton* b : m_toolbarButtons) {
            b->setX(b->getOffsetX() + x);
            x += b->getWidth() + b->getOffsetX();
            b->setY(bodyHeight + offsetYToolbar);
            b->setHeight(rowUnit);
        }
        TableToolbarButton* lastButton = m_toolbarButtons.back();
        m_bounds.w = std::trunc(calculatedOffsetXScrollbar + widthScrollbar + 5);
        m_bounds.h = std::trunc(lastButton->getY() + lastButton->getHeight() + headerOffsetY + 5);
    }
}

// ---------------------------------------------------------------- drawing

void ZT_View_AbstractTableControl::resolveColours() {
    auto named = [this](const char* name) {
        return m_viewMan != nullptr ? m_viewMan->getColour(name) : nullptr;
    };
    auto slot = [this](int32_t i) { return getColour(i); };
    m_backgroundColour = slot(kSlotBackground);
    m_borderColour = slot(kSlotBorder) != nullptr ? slot(kSlotBorder) : named("black");
    m_textColour = slot(kSlotText) != nullptr ? slot(kSlotText) : named("white");
    m_backgroundInactiveColour = slot(kSlotBackgroundInactive);
    m_borderInactiveColour =
        slot(kSlotBorderInactive) != nullptr ? slot(kSlotBorderInactive) : named("black");
    m_textInactiveColour =
        slot(kSlotTextInactive) != nullptr ? slot(kSlotTextInactive) : named("white");
    m_textHighlightColour =
        slot(kSlotTextHighlight) != nullptr ? slot(kSlotTextHighlight) : named("red");
    m_headerTextColour = slot(kSlotHeaderText) != nullptr ? slot(kSlotHeaderText) : m_borderColour;
    m_currentRowBackgroundColour = slot(kSlotCurrentRowBG);
    if (m_currentRowBackgroundColour == nullptr)
        m_currentRowBackgroundColour =
            m_backgroundColour != nullptr ? m_backgroundColour : named("blue");
    m_currentRowTextColour =
        slot(kSlotCurrentRowText) != nullptr ? slot(kSlotCurrentRowText) : m_textColour;
    m_toolbarInactiveBackgroundColour = slot(kSlotToolbarInactiveBG) != nullptr
                                            ? slot(kSlotToolbarInactiveBG)
                                            : m_backgroundInactiveColour;
    coloursResolved = true;
}

void ZT_View_AbstractTableControl::draw(ZT_Context* context) {
    assertEditorThread();
    if (!coloursResolved || isInEditMode()) resolveColours();
    if (m_deleteAllPane != nullptr && m_deleteAllPane->isVisible(false)) deleteAllPaneShown = true;
    context->setFont(m_font);
    context->setFontSize(m_fontSize);
    if (isInEditMode()) layoutColumns();
    if (headerFontSize > 0) drawHeader(context);
    // The offset stays inside the list (an arrow step may have gone past).
    const int32_t rows = getNumberOfRows();
    if (rows == 0) {
        scrollOffset = 0;
    } else {
        const int32_t max = rows + (m_showAddRow ? 1 : 0) - masterRows() - maxDisplayedRows;
        if (scrollOffset < 0 || scrollOffset > max) scrollOffset = std::max(0, max);
    }
    drawRows(context);
    if (m_masterTable != nullptr) return;
    if (m_slaveTable == nullptr) drawScrollbar(context);
    for (TableToolbarButton* b : m_toolbarButtons) b->draw(context, getRowUnit(), 0, 0);
}

void ZT_View_AbstractTableControl::drawHeader(ZT_Context* context) {
    context->saveState();
    context->setColour(m_headerTextColour);
    const float size = context->getFontSize();
    context->setFontSize(headerFontSize);
    for (AbstractTableColumn* c : m_columns) {
        ZT_Rect r = {m_bounds.x + c->getOffsetX(), m_bounds.y + 1, c->getWidth(), getRowUnit()};
        context->drawTextNative(c->getHeaderText().c_str(), &r, c->getAlignment(), 1);
    }
    context->setFontSize(size);
    context->restoreState();
}

void ZT_View_AbstractTableControl::drawRows(ZT_Context* context) {
    const int32_t n = getNumberOfDisplayedRows();
    const int32_t rows = getNumberOfRows();
    const int32_t before = masterRows();
    context->setFontSize(m_fontSize);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t dataRow = before + i + scrollOffset;
        int32_t kind = dataRow == selectedDataRow ? kRowSelected : kRowNormal;
        if (m_showAddRow && dataRow == rows) kind = kRowAdd;
        drawRow(context, i * rowPitch + headerOffsetY, dataRow, kind);
    }
}

void ZT_View_AbstractTableControl::drawRow(ZT_Context* context, float rowTop, int32_t dataRow,
                                           int32_t rowKind) {
    ZT_Colour* border = m_borderColour;
    ZT_Colour* text = m_textColour;
    ZT_Colour* background = m_backgroundColour;
    if (rowKind == kRowAdd) {
        border = m_borderInactiveColour;
        text = m_textInactiveColour;
        background = m_backgroundInactiveColour;
    } else if (rowKind == kRowSelected) {
        text = m_currentRowTextColour;
        background = m_currentRowBackgroundColour;
    }
    char number[16];
    ZT_STD::snprintv(number, sizeof number, "%d", dataRow + 1);
    ZT_Rect r = {m_bounds.x, m_bounds.y + rowTop, 4 * m_fontSize, getRowUnit()};
    context->setColour(m_headerTextColour);
    context->drawTextNative(number, &r, 2, 1);
    for (AbstractTableColumn* c : m_columns)
        c->drawCell(context, dataRow, rowTop, getRowUnit(), border, text, background);
}

void ZT_View_AbstractTableControl::drawScrollbar(ZT_Context* context) {
    const float w = widthScrollbar;
    const float left = m_bounds.x + calculatedOffsetXScrollbar;
    const float bodyTop = m_bounds.y + headerOffsetY;
    ZT_Rect up = {left + 0.5f, bodyTop + 0.5f, w - 1, w - 1};
    context->setColour(m_borderColour);
    context->strokeRect(&up, 1.0f);
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &up, 1.0f);
    upZoneBottom = 1.2f * w + headerOffsetY;
    trackHeight = bodyHeight - 2.4f * w;
    ZT_Rect track = {left + 1, m_bounds.y + upZoneBottom + 1, w - 2, trackHeight - 2};
    if (ZT_Colour* bg = getColour(kSlotScrollbarBG)) {
        context->setColour(bg);
        context->fillRect(&track);
    }
    context->setColour(m_borderColour);
    context->strokeRect(&track, 1.0f);
    const float inset = 0.15f * w;
    const ZT_Rect inner = {track.x + inset, track.y + inset, track.w - 2 * inset,
                           track.h - 2 * inset};
    const int32_t total = getNumberOfRows() + (m_showAddRow ? 1 : 0);
    handleHeight = total > 0 ? maxDisplayedRows * inner.h / total : inner.h;
    handleHeight = std::min(std::max(handleHeight, 2 * w), inner.h);
    float handleTop = inner.y;
    if (total > maxDisplayedRows) {
        handleStep = (inner.h - handleHeight) / static_cast<float>(total - maxDisplayedRows);
        handleTop = inner.y + handleStep * scrollOffset;
        scrollHandleOffsetY = handleTop;
        if (std::fabs(getCurrentScrolHandleOffsetY() - scrollHandleOffsetY) > 0.01f)
            ZT_STD::printv("getCurrentScrolHandleOffsetY() != scrollHandleOffsetY needs fix");
    } else {
        handleStep = 0;
    }
    ZT_Rect handle = {inner.x + 0.5f, handleTop + 0.5f, inner.w - 1, handleHeight - 1};
    ZT_Colour* handleColour = getColour(kSlotScrollbarHandle);
    context->setColour(handleColour != nullptr ? handleColour : m_borderColour);
    context->fillRect(&handle);
    downZoneTop = bodyHeight - w;
    ZT_Rect down = {left + 0.5f, bodyTop + downZoneTop + 0.5f, w - 1, w - 1};
    context->setColour(m_borderColour);
    context->strokeRect(&down, 1.0f);
    if (ZT_Graphic* g = getGraphic(1)) g->paintSimple(context, &down, 1.0f);
}

float ZT_View_AbstractTableControl::getCurrentScrolHandleOffsetY() {
    const float w = widthScrollbar;
    trackHeight = bodyHeight - 2.4f * w;
    const float innerHeight = trackHeight - 2 - 0.3f * w;
    const int32_t total = getNumberOfRows() + (m_showAddRow ? 1 : 0);
    handleHeight = total > 0 ? maxDisplayedRows * innerHeight / total : innerHeight;
    handleHeight = std::min(std::max(handleHeight, 2 * w), innerHeight);
    float top = m_bounds.y + headerOffsetY + 1.2f * w + 1 + 0.15f * w;
    if (total > maxDisplayedRows) {
        handleStep = (innerHeight - handleHeight) / static_cast<float>(total - maxDisplayedRows);
        top += handleStep * (scrollOffset + masterRows());
    } else {
        handleStep = 0;
    }
    return top;
}

// ---------------------------------------------------------------- input

AbstractTableColumn* ZT_View_AbstractTableControl::hitColumn(float bx) {
    AbstractTableColumn* hit = nullptr;
    for (AbstractTableColumn* c : m_columns)
        if (c->getOffsetX() <= bx && bx <= c->getOffsetX() + c->getWidth()) hit = c;
    return hit;
}

AbstractTableColumn* ZT_View_AbstractTableControl::firstColumnWithId(int32_t id) {
    for (AbstractTableColumn* c : m_columns)
        if (c->getColumnId() == id) return c;
    return nullptr;
}

bool ZT_View_AbstractTableControl::mouseDown(const vec2& point, uint32_t modifiers) {
    assertEditorThread();
    return press(point, modifiers, false);
}

bool ZT_View_AbstractTableControl::press(const vec2& p, uint32_t modifiers, bool doubleClickPress) {
    redraw();
    lastPoint = p;
    const float ty = p.y - m_bounds.y;
    if (ty < headerOffsetY) return false;
    const float bx = p.x - m_bounds.x;
    const float by = ty - headerOffsetY;
    if (by > bodyHeight + 3) {
        if (m_masterTable != nullptr) return false;
        for (TableToolbarButton* b : m_toolbarButtons) {
            AbstractTableColumnInteraction* i = b->getInteraction();
            if (i == nullptr || !b->contains(bx, by)) continue;
            if (doubleClickPress && i->isTrigger()) continue;
            i->beginMouseDown(p, modifiers, selectedDisplayRow);
        }
        return false;
    }
    const int32_t rows = getNumberOfRows();
    bool scrollColumn = false;
    if (!m_columns.empty()) {
        const int32_t place = static_cast<int32_t>(by / rowPitch);
        if (AbstractTableColumn* hit = hitColumn(bx)) {
            const int32_t id = hit->getColumnId();
            if (id == -1) return false;
            if (id == -2) {
                scrollColumn = true;
            } else {
                if (place >= maxDisplayedRows) return false;
                const int32_t dataRow = displayRowToDataRow(place);
                if (dataRow > rows - 1 + (m_showAddRow ? 1 : 0)) return false;
                AbstractTableColumnInteraction* i = firstColumnWithId(id)->getInteraction();
                // The first click of a double click has triggered the row
                // already (and a Delete moved the rows up under the pointer).
                if (doubleClickPress && i != nullptr && i->isTrigger()) return false;
                selectRow(place, true, true);
                if (m_viewMan != nullptr) m_viewMan->timerUpdate();
                if (i == nullptr) return false;
                return i->beginMouseDown(p, modifiers, dataRow);
            }
        }
    }
    if (!scrollColumn &&
        (bx < calculatedOffsetXScrollbar || bx > calculatedOffsetXScrollbar + widthScrollbar))
        return false;
    if (m_masterTable != nullptr || m_slaveTable != nullptr) return false;
    const int32_t maxOffset = std::max(0, rows + (m_showAddRow ? 1 : 0) - maxDisplayedRows);
    if (by <= 1.2f * widthScrollbar) {
        if (scrollOffset >= 1) {
            --scrollOffset;
            redraw();
        }
        return false;
    }
    if (by >= downZoneTop) {
        // Never past the last row (the add-row included).
        if (scrollOffset < maxOffset) {
            ++scrollOffset;
            redraw();
        }
        return false;
    }
    draggingHandle = true;
    const float handleTop = scrollHandleOffsetY - (m_bounds.y + headerOffsetY);
    if (handleTop <= by && by < handleTop + handleHeight) handleGrabOffset = by - handleTop;
    return true;
}

void ZT_View_AbstractTableControl::mouseDrag(const vec2& point, uint32_t modifiers) {
    assertEditorThread();
    dragColumns(point);
}

bool ZT_View_AbstractTableControl::dragColumns(const vec2& point) {
    if (!draggingHandle) {
        const vec2 delta = {point.x - lastPoint.x, point.y - lastPoint.y};
        bool changed = false;
        for (AbstractTableColumn* c : m_columns) {
            AbstractTableColumnInteraction* i = c->getInteraction();
            if (i == nullptr || !i->isPressed()) continue;
            if (i->onMouseDrag(point, delta)) {
                lastPoint = point;
                changed = true;
            }
        }
        if (changed) redraw();
        return changed;
    }
    const float ty = std::trunc(point.y - m_bounds.y);
    if (ty < upZoneBottom || ty > upZoneBottom + trackHeight) return false;
    float d = (m_bounds.y + ty) - (getCurrentScrolHandleOffsetY() + handleGrabOffset);
    if (handleStep <= 0 || std::fabs(d) <= 1 || std::fabs(d) <= handleStep) return false;
    const int32_t maxOffset =
        std::max(0, getNumberOfRows() + (m_showAddRow ? 1 : 0) - maxDisplayedRows);
    int32_t stepped = 0;
    if (d > 1) {
        do {
            if (scrollOffset >= maxOffset) break;
            d -= handleStep;
            ++scrollOffset;
            ++stepped;
        } while (d > 1 && std::fabs(d) > handleStep);
    } else if (d < -1) {
        do {
            if (scrollOffset < 1) break;
            d += handleStep;
            --scrollOffset;
            ++stepped;
        } while (d < -1 && std::fabs(d) > handleStep);
    }
    if (stepped == 0) return false;
    lastPoint = point;
    redraw();
    return true;
}

void ZT_View_AbstractTableControl::mouseUp(const vec2& point, uint32_t modifiers) {
    assertEditorThread();
    draggingHandle = false;
    for (AbstractTableColumn* c : m_columns)
        if (AbstractTableColumnInteraction* i = c->getInteraction()) i->endMouseUp(point);
    if (m_slaveTable != nullptr) m_slaveTable->refreshForward();
    if (m_masterTable != nullptr) m_masterTable->refreshBackward();
}

void ZT_View_AbstractTableControl::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    assertEditorThread();
    press(point, modifiers, true);
    const float ty = point.y - m_bounds.y;
    const float by = ty - headerOffsetY;
    if (ty < headerOffsetY || by > bodyHeight + 3) return;
    const int32_t place = static_cast<int32_t>(by / rowPitch);
    AbstractTableColumn* hit = hitColumn(point.x - m_bounds.x);
    if (hit == nullptr || hit->getColumnId() == -1 || hit->getColumnId() == -2) return;
    if (place >= maxDisplayedRows) return;
    const int32_t dataRow = displayRowToDataRow(place);
    if (dataRow > getNumberOfRows() - 1 + (m_showAddRow ? 1 : 0)) return;
    AbstractTableColumnInteraction* i = firstColumnWithId(hit->getColumnId())->getInteraction();
    if (i == nullptr || i->isTrigger()) return;
    selectedDisplayRow = place;
    selectedDataRow = dataRow;
    redraw();
    if (m_viewMan != nullptr) m_viewMan->timerUpdate();
    i->onDoubleClick(point, modifiers);
}

void ZT_View_AbstractTableControl::mouseWheel(float delta, uint32_t modifiers) {
    assertEditorThread();
    if (m_masterTable != nullptr || m_slaveTable != nullptr) return;
    const int32_t maxOffset =
        std::max(0, getNumberOfRows() + (m_showAddRow ? 1 : 0) - maxDisplayedRows);
    // One row per wheel step. A step of magnitude 1 counts: the window
    // delivers each notch of a wheel as +-1 (there is no acceleration to
    // build larger steps), so a threshold above 1 would leave tables that
    // the wheel never scrolls. Fractions of a step (smooth-scrolling input)
    // still do nothing.
    if (delta >= 1 && scrollOffset > 0) {
        --scrollOffset;
        redraw();
    } else if (delta <= -1 && scrollOffset < maxOffset) {
        ++scrollOffset;
        redraw();
    }
}

// ---------------------------------------------------------------- menu

bool ZT_View_AbstractTableControl::createMenu(const vec2& point, bool standalone) {
    assertEditorThread();
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_FontControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    const int32_t panes = m_viewMan->addSubMenu(0, "Attach Pane", nullptr, false);
    if (ZT_ViewControl* root = m_viewMan->getRootControl())
        root->sendMessage(ZT_ViewMask_Controls, 50, panes, m_deleteAllPane);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    addMasterTableMenuItems(m_viewMan->addSubMenu(0, "Master Table", nullptr, false));
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

void ZT_View_AbstractTableControl::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                                  void* data) {
    // A delete-all pane deleted in the editor (freed when its deletion
    // leaves the undo history) is no longer shown or written.
    if (id == ZT_ViewMessage_ControlRemoved && sender != nullptr &&
        sender == static_cast<ZT_Object*>(m_deleteAllPane))
        m_deleteAllPane = nullptr;
    ZT_FontControl::receiveMessage(sender, id, argument, data);
}

bool ZT_View_AbstractTableControl::menuCommand(const vec2& point, int32_t value, int32_t index,
                                               ZT_MenuItem* item) {
    assertEditorThread();
    if (index == 0 || item == nullptr) return true;
    if (value != ZT_MenuValue::GuiEdit)
        return ZT_FontControl::menuCommand(point, value, index, item);
    const int32_t command = ZT_ControlMenus::itemCommand(item);
    const int32_t argument = ZT_ControlMenus::itemArgument(item);
    bool handled = true;
    if (command == ZT_MenuCommand::Action) {
        linkToMaster(static_cast<ZT_View_AbstractTableControl*>(item->data));
        return true;
    }
    if (command == ZT_MenuCommand::Object && argument == 0) {
        m_deleteAllPane = static_cast<ZT_ViewControl*>(item->data);
        return true;
    }
    if (command == ZT_EditCommand::SetFont && argument == 1 && item->data != nullptr) {
        m_fontSize = *static_cast<const float*>(item->data);
        ZT_STD::printv("oi, %s FontSize %f - %f", m_name, m_fontSize, m_fontSize);
        redraw();
        handled = ZT_ViewControl::menuCommand(point, value, index, item);
    } else if (command == ZT_EditCommand::SetFont && argument != 1) {
        setFont(static_cast<ZT_Font*>(item->data));
        redraw();
    } else {
        handled = ZT_ViewControl::menuCommand(point, value, index, item);
    }
    if (isInEditMode()) {
        layoutColumns();
        redraw();
    }
    return handled;
}
