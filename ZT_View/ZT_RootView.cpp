#include "ZT_View/ZT_RootView.h"

#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/EditorTools/ZT_View_EditMenus.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuCommands.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

namespace {

int32_t rootItemId(int32_t argument) {
    return ZT_MenuItem::makeId(ZT_MenuCommand::Action, argument);
}

const ZT_PortDescriptor kRootListeners[] = {
    {0, "Gamma", 0, nullptr},        {1, "FontGamma", 0, nullptr}, {2, "FontWeight", 0, nullptr},
    {3, "FontRenderer", 0, nullptr}, {4, "FontFace", 0, nullptr},  {5, "GridSize", 0, nullptr},
};

const char* const kGridSwitchNames[] = {"off", "on"};

// The entries that stand for a key: their titles and key texts ("@" is
// Command).
struct RootKeyEntry {
    const char* title;
    const char* key;
};
const RootKeyEntry kPaneEntries[] = {{"Inspector", "i"},
                                     {"ColurLab", "c"},
                                     {"TreeView", "t"},
                                     {"Transform", "x"},
                                     {"ShapeLab", "s"}};
const char kBackspaceKey[] = {8, 0};
const RootKeyEntry kEditEntries[] = {
    {"Undo", "@u"}, {"Redo", "@r"}, {"Delete Selection", kBackspaceKey}, {"+", "+"}, {"-", "-"}};

}  // namespace

const char* ZT_RootView::cloningModeName(int32_t mode) {
    static char names[kNumCloningModes][16];
    if (mode < 0 || mode >= kNumCloningModes) return "";
    if (names[0][0] == 0) {
        std::snprintf(names[0], sizeof names[0], "empty instance");
        for (int32_t i = 1; i <= 16; ++i) std::snprintf(names[i], sizeof names[i], "Param +%d", i);
        std::snprintf(names[17], sizeof names[17], "next Module");
    }
    return names[mode];
}

ZT_RootView::ZT_RootView(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    m_container = true;
    setName("root");
    declareSlots(0, 0, nullptr, 6, kRootListeners, 0, nullptr, 0, nullptr, false);
    publishTransform();
}

void ZT_RootView::setGrid(bool shown, int32_t spacing) {
    m_gridShown = shown ? 1 : 0;
    if (spacing >= kMinGridSpacing && spacing <= kMaxGridSpacing) m_gridSpacing = spacing;
    redraw();
}

bool ZT_RootView::snapToGrid(const vec2& point, vec2* offset) const {
    if (m_gridShown == 0 || offset == nullptr || m_gridSpacing <= 0) return false;
    const float s = static_cast<float>(m_gridSpacing);
    bool snapped = false;
    auto snap = [&](float coordinate, float& correction) {
        const float r = coordinate - std::trunc(coordinate / s) * s;
        if (std::fabs(r) < 8.0f) {
            correction = -r;
            snapped = true;
        }
    };
    snap(point.x, offset->x);
    snap(point.y, offset->y);
    return snapped;
}

void ZT_RootView::toggleGrid() {
    m_gridShown = m_gridShown != 0 ? 0 : 1;
    redraw();
}

void ZT_RootView::publishTransform() {
    if (m_viewMan == nullptr) return;
    ZT_ViewMan::EditorTransform& t = m_viewMan->editorTransform();
    t.cloneCount = m_cloneCount;
    t.offsetX = static_cast<float>(m_transformX);
    t.offsetY = static_cast<float>(m_transformY);
    t.scaleX = static_cast<float>(m_transformW);
    t.scaleY = static_cast<float>(m_transformH);
}

