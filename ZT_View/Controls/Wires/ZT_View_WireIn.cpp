// The destination socket: construction and destruction (with the safety
// rules of the paint thread), the ports and their values, the script
// texts "WireUp!" and "WireColor", the preferences, the face and the cable
// in the top layer.
#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"

#include "Platform/ZT_ProcessLifetime.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/Wires/ZT_View_WireOut.h"
#include "ZT_View/Controls/Wires/ZT_WireState.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_NamedValueList.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kWireInColours[4][32] = {"Ring", "Inner", "Outer", "Wire"};
const char kWireInGraphics[1][32] = {"WirePlug"};

const ZT_PortDescriptor* wireInPorts() {
    static const int32_t kWireType[] = {k_integer};
    static const int32_t kTextType[] = {k_complexText};
    static const ZT_PortDescriptor table[] = {{0, "Wire Param", 1, kWireType},
                                              {1, "WireSeqText", 1, kTextType},
                                              {2, "WireColourText", 1, kTextType}};
    return table;
}

ZT_PreferenceDescriptor s_weightDescriptor;
ZT_PreferenceDescriptor s_transparencyDescriptor;

void makeWirePreference(ZT_PreferenceDescriptor& d, const char* name, const char* value,
                        const char (*options)[32], int32_t count) {
    d = {};
    std::snprintf(d.group, sizeof d.group, "%s", ZT_View_WireIn::kTypeName);
    std::snprintf(d.name, sizeof d.name, "%s", name);
    std::snprintf(d.defaultValue, sizeof d.defaultValue, "%s", value);
    d.kind = kPreferenceScopeType;
    d.flag = 1;
    d.options = options;
    d.optionCount = count;
}

// The option index of `text`, or `current` when no option matches.
int32_t wireOptionIndex(const char* text, const char (*options)[32], int32_t count,
                        int32_t current) {
    if (text == nullptr) return current;
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(text, options[i]) == 0) return i;
    return current;
}

vec2 wireSocketCentre(const ZT_Rect& r) {
    return {r.x + 0.5f * r.w, r.y + 0.5f * r.h};
}

// How far beside a cable's painted edge the pointer still counts as on it
// (units): a hair-thin cable stays easy to point at.
constexpr float kWirePointerReach = 3.0f;

}  // namespace

// --- Process-wide state ---

ZT_WireState& ZT_WireState::get() {
    // A process-wide object (ZT_ProcessLifetime.h): the sockets of an editor
    // that a host closes after the module's static destructors (a host
    // exiting with the editor open) still leave its lists.
    static ZT_Platform::ProcessObject<ZT_WireState> state;
    return *state;
}

int32_t ZT_WireState::nextSeedColour() {
    if (seed == 0)
        seed =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
    seed = seed / 16 + 1;
    const int32_t low = static_cast<int32_t>(static_cast<uint32_t>(seed));
    return ((low % 6) + 6) % 6;
}

void ZT_WireState::pointAt(const ZT_ViewControl* socket, const ZT_View_WireIn* cable) {
    if (socket == pointedSocket && cable == pointedCable) return;
    std::vector<char> before;
    before.reserve(wireIns.size());
    for (const ZT_View_WireIn* w : wireIns) before.push_back(w->isPointed() ? 1 : 0);
    pointedSocket = socket;
    pointedCable = cable;
    for (size_t i = 0; i < wireIns.size(); ++i)
        if ((wireIns[i]->isPointed() ? 1 : 0) != before[i]) wireIns[i]->redrawWire();
}

void ZT_WireState::forgetPointed(const void* dying) {
    if (pointedSocket == dying) pointedSocket = nullptr;
    if (pointedCable == dying) pointedCable = nullptr;
}

// --- Construction ---

ZT_ViewControl* ZT_View_WireIn::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_WireIn(viewMan, bounds);
    view->setFactory(&ZT_View_WireIn::create);
    return view;
}

