/*
 * Draws table cells and toolbar buttons, and turns presses, drags and double clicks into value
 * changes. On construction a column registers the graphic and colour names it needs, together with
 * pointers to its own index fields; drawing looks them up through those indices and leaves out or
 * replaces what is missing. Attaching hands the table pointer to a column or button and on to its
 * interaction, and has to come before drawing, which reads bounds, fonts and colours from the
 * table. A press records the row, a drag reads that row's value and writes a changed one back, and
 * a double click ends the press and resets the value.
 */
#include "ZT_View/Controls/Tables/ZT_View_TableElements.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Controls/Tables/ZT_View_AbstractTableControl.h"
#include "ZentrixFrame/ZT_Format.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_TextField.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// Descriptor names are cut to 30 characters.
void tableCopyPropertyName(char (&target)[32], const std::string& name) {
    // Clearing all 32 bytes first leaves at least two zero bytes behind the 30 copied ones, so the
    // name is terminated even when it is cut.
    std::memset(target, 0, sizeof target);
    std::memcpy(target, name.data(), std::min<size_t>(name.size(), 30));
}

// Builds the slot entry for a name, or returns nullopt when the name is too long. A null name
// counts as empty.
std::optional<ZT_View_ElementSlot> tableSlot(const char* name, int32_t* index) {
    // The reset comes before the length check, so a refused slot leaves its index at -1. The
    // drawing code tests for that and falls back instead of asking the table for a slot.
    if (index != nullptr) *index = -1;
    if (name == nullptr) name = "";
    if (std::strlen(name) > ZT_View_ElementSlot::kMaxName) {
        ZT_STD::printv("Error: table slot name longer than %d characters refused: %s",
                       int32_t(ZT_View_ElementSlot::kMaxName), name);
        return std::nullopt;
    }
    ZT_View_ElementSlot slot;
    ZT_copyTextField(slot.name, sizeof slot.name, name);
    slot.index = index;
    return slot;
}

}  // namespace

// ---------------------------------------------------------------- element

const ZT_View_ElementSlot* ZT_ViewControl_Element::getGraphicInfo(int32_t n) {
    // The pointer goes into the vector's storage, so a later addGraphicEntry can invalidate it. An
    // index out of range gives null.
    return n >= 0 && n < getNumberOfGraphics() ? &m_graphics[static_cast<size_t>(n)] : nullptr;
}

const ZT_View_ElementSlot* ZT_ViewControl_Element::getColourInfo(int32_t n) {
    return n >= 0 && n < getNumberOfColours() ? &m_colours[static_cast<size_t>(n)] : nullptr;
}

// Entries keep the order of registration. A refused name adds no entry, so the count covers
// accepted slots alone.
void ZT_ViewControl_Element::addGraphicEntry(const char* name, int32_t* index) {
    if (std::optional<ZT_View_ElementSlot> slot = tableSlot(name, index))
        m_graphics.push_back(*slot);
}

void ZT_ViewControl_Element::addColourEntry(const char* name, int32_t* index) {
    if (std::optional<ZT_View_ElementSlot> slot = tableSlot(name, index))
        m_colours.push_back(*slot);
}

// ---------------------------------------------------------------- column

AbstractTableColumn::AbstractTableColumn(const char* name, int32_t alignment, int32_t columnId,
                                         AbstractTableColumnInteraction* interaction)
    : m_name(name != nullptr ? name : ""),
      m_columnId(columnId),
      m_alignment(alignment),
      m_interaction(interaction) {
    // An empty name is only logged and the column is still built. Its width property is then
    // called just "width", which a second nameless column would share unless getWidthPropertyName
    // is overridden.
    if (m_name.empty())
        ZT_STD::printv(
            "if you want to define a column without header/headline. you should override "
            "getWidthPropertyName as the name is defining the with propertys name.");
}

// The header has only forward-declared the interaction type where it defines the column. The
// destructor, which deletes m_interaction, is therefore defined here, where that type is complete.
AbstractTableColumn::~AbstractTableColumn() = default;

