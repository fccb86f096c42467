// The control-type registry and the built-in registrations of every view
// manager: the 29 built-in colours, the 83 control types and the 13
// value-to-text objects, and the default controls of a module.
//
// The GUI-script reader and writer join this unit: they are the registry's
// main users.
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/ZT_ValueToStringObject.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ZT_Layout.h"
#include "ZT_View/ZT_View_Pane.h"
#include "ZT_View/ZT_View_Surface.h"
#include "ZT_View/EditorTools/ZT_View_ColourView.h"
#include "ZT_View/EditorTools/ZT_View_EditMenus.h"
#include "ZT_View/EditorTools/ZT_View_NodeView.h"
#include "ZT_View/EditorTools/ZT_View_ShapeView.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Memory.h"
#include "ZentrixFrame/ZT_ObjectHost.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cstring>

namespace {

constexpr uint32_t kCaptionBelowCentred = 0x1700;  // caption mode 23
constexpr uint32_t kCaptionBelowLeft = 0x1100;     // caption mode 17

// The built-in control types in registration order. The factories of
// controls above the editor core are filled in by provideFactory.
ZT_ControlTypeInfo s_builtInRows[ZT_View_ControlsRegistrar::kNumBuiltInTypes] = {
    {"Knob", 48, 48, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"Rotary Switch", 28, 28, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"Pane", 200, 200, 0, &ZT_View_Pane::create, nullptr, sizeof(ZT_View_Pane)},
    {"RoundedPane", 200, 200, 0, &ZT_View_Pane::createRounded, nullptr, sizeof(ZT_View_Pane)},
    {"Display", 64, 12, kCaptionBelowLeft, nullptr, nullptr, 0},
    {"ValueDisplay", 64, 12, kCaptionBelowLeft, nullptr, nullptr, 0},
    {"Label", 64, 12, 0, nullptr, nullptr, 0},
    {"EditMenus", 64, 12, kCaptionBelowLeft, &ZT_View_EditMenus::create, nullptr,
     sizeof(ZT_View_EditMenus)},
    {"LayerSelector", 200, 16, 0, nullptr, nullptr, 0},
    {"Meter", 103, 16, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"Button On-Off", 26, 12, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"ModAssigner", 64, 12, 0, nullptr, nullptr, 0},
    {"EncoderRGB", 64, 64, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"Radio/Buttongroup", 30, 100, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"Wire Out", 24, 24, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"Wire In", 24, 24, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"DataGraph", 128, 128, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"MultiDataGraph", 128, 128, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"Slider", 24, 103, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"RangeSlider", 24, 103, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"GraphicsScene", 100, 103, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"PresetManager", 400, 400, 0, nullptr, nullptr, 0},
    {"PresetSelector", 400, 400, 0, nullptr, nullptr, 0},
    {"PresetSaver", 26, 12, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"PresetTagger", 64, 12, kCaptionBelowLeft, nullptr, nullptr, 0},
    {"WavetableSelector On-Off", 26, 12, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"Keyboard", 720, 108, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"KeyboardV2", 720, 108, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"MetaXY", 28, 28, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"MultiXY", 128, 128, kCaptionBelowLeft, nullptr, nullptr, 0},
    {"UnoSplineWave", 256, 64, kCaptionBelowLeft, nullptr, nullptr, 0},
    {"SplineWave", 256, 64, kCaptionBelowLeft, nullptr, nullptr, 0},
    {"Palette", 24, 103, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"CompositeView", 128, 128, 0, nullptr, nullptr, 0},
    {"Surface", 32, 32, 0, &ZT_View_Surface::create, nullptr, sizeof(ZT_View_Surface)},
    {"ViewPrimitive", 128, 32, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"ViewLight", 128, 32, 0, nullptr, nullptr, 0},
    {"StandardFilter", 128, 32, 0, nullptr, nullptr, 0},
    {"Shadow", 128, 32, 0, nullptr, nullptr, 0},
    {"PNoise", 128, 32, 0, nullptr, nullptr, 0},
    {"BumpFilter", 128, 32, 0, nullptr, nullptr, 0},
    {"RadiusDial", 64, 64, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"EQView", 221, 117, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"EQ6_View", 221, 117, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"GenericEQ_View", 221, 117, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"SplineEQ_View", 221, 117, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"SnapshotDial", 129, 129, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"MultiPoint", 200, 100, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"MultiOrder", 200, 16, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"Grid", 200, 100, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"Rack", 200, 400, 0, nullptr, nullptr, 0},
    {"Scale4", 132, 68, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"CollPane", 200, 200, 0, &ZT_View_Pane::createCollapsible, nullptr, sizeof(ZT_View_Pane)},
    {"MultiStage", 200, 100, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"XY", 167, 167, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"MetaRange", 167, 167, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"Rec_Knob", 28, 28, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"GenericStep", 132, 68, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"FaderBox16", 161, 103, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"InfoDisplay", 200, 24, 0, nullptr, nullptr, 0},
    {"GSwitch", 16, 16, kCaptionBelowLeft, nullptr, nullptr, 0},
    {"ColourView", 100, 100, kCaptionBelowCentred, &ZT_View_ColourView::create, nullptr,
     sizeof(ZT_View_ColourView)},
    {"ShapeEditView", 300, 100, kCaptionBelowCentred, &ZT_View_ShapeView::create, nullptr,
     sizeof(ZT_View_ShapeView)},
    {"Hotspot", 24, 24, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"ControlLink", 28, 28, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"MidiLearnPane", 200, 200, 0, nullptr, nullptr, 0},
    {"MidiAssignMenu", 430, 12, kCaptionBelowLeft, nullptr, nullptr, 0},
    {"PreferencesMenu", 430, 12, kCaptionBelowLeft, nullptr, nullptr, 0},
    {"ModulationTable", 430, 12, kCaptionBelowLeft, nullptr, nullptr, 0},
    {"GraphicControl", 128, 128, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"TreeGraph", 24, 24, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"NodeView", 240, 240, kCaptionBelowCentred, &ZT_View_NodeView::create, nullptr,
     sizeof(ZT_View_NodeView)},
    {"TagFilter", 200, 100, 0, nullptr, nullptr, 0},
    {"PresetBrowser", 200, 100, 0, nullptr, nullptr, 0},
    {"PresetInspector", 200, 100, 0, nullptr, nullptr, 0},
    {"Layout-Spacer", 10, 10, 0, &ZT_Layout::Spacer::create, nullptr, sizeof(ZT_Layout::Spacer)},
    {"Layout-Stack", 100, 100, 0, &ZT_Layout::Stack::create, nullptr, sizeof(ZT_Layout::Stack)},
    {"Layout-LineFlow", 100, 100, 0, &ZT_Layout::LineFlow::create, nullptr,
     sizeof(ZT_Layout::LineFlow)},
    {"TextInput", 64, 12, 0, nullptr, nullptr, 0},
    {"Header", 64, 12, 0, nullptr, nullptr, 0},
    {"StateButton", 26, 12, 0, nullptr, nullptr, 0},
    {"SegmentEnvelope", 256, 64, kCaptionBelowCentred, nullptr, nullptr, 0},
    {"SegmentSelector", 256, 64, kCaptionBelowCentred, nullptr, nullptr, 0},
};

struct BuiltInColour {
    const char* name;
    uint32_t rgba;
};

// Built in and not written to scripts.
const BuiltInColour kBuiltInColours[] = {
    {"black", 0x000000ff},       {"white", 0xffffffff},      {"grey", 0x7f7f7fff},
    {"red", 0xff0000ff},         {"green", 0x00ff00ff},      {"blue", 0x0000ffff},
    {"yellow", 0xffff00ff},      {"orange", 0xff8800ff},     {"trans white", 0xffffff80},
    {"trans black", 0x00000080}, {"trans red", 0xff000080},  {"trans green", 0x00ff0080},
    {"trans blue", 0x0000ff80},  {"trans grey", 0x7f7f7f80}, {"invisible", 0x00000000},
    {"grey20", 0x202020ff},      {"grey40", 0x404040ff},     {"grey60", 0x606060ff},
    {"greyA0", 0xa0a0a0ff},      {"greyC0", 0xc0c0c0ff},
};
// Persistent: written by the script writer, so a skin can override them.
const BuiltInColour kSkinColours[] = {
    {"WireC1", 0xff8800ff},   {"WireC2", 0x8080ffff}, {"WireC3", 0xff0000ff},
    {"WireC4", 0xffff00ff},   {"WireC5", 0x60ff60ff}, {"WireC6", 0xafafafff},
    {"CC unset", 0x00ff003f}, {"CC set", 0x00ff005f}, {"CC select", 0x00ff00ff},
};
// The value-to-text objects in registration order.
void registerFormatters(ZT_ViewMan& viewMan) {
    viewMan.registerValueToStringObject(new ZT_ValueToStringObject("generic"));
    viewMan.registerValueToStringObject(new ZT_RatioValueToStringObject("ratio"));
    viewMan.registerValueToStringObject(new ZT_HertzValueToStringObject("hertz"));
    viewMan.registerValueToStringObject(new ZT_MsecValueToStringObject("msec"));
    viewMan.registerValueToStringObject(new ZT_PercentValueToStringObject("percent"));
    viewMan.registerValueToStringObject(new ZT_MixValueToStringObject("mix"));
    viewMan.registerValueToStringObject(new ZT_BalanceValueToStringObject("balance"));
    viewMan.registerValueToStringObject(new ZT_DBValueToStringObject("dbval"));
    viewMan.registerValueToStringObject(new ZT_IpsValueToStringObject("ips"));
    viewMan.registerValueToStringObject(new ZT_BtnValueToStringObject("onoff", "Off", "On"));
    viewMan.registerValueToStringObject(new ZT_EmptyValueToStringObject("empty"));
    viewMan.registerValueToStringObject(new ZT_BtnValueToStringObject("onetwo", "1", "2"));
    viewMan.registerValueToStringObject(
        new ZT_BtnValueToStringObject("bipolarUnipolar", "Bipolar", "Unipolar"));
}

ZT_View_ControlsRegistrar* s_registrar = nullptr;
int32_t s_instanceCounter = 0;

}  // namespace