ZT_View_WireIn::ZT_View_WireIn(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds), m_image(std::make_unique<ZT_WireImage>()) {
    ZT_WireState& state = ZT_WireState::get();
    if (state.wireIns.empty() && state.wireOuts.empty()) state.owner.adopt();
    ZT_AssertOwnerThread(state.owner);
    nameAfterType(kTypeName);
    declareSlots(0, 3, wireInPorts(), 0, nullptr, 4, kWireInColours, 1, kWireInGraphics, false);
    m_colourIndex = state.nextSeedColour();
    if (ZT_Colour* c = wireColour(m_colourIndex)) setWireColour(c);
    state.wireIns.push_back(this);
}

ZT_View_WireIn::~ZT_View_WireIn() {
    ZT_WireState& state = ZT_WireState::get();
    ZT_AssertOwnerThread(state.owner);
    if (m_hasColourMapBuffer && !m_hasSequenceBuffer)
        ZT_STD::printv("ALERT! Wire missmatch! 1 - %s", m_name);
    if (m_hasSequenceBuffer && !m_hasColourMapBuffer)
        ZT_STD::printv("ALERT! Wire missmatch! 2 - %s", m_name);
    // Before the image and its mutex die: no queued job names this socket,
    // and the worker is not on one.
    ZT_WirePaintThread::shared().forget(this);
    if (m_viewMan != nullptr) m_viewMan->removeTopLayerControl(this);
    std::erase(state.wireIns, this);
    state.forgetPointed(this);
    if (state.lastSourceMenuWire == this) state.lastSourceMenuWire = nullptr;
    for (ZT_View_WireIn* other : state.wireIns) other->dropReferencesTo(this);
    // The scratch context goes with the last destination socket, not at
    // program exit when the drawing layer may be gone already.
    if (state.wireIns.empty()) state.scratch.reset();
}

void ZT_View_WireIn::dropReferencesTo(const void* dying) {
    if (m_sourceSocket == dying) {
        m_sourceSocket = nullptr;
        if (m_viewMan != nullptr) m_viewMan->removeTopLayerControl(this);
    }
    if (m_proxyWire == dying) m_proxyWire = nullptr;
    if (m_wireBoss == dying) m_wireBoss = nullptr;
    // The id stays taken, so no later registration reuses it.
    for (RegistryEntry& entry : m_registry)
        if (entry.wire == dying) entry.wire = nullptr;
}

ZT_Colour* ZT_View_WireIn::wireColour(int32_t index) {
    if (m_viewMan == nullptr) return nullptr;
    char name[24];
    std::snprintf(name, sizeof name, "WireC%d", ((index % 6) + 6) % 6 + 1);
    return m_viewMan->getColour(name);
}

void ZT_View_WireIn::applyColourIndex(int32_t index) {
    m_colourIndex = ((index % 6) + 6) % 6;
    setWireColour(wireColour(m_colourIndex));
}

void ZT_View_WireIn::setWireColourText(int32_t index) {
    char text[24];
    std::snprintf(text, sizeof text, "%d", index);
    setProperty("WireColor", 0, text);
}

bool ZT_View_WireIn::portIsWire() const {
    const ZT_ViewControl_PortInstance* port = const_cast<ZT_View_WireIn*>(this)->getPort(kWirePort);
    return port != nullptr && port->parameter != nullptr && port->parameter->type == k_integer;
}

void ZT_View_WireIn::collectSourceNames(std::vector<std::string>& names) const {
    if (portIsWire() && m_hasValueNames && m_sourceMenuList == nullptr)
        names.insert(names.end(), m_valueNames.begin(), m_valueNames.end());
}

ZT_View_WireOut* ZT_View_WireIn::findSourceFor(int32_t v, std::string* name) {
    if (!m_hasValueNames || v < m_minimum ||
        v - m_minimum >= static_cast<int32_t>(m_valueNames.size()))
        return nullptr;
    char text[64];
    std::snprintf(text, sizeof text, ZT_View_WireOut::kNameFormat,
                  m_valueNames[v - m_minimum].c_str());
    if (name != nullptr) *name = text;
    ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
    if (root == nullptr) return nullptr;
    return dynamic_cast<ZT_View_WireOut*>(ZT_ViewMan::findViewNode(root, text));
}

