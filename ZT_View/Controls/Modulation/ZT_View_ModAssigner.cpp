#include "ZT_View/Controls/Modulation/ZT_View_ModAssigner.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/Modulation/ZT_View_ModClient.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/Interface/ZT_View_Modulation.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_UndoObject.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ModuleRecords.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char kAssignerColours[][32] = {"ModAssignerBackground", "Text", "Text Hilite", "ModColour",
                                     "BeamHighlight"};
const char kAssignerGraphics[][32] = {"Background", "Foreground", "Highlight"};
enum AssignerColour {
    kAssignerBackground = 0,
    kAssignerText,
    kAssignerTextHilite,
    kAssignerModColour,
    kAssignerBeamHighlight
};
enum AssignerGraphic { kAssignerGraphicBackground = 0, kAssignerForeground, kAssignerHighlight };
const char kAssignerAlignNames[][32] = {"left", "center", "right", ""};

// Menu arguments (command Action) and the removal entries (command Object).
constexpr int32_t kAssignerMenuDisplayText = 1;
constexpr int32_t kAssignerMenuSource = 2;
constexpr int32_t kAssignerMenuRemove = 3;
constexpr uint32_t kAssignerUnknownFill = 0xFF800080u;
constexpr uint32_t kAssignerHashFactor = 1012051u;

}  // namespace

ZT_ViewControl* ZT_View_ModAssigner::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* assigner = new ZT_View_ModAssigner(viewMan, bounds);
    assigner->setFactory(&ZT_View_ModAssigner::create);
    return assigner;
}

ZT_View_ModAssigner::ZT_View_ModAssigner(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 0, nullptr, 0, nullptr, 5, kAssignerColours, 3, kAssignerGraphics, true);
    if (m_colours[kAssignerText] == nullptr && viewMan != nullptr)
        m_colours[kAssignerText] = viewMan->getColour("black");
}

int ZT_View_ModAssigner::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_FontControl::getPropertyList(list);
    list[n++] = ZT_PropertyDescriptor::makeText("Display Text", m_displayText,
                                                static_cast<int32_t>(sizeof m_displayText));
    list[n++] = ZT_PropertyDescriptor::makeInteger("mouseOverAlign", &m_mouseOverAlign, 0, 2, 1, 1,
                                                   kAssignerAlignNames);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("showMatrix", &m_showMatrix, true);
    return n;
}

// --- The matrix through the view interface ---

std::vector<ZT_View_ModAssigner::MatrixModule> ZT_View_ModAssigner::matrixModules() {
    std::vector<MatrixModule> out;
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr) return out;
    const int32_t n = door->getNumModules();
    for (int32_t i = 0; i < n; ++i) {
        const ZT_parameterModuleInfo* m = door->getModuleInfo(i);
        if (m != nullptr && m->shortName[0] == 'M' && m->shortName[1] == 'M')
            out.push_back({std::string(m->shortName, strnlen(m->shortName, sizeof m->shortName))});
    }
    return out;
}

ZT_parameter* ZT_View_ModAssigner::find(const std::string& module, const char* parameter) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    return door != nullptr ? door->findParameter(module.c_str(), parameter) : nullptr;
}

int32_t ZT_View_ModAssigner::read(ZT_parameter* p) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr || p == nullptr) return 0;
    const float v = door->getParameterValue(p->ParamID, false);
    return std::isfinite(v) ? static_cast<int32_t>(v) : 0;
}

void ZT_View_ModAssigner::write(ZT_parameter* p, float value, const char* undoLabel) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr || p == nullptr) return;
    m_viewMan->addUndoObject(new ZT_ViewControl_ParameterUndo(m_viewMan, undoLabel, p, nullptr));
    door->view_setParameter(p->ParamID, &value);
}

int32_t ZT_View_ModAssigner::resolveSourceIndex() {
    if (m_sourceIndex >= 1) return m_sourceIndex;
    m_sourceIndex = 0;
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr || m_sourceName[0] == '\0') return 0;
    int32_t count = 0;
    const char* list = door->getModulatorList(&count);
    for (int32_t i = 0; list != nullptr && i < count; ++i) {
        const char* entry = list + 32 * i;
        if (entry[0] == '\0') break;
        if (std::strncmp(entry, m_sourceName, 32) == 0) {
            m_sourceIndex = i;
            break;
        }
    }
    return m_sourceIndex;
}

