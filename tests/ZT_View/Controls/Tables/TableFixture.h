// A table over fixture rows for the table framework's tests and benches:
// one column of each generic kind (enum text, float value bar, float text,
// trigger) and the two generic toolbar buttons. Each row is a mode index
// into three names, a value in -1..1 (default 0) and a count of its
// trigger's clicks; the add-row edits `pending`.
#pragma once

#include "ZT_View/Controls/Tables/ZT_View_AbstractTableControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include <vector>

namespace ZT_TableTest {

struct FixtureRow {
    int32_t mode = 0;
    float value = 0.0f;
    int32_t clicks = 0;
};

class FixtureTable;

// The row's mode indexes this array, so valid modes are 0 to 2. The upper bound 2 in
// FixtureModeInteraction and the count 3 given to the "Mode" column repeat its size and must
// change along with it.
inline const char kFixtureModes[3][32] = {"alpha", "beta", "gamma"};

class FixtureModeInteraction : public DragIntValueInteraction {
public:
    FixtureModeInteraction() : DragIntValueInteraction(0.25f, 0, 2) {}
    int32_t getValue(int32_t row) override;
    void setValue(int32_t row, int32_t value) override;
    int32_t getDisplayValue(int32_t row) override { return getValue(row); }
};

class FixtureValueInteraction : public DragFloatValueInteraction {
public:
    float getValue(int32_t row) override;
    void setValue(int32_t row, float value) override;
    float getMinValue(int32_t) override { return -1.0f; }
    float getMaxValue(int32_t) override { return 1.0f; }
    float getDefaultValue(int32_t) override { return 0.0f; }
    bool onMouseDown(const vec2&, uint32_t modifiers, int32_t row) override {
        cacheRow(row);
        // Only bit 0 of the modifiers counts: 3 & 1 is 1 and gives a fine drag, 2 & 1 is 0 and
        // does not. The flag is assigned on each press, so a fine drag does not carry over to the
        // next one.
        fine = (modifiers & 1) != 0;
        return true;
    }
};

class FixtureTriggerInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const vec2&, uint32_t, int32_t row) override;
};

class FixtureAddInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const vec2&, uint32_t, int32_t) override;
};

class FixtureDeleteAllInteraction : public AbstractTriggerColumnInteraction {
public:
    bool onMouseDown(const vec2&, uint32_t, int32_t) override {
        // A press is only counted; the rows stay as they are, so a test can check the button
        // without losing its fixture.
        ++presses;
        return false;
    }
    int32_t presses = 0;
};

class FixtureTable : public ZT_View_AbstractTableControl {
public:
    // The base constructor runs before `rows` points at `ownRows`, so work that may ask for rows
    // belongs in the body. "Amount" and "Value" have separate interaction objects but read and
    // write the same row value, so an edit in one column shows in the other.
    explicit FixtureTable(ZT_ViewMan* vm, const ZT_Rect& bounds)
        : ZT_View_AbstractTableControl(
              vm, &bounds,
              {new GenericTableColumn_Enum("Mode", 1, 0, new FixtureModeInteraction, kFixtureModes,
                                           3),
               new GenericTableColumn_FloatValueSlider("Amount", 1, 1, new FixtureValueInteraction),
               new GenericTableColumn_FloatValueDisplay("Value", 2, 2, new FixtureValueInteraction),
               new GenericTableColumn_NoHeaderTrigger("Hit", 1, 3, new FixtureTriggerInteraction,
                                                      "HitIcon")},
              {new TableToolbarAddRowButton("Add", new FixtureAddInteraction, 0),
               new TableToolbarDeleteAllButton("Clear", new FixtureDeleteAllInteraction, 1)}) {
        nameAfterType("FixtureTable");
        // Index 1 is the "Clear" button in the list above. The cast is unchecked, so reordering
        // the toolbar buttons means changing this index too.
        deleteAll =
            static_cast<FixtureDeleteAllInteraction*>(getToolbarButtons()[1]->getInteraction());
        createButtonActions();
        layoutColumns();
    }
    const char* getTypeName() const override { return "FixtureTable"; }
    int32_t getNumberOfRows() override { return static_cast<int32_t>(rows->size()); }
    void updateRows() override { ++updates; }
    // An index at or past the end gives `pending`: with two rows, row(2) is the add-row. Negative
    // indices are not caught, so callers must pass 0 or more.
    FixtureRow& row(int32_t i) { return i < getNumberOfRows() ? (*rows)[i] : pending; }
    // The first column's width property, for layouts of several widths.
    void setColumnWidths(float mode, float amount, float value) {
        getColumns()[0]->setWidth(mode);
        getColumns()[1]->setWidth(amount);
        getColumns()[2]->setWidth(value);
        // Laid out once, after all three widths are set; the "Hit" column keeps its own width.
        layoutColumns();
    }

    // Shared by the tables of a chain.
    std::vector<FixtureRow>* rows = &ownRows;
    // The default target of `rows`. A table whose `rows` is pointed at another table's vector
    // leaves this one unused, and that other vector must outlive it.
    std::vector<FixtureRow> ownRows;
    FixtureRow pending;
    int32_t updates = 0;
    FixtureDeleteAllInteraction* deleteAll = nullptr;
};

// Unchecked downcast: the fixture interactions may only be attached to a FixtureTable. They are
// defined down here because they need the complete class.
inline FixtureTable& fixtureTableOf(ZT_View_AbstractTableControl* t) {
    return *static_cast<FixtureTable*>(t);
}
inline int32_t FixtureModeInteraction::getValue(int32_t row) {
    return fixtureTableOf(m_table).row(row).mode;
}
inline void FixtureModeInteraction::setValue(int32_t row, int32_t v) {
    // Stored without clamping; for the add-row's index the write lands in `pending`.
    fixtureTableOf(m_table).row(row).mode = v;
}
inline float FixtureValueInteraction::getValue(int32_t row) {
    return fixtureTableOf(m_table).row(row).value;
}
inline void FixtureValueInteraction::setValue(int32_t row, float v) {
    fixtureTableOf(m_table).row(row).value = v;
}
inline bool FixtureTriggerInteraction::onMouseDown(const vec2&, uint32_t, int32_t row) {
    ++fixtureTableOf(m_table).row(row).clicks;
    return false;
}
inline bool FixtureAddInteraction::onMouseDown(const vec2&, uint32_t, int32_t) {
    // Appends nothing to the rows; it only turns the add-row on.
    m_table->setShowAddRow(true);
    return false;
}

}  // namespace ZT_TableTest
