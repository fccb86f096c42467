// The product's preference store: sharing between editors, listeners,
// declarations of the view manager and of controls, what is saved, when,
// and how two processes sharing the file keep each other's changes.
#include <gtest/gtest.h>

#include "ZT_View/ZT_PreferenceDescriptor.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZentrixFrame/Files/ZT_FolderLocator.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;
using ZT_Test::TestControl;
using ZT_Test::TestViewMan;
using ZT_Test::ViewRig;

namespace {

// The product's preference file in the current HOME.
fs::path prefsStoreFile() {
    const ZT_OptionalPath folder = SFindDirectory(ZT_FolderType::MakerData, ZT_FolderDomain::User,
                                                  "Vorn", {}, {}, ZT_FolderCreateMode::AsIs);
    return folder ? *folder / "com.Vorn.TestProduct.Preferences.txt" : fs::path();
}

struct PrefsStoreListener : ZT_View_IPreferenceListener {
    explicit PrefsStoreListener(std::vector<std::string>* log, const char* tag)
        : log(log), tag(tag) {}
    void notifyPreferenceChanged(const char* name, const char* value) override {
        log->push_back(std::string(tag) + " " + name + "=" + value);
    }
    std::vector<std::string>* log;
    const char* tag;
};

// A test control that declares one preference of each scope and listens
// to two of them.
class PrefsStoreControl : public TestControl {
public:
    using TestControl::TestControl;
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
        auto* c = new PrefsStoreControl(viewMan, bounds);
        c->setFactory(&PrefsStoreControl::create);
        return c;
    }
    void getPreferenceDescriptors(std::vector<ZT_PreferenceDescriptor*>& d) override {
        static const char kOnOff[2][32] = {"off", "on"};
        static ZT_PreferenceDescriptor table[4] = {
            {"", "Glow", "on", 0, kPreferenceScopeType, 1, kOnOff, 2},
            {"", "Tint", "blue", 0, kPreferenceScopeInstance, 1, nullptr, 0},
            {"", "Speed", "3", 1, kPreferenceScopeAll, 1, nullptr, 0},
            {"", "Odd", "x", 0, 7, 1, nullptr, 0},  // no such scope: skipped
        };
        for (auto& e : table) d.push_back(&e);
    }
    bool wantsPreference(const char* name) override {
        return std::string(name) == "Glow" || std::string(name) == "Speed";
    }
    void notifyPreferenceChanged(const char* name, const char* value) override {
        told.push_back(std::string(name) + "=" + value);
    }
    void preferencesReloaded() override { ++reloads; }
    std::vector<std::string> told;
    int reloads = 0;
};

TEST(PreferencesStore, TwoEditorsOfAProductShareOneStore) {
    ZT_Test::ScopedHome home;
    ViewRig one, two;
    one.open();
    two.open();
    EXPECT_EQ(one.viewMan->getPreferencesStore(), two.viewMan->getPreferencesStore());
    one.viewMan->setPreference("AllViews", "KeyControl", "YES", 0, 1, 1);
    EXPECT_STREQ(two.viewMan->getPreference("AllViews", "KeyControl", 0), "YES");
    ViewRig other("OtherProduct");
    other.open();
    EXPECT_NE(other.viewMan->getPreferencesStore(), one.viewMan->getPreferencesStore());
}