ZT_View_ControlsRegistrar* ZT_View_ControlsRegistrar::getInstance() {
    if (s_registrar == nullptr) {
        s_registrar = new ZT_View_ControlsRegistrar();
        ++s_instanceCounter;
        ZT_STD::printv("ZT_View_ControlsRegistrar instanceCounter: %d", s_instanceCounter);
    }
    return s_registrar;
}

void ZT_View_ControlsRegistrar::deleteInstance() {
    delete s_registrar;
    s_registrar = nullptr;
}

bool ZT_View_ControlsRegistrar::exists() {
    return s_registrar != nullptr;
}

int32_t ZT_View_ControlsRegistrar::getInstanceCounter() {
    return s_instanceCounter;
}

const ZT_ControlTypeInfo* ZT_View_ControlsRegistrar::builtInRow(int32_t index) {
    return index >= 0 && index < kNumBuiltInTypes ? &s_builtInRows[index] : nullptr;
}

bool ZT_View_ControlsRegistrar::provideFactory(const char* typeName, ZT_ControlFactory factory,
                                               int32_t objectSize) {
    if (typeName == nullptr) return false;
    for (ZT_ControlTypeInfo& row : s_builtInRows) {
        if (std::strcmp(row.name, typeName) != 0) continue;
        row.factory = factory;
        row.objectSize = objectSize;
        if (s_registrar != nullptr)
            if (ZT_ControlTypeInfo* entry = s_registrar->findEntry(typeName)) {
                entry->factory = factory;
                entry->objectSize = objectSize;
            }
        return true;
    }
    return false;
}