void ZT_View_ModAssigner::showModulations() {
    clearClients();
    sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ShowModulation, -1, nullptr);
    m_showing = true;
    for (const MatrixModule& m : matrixModules()) {
        ZT_parameter* source = find(m.name, "Source");
        if (source == nullptr) continue;
        const int32_t d1 = read(find(m.name, "Dest1")), d2 = read(find(m.name, "Dest2"));
        if (d1 <= 0 && d2 <= 0) continue;
        if (read(source) != resolveSourceIndex()) continue;
        const struct {
            int32_t dest;
            const char* depth;
        } slots[] = {{d1, "Depth1"}, {d2, "Depth2"}};
        for (const auto& s : slots) {
            if (s.dest <= 0) continue;
            ZT_parameter* depth = find(m.name, s.depth);
            if (depth == nullptr) continue;
            ZT_STD::printv("sending %s to %s", m_sourceName, depth->longName);
            sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ShowModulation, s.dest, depth);
        }
    }
}

uint32_t ZT_View_ModAssigner::hashMatrix() {
    uint32_t h = 0;
    for (const MatrixModule& m : matrixModules()) {
        ZT_parameter* source = find(m.name, "Source");
        if (source == nullptr) continue;
        const int32_t d1 = read(find(m.name, "Dest1")), d2 = read(find(m.name, "Dest2"));
        if ((d1 <= 0 && d2 <= 0) || read(source) != resolveSourceIndex()) continue;
        h = static_cast<uint32_t>(d2) +
            kAssignerHashFactor * (static_cast<uint32_t>(d1) + kAssignerHashFactor * h);
    }
    return h;
}

void ZT_View_ModAssigner::revealDestination(ZT_parameter* dest) {
    if (dest == nullptr || !m_showMatrix || m_viewMan == nullptr) return;
    ZT_ViewControl* root = m_viewMan->getRootControl();
    if (root == nullptr) return;
    std::vector<ZT_ViewControl*> bound;
    std::vector<ZT_ViewControl*> pending = {root};
    while (!pending.empty()) {
        ZT_ViewControl* c = pending.back();
        pending.pop_back();
        for (int32_t i = 0; i < c->getNumPorts(); ++i)
            if (c->getParamInfo(i) == dest) {
                bound.push_back(c);
                break;
            }
        for (ZT_ViewControl* k = c->getFirstChildControl(); k != nullptr; k = k->getNextControl())
            pending.push_back(k);
    }
    for (ZT_ViewControl* c : bound) c->childChanged(c);
}

bool ZT_View_ModAssigner::connectAMatrix(ZT_parameter* target) {
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (target == nullptr || door == nullptr) return false;
    const ZT_parameterModuleInfo* targetModule = door->getModuleInfo(target->moduleIndex);
    ZT_STD::printv("setting up Matrix for %s on %s:%s", m_sourceName,
                   targetModule != nullptr ? targetModule->longName : "", target->longName);
    const int32_t sourceIndex = resolveSourceIndex();
    std::string candidate;
    std::string used;
    const char* destination = nullptr;
    for (const MatrixModule& m : matrixModules()) {
        ZT_parameter* source = find(m.name, "Source");
        ZT_parameter* via = find(m.name, "Via");
        if (source == nullptr || via == nullptr) continue;
        const int32_t s = read(source), d1 = read(find(m.name, "Dest1"));
        ZT_parameter* dest2 = find(m.name, "Dest2");
        const int32_t d2 = read(dest2);
        const bool free = s == 0 || (d1 <= 0 && (dest2 == nullptr || d2 <= 0));
        if (free && candidate.empty()) candidate = m.name;
        if (!free && candidate.empty()) ZT_STD::printv("not free");
        if (read(via) == 0 && s == sourceIndex && s != 0) {
            if (d1 <= 0) {
                used = m.name;
                destination = "Dest1";
                write(find(m.name, "Depth1"), 0.0f, "Change Modulation Dest");
                break;
            }
            if (dest2 != nullptr && d2 <= 0) {
                used = m.name;
                destination = "Dest2";
                write(find(m.name, "Depth2"), 0.0f, "Change Modulation Dest");
                break;
            }
        }
    }
    if (used.empty()) {
        if (candidate.empty()) {
            ZT_STD::printv("MatrixTarget is nullptr :-(");
            return false;
        }
        used = candidate;
        destination = "Dest1";
        // Dest1 takes the target below: one undo record per parameter, so
        // that an undo restores the value from before the connection.
        write(find(used, "Via"), 0.0f, "Change Modulation Dest");
        write(find(used, "Dest2"), -1.0f, "Change Modulation Dest");
        write(find(used, "Depth1"), 0.0f, "Change Modulation Dest");
        write(find(used, "Depth2"), 0.0f, "Change Modulation Dest");
        write(find(used, "Source"), static_cast<float>(sourceIndex), "Change Modulation Dest");
    }
    ZT_parameter* dest = find(used, destination);
    write(dest, static_cast<float>(target->ParamID), "Change Modulation Dest");
    m_viewMan->closeUndoGroup();
    revealDestination(dest);
    return true;
}