void ZT_RootView::bindInspectorFields() {
    struct Field {
        const char* name;
        const char* label;
        int32_t* value;
        std::span<const char* const> names;
        int32_t minimum, maximum;
    };
    const Field fields[] = {
        {"*i*GridMenu", "Grid px", &m_gridSpacing, {}, kMinGridSpacing, kMaxGridSpacing},
        {"*i*GridSwitch", "show Grid", &m_gridShown, kGridSwitchNames, 0, 1},
        {"*i*TF_x", nullptr, &m_transformX, {}, -100, 100},
        {"*i*TF_y", nullptr, &m_transformY, {}, -100, 100},
        {"*i*TF_w", nullptr, &m_transformW, {}, 25, 400},
        {"*i*TF_h", nullptr, &m_transformH, {}, 25, 400},
        {"*i*CloneArray", nullptr, &m_cloneCount, {}, 2, 16},
    };
    for (const Field& f : fields)
        if (auto* field = dynamic_cast<ZT_View_EditMenus*>(ZT_ViewMan::findViewNode(this, f.name)))
            field->setIntTarget(this, f.label, f.value, f.names, f.minimum, f.maximum);
    // The cloning mode is the view manager's: the field edits it there.
    static const char* modeNames[kNumCloningModes];
    for (int32_t mode = 0; mode < kNumCloningModes; ++mode) modeNames[mode] = cloningModeName(mode);
    if (m_viewMan != nullptr)
        if (auto* field = dynamic_cast<ZT_View_EditMenus*>(
                ZT_ViewMan::findViewNode(m_viewMan->getRootControl(), "*i*CloneMode")))
            field->setIntTarget(this, nullptr, m_viewMan->cloningModeStorage(), modeNames, 0,
                                kNumCloningModes - 1);
}

void ZT_RootView::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    switch (id) {
        case ZT_ViewMessage_WriteProperties:
            if (!editing()) {
                outputProperties(static_cast<FILE*>(data));
                ZT_STD::printv("RootControl outputs properties anyway :-p");
            }
            break;
        case ZT_ViewMessage_EditorGrid:
            toggleGrid();
            if (m_viewMan != nullptr) {
                ZT_displayInfo* info = m_viewMan->getDisplayInfo(0);
                if (info != nullptr) {
                    info->object = this;
                    std::snprintf(info->name, sizeof info->name, "%s",
                                  m_gridShown != 0 ? "Grid ON" : "Grid OFF");
                    std::snprintf(info->value, sizeof info->value, "pix: %d", m_gridSpacing);
                }
                m_viewMan->displayInfoChanged(0, true);
            }
            return;
        case ZT_ViewMessage_ViewInitialized:
            bindInspectorFields();
            break;
        case ZT_ViewMessage_FieldApplied:
            publishTransform();
            redraw();
            return;
        default:
            break;
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

bool ZT_RootView::mouseDown(const vec2&, uint32_t) {
    sendMessage(ZT_ViewMask_All, ZT_ViewMessage_EditorRootPressed, 0, nullptr);
    return false;
}

bool ZT_RootView::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone, "root")) return false;
    ZT_ViewMan* vm = m_viewMan;
    ZT_ViewControl::createMenu(point, false);
    constexpr uint32_t kCheckable = ZT_MenuItem::kCheckable;
    constexpr uint32_t kChecked = ZT_MenuItem::kCheckable | ZT_MenuItem::kChecked;
    auto separator = [vm] {
        vm->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    };
    auto check = [&](bool on) { return on ? kChecked : kCheckable; };
    separator();
    vm->addMenuItem(0, rootItemId(kMenuShowGrid), "show Grid", nullptr, check(m_gridShown != 0),
                    nullptr);
    const int32_t spacing = vm->addSubMenu(0, "Grid Spacing", nullptr, false);
    for (int32_t px = kMinGridSpacing; px <= kMaxGridSpacing; ++px) {
        char title[16];
        std::snprintf(title, sizeof title, "%dpx", px);
        // The spacing travels in the entry's data, as the entry's number.
        vm->addMenuItem(spacing, rootItemId(kMenuGridSpacing), title, nullptr,
                        check(px == m_gridSpacing) | ZT_MenuItem::kOwnedText,
                        reinterpret_cast<void*>(static_cast<intptr_t>(px)));
    }
    vm->addMenuItem(0, rootItemId(kMenuConstructionHistory), "Construction History", nullptr,
                    check(vm->isConstructionHistoryOn()), nullptr);
    vm->addMenuItem(0, rootItemId(kMenuLiveScale), "Live Scale", nullptr,
                    check(vm->isLiveScaleOn()), nullptr);
    vm->addMenuItem(0, rootItemId(kMenuFirstClick), "First Click", nullptr,
                    check(vm->isFirstClickOn()), nullptr);
    separator();
    const int32_t cloning = vm->addSubMenu(0, "Cloning", nullptr, false);
    for (int32_t mode = 0; mode < kNumCloningModes; ++mode)
        vm->addMenuItem(cloning, rootItemId(kMenuCloningMode), cloningModeName(mode), nullptr,
                        check(mode == vm->getCloningMode()),
                        reinterpret_cast<void*>(static_cast<intptr_t>(mode)));
    if (vm->isEditModeOn()) {
        vm->addMenuItem(0, rootItemId(kMenuSaveChanges), "save changes", nullptr, 0, nullptr);
        separator();
        vm->addMenuItem(0, rootItemId(kMenuEditMode), "check out", nullptr, 0, nullptr);
    } else {
        vm->addMenuItem(0, rootItemId(kMenuEditMode), "back to edit", nullptr, 0, nullptr);
    }
    separator();
    for (const RootKeyEntry& e : kPaneEntries)
        vm->addMenuItem(0, rootItemId(kMenuKey), e.title, nullptr, 0, const_cast<char*>(e.key));
    separator();
    for (const RootKeyEntry& e : kEditEntries)
        vm->addMenuItem(0, rootItemId(kMenuKey), e.title, nullptr, 0, const_cast<char*>(e.key));
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_RootView::menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    const int32_t command = item->id & 0xFFFF;
    const int32_t argument = item->id >> 16;
    ZT_ViewMan* vm = m_viewMan;
    if (command != ZT_MenuCommand::Action || vm == nullptr)
        return ZT_ViewControl::menuCommand(point, value, index, item);
    const auto data = static_cast<int32_t>(reinterpret_cast<intptr_t>(item->data));
    switch (argument) {
        case kMenuShowGrid:
            toggleGrid();
            return true;
        case kMenuGridSpacing:
            if (data >= kMinGridSpacing && data <= kMaxGridSpacing) m_gridSpacing = data;
            if (m_gridShown != 0) redraw();
            return true;
        case kMenuSaveChanges:
            vm->saveSetup();
            return true;
        case kMenuEditMode:
            vm->setEditMode(!vm->isEditModeOn());
            return true;
        case kMenuCloningMode:
            if (data >= 0 && data < kNumCloningModes) {
                vm->setCloningMode(data);
                ZT_STD::printv("cloning mode %s", cloningModeName(data));
            }
            return true;
        case kMenuConstructionHistory:
            vm->setBroadcastEdits(!vm->isConstructionHistoryOn());
            return true;
        case kMenuLiveScale:
            vm->setLiveScale(!vm->isLiveScaleOn());
            return true;
        case kMenuFirstClick:
            vm->setFirstClick(!vm->isFirstClickOn());
            return true;
        case kMenuKey: {
            const auto* key = static_cast<const char*>(item->data);
            if (key == nullptr) return true;
            if (std::strcmp(key, "i") == 0) ZT_STD::printv("fake inspector i pressed");
            vm->receiveMessage(this, ZT_ViewMessage_TypeKey, 0, const_cast<char*>(key));
            return true;
        }
        default:
            return true;  // arguments outside 1..10 change nothing
    }
}