ZT_View_ControlsRegistrar::ZT_View_ControlsRegistrar() : m_host(new ZT_ObjectHost(kHostEntries)) {
    m_host->setName("ObjectHost");
}

ZT_View_ControlsRegistrar::~ZT_View_ControlsRegistrar() {
    for (ZT_ControlTypeInfo* entry = m_firstEntry; entry != nullptr;) {
        ZT_ControlTypeInfo* next = entry->next;
        ZT_STD::trackedFree(entry);
        entry = next;
    }
    m_firstEntry = nullptr;
    delete m_firstValueToString;  // takes the siblings with it
    m_firstValueToString = nullptr;
    delete m_host;
}

ZT_ControlTypeInfo* ZT_View_ControlsRegistrar::findEntry(const char* name) const {
    if (name == nullptr) return nullptr;
    for (ZT_ControlTypeInfo* e = m_firstEntry; e != nullptr; e = e->next)
        if (std::strcmp(e->name, name) == 0) return e;
    return nullptr;
}

ZT_ControlTypeInfo* ZT_View_ControlsRegistrar::findEntry(ZT_ControlFactory factory) const {
    if (factory == nullptr) return nullptr;
    for (ZT_ControlTypeInfo* e = m_firstEntry; e != nullptr; e = e->next)
        if (e->factory == factory) return e;
    return nullptr;
}

bool ZT_View_ControlsRegistrar::registerControlType(const ZT_ControlTypeInfo& row) {
    if (findEntry(row.name) != nullptr) {
        ZT_STD::printv(
            "warning: control type already registered (call will be ignored. This might be ok, "
            "if multiple ui instances are initialized)");
        return false;
    }
    auto* entry = static_cast<ZT_ControlTypeInfo*>(ZT_TRACKED_ALLOC(sizeof(ZT_ControlTypeInfo)));
    *entry = row;
    entry->name[sizeof entry->name - 1] = '\0';
    entry->next = nullptr;
    if (m_firstEntry == nullptr) {
        m_firstEntry = entry;
    } else {
        ZT_ControlTypeInfo* last = m_firstEntry;
        while (last->next != nullptr) last = last->next;
        last->next = entry;
    }
    return true;
}