TEST(PreferencesStore, ANewEntryTellsNobodyAndAChangeTellsEveryListenerInOrder) {
    ZT_Test::ScopedHome home;
    ViewRig rig;
    TestViewMan& vm = rig.open();
    std::vector<std::string> told;
    PrefsStoreListener first(&told, "first"), second(&told, "second");
    vm.setPreference("G", "N", "1", 5, 1, 0);
    vm.registerPreferenceListener("G", "N", 5, &first);
    vm.registerPreferenceListener("G", "N", 5, &second);
    vm.registerPreferenceListener("G", "N", 5, &first);  // no duplicate
    EXPECT_TRUE(told.empty());
    vm.setPreference("G", "N", "2", 5, 1, 0);
    EXPECT_EQ(told, (std::vector<std::string>{"first N=2", "second N=2"}));
    vm.storePreference("G", "N", "3", 5, 1, 0);  // not told
    EXPECT_EQ(told.size(), 2u);
    vm.setPreference("G", "N", "4", 6, 1, 0);  // another key: another entry
    EXPECT_STREQ(vm.getPreference("G", "N", 5), "3");
    EXPECT_STREQ(vm.getPreference("G", "N", 6), "4");
    vm.unregisterPreferenceListener("G", "N", 5, &first);
    vm.unregisterPreferenceListener("G", "N", 5, &second);

    ZT_Test::LogCapture log;
    vm.registerPreferenceListener("G", "Missing", 0, &first);
    vm.setPreferenceGUIInfo("G", "Missing", 0, nullptr);
    EXPECT_NE(log.text().find("registerListenerToPreference: why are you passing NULLs?"),
              std::string::npos);
    EXPECT_NE(log.text().find("no such prederence found: G Missing 0"), std::string::npos);
}

// An entry is found by group, name and key in either list, as a walk over
// the lists finds it: texts compare on their first 31 characters (what an
// entry keeps), exactly and case-sensitively otherwise.
TEST(PreferencesStore, LookUpsFindWhatAWalkOfTheListsFinds) {
    ZT_Test::ScopedHome home;
    ViewRig rig;
    ZT_PreferencesView& store = *rig.open().getPreferencesStore();
    const std::string longGroup(40, 'g'), longName = std::string(31, 'n') + "-tail";
    store.setPreference("Look", "Up", "p", 0, 1, 0, false);
    store.setPreference("Look", "Up", "t", 1, 2, 0, false);  // another key, transient
    store.setPreference("Look", "Down", "d", 0, 3, 0, false);
    store.setPreference(longGroup.c_str(), longName.c_str(), "long", 0, 1, 0, false);
    const auto walk = [&](const char* group, const char* name, int32_t key) {
        for (const auto* list : {&store.getPersistentEntries(), &store.getTransientEntries()})
            for (const auto& e : *list)
                if (e->key == key && std::strncmp(e->group, group, 31) == 0 &&
                    std::strncmp(e->name, name, 31) == 0)
                    return e.get();
        return static_cast<ZT_PreferenceEntry*>(nullptr);
    };
    struct Query {
        std::string group, name;
        int32_t key;
        const char* value;  // null: none
    };
    const Query queries[] = {
        {"Look", "Up", 0, "p"},
        {"Look", "Up", 1, "t"},
        {"Look", "Up", 2, nullptr},
        {"Look", "Down", 0, "d"},
        {"look", "Up", 0, nullptr},
        {"Look", "U", 0, nullptr},
        {"Look", "Upper", 0, nullptr},
        {"Loo", "Up", 0, nullptr},
        {longGroup, longName, 0, "long"},
        {longGroup.substr(0, 31), longName.substr(0, 31), 0, "long"},
        {longGroup.substr(0, 30), longName, 0, nullptr},
        {"", "", 0, nullptr},
    };
    for (const Query& q : queries) {
        ZT_PreferenceEntry* found = store.find(q.group.c_str(), q.name.c_str(), q.key);
        EXPECT_EQ(found, walk(q.group.c_str(), q.name.c_str(), q.key)) << q.group << " " << q.name;
        if (q.value == nullptr)
            EXPECT_EQ(found, nullptr) << q.group << " " << q.name << " " << q.key;
        else if (found != nullptr)
            EXPECT_STREQ(found->value, q.value);
        else
            ADD_FAILURE() << "not found: " << q.group << " " << q.name << " " << q.key;
    }
    // A long text sets the entry its first 31 characters name.
    store.setPreference(longGroup.c_str(), (longName + "-other").c_str(), "changed", 0, 1, 0,
                        false);
    EXPECT_STREQ(store.find(longGroup.c_str(), longName.c_str(), 0)->value, "changed");
}