void ZT_View_WireIn::recordWireUndo() {
    ZT_ViewControl_PortInstance* port = getPort(kWirePort);
    if (port == nullptr || port->parameter == nullptr || m_viewMan == nullptr) return;
    m_viewMan->addUndoObject(
        new ZT_ViewControl_ParameterUndo(m_viewMan, "Change Parameter", port->parameter, nullptr));
}

void ZT_View_WireIn::setWireValue(float v) {
    // A cable plugged from another control (a source socket, a proxy, the
    // boss) changes this parameter outside any press on this socket: the
    // host still gets the whole edit, begun and ended around the change.
    ZT_ViewControl_PortInstance* port = getPort(kWirePort);
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    const bool wrap =
        port != nullptr && port->parameter != nullptr && !port->gestureOpen && door != nullptr;
    if (wrap) door->setParameterGesture(port->parameter->ParamID, true);
    changeParameterValue(kWirePort, &v);
    if (wrap) door->setParameterGesture(port->parameter->ParamID, false);
}

void ZT_View_WireIn::unplug(bool withUndo) {
    if (withUndo) recordWireUndo();
    setWireValue(0.0f);
    setProperty("WireColor", 0, nullptr);
}

// --- Ports ---

void ZT_View_WireIn::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    ZT_AssertOwnerThread(ZT_WireState::get().owner);
    if (parameter != nullptr && parameter->type == k_complexText &&
        (n == kSequencePort || n == kColourMapPort)) {
        // The capacity is the parameter's block size; at least a terminator.
        const size_t capacity =
            std::max<size_t>(1, static_cast<size_t>(std::max(0.0f, parameter->maxValue)));
        if (n == kColourMapPort) {
            ZT_STD::printv("wireColourMap initialized");
            m_colourMap = std::make_unique<ZT_KeyValueList>(kColourMapEntries);
            m_colourMapBuffer.assign(capacity, '\0');
            m_colourMapCapacity = capacity;
            m_hasColourMapBuffer = true;
        } else {
            m_sequenceBuffer.assign(capacity, '\0');
            m_sequenceCapacity = capacity;
            m_hasSequenceBuffer = true;
            setTimerEnabled(true);
        }
    }
    if (n == kWirePort && parameter != nullptr && parameter->type == k_integer) {
        m_minimum = static_cast<int32_t>(parameter->minValue);
        m_maximum = static_cast<int32_t>(parameter->maxValue);
        m_default = static_cast<int32_t>(parameter->defaultValue);
        m_sourceMenuList = nullptr;
        if (m_maximum > 10 && (parameter->flags & 0x10) != 0 && m_viewMan != nullptr)
            m_sourceMenuList = m_viewMan->getNamedValueList("ModulationMenu");
        m_valueNames.clear();
        m_hasValueNames = false;
        ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
        if (door != nullptr && m_maximum >= m_minimum) {
            for (int32_t v = m_minimum; v <= m_maximum; ++v) {
                float value = static_cast<float>(v);
                char text[32] = {};
                door->getParameterValue(parameter->ParamID, &value, text, sizeof text);
                m_valueNames.emplace_back(text);
            }
            m_hasValueNames = true;
        }
    }
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void ZT_View_WireIn::setParameterValue(int32_t n, void* value) {
    ZT_ViewControl::setParameterValue(n, value);
    if (value == nullptr) return;
    ZT_WireState& state = ZT_WireState::get();
    if (n == kWirePort) {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        m_currentValue = static_cast<int32_t>(v + 0.5f);
        if (m_hasValueNames) {
            m_sourceSocket = findSourceFor(m_currentValue);
            m_sourcePending = m_sourceSocket == nullptr && m_currentValue != 0;
        }
        redrawWire();
        if (state.natural() && m_sequenced) queueWirePaintJob();
        updateWireGeometry(true);
        if (m_currentValue == 0 || m_sourceSocket == nullptr) {
            if (m_viewMan != nullptr) m_viewMan->addTopLayerControl(this, false, false);
            m_proxyWire = nullptr;
        } else {
            setWireColour(wireColour(m_colourIndex));
            if (m_viewMan != nullptr) m_viewMan->addTopLayerControl(this, true, false);
            if (m_sourceSocket != nullptr && m_proxyWire == nullptr)
                m_sourceSocket->setWireColour(getColour(kWire));
        }
        redrawWire();
        return;
    }
    const char* text = static_cast<const char*>(value);
    if (n == kSequencePort && m_hasSequenceBuffer) {
        // At most capacity - 1 characters, whatever the block holds.
        // The text may be this very buffer (a change the boss sent itself).
        const std::string copy(text, strnlen(text, m_sequenceCapacity - 1));
        const size_t length = copy.size();
        std::fill(m_sequenceBuffer.begin(), m_sequenceBuffer.end(), '\0');
        std::memcpy(m_sequenceBuffer.data(), copy.data(), length);
        if (length == 0) ZT_STD::printv("empty wire sequence set");
        if (state.wireDragActive)
            removeOrphans();
        else
            m_sequenceDirty = true;
        return;
    }
    if (n == kColourMapPort && m_hasColourMapBuffer) {
        const std::string copy(text, strnlen(text, m_colourMapCapacity - 1));
        const size_t length = copy.size();
        if (length == 0) return;
        std::fill(m_colourMapBuffer.begin(), m_colourMapBuffer.end(), '\0');
        std::memcpy(m_colourMapBuffer.data(), copy.data(), length);
        // The map is about to be replayed: older shapes need not be painted.
        ZT_WirePaintThread::shared().removeJobsIf([this](const void* owner) {
            for (const RegistryEntry& entry : m_registry)
                if (entry.wire != nullptr && entry.wire == owner) return true;
            return false;
        });
        m_colourMap = std::make_unique<ZT_KeyValueList>(kColourMapEntries);
        const std::string map(m_colourMapBuffer.data(), length);
        size_t start = 0;
        for (size_t i = 0; i <= map.size(); ++i) {
            if (i < map.size() && !(map[i] == ':' && (i == 0 || map[i - 1] != '\\'))) continue;
            if (i > start) m_colourMap->parseEntry(map.substr(start, i - start));
            start = i + 1;
        }
        if (!state.wireDragActive) m_sequenceDirty = true;
    }
}