void AbstractTableColumn::attachToTable(ZT_View_AbstractTableControl* table) {
    // The table is stored before the hook runs, so that onAttachToTable can already use it. A
    // column without an interaction is allowed.
    m_table = table;
    onAttachToTable();
    if (m_interaction) m_interaction->attachToTable(table);
}

int AbstractTableColumn::getPropertyDescriptors(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeFloat("", &m_width, 10, 350, 100, 1);
    // The name is built at run time, so it is written over the empty one given to makeFloat. The
    // cut at 30 leaves 25 characters after "width": two columns whose names agree in their first
    // 25 characters get the same property name.
    tableCopyPropertyName(list[0].name, getWidthPropertyName());
    return 1;
}

void AbstractTableColumn::drawTextCell(float offsetX, float rowTop, float width,
                                       ZT_View_AbstractTableControl* table, ZT_Context* context,
                                       const char* text, ZT_Colour* border, ZT_Colour* textColour,
                                       ZT_Colour* background, int32_t alignment) {
    const ZT_Rect b = table->getBounds();
    const float fontSize = table->getFontSize();
    const float rowUnit = table->getRowUnit();
    // With a width of 100 the frame runs from 0.5 to 99.5 and the fill below from 1 to 99, half a
    // unit inside the frame on each side. The height comes from the table's row unit, not from the
    // caller.
    ZT_Rect cell = {b.x + offsetX + 0.5f, b.y + rowTop + 0.5f, width - 1, rowUnit - 1};
    if (background != nullptr) {
        ZT_Rect fill = {b.x + offsetX + 1, b.y + rowTop + 1, width - 2, rowUnit - 2};
        context->setColour(background);
        context->fillRect(&fill);
    }
    context->setColour(border);
    context->strokeRect(&cell, 1.0f);
    ZT_Rect t = {b.x + offsetX, b.y + rowTop + table->getFontVOffset(), width, 1.1f * fontSize};
    // The box moves right and narrows by the same amount, so its right edge stays put: with font
    // size 12 the text starts 6 units in and the box is 6 units narrower.
    if (alignment == 0) {
        t.x += 0.5f * fontSize;
        t.w -= 0.5f * fontSize;
    }
    context->setColour(textColour);
    context->drawTextNative(text != nullptr ? text : "", &t, alignment, table->getFontVAlignment());
}

// ---------------------------------------------------------------- interactions

void AbstractTableColumnInteraction::attachToTable(ZT_View_AbstractTableControl* table) {
    m_table = table;
    onAttachToTable();
}

// Row and pressed state are set before onMouseDown, so the concrete handler can rely on both. The
// pressed state stays set whatever the handler returns, until endMouseUp clears it.
bool AbstractTableColumnInteraction::beginMouseDown(const vec2& point, uint32_t modifiers,
                                                    int32_t dataRow) {
    m_row = dataRow;
    m_pressed = true;
    return onMouseDown(point, modifiers, dataRow);
}

void AbstractTableColumnInteraction::endMouseUp(const vec2& point) {
    m_pressed = false;
    onMouseUp(point);
}

// Ending the press first stops isPressed() from reporting a drag while the value is reset. No row
// is passed on: resetValue works on m_row, so a beginMouseDown must have come before.
void AbstractTableColumnInteraction::onDoubleClick(const vec2& point, uint32_t modifiers) {
    endMouseUp(point);
    resetValue(point, modifiers);
}

// Drags and resets use these copies, not the getters, so a press has to refresh them for its row.
// Otherwise the limits and default of an earlier row, or the initial 0 to 1, would apply.
void DragFloatValueInteraction::cacheRow(int32_t row) {
    minimum = getMinValue(row);
    maximum = getMaxValue(row);
    range = maximum - minimum;
    defaultValue = getDefaultValue(row);
}