// A listener that goes away leaves every entry it listened to, and only
// those lose it; one it had already left stays as it was.
TEST(PreferencesStore, AForgottenListenerLeavesEveryEntryItListenedTo) {
    ZT_Test::ScopedHome home;
    ViewRig rig;
    TestViewMan& vm = rig.open();
    ZT_PreferencesView& store = *vm.getPreferencesStore();
    std::vector<std::string> told;
    PrefsStoreListener gone(&told, "gone"), stays(&told, "stays");
    const char* names[] = {"A", "B", "C", "D"};
    for (const char* name : names) {
        vm.setPreference("F", name, "0", 0, name[0] == 'D' ? 2 : 1, 0);
        vm.registerPreferenceListener("F", name, 0, &gone);
        vm.registerPreferenceListener("F", name, 0, &stays);
    }
    vm.unregisterPreferenceListener("F", "B", 0, &gone);
    vm.registerPreferenceListener("F", "B", 0, &gone);  // back, now after `stays`
    vm.unregisterPreferenceListener("F", "C", 0, &gone);
    store.forgetListener(&gone);
    store.forgetListener(&gone);  // twice: nothing left to do
    for (const char* name : names) {
        const ZT_PreferenceEntry* entry = store.find("F", name, 0);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->listeners, (std::vector<ZT_View_IPreferenceListener*>{&stays})) << name;
        vm.setPreference("F", name, "1", 0, 1, 0);
    }
    EXPECT_EQ(told, (std::vector<std::string>{"stays A=1", "stays B=1", "stays C=1", "stays D=1"}));
    // Registered again after it was forgotten, it is told again.
    vm.registerPreferenceListener("F", "A", 0, &gone);
    vm.setPreference("F", "A", "2", 0, 1, 0);
    EXPECT_EQ(told.back(), "gone A=2");
    store.forgetListener(&gone);
}

TEST(PreferencesStore, TheViewManagerDeclaresItsPreferencesWithOptionsAndAsksTheEngine) {
    ZT_Test::ScopedHome home;
    ViewRig rig;
    TestViewMan& vm = rig.open();
    ZT_PreferencesView* store = vm.getPreferencesStore();
    ZT_PreferenceEntry* gamma = store->find("AllViews", "Graphics Gamma", 0);
    ASSERT_NE(gamma, nullptr);
    EXPECT_EQ(gamma->guiType, 2);
    ASSERT_EQ(gamma->optionCount(), 5);
    EXPECT_STREQ(gamma->options[4].data(), "darker");
    ZT_PreferenceEntry* control = store->find("AudioPrefs", "Control A Default", 0);
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->value, "CC 2 Breath");
    ASSERT_EQ(control->optionCount(), 120);
    EXPECT_STREQ(control->options[0].data(), "None");
    EXPECT_STREQ(control->options[11].data(), "CC 11 Expression");
    EXPECT_NE(store->find("PresetBrowser", "Consolidate Library", 0), nullptr);
    EXPECT_EQ(rig.door.count("sendInterComMessage AudioMan COM_REQUEST_AUDIO_PREF"), 2 * 6)
        << "six audio preferences, asked for by both rounds of applyPreferences";
    // With fewer than two skins there is no DefaultSkin.
    EXPECT_EQ(store->find("AllViews", "DefaultSkin", 0), nullptr);
}

// A skin list of 1 and of 21 scripts: DefaultSkin exists only with more
// than one, and offers at most 20.
TEST(PreferencesStore, DefaultSkinNeedsTwoSkinsAndOffersAtMostTwenty) {
    for (int skins : {1, 21}) {
        SCOPED_TRACE(skins);
        ZT_Test::ScopedHome home;
        ViewRig rig("TestProduct", 0.0f, true);
        std::string main = "// skins\n";
        for (int i = 0; i < skins; ++i)
            main += "ALTERNATIVE filename='Skin" + std::to_string(i) + ".txt' name='Skin " +
                    std::to_string(i) + "'\n";
        rig.writeScript("EditorSetup.txt", "// panes\n");
        rig.writeScript("TestProduct.txt", main);
        TestViewMan& vm = rig.openReadingScripts();
        ZT_PreferenceEntry* entry = vm.getPreferencesStore()->find("AllViews", "DefaultSkin", 0);
        std::vector<ZT_PreferenceDescriptor*> declared;
        vm.getPreferenceDescriptors(declared);
        if (skins == 1) {
            EXPECT_EQ(entry, nullptr);
            EXPECT_EQ(declared.size(), 11u);
        } else {
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->optionCount(), 20);
            ASSERT_EQ(declared.size(), 12u);
            EXPECT_STREQ(declared[0]->name, "DefaultSkin");
            EXPECT_STREQ(declared[0]->defaultValue, "Skin 0");
            // No default file: the product's own script is the default.
            EXPECT_STREQ(entry->value, "TestProduct.txt");
        }
    }
}