// --- Script texts ---

void ZT_View_WireIn::outputControl(FILE* file) {
    if (m_numColours <= kWire) return ZT_ViewControl::outputControl(file);
    ZT_Colour* shown = getColour(kWire);
    m_colours[kWire] = m_scriptWireColour;
    ZT_ViewControl::outputControl(file);
    m_colours[kWire] = shown;
}

void ZT_View_WireIn::setProperty(const char* name, int32_t index, const char* value) {
    ZT_ViewControl::setProperty(name, index, value);
    if (name == nullptr) return;
    if (index == kWire && std::strcmp(name, "colours") == 0) m_scriptWireColour = getColour(kWire);
    ZT_WireState& state = ZT_WireState::get();
    if (std::strcmp(name, "WireUp!") == 0) {
        // A text without a socket name after "Wire@" names nothing.
        if (value == nullptr ||
            std::strlen(value) < static_cast<size_t>(ZT_View_WireOut::kNamePrefixLength))
            return;
        const char* sourceText = value + ZT_View_WireOut::kNamePrefixLength;
        for (size_t j = 0; m_hasValueNames && j < m_valueNames.size(); ++j) {
            if (m_valueNames[j] != sourceText) continue;
            if (getPort(kWirePort) != nullptr && getPort(kWirePort)->parameter != nullptr) {
                recordWireUndo();
                setWireValue(static_cast<float>(m_minimum + static_cast<int32_t>(j)));
            }
            break;
        }
        if (m_wireBoss != nullptr) m_wireBoss->storeWireSequence(this);
        return;
    }
    if (std::strcmp(name, "WireColor") != 0) return;
    if (value == nullptr) {
        if (m_wireBoss != nullptr)
            m_wireBoss->notifyBossAboutWireColourRemoval(this);
        else
            ZT_STD::printv("ALERT! %s inValue is NULL for %s", m_name, "WireColor");
        return;
    }
    applyColourIndex(std::atoi(value));
    if (state.natural() && m_sequenced) queueWirePaintJob();
    redrawWire();
    if (m_wireBoss != nullptr) {
        if (m_sequenced) m_wireBoss->storeWireColour(this);
    } else {
        electBoss();
    }
}