// --- Messages and input ---

void ZT_View_ModAssigner::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                         void* data) {
    if (id == ZT_ViewMessage_EditorRootPressed) {
        // The end of the modulation display.
        if (m_showing) {
            m_showing = false;
            sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ShowModulation, -1, nullptr);
            redraw();
        }
    } else if (id == ZT_ViewMessage_TextInputEnded) {
        redraw();
    } else if (id == ZT_ViewMessage_ControlRemoved) {
        // A drop target deleted during the drag (by its owner on a timer
        // tick) is neither painted nor given the source.
        if (sender != nullptr && sender == static_cast<ZT_Object*>(m_dropTarget)) {
            m_dropTarget = nullptr;
            m_acceptsValue = m_acceptsDestination = false;
        }
    } else if (id == ZT_ViewMessage_ShowModulation && sender != this) {
        if (argument < 0 || data != nullptr) {
            if (m_showing) {
                m_showing = false;
                redraw();
            }
        } else if (argument == resolveSourceIndex()) {
            showModulations();
            redraw();
        }
    }
    ZT_FontControl::receiveMessage(sender, id, argument, data);
}

bool ZT_View_ModAssigner::mouseDown(const vec2& point, uint32_t modifiers) {
    if ((modifiers & ZT_Modifier::Control) != 0) {
        displayContextMenu(point, modifiers);
        return false;
    }
    m_mousePoint = point;
    m_beamStart = {m_bounds.x + m_bounds.w / 2.0f, m_bounds.y + m_bounds.h / 2.0f};
    m_dragging = true;
    if (m_viewMan != nullptr) m_viewMan->addTopLayerControl(this, true, true);
    updateBeamBounds(true);
    if (m_viewMan != nullptr) m_viewMan->redrawRect(&m_beamRect);
    m_dropTarget = nullptr;
    m_acceptsValue = m_acceptsDestination = false;
    showModulations();
    m_hover = false;
    return true;
}

void ZT_View_ModAssigner::mouseDrag(const vec2& point, uint32_t) {
    if (m_viewMan == nullptr) return;
    ZT_View_OverlayState::hideOverlays(m_overlayState, true, m_viewMan);
    updateBeamBounds(true);
    m_mousePoint = point;
    m_dropTarget = nullptr;
    m_acceptsValue = m_acceptsDestination = false;
    ZT_ViewControl* root = m_viewMan->getRootControl();
    ZT_ViewControl* under =
        root != nullptr ? root->getControlInPoint(point, false, nullptr) : nullptr;
    if (under != nullptr && under != this) {
        const int32_t index = resolveSourceIndex();
        if (under->acceptsModulationSource(0, m_sourceName, &index)) {
            m_acceptsValue = true;
            m_dropTarget = under;
        }
        if (under->acceptsModulationTarget(1, m_sourceName, &index)) {
            m_acceptsDestination = true;
            m_dropTarget = under;
        }
    }
    updateBeamBounds(false);
    m_viewMan->redrawRect(&m_beamRect);
}