bool DragFloatValueInteraction::onMouseDrag(const vec2& point, const vec2& delta) {
    float d = 0.0f;
    // The step is subtracted further down, so a positive delta.y lowers the value, and delta.x is
    // negated to make rightward movement raise it. Any other direction is logged and leaves d at
    // 0, which ends in "no change".
    if (direction == 0)
        d = delta.y;
    else if (direction == 1)
        d = -delta.x;
    else
        ZT_STD::printv("DragFloatValueInteraction::onMouseDrag: you forgot something here");
    if (std::fabs(d) < 0.2f) return false;
    // With a range of 200, sensitivity 1 and a delta.y of -5 the step is -5 * 2 = -10, so a value
    // of 20 becomes 30. With fine set the step is -0.1 and the value becomes 20.1.
    float step = d * (range / 100.0f) * sensitivity;
    if (fine) step *= 0.01f;
    const float current = getValue(m_row);
    const float next = std::min(std::max(current - step, minimum), maximum);
    // At a limit the clamped value equals the current one, so setValue is not called and the drag
    // reports no change.
    if (next == current) return false;
    setValue(m_row, next);
    return true;
}

void DragFloatValueInteraction::resetValue(const vec2&, uint32_t) {
    if (m_table == nullptr) return;
    // The add-row is numbered one past the last data row: with 4 rows the data rows are 0 to 3 and
    // the add-row is 4. It is skipped here because it has no stored row to write to.
    if (m_table->isShowAddRow() && m_row == m_table->getNumberOfRows()) return;
    setValue(m_row, defaultValue);
}

// Moves the value by whole steps, without scaling by the range as the float drag does. Only
// vertical movement counts.
bool DragIntValueInteraction::onMouseDrag(const vec2& point, const vec2& delta) {
    const float x = delta.y * sensitivity;
    if (std::fabs(x) < 1.0f) return false;
    const int32_t current = getValue(m_row);
    // Truncation goes towards zero, so both directions behave alike. With sensitivity 0.5 a
    // delta.y of -5 gives x = -2.5, cut to -2, and a value of 10 becomes 12.
    int32_t next = current - static_cast<int32_t>(std::trunc(x));
    next = std::min(std::max(next, minimum), maximum);
    if (next == current) return false;
    setValue(m_row, next);
    return true;
}

// ---------------------------------------------------------------- generic columns

GenericTableColumn_Enum::GenericTableColumn_Enum(const char* name, int32_t alignment,
                                                 int32_t columnId, IntValueInteraction* interaction,
                                                 const char (*valueNames)[32], int32_t valueCount)
    : AbstractTableColumn(name, alignment, columnId, interaction),
      m_valueNames(valueNames),
      m_valueCount(valueCount) {}

// The cast relies on the constructor, which accepts only an IntValueInteraction; an override of
// getInteraction must keep to that type. Without an interaction the index is -1 and the cell shows
// "?". The name array is not copied, so it must outlive the column.
const char* GenericTableColumn_Enum::cellText(int32_t dataRow) {
    auto* interaction = static_cast<IntValueInteraction*>(getInteraction());
    const int32_t i = interaction != nullptr ? interaction->getDisplayValue(dataRow) : -1;
    if (m_valueNames == nullptr || i < 0 || i >= m_valueCount) return "?";
    return m_valueNames[i];
}

void GenericTableColumn_Enum::drawCell(ZT_Context* context, int32_t dataRow, float rowTop,
                                       float rowHeight, ZT_Colour* border, ZT_Colour* text,
                                       ZT_Colour* background) {
    drawTextCell(m_offsetX, rowTop, m_width, m_table, context, cellText(dataRow), border, text,
                 background, m_alignment);
}

GenericTableColumn_Trigger::GenericTableColumn_Trigger(const char* name, int32_t alignment,
                                                       int32_t columnId,
                                                       AbstractTableColumnInteraction* interaction,
                                                       const char* graphicName)
    : AbstractTableColumn(name, alignment, columnId, interaction),
      m_graphicName(graphicName != nullptr ? graphicName : "") {
    // The slot keeps the address of m_graphicIndex, so the column must stay where it was built for
    // as long as the table may write the index.
    addGraphicEntry(m_graphicName.c_str(), &m_graphicIndex);
}

