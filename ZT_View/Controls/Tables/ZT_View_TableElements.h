// The elements of a table (ZT_View_AbstractTableControl): columns, which
// draw one cell per row, toolbar buttons under the rows, and the
// interactions that give a cell or a button its mouse behaviour.
//
// Each element declares the script properties, colour slots and graphic
// slots it needs; the table gathers them into its own lists and writes the
// number of each slot into the element's index cell, so that an element
// asks its table for "its" colour or graphic by that number.
//
// A concrete table (the MIDI assignment table, the modulation table)
// subclasses the generic kinds here:
//   - a column: AbstractTableColumn (drawCell), or one of the generic
//     kinds (enum text, trigger button, float value bar, float text);
//   - a toolbar button: TableToolbarButton or its add-row / delete-all
//     kinds, which grey themselves out by the table's state;
//   - an interaction: a trigger (a click does one thing), a float drag,
//     an int drag or a value-chooser menu; the concrete interaction reads
//     and writes the table's data through getValue / setValue.
//
// Drags: the table sends a drag step to every interaction whose isPressed()
// holds, with the movement since the last step that changed something, so
// small movements add up until a value moves.
//
// Ownership: a table owns its columns and buttons, each owns its
// interaction. Everything lives and dies with the table.
//
// Thread contract: main (GUI) thread, like the table.
#pragma once

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZT_Colour;
class ZT_Context;
class ZT_View_AbstractTableControl;
class AbstractTableColumnInteraction;

// One colour or graphic an element needs: its slot name and the element's
// cell that receives the table's slot number (-1 until attached). The table
// keeps slot names of at most kMaxName characters; an element refuses a
// longer one (with a log line), so a name is never cut into another.
struct ZT_View_ElementSlot {
    static constexpr size_t kMaxName = 30;
    char name[32] = {};
    int32_t* index = nullptr;
};

class IView_GraphicInfoProvider {
public:
    virtual int32_t getNumberOfGraphics() = 0;
    virtual const ZT_View_ElementSlot* getGraphicInfo(int32_t n) = 0;

protected:
    ~IView_GraphicInfoProvider() = default;
};

class IView_ColourInfoProvider {
public:
    virtual int32_t getNumberOfColours() = 0;
    virtual const ZT_View_ElementSlot* getColourInfo(int32_t n) = 0;

protected:
    ~IView_ColourInfoProvider() = default;
};

class ZT_ViewControl_Element : public iView_PropertyInterface,
                               public IView_GraphicInfoProvider,
                               public IView_ColourInfoProvider {
public:
    virtual ~ZT_ViewControl_Element() = default;
    // Fills `list` with the element's property descriptors; the count.
    virtual int getPropertyDescriptors(ZT_PropertyDescriptor* list) = 0;
    int getPropertyList(ZT_PropertyDescriptor* list) override {
        return getPropertyDescriptors(list);
    }
    int32_t getNumberOfGraphics() override { return static_cast<int32_t>(m_graphics.size()); }
    const ZT_View_ElementSlot* getGraphicInfo(int32_t n) override;
    int32_t getNumberOfColours() override { return static_cast<int32_t>(m_colours.size()); }
    const ZT_View_ElementSlot* getColourInfo(int32_t n) override;

protected:
    void addGraphicEntry(const char* name, int32_t* index);
    void addColourEntry(const char* name, int32_t* index);

private:
    std::vector<ZT_View_ElementSlot> m_graphics;
    std::vector<ZT_View_ElementSlot> m_colours;
};

// A column: a header text, a width (a script property "width<name>") and
// a left edge the table's layout sets. columnId routes presses: -1 takes
// none, -2 acts as the scroll bar, concrete tables number theirs from 0.
class AbstractTableColumn : public ZT_ViewControl_Element {
public:
    // Logs when the name is empty (the name is the stem of the width
    // property).
    AbstractTableColumn(const char* name, int32_t alignment, int32_t columnId,
                        AbstractTableColumnInteraction* interaction);
    ~AbstractTableColumn() override;