// Saved values reach the file at the next tick, once for a burst; kind 2
// is never written; the file is replaced whole (no temporary left).
TEST(PreferencesStore, SavedValuesAreWrittenOncePerTickAndTransientOnesNever) {
    ZT_Test::ScopedHome home;
    ViewRig rig;
    TestViewMan& vm = rig.open();
    vm.timerUpdate();
    const fs::path file = prefsStoreFile();
    const std::string before = fs::exists(file) ? ZT_Test::readFile(file) : "";
    vm.setPreference("AllViews", "KeyControl", "YES", 0, 1, 1);
    vm.setPreference("All", "MouseWheel Raster", "NO", 0, 1, 1);
    vm.setPreference("Scratch", "Temp", "gone", 0, 2, 1);
    EXPECT_EQ(fs::exists(file) ? ZT_Test::readFile(file) : "", before) << "nothing before the tick";
    EXPECT_TRUE(vm.getPreferencesStore()->isSavePending());
    const int32_t writesBefore = vm.getPreferencesStore()->getWriteCount();
    vm.timerUpdate();
    EXPECT_FALSE(vm.getPreferencesStore()->isSavePending());
    EXPECT_EQ(vm.getPreferencesStore()->getWriteCount(), writesBefore + 1) << "one write";
    const std::string text = ZT_Test::readFile(file);
    EXPECT_NE(text.find("value='AllViews:KeyControl:YES'"), std::string::npos);
    EXPECT_NE(text.find("value='All:MouseWheel Raster:NO'"), std::string::npos);
    EXPECT_EQ(text.find("Scratch"), std::string::npos);
    for (fs::directory_iterator it(file.parent_path()), end; it != end; ++it)
        EXPECT_NE(it->path().extension(), ".tmp") << it->path();
    const int32_t writes = vm.getPreferencesStore()->getWriteCount();
    vm.timerUpdate();  // nothing due: not written again
    EXPECT_EQ(vm.getPreferencesStore()->getWriteCount(), writes);
}

TEST(PreferencesStore, ValuesReadFromTheFileStayAndOnlyMissingOnesGetDefaults) {
    ZT_Test::ScopedHome home;
    const fs::path file = prefsStoreFile();
    fs::create_directories(file.parent_path());
    {
        std::ofstream out(file.string());
        out << "V_PROPERTY name='Author' id='0' value='Ann O''Neil'\n"
            << "V_PROPERTY name='Preference' id='0' value='AllViews:Graphics Gamma:dark'\n"
            << "V_PROPERTY name='Preference' id='0' value='AudioPrefs:SmoothMidiCtrls:OFF'\n";
    }
    ViewRig rig;
    TestViewMan& vm = rig.open();
    EXPECT_STREQ(vm.getPreference("AllViews", "Graphics Gamma", 0), "dark");
    EXPECT_EQ(vm.getGraphicsGamma(), 3);
    EXPECT_STREQ(vm.getPreference("AudioPrefs", "SmoothMidiCtrls", 0), "OFF");
    EXPECT_EQ(vm.getPreferencesStore()->find("AudioPrefs", "SmoothMidiCtrls", 0)->kind, 3);
    EXPECT_STREQ(vm.getPreference("AllViews", "KeyControl", 0), "NO");
    EXPECT_STREQ(vm.getAuthorName(), "Ann O'Neil");
    rig.viewMan.reset();  // the last editor writes the file
    const std::string text = ZT_Test::readFile(file);
    EXPECT_NE(text.find("value='Ann O''Neil'"), std::string::npos);
    EXPECT_NE(text.find("AllViews:Graphics Gamma:dark"), std::string::npos);
}

