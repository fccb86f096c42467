// Two editors of one product in one process share the product's preference
// store. Controls deleted in one editor's GUI editor stay alive in its undo
// history and are freed when the editor closes and lets the history go;
// they must leave every entry they listened to by then, so that the other
// editor's changes reach only live controls (AddressSanitizer reports a
// freed listener being told).
#include <gtest/gtest.h>

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/ZT_ControlFactories.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "tests/ZT_View/Controls/ScriptEngineEditor.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestViewMan.h"

#include <boost/filesystem.hpp>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// One entry a control listens to, and the values it is set to in turn:
// its options, else two texts of our own.
struct ListenedEntry {
    std::string group, name, original;
    int32_t key = 0, kind = 0;
    std::vector<std::string> values;
};

std::vector<ListenedEntry> entriesControlsListenTo(ZT_PreferencesView& store) {
    std::vector<ListenedEntry> out;
    for (const auto* list : {&store.getPersistentEntries(), &store.getTransientEntries()})
        for (const auto& e : *list) {
            bool byControl = false;
            for (ZT_View_IPreferenceListener* l : e->listeners)
                byControl = byControl || dynamic_cast<ZT_ViewControl*>(l) != nullptr;
            if (!byControl) continue;
            ListenedEntry entry{e->group, e->name, e->value, e->key, e->kind, {}};
            for (const auto& option : e->options) entry.values.emplace_back(option.data());
            if (entry.values.empty()) entry.values = {"1", "0"};
            out.push_back(entry);
        }
    return out;
}

// The listener addresses the store would keep for `c` and its subtree.
void addListenerAddresses(ZT_ViewControl* c, std::set<const void*>& out) {
    for (; c != nullptr; c = c->getNextControl()) {
        out.insert(static_cast<const ZT_View_IPreferenceListener*>(c));
        addListenerAddresses(c->getFirstChildControl(), out);
    }
}

// Two open editors of one product: `doomed` is a control of the first.
struct FreedListenerEditors {
    ZT_ViewMan* first = nullptr;
    ZT_ViewMan* second = nullptr;
    ZT_ViewControl* doomed = nullptr;
    std::function<void()> closeFirst;
};

// A pane "Rack" of cable sockets, graphs and a slider, in each editor.
struct FreedRackEditors : FreedListenerEditors {
    ZT_Test::ScopedHome home;
    ZT_Test::ViewRig a{"TestProduct", 0.0f, true}, b{"TestProduct", 0.0f, true};
    FreedRackEditors() {
        ZT_ControlFactories::provideControlFactories();
        ZT_ViewControl* rack = nullptr;
        const auto build = [&rack](ZT_Test::TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect area = {0, 0, 300, 200};
            rack = v.createControl("Pane", &area);
            rack->setName("Rack");
            root->addControl(rack, ZT_ViewControl::kAllLayers, false);
            float x = 0;
            for (const char* type :
                 {"Wire Out", "Wire In", "Wire In", "DataGraph", "MultiDataGraph", "Slider"}) {
                const ZT_Rect r = {x, 10, 40, 40};
                x += 45;
                rack->addControl(v.createControl(type, &r), ZT_ViewControl::kAllLayers, false);
            }
        };
        first = &a.open(build);
        doomed = rack;
        second = &b.open(build);
        closeFirst = [this] { a.viewMan.reset(); };
    }
};

// The product's own editor twice, over two engines; "Oscillator 1" (a
// pane with cable sockets) is the first's doomed control.
struct FreedProductEditors : FreedListenerEditors {
    ZT_ControlsTest::ScriptEngineEditor a, b;
    static std::string script() {
        return ZT_Test::readFile(boost::filesystem::path(ZT_STAGED_PRODUCT_DATA) / "Scripts" /
                                 "Pulsemire.txt");
    }
    FreedProductEditors()
        : a(script(), ZT_STAGED_PRODUCT_DATA), b(script(), ZT_STAGED_PRODUCT_DATA) {
        first = a.vm.get();
        second = b.vm.get();
        doomed = dynamic_cast<ZT_ViewControl*>(
            ZT_ViewMan::findViewNode(first->getRootControl(), "Oscillator 1"));
        closeFirst = [this] { a.vm.reset(); };
    }
};

void expectNoFreedListenerIsTold(FreedListenerEditors& editors) {
    ASSERT_NE(editors.doomed, nullptr);
    ZT_PreferencesView* store = editors.second->getPreferencesStore();
    ASSERT_EQ(store, editors.first->getPreferencesStore()) << "one store for the product";
    std::set<const void*> doomed;
    addListenerAddresses(editors.doomed->getFirstChildControl(), doomed);
    doomed.insert(static_cast<const ZT_View_IPreferenceListener*>(editors.doomed));
    const std::vector<ListenedEntry> listened = entriesControlsListenTo(*store);
    bool doomedListens = false;
    for (const auto* list : {&store->getPersistentEntries(), &store->getTransientEntries()})
        for (const auto& e : *list)
            for (ZT_View_IPreferenceListener* l : e->listeners)
                doomedListens = doomedListens || doomed.count(l) != 0;
    ASSERT_TRUE(doomedListens) << "the deleted controls listen to the store";

    // Deleted in the first editor's GUI editor, then freed as it closes.
    editors.doomed->deleteWithUndo();
    editors.first->closeUndoGroup();
    editors.closeFirst();

    for (const auto* list : {&store->getPersistentEntries(), &store->getTransientEntries()})
        for (const auto& e : *list)
            for (ZT_View_IPreferenceListener* l : e->listeners)
                EXPECT_EQ(doomed.count(l), 0u)
                    << e->group << ":" << e->name << " keeps a freed one";
    for (const ListenedEntry& e : listened) {
        SCOPED_TRACE(e.group + ":" + e.name);
        for (const std::string& value : e.values)
            editors.second->setPreference(e.group.c_str(), e.name.c_str(), value.c_str(), e.key,
                                          e.kind, 0);
        editors.second->setPreference(e.group.c_str(), e.name.c_str(), e.original.c_str(), e.key,
                                      e.kind, 0);
    }
    editors.second->redrawAll();
}

}  // namespace

TEST(FreedPreferenceListeners, ARackDeletedInOneEditorIsToldNothingAfterItCloses) {
    FreedRackEditors editors;
    expectNoFreedListenerIsTold(editors);
}

TEST(FreedPreferenceListeners, TheProductsOscillatorPaneDeletedInOneEditorIsToldNothing) {
    FreedProductEditors editors;
    expectNoFreedListenerIsTold(editors);
}
