// Chains of tables, paging, selection across a chain, the add-row and the
// paging actions of ZT_View_AbstractTableControl.
//
// A chain is a simple list head -> slave -> slave ...; every table shows
// the same data. Paging moves the whole chain by the head's
// maxDisplayedRows, so with more than one table consecutive pages overlap:
// what the second table showed moves into the head.
#include "ZT_View/Controls/Tables/ZT_View_AbstractTableControl.h"

#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cstring>

namespace {

class ZT_View_AbstractTable_NextPageAction : public View_ButtonAction {
public:
    explicit ZT_View_AbstractTable_NextPageAction(ZT_View_AbstractTableControl* table)
        : View_ButtonAction(table, "next Page", false), m_table(table) {}
    void perform() override { m_table->setPage(m_table->getPage() + 1); }

private:
    ZT_View_AbstractTableControl* m_table;
};

class ZT_View_AbstractTable_PreviousPageAction : public View_ButtonAction {
public:
    explicit ZT_View_AbstractTable_PreviousPageAction(ZT_View_AbstractTableControl* table)
        : View_ButtonAction(table, "previous Page", false), m_table(table) {}
    void perform() override { m_table->setPage(m_table->getPage() - 1); }

private:
    ZT_View_AbstractTableControl* m_table;
};

// Depth first from `c`: the control, its children, its next siblings.
template <typename F>
void tableWalkControls(ZT_ViewControl* c, const F& f) {
    for (; c != nullptr; c = c->getNextControl()) {
        f(c);
        tableWalkControls(c->getFirstChildControl(), f);
    }
}

}  // namespace

void ZT_View_AbstractTableControl::createButtonActions() {
    addButtonAction(std::make_unique<ZT_View_AbstractTable_NextPageAction>(this));
    addButtonAction(std::make_unique<ZT_View_AbstractTable_PreviousPageAction>(this));
}

int32_t ZT_View_AbstractTableControl::getMasterRowCount(ZT_View_AbstractTableControl* table) {
    if (table == nullptr) return 0;
    if (table->m_masterTable == nullptr) return (table->currentPage + 1) * table->maxDisplayedRows;
    return getMasterRowCount(table->m_masterTable) + table->maxDisplayedRows;
}

int32_t ZT_View_AbstractTableControl::masterRows() {
    return m_masterTable != nullptr ? getMasterRowCount(m_masterTable) : 0;
}

int32_t ZT_View_AbstractTableControl::displayRowToDataRow(int32_t place) {
    return masterRows() + place + scrollOffset;
}

int32_t ZT_View_AbstractTableControl::getNumberOfDisplayedRows() {
    const int32_t n = getNumberOfRows() - masterRows() + (m_showAddRow ? 1 : 0);
    return std::min(std::max(n, 0), maxDisplayedRows);
}

int32_t ZT_View_AbstractTableControl::getPage() {
    return m_masterTable != nullptr ? m_masterTable->getPage() : currentPage;
}

void ZT_View_AbstractTableControl::selectRow(int32_t place, bool clearMasters, bool clearSlaves) {
    assertEditorThread();
    selectedDisplayRow = place;
    selectedDataRow = place == -1 ? -1 : masterRows() + place + scrollOffset;
    if (clearMasters && m_masterTable != nullptr) m_masterTable->selectRow(-1, true, false);
    if (clearSlaves && m_slaveTable != nullptr) m_slaveTable->selectRow(-1, false, true);
    redraw();
}

int32_t ZT_View_AbstractTableControl::chainMaxPage() {
    int32_t capacity = 0;
    ZT_View_AbstractTableControl* last = this;
    for (ZT_View_AbstractTableControl* t = this; t != nullptr; t = t->m_slaveTable) {
        capacity += t->maxDisplayedRows;
        last = t;
    }
    const int32_t overflow = getNumberOfRows() - capacity + (last->m_showAddRow ? 1 : 0);
    if (overflow <= 0) return 0;
    return (overflow + last->maxDisplayedRows - 1) / last->maxDisplayedRows;
}