    virtual AbstractTableColumnInteraction* getInteraction() { return m_interaction.get(); }
    virtual std::string getName() { return m_name; }
    virtual std::string getHeaderText() { return m_name; }
    virtual int32_t getColumnId() { return m_columnId; }
    virtual float getWidth() { return m_width; }
    virtual void setWidth(float width) { m_width = width; }
    virtual void setOffsetX(float x) { m_offsetX = x; }
    virtual float getOffsetX() { return m_offsetX; }
    virtual int32_t getAlignment() { return m_alignment; }
    virtual std::string getWidthPropertyName() { return "width" + m_name; }
    // Stores the table, runs onAttachToTable, then attaches the interaction.
    virtual void attachToTable(ZT_View_AbstractTableControl* table);
    virtual void onAttachToTable() {}
    // One cell; rowTop is relative to the table's top.
    virtual void drawCell(ZT_Context* context, int32_t dataRow, float rowTop, float rowHeight,
                          ZT_Colour* border, ZT_Colour* text, ZT_Colour* background) = 0;
    // The width property (10 to 350, default 100).
    int getPropertyDescriptors(ZT_PropertyDescriptor* list) override;

    ZT_View_AbstractTableControl* getTable() const { return m_table; }

    // A framed text cell of the table's row height at (offsetX, rowTop)
    // relative to the table; an alignment of 0 (left) moves the text half
    // a font size in. Null colours: no fill / the context's colour.
    static void drawTextCell(float offsetX, float rowTop, float width,
                             ZT_View_AbstractTableControl* table, ZT_Context* context,
                             const char* text, ZT_Colour* border, ZT_Colour* textColour,
                             ZT_Colour* background, int32_t alignment);

protected:
    std::string m_name;
    float m_width = 100.0f;
    float m_offsetX = 0.0f;
    int32_t m_columnId;
    int32_t m_alignment;
    ZT_View_AbstractTableControl* m_table = nullptr;
    std::unique_ptr<AbstractTableColumnInteraction> m_interaction;
};

// ---------------------------------------------------------------- interactions

// The mouse behaviour of a column's cells or of a toolbar button. `row` is
// the data row of the last press (a double click acts on it).
class AbstractTableColumnInteraction {
public:
    virtual ~AbstractTableColumnInteraction() = default;
    virtual void onAttachToTable() {}
    virtual void attachToTable(ZT_View_AbstractTableControl* table);
    virtual bool isRowInactive(int32_t row) { return false; }
    // row = dataRow, pressed = true, then onMouseDown.
    virtual bool beginMouseDown(const vec2& point, uint32_t modifiers, int32_t dataRow);
    // The column's action; true asks the table for the drag.
    virtual bool onMouseDown(const vec2& point, uint32_t modifiers, int32_t dataRow) = 0;
    // True when the value changed.
    virtual bool onMouseDrag(const vec2& point, const vec2& delta) = 0;
    virtual void onMouseUp(const vec2& point) = 0;
    // pressed = false, then onMouseUp.
    virtual void endMouseUp(const vec2& point);
    virtual void reservedHook() = 0;
    virtual void resetValue(const vec2& point, uint32_t modifiers) = 0;
    // endMouseUp, then resetValue.
    virtual void onDoubleClick(const vec2& point, uint32_t modifiers);
    virtual bool isPressed() = 0;
    // A trigger acts on its press alone: the table never presses it a
    // second time for the second click of a double click.
    virtual bool isTrigger() const { return false; }

    ZT_View_AbstractTableControl* getTable() const { return m_table; }
    int32_t getRow() const { return m_row; }

protected:
    ZT_View_AbstractTableControl* m_table = nullptr;
    int32_t m_row = -1;
    bool m_pressed = false;
};

// A click does one thing; never dragged.
class AbstractTriggerColumnInteraction : public AbstractTableColumnInteraction {
public:
    bool onMouseDrag(const vec2&, const vec2&) override { return false; }
    void onMouseUp(const vec2&) override {}
    void reservedHook() override {}
    void resetValue(const vec2&, uint32_t) override {}
    bool isPressed() override { return false; }
    bool isTrigger() const override { return true; }
};