void GenericTableColumn_Trigger::drawCell(ZT_Context* context, int32_t dataRow, float rowTop,
                                          float rowHeight, ZT_Colour* border, ZT_Colour* text,
                                          ZT_Colour* background) {
    const ZT_Rect b = m_table->getBounds();
    // Both sides come from m_width, not from the row height, so the column's width sets the size
    // of the button.
    ZT_Rect square = {b.x + m_offsetX + 0.5f, b.y + rowTop + 0.5f, m_width - 1, m_width - 1};
    context->setColour(border);
    context->strokeRect(&square, 1.0f);
    // An index of -1 and a null graphic both lead to the cross below.
    if (ZT_Graphic* g = m_graphicIndex >= 0 ? m_table->getGraphic(m_graphicIndex) : nullptr) {
        g->paintSimple(context, &square, 1.0f);
        return;
    }
    // Without a graphic the cell draws a cross in the text colour, so that
    // a skin without images still shows a button.
    const float inset = 0.3f * square.w;
    // With a square of 20 units the inset is 6, so the cross spans 6 to 14 in both directions.
    vec2 from = {square.x + inset, square.y + inset};
    vec2 to = {square.x + square.w - inset, square.y + square.h - inset};
    vec2 from2 = {from.x, to.y}, to2 = {to.x, from.y};
    context->setColour(text);
    context->drawLine(&from, &to, 1.5f);
    context->drawLine(&from2, &to2, 1.5f);
}

GenericTableColumn_FloatValueSlider::GenericTableColumn_FloatValueSlider(
    const char* name, int32_t alignment, int32_t columnId, DragFloatValueInteraction* interaction)
    : AbstractTableColumn(name, alignment, columnId, interaction) {
    // Both backgrounds are registered up front, because drawCell picks one for each row by the
    // sign of that row's minimum.
    addGraphicEntry("backGroundImageUni", &m_uniImage);
    addGraphicEntry("backGroundImageBi", &m_biImage);
    addColourEntry("SliderHandleNeutral", &m_handleNeutral);
    addColourEntry("SliderHandle", &m_handle);
    addColourEntry("ValueMeter", &m_valueMeter);
}

int GenericTableColumn_FloatValueSlider::getPropertyDescriptors(ZT_PropertyDescriptor* list) {
    const int n = AbstractTableColumn::getPropertyDescriptors(list);
    // The base class fills list[0] and returns 1, so these two land in list[1] and list[2]. The
    // caller's list needs room for three.
    list[n] = ZT_PropertyDescriptor::makeFloat("valueBarHeightShrink", &valueBarHeightShrink, 0, 20,
                                               5, 0.1f);
    list[n + 1] = ZT_PropertyDescriptor::makeFloat("valueBarHeightYOffset", &valueBarHeightYOffset,
                                                   -10, 10, 0, 0.1f);
    return n + 2;
}