void ZT_View_AbstractTableControl::setPage(int32_t page) {
    assertEditorThread();
    if (m_masterTable != nullptr) {
        m_masterTable->setPage(page);
        return;
    }
    const int32_t old = currentPage;
    page = std::min(std::max(page, 0), chainMaxPage());
    currentPage = page;
    scrollOffset = maxDisplayedRows * page;
    if (page != old && m_slaveTable != nullptr) {
        // The selection moves with its rows: forward into the table before,
        // back into the table after; with nowhere to go it is dropped.
        for (ZT_View_AbstractTableControl* t = this; t != nullptr; t = t->m_slaveTable) {
            if (t->selectedDisplayRow < 0) continue;
            ZT_View_AbstractTableControl* receiver =
                page > old ? t->m_masterTable : t->m_slaveTable;
            const int32_t place = t->selectedDisplayRow;
            t->selectedDisplayRow = t->selectedDataRow = -1;
            if (receiver != nullptr) {
                receiver->selectedDisplayRow = place;
                receiver->selectedDataRow = receiver->masterRows() + place + receiver->scrollOffset;
            }
            break;
        }
        m_slaveTable->refreshForward();
    }
    redraw();
}

void ZT_View_AbstractTableControl::setShowAddRow(bool show) {
    assertEditorThread();
    const int32_t rows = getNumberOfRows();
    if (m_slaveTable != nullptr && rows - masterRows() >= maxDisplayedRows) {
        m_slaveTable->setShowAddRow(show);
        return;
    }
    m_showAddRow = show;
    if (m_masterTable == nullptr) {
        scrollOffset = rows == 0 ? 0 : std::max(0, rows + (show ? 1 : 0) - maxDisplayedRows);
    } else {
        ZT_View_AbstractTableControl* head = this;
        for (ZT_View_AbstractTableControl* t = m_masterTable; t != nullptr; t = t->m_masterTable) {
            t->updateRows();
            head = t;
        }
        head->setPage(head->chainMaxPage());
    }
    redraw();
}

void ZT_View_AbstractTableControl::refreshForward() {
    if (m_slaveTable != nullptr) m_slaveTable->refreshForward();
    redraw();
    updateRows();
}

void ZT_View_AbstractTableControl::refreshBackward() {
    if (m_masterTable != nullptr) m_masterTable->refreshBackward();
    redraw();
    updateRows();
}

bool ZT_View_AbstractTableControl::linkToMaster(ZT_View_AbstractTableControl* master) {
    assertEditorThread();
    // Refused: a table that is, directly or through others, its own master.
    for (ZT_View_AbstractTableControl* t = master; t != nullptr; t = t->m_masterTable) {
        if (t == this) {
            ZT_STD::printv("%s: master table %s refused, the chain would close a cycle", m_name,
                           master->getName());
            return false;
        }
    }
    // The former master forgets this table, so the chain stays a list.
    if (m_masterTable != nullptr && m_masterTable != master && m_masterTable->m_slaveTable == this)
        m_masterTable->setFollowerTable(nullptr);
    // A master that continues into another table already lets that one go:
    // a table has one slave.
    if (master != nullptr && master->m_slaveTable != nullptr && master->m_slaveTable != this) {
        ZT_STD::printv("%s: %s no longer continues %s", m_name, master->m_slaveTable->getName(),
                       master->getName());
        master->m_slaveTable->m_masterTable = nullptr;
        master->m_slaveTable->layoutColumns();
    }
    m_masterTable = master;
    if (master != nullptr) master->setSlaveTable(this);
    layoutColumns();
    if (master != nullptr) master->layoutColumns();
    redraw();
    return true;
}

void ZT_View_AbstractTableControl::addMasterTableMenuItems(int32_t subMenu) {
    if (m_viewMan == nullptr) return;
    const char* type = getTypeName();
    tableWalkControls(m_viewMan->getRootControl(), [&](ZT_ViewControl* c) {
        auto* table = dynamic_cast<ZT_View_AbstractTableControl*>(c);
        if (table == nullptr || table == this || type == nullptr ||
            table->getTypeName() == nullptr || std::strcmp(table->getTypeName(), type) != 0)
            return;
        const uint32_t flags = table == m_masterTable
                                   ? uint32_t{ZT_MenuItem::kCheckable | ZT_MenuItem::kChecked}
                                   : uint32_t{ZT_MenuItem::kCheckable};
        m_viewMan->addMenuItem(subMenu, ZT_MenuCommand::Action, table->getName(), nullptr,
                               flags | ZT_MenuItem::kOwnedText, table);
    });
}