bool ZT_RootView::editing() const {
    return m_viewMan != nullptr ? m_viewMan->isEditModeOn() : isInEditMode();
}

void ZT_RootView::drawOverlay(ZT_Context* context) {
    if (!editing()) {
        ZT_ViewControl::drawOverlay(context);
        return;
    }
    ZT_Rect r = {m_bounds.x + 0.5f, m_bounds.y + 0.5f, m_bounds.w - 1.0f, m_bounds.h - 1.0f};
    context->setColourRGBA32(0xE0E0E0FF);
    context->fillRect(&r);
    context->setColourRGBA32(0x0000FF60);
    context->strokeRect(&r, 1.0f);
}

void ZT_RootView::drawAfterChildren(ZT_Context* context) {
    if (!editing() || m_gridShown == 0 || m_gridSpacing <= 0) return;
    const float s = static_cast<float>(m_gridSpacing);
    const float x = m_bounds.x, y = m_bounds.y, w = m_bounds.w, h = m_bounds.h;
    const auto columns = static_cast<int32_t>(w / s);
    const auto rows = static_cast<int32_t>(h / s);
    auto lineColour = [context](int32_t i) {
        context->setColourRGBA32(i % 4 == 0 ? 0xA080FF80 : 0xA080FF30);
    };
    if (columns >= 2)
        for (int32_t i = 1; i < columns; ++i) {
            vec2 a = {x + 0.5f + i * s, y + 0.5f}, b = {x + 0.5f + i * s, y + h + 0.5f};
            lineColour(i);
            context->drawLine(&a, &b, 1.0f);
        }
    for (int32_t i = 1; i < rows; ++i) {
        vec2 a = {x + 0.5f, y + 0.5f + i * s}, b = {x + w + 0.5f, y + 0.5f + i * s};
        lineColour(i);
        context->drawLine(&a, &b, 1.0f);
    }
}