int32_t ZT_View_ControlsRegistrar::countEntries() const {
    int32_t n = 0;
    for (const ZT_ControlTypeInfo* e = m_firstEntry; e != nullptr; e = e->next) ++n;
    return n;
}

void ZT_View_ControlsRegistrar::appendValueToString(ZT_ValueToStringObject* object) {
    if (object == nullptr) return;
    if (m_firstValueToString == nullptr)
        m_firstValueToString = object;
    else
        m_firstValueToString->addSibling(object);
    object->setHost(m_host);
}

// --- The view manager's part ---

void ZT_ViewMan::registerBuiltIns() {
    for (const BuiltInColour& c : kBuiltInColours) addColour(new ZT_Colour(this, c.name, c.rgba));
    if (m_colours != nullptr) m_colours->setBuiltInFlags(true, true, true);
    for (const BuiltInColour& c : kSkinColours) addColour(new ZT_Colour(this, c.name, c.rgba));

    for (const ZT_ControlTypeInfo& row : s_builtInRows) m_registrar->registerControlType(row);

    registerFormatters(*this);
}

ZT_ControlTypeInfo* ZT_ViewMan::getControlTypeList() {
    return m_registrar != nullptr ? m_registrar->getFirstEntry() : nullptr;
}

int32_t ZT_ViewMan::getControlTypeSize(ZT_ControlFactory factory) {
    const ZT_ControlTypeInfo* entry =
        m_registrar != nullptr ? m_registrar->findEntry(factory) : nullptr;
    return entry != nullptr ? entry->objectSize : 0;
}

void ZT_ViewMan::createDefaultControlsForModule(ZT_ViewControl* container, int32_t module) {
    if (container == nullptr || m_viewInterface == nullptr) return;
    const int32_t n = m_viewInterface->getNumParameters();
    if (n <= 0) return;
    const float maxX = container->getBounds().w - 12.0f;
    float x = 12.0f, y = 12.0f, rowStep = 0.0f;
    // The previous control of each kind: knob, button, display.
    ZT_ViewControl* previous[3] = {nullptr, nullptr, nullptr};
    static const char* const kTypes[3] = {"Knob", "Button On-Off", "Display"};

    for (int32_t i = 0; i < n; ++i) {
        ZT_STD::printv("ParamID %d", i);
        ZT_parameter* p = m_viewInterface->getParamInfo(i, false);
        if (p == nullptr || (p->flags & 0x10000100u) != 0 || p->moduleIndex != module) continue;
        ZT_STD::printv("Parameter %s", p->longName);
        const int32_t kind = p->type & 0xFF;
        int32_t k;
        if (kind == k_float || kind == k_xyAxis)
            k = 0;
        else if (kind == k_integer)
            k = (p->minValue == 0.0f && p->maxValue == 1.0f) ? 1 : 2;
        else
            continue;
        const ZT_ControlTypeInfo* row = m_registrar->findEntry(kTypes[k]);
        if (row == nullptr) continue;
        const float w = row->defaultWidth, h = row->defaultHeight;
        if (x + w > maxX) {
            x = 12.0f;
            y = y + rowStep + 24.0f;
        }
        ZT_ViewControl* control = nullptr;
        if (previous[k] != nullptr) {
            control = previous[k]->clone(false, container, 0.0f, 0.0f);
            if (control != nullptr)
                control->moveBy(false, false, x - control->getRelativeX(),
                                y - control->getRelativeY());
        } else if (row->factory != nullptr) {
            const ZT_Rect bounds = {x, y, w, h};
            control = row->factory(this, &bounds);
            if (control != nullptr) {
                container->addControl(control, ZT_ViewControl::kAllLayers, true);
                if ((row->captionFlags >> 8) != 0) control->createLabel(row->captionFlags);
            }
        } else {
            ZT_STD::printv("WARNING: control type %s has no factory yet", row->name);
        }
        if (control == nullptr) continue;
        previous[k] = control;
        x = x + w + 12.0f;
        if (control->getNumPorts() > 0) control->connectParameterPort(0, p);
        rowStep = rowStep > h ? rowStep : h;
        control->setEditMode(true);
        control->setVisible(true, ZT_ViewControl::kAllLayers, true);
    }
}
