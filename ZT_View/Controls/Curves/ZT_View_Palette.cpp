// The tool palette: its clients, its buttons, presses, menus and script
// lines. A client's palette pointer is written here only, so connecting,
// disconnecting and a dying palette keep both sides in step.
#include "ZT_View/Controls/Curves/ZT_View_Palette.h"

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/Curves/ZT_CurveEditorLooks.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kPaletteColourNames[ZT_View_Palette::kColours][32] = {"Background", "Border",
                                                                     "Highlite", "Text"};
constexpr char kPaletteGraphicNames[3][32] = {"PaletteBackground", "PaletteMin", "PaletteMax"};

// Each control, then its children, then its next siblings.
template <class F>
void paletteVisit(ZT_ViewControl* c, int32_t& visited, const F& f) {
    for (; c != nullptr; c = c->getNextControl()) {
        ++visited;
        f(c);
        paletteVisit(c->getFirstChildControl(), visited, f);
    }
}

}  // namespace

iPaletteClient::~iPaletteClient() {
    // A client going away leaves its palette.
    if (palette != nullptr) palette->connectClient(this, false);
}

ZT_ViewControl* ZT_View_Palette::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_Palette(viewMan, bounds);
    view->setFactory(&ZT_View_Palette::create);
    return view;
}

ZT_View_Palette::ZT_View_Palette(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 0, nullptr, 0, nullptr, kColours, kPaletteColourNames, 3, kPaletteGraphicNames,
                 false);
}

ZT_View_Palette::~ZT_View_Palette() {
    for (iPaletteClient*& c : m_clients) {
        if (c == nullptr) continue;
        ZT_STD::printv("disConnect!");
        if (c->palette == this) {
            ZT_STD::printv("Palette %X -> NULL", unsigned(reinterpret_cast<uintptr_t>(this)));
            c->palette = nullptr;
        }
        c = nullptr;
    }
}

int ZT_View_Palette::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_ViewControl::getPropertyList(list);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("Vertical", &m_vertical, true);
    return n;
}

// --- Clients ---

void ZT_View_Palette::connectClient(iPaletteClient* client, bool connect) {
    if (client == nullptr) return;
    for (iPaletteClient*& c : m_clients) {
        if (c != client) continue;
        ZT_STD::printv("disConnect!");
        if (client->palette == this) {
            ZT_STD::printv("Palette %X -> NULL", unsigned(reinterpret_cast<uintptr_t>(this)));
            client->palette = nullptr;
        }
        c = nullptr;
    }
    if (!connect) return;
    iPaletteClient** slot = std::find(m_clients, m_clients + kClients, nullptr);
    if (slot == m_clients + kClients) return;
    ZT_STD::printv("inConnect! %X", unsigned(reinterpret_cast<uintptr_t>(client)));
    if (client->palette != nullptr && client->palette != this) {
        ZT_STD::printv("disconnecting");
        client->palette->connectClient(client, false);
    }
    ZT_STD::printv("Palette %X", unsigned(reinterpret_cast<uintptr_t>(client->palette)));
    client->palette = this;
    *slot = client;
}

bool ZT_View_Palette::isClient(const iPaletteClient* client) const {
    return client != nullptr &&
           std::find(m_clients, m_clients + kClients, client) != m_clients + kClients;
}

void ZT_View_Palette::updateButtons() {
    if (!rebuildButtons()) return;
    redraw();
}

// The paint rebuilds without asking for another paint: an idle palette
// costs nothing.
bool ZT_View_Palette::rebuildButtons() {
    iPaletteClient* first = m_clients[0];
    if (first == nullptr) return false;
    m_count = 0;
    const ZT_Rect& b = m_bounds;
    const float size = m_vertical ? b.w : b.h;
    float x = b.x, y = b.y;
    const ZT_PaletteItem* items = first->getPaletteItems();
    for (int32_t i = 0; items != nullptr && items[i].code != 0 && m_count < kButtons; ++i) {
        if (!items[i].shown) continue;
        m_buttons[m_count] = items[i];
        m_rects[m_count] = {x, y, size, size};
        ++m_count;
        (m_vertical ? y : x) += size;
    }
    return true;
}

// --- Mouse ---

