/*
 * Records what the editor asks of its view manager, and sets up such an editor for a test. The
 * overrides of key and menu handling note their arguments and then hand the call to the headless
 * base class, while loadSetup goes either to the test's script or to the base. Both ways of
 * opening build a view manager over the rig's own door and description, register the two test
 * types, and only then run setUpGUI.
 */
#include "tests/support/TestViewMan.h"

#include "ZT_View/Graphics/ZT_ImageLoader.h"
#include "ZT_View/ZT_MenuItem.h"
#include "tests/support/ViewTestControl.h"
#include "tests/support/ViewTestLabel.h"

#include <cmath>
#include <cstdio>

namespace ZT_Test {

// Counts the call on both routes. With a script set but no editor root yet, the count is all that
// changes.
void TestViewMan::loadSetup(const std::string& path, int32_t editable, const char* parentName) {
    ++loadSetups;
    if (!script) {
        ZT_Headless_ViewMan::loadSetup(path, editable, parentName);
        return;
    }
    if (m_editorRoot != nullptr) script(*this, m_editorRoot);
}

std::thread::id TestViewMan::imageLoaderThread() const {
    return m_imageLoader != nullptr ? m_imageLoader->getThreadId() : std::thread::id();
}

int32_t TestViewMan::showPopupMenu(int32_t reserved, int32_t indexUnderMouse) {
    std::vector<uint32_t> flags;
    // Entries count from 1, so the flags of entry n land at index n - 1.
    for (int32_t i = 1; i <= getMenuItemCount(); ++i) flags.push_back(getMenuItem(i)->flags);
    shownFlags.push_back(std::move(flags));
    shownUnderMouse.push_back(indexUnderMouse);
    return ZT_Headless_ViewMan::showPopupMenu(reserved, indexUnderMouse);
}

bool TestViewMan::handleKeyEvent(int32_t character, uint32_t modifiers) {
    keys.emplace_back(character, modifiers);
    return ZT_Headless_ViewMan::handleKeyEvent(character, modifiers);
}

ViewRig::ViewRig(const char* product, float guiScale, bool editorEnabled) {
    description.setDefaults();
    std::snprintf(description.sub, sizeof description.sub, "%s", product);
    std::snprintf(description.manufacturer, sizeof description.manufacturer, "%s", "Vorn");
    description.editorEnabled = editorEnabled ? 1 : 0;
    // NaN marks "leave GScale out", because 0 is a real value here and the default.
    if (!std::isnan(guiScale)) door.addParameter("PCore", "GScale", k_float, -3, 10, guiScale);
    door.addParameter("PCore", "UI_op", k_float, 0, 1000000, 4);
    door.addParameter("PCore", "updCplx", k_complex, 0, 8, 0);
}

TestViewMan& ViewRig::open(TestViewMan::Script script) {
    // An empty function would send loadSetup to the file reader; one that does nothing keeps it
    // away.
    if (!script) script = [](TestViewMan&, ZT_ViewControl*) {};
    // On a second open the assignment destroys the previous view manager, so references returned
    // earlier no longer hold.
    viewMan = std::make_unique<TestViewMan>(&door, &description);
    TestControl::registerType(*viewMan);
    TestLabel::registerType(*viewMan);
    viewMan->script = std::move(script);
    viewMan->setUpGUI(data.path().string());
    return *viewMan;
}

TestViewMan& ViewRig::openReadingScripts() {
    viewMan = std::make_unique<TestViewMan>(&door, &description);
    TestControl::registerType(*viewMan);
    TestLabel::registerType(*viewMan);
    viewMan->setUpGUI(data.path().string());
    return *viewMan;
}

void ViewRig::writeScript(const std::string& name, const std::string& text) {
    data.write("Scripts/" + name, text);
}

}  // namespace ZT_Test