// A float cell dragged vertically (direction 0, upwards raises) or
// horizontally (1, rightwards raises). One unit of movement moves range x
// sensitivity / 100 (a hundredth of that with `fine`); movements below 0.2
// units add up until they reach it. The concrete onMouseDown caches the
// pressed row's range and default (cacheRow).
class DragFloatValueInteraction : public AbstractTableColumnInteraction {
public:
    virtual float getValue(int32_t row) = 0;
    virtual void setValue(int32_t row, float value) = 0;
    virtual float getMinValue(int32_t row) = 0;
    virtual float getMaxValue(int32_t row) = 0;
    virtual float getDefaultValue(int32_t row) = 0;

    bool onMouseDrag(const vec2& point, const vec2& delta) override;
    void onMouseUp(const vec2&) override {}
    void reservedHook() override {}
    // The cached default, except on the add-row.
    void resetValue(const vec2& point, uint32_t modifiers) override;
    bool isPressed() override { return m_pressed; }

    float sensitivity = 1.0f;
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f, range = 1.0f;
    bool fine = false;
    int32_t direction = 0;

protected:
    // Caches minimum, maximum, range and default of `row`.
    void cacheRow(int32_t row);
};

// An int cell: the value, the stored value, and the index of the name it
// shows.
class IntValueInteraction : public AbstractTableColumnInteraction {
public:
    virtual int32_t getValue(int32_t row) = 0;
    virtual void setValue(int32_t row, int32_t value) = 0;
    virtual int32_t getDisplayValue(int32_t row) = 0;
};

// An int dragged vertically: delta.y x sensitivity below 1 changes
// nothing (the movement adds up); upwards raises; within [minimum, maximum].
class DragIntValueInteraction : public IntValueInteraction {
public:
    DragIntValueInteraction(float sensitivity, int32_t minimum, int32_t maximum)
        : sensitivity(sensitivity), minimum(minimum), maximum(maximum) {}
    bool onMouseDown(const vec2&, uint32_t, int32_t) override { return true; }
    bool onMouseDrag(const vec2& point, const vec2& delta) override;
    void onMouseUp(const vec2&) override {}
    void reservedHook() override {}
    void resetValue(const vec2&, uint32_t) override {}
    bool isPressed() override { return m_pressed; }

    float sensitivity;
    int32_t minimum, maximum;
};

// An int chosen from a menu the concrete onMouseDown opens; the choice
// comes back to the table's menuCommand.
class ValueChooserMenuInteraction : public IntValueInteraction {
public:
    int32_t getDisplayValue(int32_t row) override { return getValue(row); }
    bool onMouseDrag(const vec2&, const vec2&) override { return false; }
    void onMouseUp(const vec2&) override {}
    void reservedHook() override {}
    void resetValue(const vec2&, uint32_t) override {}
    bool isPressed() override { return false; }
};

// ---------------------------------------------------------------- generic columns

// The name at index getDisplayValue(row) of an IntValueInteraction; an
// index outside the table (a hand-edited file) shows "?".
class GenericTableColumn_Enum : public AbstractTableColumn {
public:
    GenericTableColumn_Enum(const char* name, int32_t alignment, int32_t columnId,
                            IntValueInteraction* interaction, const char (*valueNames)[32],
                            int32_t valueCount);
    void drawCell(ZT_Context* context, int32_t dataRow, float rowTop, float rowHeight,
                  ZT_Colour* border, ZT_Colour* text, ZT_Colour* background) override;
    // The text a row shows.
    const char* cellText(int32_t dataRow);

protected:
    const char (*m_valueNames)[32];
    int32_t m_valueCount;
};

// A square button cell with the graphic of the slot named by the
// constructor; the layout keeps it square.
class GenericTableColumn_Trigger : public AbstractTableColumn {
public:
    GenericTableColumn_Trigger(const char* name, int32_t alignment, int32_t columnId,
                               AbstractTableColumnInteraction* interaction,
                               const char* graphicName);
    void drawCell(ZT_Context* context, int32_t dataRow, float rowTop, float rowHeight,
                  ZT_Colour* border, ZT_Colour* text, ZT_Colour* background) override;

protected:
    std::string m_graphicName;
    int32_t m_graphicIndex = -1;
};

class GenericTableColumn_NoHeaderTrigger : public GenericTableColumn_Trigger {
public:
    using GenericTableColumn_Trigger::GenericTableColumn_Trigger;
    std::string getHeaderText() override { return {}; }
};