TEST(PreferencesStore, ControlsRegisterTheirPreferencesByScopeAndHearMessage74) {
    ZT_Test::ScopedHome home;
    ViewRig rig;
    PrefsStoreControl* control = nullptr;
    TestViewMan& vm = rig.open([&](TestViewMan& v, ZT_ViewControl* root) {
        ZT_Rect r = {0, 0, 10, 10};
        control = static_cast<PrefsStoreControl*>(PrefsStoreControl::create(&v, &r));
        control->setName("Lamp");
        root->addControl(control, ZT_ViewControl::kAllLayers, false);
    });
    ASSERT_NE(control, nullptr);
    // initialize registered it and sent message 74.
    EXPECT_STREQ(vm.getPreference("TestControl", "Glow", 0), "on");
    EXPECT_STREQ(vm.getPreference("Lamp", "Tint", 0), "blue");
    EXPECT_STREQ(vm.getPreference("All", "Speed", 1), "3");
    EXPECT_EQ(vm.getPreference("", "Odd", 0), nullptr);
    ZT_PreferenceEntry* glow = vm.getPreferencesStore()->find("TestControl", "Glow", 0);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->optionCount(), 2);
    EXPECT_EQ(glow->listeners.size(), 1u);
    EXPECT_EQ(control->told, (std::vector<std::string>{"Glow=on", "Tint=blue", "Speed=3"}));
    EXPECT_EQ(control->reloads, 1);

    control->told.clear();
    vm.setPreference("All", "Speed", "5", 1, 1, 0);
    EXPECT_EQ(control->told, (std::vector<std::string>{"Speed=5"}));

    std::vector<ZT_PreferenceDescriptor*> registered;
    vm.getRootControl()->unregisterPreferences(true, registered);
    EXPECT_TRUE(glow->listeners.empty());
    vm.getRootControl()->registerPreferences(true, registered);
    EXPECT_EQ(glow->listeners.size(), 1u);
    // A control that goes away leaves no listener behind in the store,
    // which outlives it.
    control->unlink();
    delete control;
    EXPECT_TRUE(glow->listeners.empty());
}

// The second process of the test below: run only when asked for.
TEST(PreferencesStoreChild, SetsSpeedToTwo) {
    if (std::getenv("ZT_PREFERENCES_CHILD") == nullptr) GTEST_SKIP() << "run by the test below";
    ViewRig rig;
    TestViewMan& vm = rig.open();
    EXPECT_STREQ(vm.getPreference("All", "Zoom", 0), "1");
    vm.setPreference("All", "Speed", "2", 0, 1, 1);
    vm.timerUpdate();
}

// Two processes with one HOME change different preferences of one file:
// each save reads the file again and keeps what the other wrote.
TEST(PreferencesStore, TwoProcessesKeepEachOthersChanges) {
    ZT_Test::ScopedHome home;
    const fs::path file = prefsStoreFile();
    fs::create_directories(file.parent_path());
    {
        std::ofstream out(file.string());
        out << "V_PROPERTY name='Preference' id='0' value='All:Zoom:1'\n"
            << "V_PROPERTY name='Preference' id='0' value='All:Speed:1'\n";
    }
    ViewRig rig;
    TestViewMan& vm = rig.open();

    const ZT_Test::ProgramRun child =
        ZT_Test::runProgramWithOutput({fs::read_symlink("/proc/self/exe").string(),
                                       "--gtest_filter=PreferencesStoreChild.SetsSpeedToTwo"},
                                      {"ZT_PREFERENCES_CHILD=1"}, home.home() / "child.log", 60);
    ASSERT_EQ(child.status, 0) << child.output;
    EXPECT_NE(ZT_Test::readFile(file).find("All:Speed:2"), std::string::npos);

    vm.setPreference("All", "Zoom", "2", 0, 1, 1);
    vm.timerUpdate();
    const std::string text = ZT_Test::readFile(file);
    EXPECT_NE(text.find("All:Zoom:2"), std::string::npos) << text;
    EXPECT_NE(text.find("All:Speed:2"), std::string::npos) << text;
    EXPECT_STREQ(vm.getPreference("All", "Speed", 0), "2");
}

}  // namespace