int ZT_View_WireIn::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_ViewControl::getPropertyList(list);
    ZT_Wires::Shading& s = ZT_WireState::get().shading;
    using D = ZT_PropertyDescriptor;
    list[n++] = D::makeFloat("AmbientLightOffset", &s.ambientLightOffset, 0.0f, 1.0f, 0.05f, 0.01f);
    list[n++] = D::makeFloat("Roundness", &s.roundness, 0.0f, 1.0f, 0.35f, 0.01f);
    list[n++] = D::makeFloat("LightNShadow", &s.lightNShadow, 0.0f, 1.0f, 0.35f, 0.01f);
    list[n++] = D::makeFloat("HighLight", &s.highLight, 0.0f, 1.0f, 0.18f, 0.01f);
    return n;
}

// --- Preferences ---

void ZT_View_WireIn::getPreferenceDescriptors(std::vector<ZT_PreferenceDescriptor*>& descriptors) {
    if (s_weightDescriptor.name[0] == '\0') {
        makeWirePreference(s_weightDescriptor, "WireWeight", "slim", ZT_Wires::kWeightNames, 5);
        // Ghosted at rest: cables cross captions and knobs (a pointed cable
        // is solid).
        makeWirePreference(s_transparencyDescriptor, "WireTransparency", "ghosted",
                           ZT_Wires::kTransparencyNames, 4);
    }
    descriptors.push_back(&s_weightDescriptor);
    descriptors.push_back(&s_transparencyDescriptor);
}

void ZT_View_WireIn::readPreferences() {
    if (m_viewMan == nullptr) return;
    ZT_WireState& state = ZT_WireState::get();
    state.weightIndex = wireOptionIndex(m_viewMan->getPreference(kTypeName, "WireWeight"),
                                        ZT_Wires::kWeightNames, 5, state.weightIndex);
    state.transparencyIndex =
        wireOptionIndex(m_viewMan->getPreference(kTypeName, "WireTransparency"),
                        ZT_Wires::kTransparencyNames, 4, state.transparencyIndex);
}

void ZT_View_WireIn::notifyPreferenceChanged(const char* name, const char* value) {
    afterPreferencesChanged();
}

void ZT_View_WireIn::afterPreferencesChanged() {
    readPreferences();
    if (ZT_WireState::get().natural() && m_sequenced) queueWirePaintJob();
    redrawWire();
}

// --- Geometry ---

void ZT_View_WireIn::updateWireGeometry(bool recompute) {
    const bool plugged = m_currentValue != 0 && m_sourceSocket != nullptr;
    if (plugged && !m_dragDetached) {
        if (!recompute) return;
        const ZT_ViewControl* from = m_proxyWire != nullptr
                                         ? static_cast<ZT_ViewControl*>(m_proxyWire)
                                         : static_cast<ZT_ViewControl*>(m_sourceSocket);
        m_startPoint = wireSocketCentre(from->getBounds());
        m_endPoint = wireSocketCentre(m_bounds);
        m_count = ZT_Wires::computeWireCurve(m_points, m_startPoint, m_endPoint);
        return;
    }
    if (recompute) m_count = ZT_Wires::computeWireCurve(m_points, m_startPoint, m_endPoint);
    if (m_viewMan != nullptr && m_count > 0) {
        const ZT_Rect r = ZT_Wires::wireBounds(m_points, m_count, ZT_Wires::kWireMargin);
        m_viewMan->redrawRect(&r);
    }
}

void ZT_View_WireIn::redrawWire() {
    if (m_currentValue == 0 || m_sourceSocket == nullptr || m_viewMan == nullptr || m_count <= 0)
        return;
    const ZT_Rect r = ZT_Wires::wireBounds(m_points, m_count, ZT_Wires::kWireMargin);
    m_viewMan->redrawRect(&r);
}

ZT_Rect ZT_View_WireIn::getTopLayerBounds() {
    if (m_count <= 0) return m_bounds;
    return ZT_Wires::wireBounds(m_points, m_count, ZT_Wires::kWireMargin);
}

