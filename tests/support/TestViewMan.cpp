#include "tests/support/TestViewMan.h"

#include "ZT_View/ZT_ImageLoader.h"
#include "tests/support/ViewTestControl.h"

#include <cmath>
#include <cstdio>

namespace ZT_Test {

void TestViewMan::loadSetup(const std::string& path, int32_t editable, const char* parentName) {
    ++loadSetups;
    if (script && m_editorRoot != nullptr) script(*this, m_editorRoot);
}

std::thread::id TestViewMan::imageLoaderThread() const {
    return m_imageLoader != nullptr ? m_imageLoader->getThreadId() : std::thread::id();
}

bool TestViewMan::handleKeyEvent(int32_t character, uint32_t modifiers) {
    keys.emplace_back(character, modifiers);
    return true;
}

ViewRig::ViewRig(const char* product, float guiScale, bool editorEnabled) {
    description.setDefaults();
    std::snprintf(description.sub, sizeof description.sub, "%s", product);
    std::snprintf(description.manufacturer, sizeof description.manufacturer, "%s", "Vorn");
    description.editorEnabled = editorEnabled ? 1 : 0;
    if (!std::isnan(guiScale)) door.addParameter("PCore", "GScale", k_float, -3, 10, guiScale);
    door.addParameter("PCore", "UI_op", k_float, 0, 1000000, 4);
    door.addParameter("PCore", "updCplx", k_complex, 0, 8, 0);
}

TestViewMan& ViewRig::open(TestViewMan::Script script) {
    viewMan = std::make_unique<TestViewMan>(&door, &description);
    TestControl::registerType(*viewMan);
    viewMan->script = std::move(script);
    viewMan->setUpGUI(data.path().string());
    return *viewMan;
}

}  // namespace ZT_Test