void ZT_View_ModAssigner::mouseUp(const vec2&, uint32_t) {
    if (m_viewMan == nullptr) return;
    ZT_View_OverlayState::hideOverlays(m_overlayState, false, m_viewMan);
    updateBeamBounds(true);
    m_viewMan->removeTopLayerControl(this);
    m_dragging = false;
    m_viewMan->redrawRect(&m_beamRect);
    if (m_dropTarget != nullptr) {
        const int32_t index = resolveSourceIndex();
        if (m_acceptsValue) {
            m_dropTarget->applyModulationSource(0, m_sourceName, &index);
        } else if (m_acceptsDestination) {
            ZT_parameter* target = m_dropTarget->getModulationTarget(1, m_sourceName, &index);
            if (target != nullptr && (target->flags & ZT_ParamFlag_Modulatable) != 0)
                connectAMatrix(target);
        }
    }
    m_dropTarget = nullptr;
    m_acceptsValue = m_acceptsDestination = false;
    showModulations();
}

bool ZT_View_ModAssigner::mouseEnter(const vec2&, const vec2&) {
    m_hover = true;
    redraw();
    return true;
}

void ZT_View_ModAssigner::mouseExit() {
    if (!m_hover) return;
    m_hover = false;
    redraw();
}

void ZT_View_ModAssigner::timer() {
    if (!m_showing) return;
    const uint32_t h = hashMatrix();
    if (h != m_matrixHash) {
        m_matrixHash = h;
        showModulations();
    }
    for (int32_t i = 0; i < getNumClients(); ++i) {
        ZT_View_ModClient* client = getClient(i);
        if (client->getDepthParameter() == nullptr) {
            ZT_STD::printv("ZT_View_ModClient::checkMC_ModValueUpdate /w nullptr");
            continue;
        }
        client->checkMC_ModValueUpdate();
    }
}

void ZT_View_ModAssigner::displayContextMenu(const vec2& point, uint32_t) {
    showModulations();
    if (m_viewMan == nullptr) return;
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    m_viewMan->beginMenu(this, &point, 0);
    m_removals.clear();
    std::vector<ZT_View_Modulation::Assignment> list;
    if (door != nullptr)
        list = door->getModulationInterface().getAssignmentsOfSource(resolveSourceIndex());
    if (!list.empty()) {
        const int32_t sub = m_viewMan->addSubMenu(0, "remove modulation", nullptr, false);
        for (const ZT_View_Modulation::Assignment& a : list) {
            char title[160];
            std::snprintf(title, sizeof title, "%s %s (%s:%d)",
                          a.targetModule != nullptr ? a.targetModule->longName : "",
                          a.targetParameter != nullptr ? a.targetParameter->longName : "",
                          a.matrix.moduleName.c_str(), a.slot + 1);
            m_viewMan->addMenuItem(
                sub,
                ZT_ControlMenus::itemId(
                    ZT_MenuCommand::Action,
                    kAssignerMenuRemove + 16 * static_cast<int32_t>(m_removals.size())),
                title, nullptr, ZT_MenuItem::kOwnedText, nullptr);
            m_removals.push_back({a.matrix.moduleName, a.slot});
        }
    }
    m_viewMan->showPopupMenu(0, 0);
}