// Paints from back to front: fill, frame, background graphic, value bar, marker. The interaction
// is used without a null check, so this column must be given one.
void GenericTableColumn_FloatValueSlider::drawCell(ZT_Context* context, int32_t dataRow,
                                                   float rowTop, float rowHeight, ZT_Colour* border,
                                                   ZT_Colour* text, ZT_Colour* background) {
    auto* interaction = static_cast<DragFloatValueInteraction*>(getInteraction());
    const float value = interaction->getValue(dataRow);
    const float def = interaction->getDefaultValue(dataRow);
    const float minimum = interaction->getMinValue(dataRow);
    const float maximum = interaction->getMaxValue(dataRow);
    const bool bipolar = minimum < 0.0f;
    // p is the position along the bar, from 0 to 1. For 0 to 200 a value of 50 gives 0.25. A range
    // starting below 0 is scaled by its maximum alone, with 0 in the middle: for -1 to 1 a value
    // of 0.5 gives 0.75.
    float p = bipolar ? value / maximum * 0.5f + 0.5f : (value - minimum) / (maximum - minimum);
    // An empty range divides by zero and yields NaN or infinity, which would spoil the coordinates
    // below.
    if (!std::isfinite(p)) p = 0.0f;
    auto colourAt = [&](int32_t slot) { return slot >= 0 ? m_table->getColour(slot) : nullptr; };
    ZT_Colour* handle = colourAt(m_handle);
    // The marker is 7 units wide, so 3.5 on each side keeps it inside the cell at both ends of the
    // range. Without a handle colour there is no marker and the bar uses the full width.
    const float inset = handle != nullptr ? 3.5f : 0.0f;
    const ZT_Rect b = m_table->getBounds();
    ZT_Rect cell = {b.x + m_offsetX + 0.5f, b.y + rowTop + 0.5f, m_width - 1, rowHeight - 1};
    if (background != nullptr) {
        ZT_Rect fill = {cell.x + 0.5f, cell.y + 0.5f, cell.w - 1, cell.h - 1};
        context->setColour(background);
        context->fillRect(&fill);
    }
    context->setColour(border);
    context->strokeRect(&cell, 1.0f);
    ZT_Rect area = {cell.x + inset, cell.y, cell.w - 2 * inset, cell.h};
    const int32_t imageSlot = bipolar ? m_biImage : m_uniImage;
    if (ZT_Graphic* g = imageSlot >= 0 ? m_table->getGraphic(imageSlot) : nullptr)
        g->paintSimple(context, &area, 1.0f);
    // drawTextCell repeats fill and frame, so a given background is painted over the graphic
    // before the dash is drawn. The early return leaves out bar and marker.
    if (interaction->isRowInactive(dataRow)) {
        drawTextCell(m_offsetX, rowTop, m_width, m_table, context, "-", border, text, background,
                     m_alignment);
        return;
    }
    // A row height of 25 gives a cell height of 24; with a shrink of 5, s is 5.5 and the bar is 13
    // high. The Y offset moves the bar without changing its height.
    const float s = valueBarHeightShrink + 0.5f;
    ZT_Rect bar = {area.x, cell.y + s + valueBarHeightYOffset, p * area.w, cell.h - 2 * s};
    // The bar grows from the middle towards the value. With an area 100 wide, p = 0.25 gives a bar
    // from 25 to 50 and p = 0.75 one from 50 to 75; p = 0.5 gives width 0.
    if (bipolar) {
        if (p <= 0.5f) {
            bar.x = area.x + p * area.w;
            bar.w = (0.5f - p) * area.w;
        } else {
            bar.x = area.x + 0.5f * area.w;
            bar.w = (p - 0.5f) * area.w;
        }
    }
    if (ZT_Colour* meter = colourAt(m_valueMeter)) {
        context->setColour(meter);
        context->fillRect(&bar);
    }
    if (handle != nullptr) {
        // The same p places the marker, so its tip sits at the value end of the bar. The
        // comparison with the default is exact: the smallest difference already selects the normal
        // handle colour.
        const float px = area.x + p * area.w;
        vec2 triangle[3] = {{px - 3.5f, cell.y}, {px, cell.y + cell.h * 0.5f}, {px + 3.5f, cell.y}};
        ZT_Colour* marker = value != def ? handle : colourAt(m_handleNeutral);
        context->setColour(marker);
        context->fillPath(triangle, 3);
    }
}

GenericTableColumn_FloatValueDisplay::GenericTableColumn_FloatValueDisplay(
    const char* name, int32_t alignment, int32_t columnId, DragFloatValueInteraction* interaction)
    : AbstractTableColumn(name, alignment, columnId, interaction) {}

void GenericTableColumn_FloatValueDisplay::drawCell(ZT_Context* context, int32_t dataRow,
                                                    float rowTop, float rowHeight,
                                                    ZT_Colour* border, ZT_Colour* text,
                                                    ZT_Colour* background) {
    auto* interaction = static_cast<DragFloatValueInteraction*>(getInteraction());
    // The buffer is shared by all rows and rewritten for each cell, so its text must be drawn
    // before the next call. The longest finite float takes 47 characters in "%f" (sign, 39 digits,
    // point, 6 decimals), which fits the 64 bytes.
    if (interaction->isRowInactive(dataRow))
        std::strcpy(m_text, "-");
    else
        ZT_STD::snprintv(m_text, sizeof m_text, "%f", interaction->getValue(dataRow));
    drawTextCell(m_offsetX, rowTop, m_width, m_table, context, m_text, border, text, background,
                 m_alignment);
}