bool ZT_View_Palette::mouseDown(const vec2& point, uint32_t modifiers) {
    iPaletteClient* first = m_clients[0];
    if (first == nullptr) return false;
    // The client may rebuild the buttons while it is told: work on copies.
    const int32_t count = m_count;
    ZT_PaletteItem buttons[kButtons];
    ZT_Rect rects[kButtons];
    std::copy(m_buttons, m_buttons + count, buttons);
    std::copy(m_rects, m_rects + count, rects);
    for (int32_t n = 0; n < count; ++n) {
        const ZT_Rect& r = rects[n];
        if (point.x < r.x || point.x > r.x + r.w || point.y < r.y || point.y > r.y + r.h) continue;
        if (buttons[n].kind == ZT_PaletteItem::kToggle || buttons[n].kind == ZT_PaletteItem::kTool)
            first->paletteItemSelected(buttons[n].code, buttons[n].state == 0);
    }
    return true;
}

// --- Menus ---

bool ZT_View_Palette::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    const int32_t sub = m_viewMan->addSubMenu(0, "Palette Clients", nullptr, true);
    int32_t visited = 0, found = 0;
    paletteVisit(m_viewMan->getRootControl(), visited, [&](ZT_ViewControl* c) {
        auto* client = dynamic_cast<iPaletteClient*>(c);
        if (client == nullptr || c->isDisposed()) return;
        m_viewMan->addMenuItem(sub, ZT_ControlMenus::itemId(ZT_MenuCommand::Object, 0),
                               c->getName(), nullptr, isClient(client) ? 0x60000u : 0u, c);
        ++found;
    });
    ZT_STD::printv("Palette_MenuMaker visitied %d controls, found %d Palettes", visited, found);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_Palette::menuCommand(const vec2& point, int32_t value, int32_t index,
                                  ZT_MenuItem* item) {
    if (item != nullptr && value == ZT_MenuValue::GuiEdit &&
        ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Object) {
        // The entry's control may have gone since the menu was built: look
        // for it in the tree again.
        int32_t visited = 0;
        iPaletteClient* chosen = nullptr;
        paletteVisit(m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr, visited,
                     [&](ZT_ViewControl* c) {
                         if (c == item->data) chosen = dynamic_cast<iPaletteClient*>(c);
                     });
        if (chosen != nullptr) connectClient(chosen, !isClient(chosen));
        redraw();
        return true;
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

// --- Script ---

void ZT_View_Palette::outputProperties(FILE* file) {
    ZT_ViewControl::outputProperties(file);
    if (file == nullptr) return;
    for (int32_t slot = 0; slot < kClients; ++slot) {
        auto* control = dynamic_cast<ZT_ViewControl*>(m_clients[slot]);
        if (control == nullptr) continue;
        ZT_STD::printv("Name %d %s", slot, control->getName());
        std::fprintf(file, "\nPROPERTY control='%s' name='client' id='%d' value='%s'",
                     escapeScriptValue(m_name).c_str(), slot,
                     escapeScriptValue(control->getName()).c_str());
    }
}

void ZT_View_Palette::setProperty(const char* name, int32_t index, const char* value) {
    if (name == nullptr || value == nullptr || std::strcmp(name, "client") != 0 ||
        m_viewMan == nullptr)
        return ZT_ViewControl::setProperty(name, index, value);
    auto* control =
        dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(m_viewMan->getRootControl(), value));
    if (control == nullptr) return ZT_ViewControl::setProperty(name, index, value);
    auto* client = dynamic_cast<iPaletteClient*>(control);
    if (client == nullptr) {
        ZT_STD::printv(
            "NULL -> iPaletteClient* client = dynamic_cast<iPaletteClient*>( inClient );");
        return;
    }
    connectClient(client, true);
}

// --- Painting ---

void ZT_View_Palette::draw(ZT_Context* context) {
    rebuildButtons();
    // The slots "Background" and "Border" are the curve editors' first two.
    ZT_CurveEditorLooks::paintBackdrop(*this, context, 1.0f, 0.0f, true);
    ZT_Colour* highlite = getColour(kHighlite);
    ZT_Colour* text = getColour(kText);
    for (int32_t n = 0; n < m_count; ++n) {
        ZT_Rect r = m_rects[n];
        if (m_buttons[n].state != 0 && highlite != nullptr) {
            context->setColour(highlite);
            context->fillRect(&r);
        }
        if (text != nullptr) {
            char label[sizeof m_buttons[n].label + 1] = {};
            std::memcpy(label, m_buttons[n].label, sizeof m_buttons[n].label);
            context->setFontSize(8.0f);
            context->setColour(text);
            context->drawText(label, &r, 1, 1);
        }
    }
}