bool ZT_View_ModAssigner::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_FontControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    m_viewMan->addMenuItem(
        0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, kAssignerMenuDisplayText),
        "Display Text", nullptr, 0, nullptr);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    ZT_View_Interface* door = m_viewMan->getViewInterface();
    int32_t count = 0;
    const char* list = door != nullptr ? door->getModulatorList(&count) : nullptr;
    for (int32_t i = 0; list != nullptr && i < count; ++i) {
        const char* entry = list + 32 * i;
        if (entry[0] == '\0') break;
        const bool current = std::strncmp(entry, m_sourceName, 32) == 0;
        m_viewMan->addMenuItem(
            0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, kAssignerMenuSource), entry, nullptr,
            ZT_MenuItem::kCheckable | (current ? ZT_MenuItem::kChecked : 0u),
            const_cast<char*>(entry));
    }
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_ModAssigner::menuCommand(const vec2& point, int32_t value, int32_t index,
                                      ZT_MenuItem* item) {
    if (item == nullptr) return true;
    if (ZT_ControlMenus::itemCommand(item) != ZT_MenuCommand::Action)
        return ZT_FontControl::menuCommand(point, value, index, item);
    const int32_t argument = ZT_ControlMenus::itemArgument(item);
    if (argument == kAssignerMenuDisplayText) {
        if (m_viewMan != nullptr)
            m_viewMan->openTextInput(this, static_cast<int32_t>(sizeof m_displayText),
                                     m_displayText, nullptr, false);
        return true;
    }
    if (argument == kAssignerMenuSource && item->data != nullptr) {
        std::snprintf(m_sourceName, sizeof m_sourceName, "%s",
                      static_cast<const char*>(item->data));
        m_sourceIndex = -1;
        redraw();
        return true;
    }
    if (argument >= kAssignerMenuRemove && (argument - kAssignerMenuRemove) % 16 == 0) {
        const size_t n = static_cast<size_t>((argument - kAssignerMenuRemove) / 16);
        ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
        if (n >= m_removals.size() || door == nullptr) return true;
        const Removal removal = m_removals[n];
        for (const ZT_View_Modulation::ModMatrix& m : door->getModulationInterface().matrices) {
            if (m.moduleName != removal.matrix) continue;
            m.clearSlot(removal.slot);
            m_viewMan->closeUndoGroup();
            revealDestination(m.getSlotParameter("Dest", removal.slot));
        }
        return true;
    }
    return ZT_FontControl::menuCommand(point, value, index, item);
}

// --- Drawing ---

ZT_Colour* ZT_View_ModAssigner::getModColour() const {
    return m_colours[kAssignerModColour];
}
ZT_Colour* ZT_View_ModAssigner::getBeamHighlight() const {
    return m_colours[kAssignerBeamHighlight];
}

ZT_Colour* ZT_View_ModAssigner::beamColour() const {
    if (m_colours[kAssignerModColour] != nullptr) return m_colours[kAssignerModColour];
    if (m_viewMan == nullptr) return nullptr;
    if (ZT_Colour* c = m_viewMan->getColour("ModMatrixBeamOver")) return c;
    return m_viewMan->getColour("orange");
}

void ZT_View_ModAssigner::updateBeamBounds(bool replace) {
    const float left = std::min(m_beamStart.x, m_mousePoint.x) - 3.0f;
    const float top = std::min(m_beamStart.y, m_mousePoint.y) - 3.0f;
    ZT_Rect r = {left, top, std::fabs(m_beamStart.x - m_mousePoint.x) + 6.0f,
                 std::fabs(m_beamStart.y - m_mousePoint.y) + 6.0f};
    if (replace) r = rectUnion(r, m_bounds);
    r = rectUnion(r, {m_mousePoint.x - 16.0f, m_mousePoint.y - 16.0f, 32.0f, 32.0f});
    if (m_dropTarget != nullptr) {
        const ZT_Rect& b = m_dropTarget->getBounds();
        r = rectUnion(r, {b.x - 3.0f, b.y - 3.0f, b.w + 6.0f, b.h + 6.0f});
    }
    m_beamRect = replace ? r : rectUnion(m_beamRect, r);
}

void ZT_View_ModAssigner::drawBeam(ZT_Context* context, vec2 from, vec2 to) {
    ZT_Colour* beam = beamColour();
    if (beam != nullptr) {
        context->setColour(beam);
        context->drawLine(&from, &to, 3.0f);
    }
    ZT_Colour* highlight =
        m_colours[kAssignerBeamHighlight] != nullptr
            ? m_colours[kAssignerBeamHighlight]
            : (beam != nullptr ? beam
                               : (m_viewMan != nullptr ? m_viewMan->getColour("white") : nullptr));
    if (highlight != nullptr) {
        context->setColour(highlight);
        context->drawLine(&from, &to, 1.0f);
    }
}