// ---------------------------------------------------------------- toolbar buttons

TableToolbarButton::TableToolbarButton(const char* text,
                                       AbstractTableColumnInteraction* interaction,
                                       int32_t offsetFlag)
    : m_offsetFlag(offsetFlag), m_text(text != nullptr ? text : ""), m_interaction(interaction) {}

TableToolbarButton::~TableToolbarButton() = default;

// Must run before draw, which dereferences m_table. As with columns, the table is stored before
// the hook and the interaction comes last.
void TableToolbarButton::attach(ZT_View_AbstractTableControl* table) {
    m_table = table;
    onAttach();
    if (m_interaction) m_interaction->attachToTable(table);
}

int TableToolbarButton::getPropertyDescriptors(ZT_PropertyDescriptor* list) {
    list[0] = ZT_PropertyDescriptor::makeFloat("", &m_width, 1, 200, 100, 1);
    tableCopyPropertyName(list[0].name, getWidthPropertyName());
    list[1] =
        ZT_PropertyDescriptor::makeFloat("", &m_offsetX, 1, 200, m_offsetFlag != 0 ? 50 : 0, 1);
    // "offsetX" takes 7 of the 30 characters, so only the first 23 of the button text tell these
    // names apart.
    tableCopyPropertyName(list[1].name, getOffsetXPropertyName());
    return 2;
}

void TableToolbarButton::draw(ZT_Context* context, float rowHeight, int32_t inactive,
                              int32_t spare) {
    ZT_View_AbstractTableControl& t = *m_table;
    // Exactly 1 selects the inactive colours; any other value draws the button as active.
    ZT_Colour* border = inactive == 1 ? t.borderInactiveColour() : t.borderColour();
    ZT_Colour* text = inactive == 1 ? t.textInactiveColour() : t.textColour();
    ZT_Colour* background = inactive == 1 ? t.backgroundInactiveColour() : t.backgroundColour();
    const ZT_Rect b = t.getBounds();
    const float fontSize = t.getFontSize();
    // m_y counts from the body top, so the header offset is added: bounds at 10, a header offset
    // of 30 and m_y = 100 put the button at 140.
    const float top = b.y + t.headerOffsetY + m_y;
    // The drawn height is rowHeight, while contains() tests m_height, so the layout has to set
    // both alike for the clickable area to match the picture.
    ZT_Rect cell = {b.x + m_x + 0.5f, top + 0.5f, m_width - 1, rowHeight - 1};
    if (background != nullptr) {
        ZT_Rect fill = {cell.x + 0.5f, cell.y + 0.5f, cell.w - 1, cell.h - 1};
        context->setColour(background);
        context->fillRect(&fill);
    }
    context->setColour(border);
    context->strokeRect(&cell, 1.0f);
    ZT_Rect r = {b.x + m_x, top + t.getFontVOffset(), m_width, 1.1f * fontSize};
    context->setColour(text);
    context->drawTextNative(m_text.c_str(), &r, 1, t.getFontVAlignment());
}

void TableToolbarAddRowButton::draw(ZT_Context* context, float rowHeight, int32_t inactive,
                                    int32_t spare) {
    // The caller's inactive flag is replaced by the table's state. This affects the colours only;
    // the interaction is not told.
    TableToolbarButton::draw(context, rowHeight, m_table->isShowAddRow() ? 1 : 0, spare);
}

void TableToolbarDeleteAllButton::draw(ZT_Context* context, float rowHeight, int32_t inactive,
                                       int32_t spare) {
    ZT_ViewControl* pane = m_table->getDeleteAllPane();
    // The null test must stay first, because the visibility test dereferences the pane. As in the
    // add-row button, the caller's inactive flag is ignored.
    const bool off = pane == nullptr || pane->isVisible(false) || m_table->getNumberOfRows() == 0;
    TableToolbarButton::draw(context, rowHeight, off ? 1 : 0, spare);
}