// --- The pointer ---

bool ZT_View_WireIn::isPointed() const {
    const ZT_WireState& state = ZT_WireState::get();
    if (m_dragging || state.pointedCable == this) return true;
    const ZT_ViewControl* p = state.pointedSocket;
    return p != nullptr && (p == this || p == m_sourceSocket || p == m_proxyWire);
}

int32_t ZT_View_WireIn::shownTransparency() const {
    return ZT_WireState::get().transparencyFor(isPointed());
}

bool ZT_View_WireIn::cableHits(const vec2& point) const {
    if (m_currentValue == 0 || m_sourceSocket == nullptr || m_count < 2) return false;
    if (!isVisible(true) || !m_sourceSocket->isVisible(true)) return false;
    const ZT_WireState& state = ZT_WireState::get();
    const float reach = 0.5f * ZT_Wires::weightWidth(state.weightIndex) + kWirePointerReach;
    const ZT_Rect r = ZT_Wires::wireBounds(m_points, m_count, reach);
    if (point.x < r.x || point.y < r.y || point.x > r.x + r.w || point.y > r.y + r.h) return false;
    float distance = 0.0f;
    vec2 offset = {0, 0};
    ZT_Wires::ZT_WireShader(m_points, static_cast<uint32_t>(m_count), reach, state.shading)
        .nearest(point, &distance, &offset);
    return distance <= reach;
}

bool ZT_View_WireIn::mouseEnter(const vec2&, const vec2&) {
    return ZT_WireState::get().enterSocket(this);
}

void ZT_View_WireIn::mouseExit() {
    ZT_WireState::get().leaveSocket(this);
}

void ZT_View_WireIn::topLayerPointerMoved(const vec2& point) {
    ZT_WireState& state = ZT_WireState::get();
    const bool hit = cableHits(point);
    // The first cable under the pointer keeps it while the pointer stays on it.
    if (hit && state.pointedCable == nullptr)
        state.pointAt(state.pointedSocket, this);
    else if (!hit && state.pointedCable == this)
        state.pointAt(state.pointedSocket, nullptr);
}

// --- Painting ---

void ZT_View_WireIn::draw(ZT_Context* context) {
    ZT_View_WireOut::drawSocketFace(*this, context, kOuter);
}

void ZT_View_WireIn::setWireImagePending(bool pending) {
    std::lock_guard<std::mutex> lock(m_image->mutex);
    m_image->pending = pending;
}

bool ZT_View_WireIn::isWireImagePending() {
    std::lock_guard<std::mutex> lock(m_image->mutex);
    return m_image->pending;
}

float ZT_View_WireIn::guiScale() const {
    return ZT_Wires::wireScale(m_viewMan != nullptr ? m_viewMan->getGuiScale() : 1.0f);
}

bool ZT_View_WireIn::cachedImageFits(float scale) {
    ZT_WireLook now;
    if (!lookAt(scale, now)) return false;
    std::lock_guard<std::mutex> lock(m_image->mutex);
    // An image of another shape, colour or scale is never shown: the cable
    // is painted directly until its new job is done.
    return m_image->image.isComplete() && !m_image->pending && m_image->look.sameAs(now);
}

bool ZT_View_WireIn::lookAt(float scale, ZT_WireLook& look) {
    const ZT_Colour* colour = getColour(kWire);
    if (colour == nullptr || m_sourceSocket == nullptr) return false;
    const ZT_WireState& state = ZT_WireState::get();
    look.count = std::clamp(m_count, 0, ZT_Wires::kWireInPoints);
    colour->getRGBA(look.red, look.green, look.blue, look.alpha);
    look.alpha = ZT_Wires::transparencyAlpha(shownTransparency());
    std::copy(m_points, m_points + look.count, look.points);
    look.rect = getTopLayerBounds();
    look.scale = scale;
    look.width = ZT_Wires::weightWidth(state.weightIndex);
    look.shading = state.shading;
    return true;
}

bool ZT_View_WireIn::showsCachedImage() {
    const ZT_WireState& state = ZT_WireState::get();
    if (!state.natural() || !m_sequenced || m_dragging) return false;
    return cachedImageFits(guiScale());
}