void ZT_View_ModAssigner::drawBeamHandle(ZT_Context* context, vec2 at, int32_t kind) {
    const float inner = kind == 0 ? 5.0f : 3.0f, outer = kind == 0 ? 15.0f : 7.0f;
    const float radius = kind == 0 ? 10.0f : 5.0f, width = kind == 0 ? 3.0f : 1.5f;
    ZT_Colour* beam = beamColour();
    ZT_Colour* highlight =
        m_colours[kAssignerBeamHighlight] != nullptr ? m_colours[kAssignerBeamHighlight] : beam;
    const struct {
        ZT_Colour* colour;
        float w;
    } passes[] = {{beam, width}, {highlight, width / 2.0f}};
    for (const auto& pass : passes) {
        if (pass.colour == nullptr) continue;
        context->setColour(pass.colour);
        const vec2 dirs[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        for (const vec2& d : dirs) {
            vec2 a = {at.x + d.x * inner, at.y + d.y * inner};
            vec2 b = {at.x + d.x * outer, at.y + d.y * outer};
            context->drawLine(&a, &b, pass.w);
        }
        vec2 c = at;
        context->strokeCircle(&c, radius, pass.w);
    }
}

void ZT_View_ModAssigner::draw(ZT_Context* context) {
    if (m_font != nullptr) context->setFont(m_font);
    context->setFontSize(m_fontSize);
    ZT_Rect bounds = m_bounds;
    if (ZT_Graphic* g = m_graphics[kAssignerGraphicBackground])
        g->paintSimple(context, &bounds, 0.0f);
    if (ZT_Colour* c = m_colours[kAssignerBackground]) {
        context->setColour(c);
        context->fillRect(&bounds);
    }
    if (ZT_Graphic* g = m_graphics[kAssignerForeground]) g->paintSimple(context, &bounds, 0.0f);
    if (ZT_Graphic* g = m_graphics[kAssignerHighlight]; g != nullptr && m_showing)
        g->paintSimple(context, &bounds, 0.0f);
    ZT_Colour* text = m_colours[kAssignerText];
    if (m_showing && m_colours[kAssignerTextHilite] != nullptr)
        text = m_colours[kAssignerTextHilite];
    if (text != nullptr)
        context->setColour(text);
    else
        context->setColourRGBA32(0x808080FFu);
    if (m_displayText[0] != '\0') {
        ZT_Rect r = {m_bounds.x, m_bounds.y + m_fontVOffset, m_bounds.w, m_bounds.h};
        context->drawTextNative(m_displayText, &r, m_fontAlignment, m_fontVAlignment);
    }
    if (m_hover) {
        const float y = m_bounds.y + m_bounds.h / 2.0f;
        const float x = m_mouseOverAlign == 0   ? m_bounds.x + m_bounds.h / 2.0f
                        : m_mouseOverAlign == 2 ? m_bounds.x + m_bounds.w - m_bounds.h / 2.0f
                                                : m_bounds.x + m_bounds.w / 2.0f;
        drawBeamHandle(context, {x, y}, 1);
    }
    if (resolveSourceIndex() < 1) {
        context->setColourRGBA32(kAssignerUnknownFill);
        context->fillRect(&bounds);
    }
}

void ZT_View_ModAssigner::paintTopLayer(ZT_Context* context, const ZT_Rect*) {
    if (!m_dragging) return;
    if (m_dropTarget != nullptr) m_dropTarget->drawKeyFocus(context, false, beamColour(), nullptr);
    drawBeam(context, m_mousePoint, m_beamStart);
    drawBeamHandle(context, m_mousePoint, 0);
}

// --- Script ---

void ZT_View_ModAssigner::outputControl(FILE* file) {
    ZT_FontControl::outputControl(file);
    if (file == nullptr || m_sourceName[0] == '\0') return;
    std::fprintf(file, "\nPROPERTY control='%s' name='ModSource' id='0' value='%s'",
                 escapeScriptValue(m_name).c_str(), escapeScriptValue(m_sourceName).c_str());
}

void ZT_View_ModAssigner::setProperty(const char* name, int32_t index, const char* value) {
    ZT_FontControl::setProperty(name, index, value);
    if (name == nullptr || value == nullptr || std::strcmp(name, "ModSource") != 0) return;
    std::snprintf(m_sourceName, sizeof m_sourceName, "%s", value);
    m_sourceIndex = -1;
}