// A value bar over a background graphic ("backGroundImageUni" for ranges
// from 0 up, "backGroundImageBi" for ranges around 0), with a marker
// triangle ("SliderHandle", or "SliderHandleNeutral" at the default).
class GenericTableColumn_FloatValueSlider : public AbstractTableColumn {
public:
    GenericTableColumn_FloatValueSlider(const char* name, int32_t alignment, int32_t columnId,
                                        DragFloatValueInteraction* interaction);
    void drawCell(ZT_Context* context, int32_t dataRow, float rowTop, float rowHeight,
                  ZT_Colour* border, ZT_Colour* text, ZT_Colour* background) override;
    // The width, then "valueBarHeightShrink" and "valueBarHeightYOffset".
    int getPropertyDescriptors(ZT_PropertyDescriptor* list) override;

    float valueBarHeightShrink = 5.0f;
    float valueBarHeightYOffset = 0.0f;

private:
    int32_t m_uniImage = -1, m_biImage = -1;
    int32_t m_handleNeutral = -1, m_handle = -1, m_valueMeter = -1;
};

// "%f" of the value, "-" for an inactive row.
class GenericTableColumn_FloatValueDisplay : public AbstractTableColumn {
public:
    GenericTableColumn_FloatValueDisplay(const char* name, int32_t alignment, int32_t columnId,
                                         DragFloatValueInteraction* interaction);
    void drawCell(ZT_Context* context, int32_t dataRow, float rowTop, float rowHeight,
                  ZT_Colour* border, ZT_Colour* text, ZT_Colour* background) override;

private:
    char m_text[64] = {};
};

// ---------------------------------------------------------------- toolbar buttons

// A button under the rows. Its x (relative to the table) and y (relative
// to the body top) come from the layout; its width and left gap
// ("width<text>", "offsetX<text>") are script properties. A non-zero
// offsetFlag gives the gap a default of 50, else 0.
class TableToolbarButton : public ZT_ViewControl_Element {
public:
    TableToolbarButton(const char* text, AbstractTableColumnInteraction* interaction,
                       int32_t offsetFlag);
    ~TableToolbarButton() override;

    virtual void attach(ZT_View_AbstractTableControl* table);
    // A framed text box one row high; inactive draws in the table's
    // inactive colours.
    virtual void draw(ZT_Context* context, float rowHeight, int32_t inactive, int32_t spare);
    virtual void onAttach() {}
    virtual float getX() { return m_x; }
    virtual float getY() { return m_y; }
    virtual float getHeight() { return m_height; }
    virtual float getWidth() { return m_width; }
    virtual std::string getText() { return m_text; }
    virtual float getOffsetX() { return m_offsetX; }
    virtual void setX(float x) { m_x = x; }
    virtual void setY(float y) { m_y = y; }
    virtual void setHeight(float h) { m_height = h; }
    virtual void setWidth(float w) { m_width = w; }
    virtual std::string getWidthPropertyName() { return "width" + m_text; }
    virtual std::string getOffsetXPropertyName() { return "offsetX" + m_text; }
    virtual AbstractTableColumnInteraction* getInteraction() { return m_interaction.get(); }
    int getPropertyDescriptors(ZT_PropertyDescriptor* list) override;

    ZT_View_AbstractTableControl* getTable() const { return m_table; }
    bool contains(float x, float y) {
        return x >= m_x && x <= m_x + m_width && y >= m_y && y <= m_y + m_height;
    }

protected:
    int32_t m_offsetFlag;
    float m_x = 0, m_y = 0, m_width = 100, m_height = 100, m_offsetX = 0;
    std::string m_text;
    std::unique_ptr<AbstractTableColumnInteraction> m_interaction;
    ZT_View_AbstractTableControl* m_table = nullptr;
};

// Greyed out while its table shows the add-row.
class TableToolbarAddRowButton : public TableToolbarButton {
public:
    using TableToolbarButton::TableToolbarButton;
    void draw(ZT_Context* context, float rowHeight, int32_t inactive, int32_t spare) override;
};

// Greyed out without a delete-all pane, while that pane is visible, or
// when the table has no rows.
class TableToolbarDeleteAllButton : public TableToolbarButton {
public:
    using TableToolbarButton::TableToolbarButton;
    void draw(ZT_Context* context, float rowHeight, int32_t inactive, int32_t spare) override;
};