void ZT_View_WireIn::paintWire(ZT_Context* context) {
    const ZT_WireState& state = ZT_WireState::get();
    const ZT_Colour* c = getColour(kWire);
    if (c == nullptr) return;
    ZT_Wires::paintWireUsingFillPath(context, m_points, m_count, c->getRed(), c->getGreen(),
                                     c->getBlue(), ZT_Wires::transparencyAlpha(shownTransparency()),
                                     true, ZT_Wires::weightWidth(state.weightIndex), state.shading);
}

void ZT_View_WireIn::queueWirePaintJob() {
    queueWirePaintJobAt(guiScale());
}

void ZT_View_WireIn::queueWirePaintJobAt(float scale) {
    ZT_WirePaintJob job;
    if (!lookAt(scale, job)) return;
    {
        std::lock_guard<std::mutex> lock(m_image->mutex);
        m_image->pending = true;
        job.generation = ++m_image->generation;
    }
    job.owner = this;
    job.editor = m_viewMan;
    job.image = m_image.get();
    if (!ZT_WirePaintThread::shared().queue(job)) setWireImagePending(false);
}

void ZT_View_WireIn::paintTopLayer(ZT_Context* context, const ZT_Rect* dirty) {
    ZT_WireState& state = ZT_WireState::get();
    const ZT_Rect clip = dirty != nullptr ? *dirty : getTopLayerBounds();
    int32_t first = 0, last = 0;
    if (!ZT_Wires::findVisibleWireRange(clip, m_points, m_count, &first, &last)) return;
    ZT_Colour* colour = getColour(kWire);
    auto direct = [&] {
        ZT_Wires::paintWireDirect(clip, context, m_points, m_count, colour, state.weightIndex,
                                  shownTransparency(), state.shading);
    };
    if (m_currentValue == 0 || m_sourceSocket == nullptr) {
        if (state.dragFromUnplugged && isVisible(true)) direct();
        return;
    }
    if (!isVisible(true) || !m_sourceSocket->isVisible(true)) return;
    if (!state.natural() || !m_sequenced || m_dragging) {
        direct();
        return;
    }
    const ZT_Rect r = ZT_Wires::wireBounds(m_points, m_count, ZT_Wires::kWireMargin);
    const float scale = ZT_Wires::wireScale(context->getScaleFactor());
    const ZT_Wires::PixelRect pixels = ZT_Wires::wirePixelRect(r, scale);
    if (!cachedImageFits(scale)) {
        direct();
        queueWirePaintJobAt(scale);
        return;
    }
    // A window with a pixel buffer of the renderer's kind takes the runs
    // straight: nothing to clear, expand or blend where the cable is not.
    // bench_WiresBench, 32 cables, CPU time per frame on a loaded machine:
    // scale 1 from 10.7 ms (through the scratch context) to 0.9 ms; scale
    // 2 from 10.1 ms (images then at a quarter of their size) to 4.6 ms.
    {
        std::lock_guard<std::mutex> lock(m_image->mutex);
        if (m_image->image.compositeInto(context, pixels.x, pixels.y, context->getBlendMode())) {
            m_image->image.setSecondFlag(true);
            return;
        }
    }
    // A window the platform draws takes the cable as an image of its own.
    if (state.scratch != nullptr &&
        (state.scratch->getPixelWidth() != pixels.w || state.scratch->getPixelHeight() != pixels.h))
        state.scratch.reset();
    if (state.scratch == nullptr && m_viewMan != nullptr)
        state.scratch.reset(m_viewMan->createGraphicsContext(pixels.w, pixels.h));
    if (state.scratch == nullptr) {
        direct();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_image->mutex);
        state.scratch->clear();
        m_image->image.expandInto(state.scratch.get());
        m_image->image.setSecondFlag(true);
    }
    ZT_Rect destination = {static_cast<float>(pixels.x), static_cast<float>(pixels.y),
                           static_cast<float>(pixels.w), static_cast<float>(pixels.h)};
    state.scratch->drawInto(context, &destination, context->getBlendMode());
}
