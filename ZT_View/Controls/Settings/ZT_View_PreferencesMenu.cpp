// The preferences menu: building the list when shown, drawing, scrolling,
// the value menus and what a chosen value does. Its script configuration
// is in ZT_View_PreferencesMenuConfig.cpp.
#include "ZT_View/Controls/Settings/ZT_View_PreferencesMenu.h"

#include "ZT_View/Controls/Text/ZT_View_Label.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

float ZT_View_PreferencesMenu::headerHeight = 15.0f;
float ZT_View_PreferencesMenu::gapYRow = 5.0f;
float ZT_View_PreferencesMenu::gapXColumn = 10.0f;
float ZT_View_PreferencesMenu::rowHeight = 9.0f * 1.2f + 5.0f;

namespace {

constexpr char kPreferencesColours[10][32] = {
    "Background",           "Border",           "Text",
    "BackgroundScrollPane", "BorderScrollPane", "ScrollbarBG",
    "ScrollbarHandle",      "HeaderTextColour", "HeaderColour",
    "PropertyNameColour"};
constexpr char kPreferencesGraphics[3][32] = {"ScrollUp", "ScrollDown", "Expand"};
enum PreferencesColourSlot : int32_t {
    kPrefBackground,
    kPrefBorder,
    kPrefText,
    kPrefScrollPaneBG,
    kPrefScrollPaneBorder,
    kPrefScrollbarBG,
    kPrefScrollbarHandle,
    kPrefHeaderText,
    kPrefHeader,
    kPrefPropertyName,
};

// The ignore entries every shown menu adds: preferences the user should
// not change here (the keyboard focus, layer selection, NKS automatics,
// tagging) and the preset browser's own switches.
constexpr const char* kAlwaysIgnored[] = {"LayerSelector",
                                          "KeyControl",
                                          "NKS Colour Fit",
                                          "NKS Auto Map",
                                          "Auto Tag Features",
                                          "Iterative Mode",
                                          "ShowJunk",
                                          "ShowEmptyFolders",
                                          "ShowTagInspector",
                                          "ShowPresetInspector",
                                          "Duplicate Names Folder",
                                          "Profile Preset Scan",
                                          "Slow Preset Scan",
                                          "Show Folder Icons",
                                          "Consolidate Library"};

}  // namespace

ZT_ViewControl* ZT_View_PreferencesMenu::createPreferencesMenu(ZT_ViewMan* viewMan,
                                                               const ZT_Rect* bounds) {
    auto* menu = new ZT_View_PreferencesMenu(viewMan, bounds);
    menu->setFactory(&ZT_View_PreferencesMenu::createPreferencesMenu);
    return menu;
}

ZT_View_PreferencesMenu::ZT_View_PreferencesMenu(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 0, nullptr, 0, nullptr, 10, kPreferencesColours, 3, kPreferencesGraphics, true);
    m_bounds.w = 217;
    layoutUpdate();
}

ZT_View_PreferencesMenu::~ZT_View_PreferencesMenu() = default;

void ZT_View_PreferencesMenu::assertEditorThread() const {
    ZT_AssertNotInRender();
    if (m_viewMan != nullptr) ZT_AssertOwnerThread(m_viewMan->ownerThread());
}

void ZT_View_PreferencesMenu::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                             void* data) {
    // The GUI editor's rename answer: the menu keeps its name.
    if (id == 67) {
        redraw();
        return;
    }
    ZT_FontControl::receiveMessage(sender, id, argument, data);
}

std::string ZT_View_PreferencesMenu::shownName(const ZT_PreferenceEntry* record) const {
    auto it = m_displayNameOf.find(record);
    return it != m_displayNameOf.end() ? it->second : std::string(record->name);
}

std::string ZT_View_PreferencesMenu::valueText(const ZT_PreferenceEntry* record,
                                               const char* value) const {
    const DisplayName* own = nullptr;
    const DisplayName* all = nullptr;
    for (const DisplayName& d : m_valueDisplayNames) {
        if (d.value != value) continue;
        if (d.preference == record->name) own = &d;
        if (d.preference == "All") all = &d;
    }
    if (own != nullptr) return own->text;
    if (all != nullptr) return all->text;
    return value;
}

// ---------------------------------------------------------------- showing

void ZT_View_PreferencesMenu::setVisible(bool visible, uint32_t layerMask, bool withSiblings) {
    assertEditorThread();
    ZT_FontControl::setVisible(visible, layerMask, withSiblings);
    if (!visible) {
        ZT_View_OverlayState::hideOverlays(m_overlayState, false, m_viewMan);
        redraw();
        return;
    }
    rebuildGroups();
    layoutUpdate();
    ZT_View_OverlayState::hideOverlays(m_overlayState, true, m_viewMan);
    redraw();
}

void ZT_View_PreferencesMenu::rebuildGroups() {
    m_displayGroups.clear();
    for (const auto& g : m_scriptGroups) {
        auto copy = std::make_unique<PreferencesMenuGroup>();
        copy->name = g->name;
        copy->owners = g->owners;
        m_displayGroups.push_back(std::move(copy));
    }
    for (const char* name : kAlwaysIgnored)
        if (std::find(m_preferenceIgnores.begin(), m_preferenceIgnores.end(), name) ==
            m_preferenceIgnores.end())
            m_preferenceIgnores.emplace_back(name);
    ZT_PreferencesView* store = m_viewMan != nullptr ? m_viewMan->getPreferencesStore() : nullptr;
    if (store == nullptr) return;
    for (const auto& owned : store->getPersistentEntries()) {
        ZT_PreferenceEntry* record = owned.get();
        if (isGroupIgnored(record->group) || isPreferenceIgnored(record->name)) continue;
        if (record->optionCount() == 0) {
            ZT_STD::printv(
                "preference %s for control %s will not be shown in menu because there are no "
                "values defined",
                record->name, record->group);
            continue;
        }
        for (const DisplayName& d : m_preferenceDisplayNames)
            if (d.preference == record->name) {
                m_displayNameOf[record] = d.text;
                break;
            }
        bool taken = false;
        for (const auto& g : m_displayGroups)
            for (const std::string& owner : g->owners)
                if (owner == record->group) {
                    g->records.push_back(record);
                    taken = true;
                }
        if (!taken) {
            auto group = std::make_unique<PreferencesMenuGroup>();
            group->name = std::string(record->group).substr(0, 31);
            group->owners.emplace_back(record->group);
            group->records.push_back(record);
            m_displayGroups.push_back(std::move(group));
        }
    }
    // The groups of owners no script line names follow the script's groups
    // in the order of their names: the store lists its entries in the
    // order the controls first registered them, which depends on what the
    // editor happened to show first.
    std::stable_sort(m_displayGroups.begin() + static_cast<std::ptrdiff_t>(m_scriptGroups.size()),
                     m_displayGroups.end(),
                     [](const auto& a, const auto& b) { return a->name < b->name; });
    for (const auto& g : m_displayGroups)
        std::stable_sort(g->records.begin(), g->records.end(),
                         [this](const ZT_PreferenceEntry* a, const ZT_PreferenceEntry* b) {
                             return std::strcmp(shownName(a).c_str(), shownName(b).c_str()) < 0;
                         });
}

// ---------------------------------------------------------------- geometry

float ZT_View_PreferencesMenu::contentHeight() const {
    float c = 0;
    for (const auto& g : m_displayGroups)
        c += std::trunc(gapYRow * 0.5f) + std::trunc(headerHeight + gapYRow) +
             (g->expanded ? std::trunc(static_cast<float>(g->records.size()) * rowHeight) : 0.0f);
    return c + std::trunc(gapYRow);
}

void ZT_View_PreferencesMenu::clampScroll() {
    const float lower = -std::max(0.0f, contentHeight() - (m_bounds.h - 2));
    m_scrollOffset = std::min(0.0f, std::max(lower, m_scrollOffset));
}

ZT_Rect ZT_View_PreferencesMenu::valueBoxOf(const ZT_PreferenceEntry* record) const {
    for (const RowHit& h : m_rowHits)
        if (h.record == record)
            return {m_bounds.x + h.rect.x, m_bounds.y + h.rect.y, h.rect.w, h.rect.h};
    return {0, 0, 0, 0};
}

ZT_ViewControl* ZT_View_PreferencesMenu::infoLabel() {
    ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
    return dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(root, kInfoLabelName));
}

void ZT_View_PreferencesMenu::setInfoText(const char* text) {
    auto* label = dynamic_cast<ZT_View_Label*>(infoLabel());
    if (label == nullptr || std::strcmp(label->getText(), text) == 0) return;
    // The note is a sentence or two: it wraps inside the label.
    label->setWrapLines(true, label->getFontSize() * 1.3f);
    label->setText(text);
}

// ---------------------------------------------------------------- drawing

ZT_View_PreferencesMenu::DrawColours ZT_View_PreferencesMenu::drawColours() {
    DrawColours colours;
    colours.border = getColour(kPrefBorder);
    if (colours.border == nullptr && m_viewMan != nullptr)
        colours.border = m_viewMan->getColour("black");
    colours.text = getColour(kPrefText);
    if (colours.text == nullptr && m_viewMan != nullptr) colours.text = m_viewMan->getColour("red");
    colours.headerText = getColour(kPrefHeaderText);
    if (colours.headerText == nullptr && m_viewMan != nullptr)
        colours.headerText = m_viewMan->getColour("black");
    colours.header = getColour(kPrefHeader);
    if (colours.header == nullptr && m_viewMan != nullptr)
        colours.header = m_viewMan->getColour("white");
    colours.name = getColour(kPrefPropertyName);
    if (colours.name == nullptr && m_viewMan != nullptr)
        colours.name = m_viewMan->getColour("white");
    return colours;
}

void ZT_View_PreferencesMenu::draw(ZT_Context* context) {
    assertEditorThread();
    const DrawColours colours = drawColours();
    layoutUpdate();
    clampScroll();
    // The note under the list, set once at the end of the draw (setting it
    // twice per draw would repaint the label at every frame).
    setInfoText(drawList(context, colours));
    drawScrollBar(context, colours.border);
}

const char* ZT_View_PreferencesMenu::drawList(ZT_Context* context, const DrawColours& colours) {
    const char* info = "";
    const float x = m_bounds.x, y = m_bounds.y, h = m_bounds.h;
    context->saveState();
    context->setFont(m_font);
    context->setFontSize(m_fontSize);
    float yr = gapYRow + m_scrollOffset;
    m_rowHits.clear();
    ZT_Rect pane = {x, y + 1, 2 * padding + headerWidth, h - 2};
    if (ZT_Colour* c = getColour(kPrefScrollPaneBG)) {
        context->setColour(c);
        context->fillRect(&pane);
    }
    if (ZT_Colour* c = getColour(kPrefScrollPaneBorder)) {
        context->setColour(c);
        context->strokeRect(&pane, 1.0f);
    }
    ZT_Rect clip = {x + padding, y + 7, headerWidth, h - 10};
    context->setClipRect(&clip);
    for (const auto& g : m_displayGroups) {
        if (g->records.empty()) continue;
        yr = std::trunc(yr);
        drawGroupHeader(context, *g, yr, colours);
        context->setFontSize(m_fontSize);
        yr = std::trunc(yr + headerHeight + gapYRow);
        if (g->expanded) {
            for (ZT_PreferenceEntry* record : g->records) {
                if (const char* note = drawRow(context, record, yr, colours)) info = note;
                yr = std::trunc(yr + rowHeight);
            }
        }
        yr = std::trunc(std::trunc(yr) + gapYRow * 0.5f);
    }
    context->restoreState();
    return info;
}

void ZT_View_PreferencesMenu::drawGroupHeader(ZT_Context* context, PreferencesMenuGroup& g,
                                              float yr, const DrawColours& colours) {
    const float x = m_bounds.x, y = m_bounds.y;
    context->saveState();
    context->setFontSize(headerFontSize);
    ZT_Rect r = {x + padding + 0.5f, y + yr + 0.5f, headerWidth - 1, headerHeight - 1};
    ZT_Rect fill = {r.x + 0.5f, r.y + 0.5f, r.w - 1, r.h - 1};
    context->setColour(colours.header);
    context->fillRect(&fill);
    context->setColour(colours.border);
    context->strokeRect(&r, 1.0f);
    ZT_Rect t = {x + padding, y + yr + headerTextVOffset, headerWidth, headerHeight};
    if (headerTextAlignment == 0) t.x += headerFontSize / 2;
    context->setColour(colours.headerText);
    context->drawTextNative(g.name.c_str(), &t, headerTextAlignment, 1);
    if (HLUnderscoreLength > 0) {
        vec2 a = {t.x, r.y + r.h + HLUnderscoreOffsetY};
        vec2 b = {t.x + HLUnderscoreLength, a.y};
        context->drawLine(&a, &b, HLUnderscoreWidth);
    }
    context->restoreState();
    if (showExpandButtons) {
        const float s = expandButtonSizeFactor * headerHeight;
        const float m = (headerHeight - s) / 2;
        g.expandButton = {x + padding + headerWidth - headerHeight + m, y + yr + m, s, s};
        ZT_Rect frame = {g.expandButton.x + 0.5f, g.expandButton.y + 0.5f, s - 1, s - 1};
        context->setColour(colours.headerText);
        context->strokeRect(&frame, 1.0f);
        if (ZT_Graphic* expand = getGraphic(2))
            expand->paintSimple(context, &g.expandButton, g.expanded ? 1.0f : 0.0f);
    }
}

const char* ZT_View_PreferencesMenu::drawRow(ZT_Context* context, ZT_PreferenceEntry* record,
                                             float yr, const DrawColours& colours) {
    const float x = m_bounds.x, y = m_bounds.y;
    const float rowUnit = m_fontSize * rowHeightFactor;
    const char* note = nullptr;
    std::string name = shownName(record);
    if (std::strcmp(record->name, "BaseLatencyBuffer16") == 0 && infoLabel() != nullptr) {
        note =
            ("* We recommend leaving the 'Base Latency' setting at '16 samples' unless "
             "your host supports regular buffer sizes. Setting 'Base Latency' to 'off' "
             "may cause audio distortion.\n");
        name = "* " + name;
    }
    if (isInEditMode() && m_viewMan != nullptr) {
        ZT_Rect outline = {x + padding + propertyNameOffsetX + 0.5f, y + yr + 0.5f,
                           propertyNameWidth - 1, rowUnit - 1};
        context->setColour(m_viewMan->getColour("red"));
        context->strokeRect(&outline, 0.5f);
    }
    ZT_Rect n = {x + padding + propertyNameOffsetX, y + yr + m_fontVOffset, propertyNameWidth,
                 m_fontSize * 1.1f};
    if (nameTextAlignment == 0) {
        n.x += m_fontSize / 2;
        n.w -= m_fontSize / 2;
    }
    context->setColour(colours.name);
    context->drawTextNative(name.c_str(), &n, nameTextAlignment, 1);
    if (record->guiType != -1) drawValueBox(context, record, yr, colours);
    return note;
}

void ZT_View_PreferencesMenu::drawValueBox(ZT_Context* context, ZT_PreferenceEntry* record,
                                           float yr, const DrawColours& colours) {
    const float x = m_bounds.x, y = m_bounds.y;
    const float rowUnit = m_fontSize * rowHeightFactor;
    bool allowed = false;
    for (const auto& option : record->options)
        if (std::strcmp(option.data(), record->value) == 0) allowed = true;
    const std::string shown = allowed ? valueText(record, record->value) : "-select-";
    const float vx = padding + propertyNameOffsetX + propertyNameWidth + gapXColumn;
    ZT_Rect box = {x + vx + 0.5f, y + yr + 0.5f, valueWidth - 1, rowUnit - 1};
    if (ZT_Colour* bg = getColour(kPrefBackground)) {
        ZT_Rect inner = {box.x + 0.5f, box.y + 0.5f, box.w - 1, box.h - 1};
        context->setColour(bg);
        context->fillRect(&inner);
    }
    context->setColour(colours.border);
    context->strokeRect(&box, 1.0f);
    ZT_Rect vt = {x + vx, y + yr + m_fontVOffset, valueWidth, m_fontSize * 1.1f};
    if (valueTextAlignment == 0) {
        vt.x += m_fontSize / 2;
        vt.w -= m_fontSize / 2;
    }
    context->setColour(colours.text);
    context->drawTextNative(shown.c_str(), &vt, valueTextAlignment, 1);
    m_rowHits.push_back({{vx - 1, yr - 1, valueWidth + 2, rowUnit + 2}, record});
}

void ZT_View_PreferencesMenu::drawScrollBar(ZT_Context* context, ZT_Colour* border) {
    const float x = m_bounds.x, y = m_bounds.y, h = m_bounds.h;
    const float sx = 2 * padding + headerWidth + scrollbarOffsetX, sw = scrollbarWidth;
    ZT_Rect up = {x + sx + 0.5f, y + 0.5f, sw - 1, sw - 1};
    context->setColour(border);
    context->strokeRect(&up, 1.0f);
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &up, 1.0f);
    m_trackTop = 1.2f * sw;
    m_trackLength = h - 2.4f * sw;
    ZT_Rect track = {x + sx + 1, y + m_trackTop + 1, sw - 2, m_trackLength - 2};
    if (ZT_Colour* c = getColour(kPrefScrollbarBG)) {
        context->setColour(c);
        context->fillRect(&track);
    }
    context->setColour(border);
    context->strokeRect(&track, 1.0f);
    const float inset = 0.15f * sw;
    const ZT_Rect inner = {track.x + inset, track.y + inset, track.w - 2 * inset,
                           track.h - 2 * inset};
    const float c = contentHeight(), l = h - 2;
    m_handleLength = c > 0 ? l / c * inner.h : inner.h;
    m_handleLength = std::min(std::max(m_handleLength, 2 * sw), inner.h);
    m_handleTop = m_scrollOffset < 0 && c > l
                      ? inner.y + (inner.h - m_handleLength) * (-m_scrollOffset / (c - l))
                      : inner.y;
    ZT_Rect handle = {inner.x + 0.5f, m_handleTop + 0.5f, inner.w - 1, m_handleLength - 1};
    ZT_Colour* handleColour = getColour(kPrefScrollbarHandle);
    context->setColour(handleColour != nullptr ? handleColour : border);
    context->fillRect(&handle);
    m_downTop = h - sw;
    ZT_Rect down = {x + sx + 0.5f, y + h - sw + 0.5f, sw - 1, sw - 1};
    context->setColour(border);
    context->strokeRect(&down, 1.0f);
    if (ZT_Graphic* g = getGraphic(1)) g->paintSimple(context, &down, 1.0f);
}

// ---------------------------------------------------------------- input

bool ZT_View_PreferencesMenu::mouseDown(const vec2& point, uint32_t modifiers) {
    assertEditorThread();
    m_currentEdit = nullptr;
    const vec2 p = {point.x - m_bounds.x, point.y - m_bounds.y};
    for (const RowHit& h : m_rowHits) {
        if (p.x < h.rect.x || p.x > h.rect.x + h.rect.w || p.y < h.rect.y ||
            p.y > h.rect.y + h.rect.h)
            continue;
        if (h.record->guiType == -1 || m_viewMan == nullptr) break;
        m_currentEdit = h.record;
        m_viewMan->beginMenu(this, &point, 0);
        int32_t selected = 0;
        for (int32_t i = 0; i < h.record->optionCount(); ++i)
            if (std::strcmp(h.record->options[static_cast<size_t>(i)].data(), h.record->value) == 0)
                selected = i;
        for (int32_t i = 0; i < h.record->optionCount(); ++i) {
            const char* option = h.record->options[static_cast<size_t>(i)].data();
            m_viewMan->addMenuItem(0, ZT_MenuItem::makeId(ZT_MenuCommand::Action, 1),
                                   valueText(h.record, option).c_str(), nullptr,
                                   ZT_MenuItem::kCheckable | ZT_MenuItem::kOwnedText |
                                       (i == selected ? uint32_t{ZT_MenuItem::kChecked} : 0u),
                                   const_cast<char*>(option));
        }
        return m_viewMan->showPopupMenu(0, selected) != 0;
    }
    if (p.x < 2 * padding + headerWidth + scrollbarOffsetX) {
        for (const auto& g : m_displayGroups) {
            const ZT_Rect& b = g->expandButton;
            if (point.x >= b.x && point.x <= b.x + b.w && point.y >= b.y && point.y <= b.y + b.h)
                g->expanded = !g->expanded;
        }
        redraw();
        return false;
    }
    const float c = contentHeight(), l = m_bounds.h - 2;
    const float hl = std::min(
        std::max(c > 0 ? l / c * m_trackLength : m_trackLength, 2 * scrollbarWidth), m_trackLength);
    const float step = std::max(10.0f, (m_trackLength - hl) / 5);
    if (p.y <= m_trackTop) {
        m_scrollOffset += step;
        clampScroll();
        redraw();
        return false;
    }
    if (p.y >= m_downTop) {
        m_scrollOffset -= step;
        clampScroll();
        redraw();
        return false;
    }
    m_draggingHandle = true;
    const float top = m_handleTop - m_bounds.y;
    if (top <= p.y && p.y < top + m_handleLength) m_grabOffset = p.y - top;
    return true;
}

void ZT_View_PreferencesMenu::mouseDrag(const vec2& point, uint32_t modifiers) {
    assertEditorThread();
    if (!m_draggingHandle) return;
    const float r = std::trunc(point.y - m_bounds.y);
    if (r < m_trackTop || r > m_trackTop + m_trackLength) return;
    m_scrollOffset -= r - (m_handleTop - m_bounds.y) - m_grabOffset;
    clampScroll();
    redraw();
}

void ZT_View_PreferencesMenu::mouseWheel(float delta, uint32_t modifiers) {
    assertEditorThread();
    if (contentHeight() >= m_bounds.h - 2) {
        const float step = std::trunc(delta * scrollSpeed);
        if (step > 1 || step < -1) {
            m_scrollOffset += step;
            clampScroll();
            redraw();
        }
    } else {
        m_scrollOffset = 0;
        redraw();
    }
}

bool ZT_View_PreferencesMenu::menuCommand(const vec2& point, int32_t value, int32_t index,
                                          ZT_MenuItem* item) {
    assertEditorThread();
    if (index == 0 || item == nullptr) return true;
    if (item->id != ZT_MenuItem::makeId(ZT_MenuCommand::Action, 1) || value != 0) {
        const bool handled = ZT_FontControl::menuCommand(point, value, index, item);
        if (isInEditMode()) {
            layoutUpdate();
            redraw();
        }
        return handled;
    }
    if (m_currentEdit == nullptr || m_currentEdit->guiType == -1) {
        ZT_STD::printv("ERROR!! Well, currentEditPref should not be null at this point..");
        return true;
    }
    applyValue(m_currentEdit, static_cast<const char*>(item->data));
    return true;
}

void ZT_View_PreferencesMenu::applyValue(ZT_PreferenceEntry* record, const char* v) {
    if (v == nullptr || m_viewMan == nullptr) return;
    const std::string value = v;  // the record's texts change below
    const std::string group = record->group, name = record->name;
    if (name == "Graphics Gamma") {
        for (int32_t i = 0; i < record->optionCount(); ++i)
            if (value == record->options[static_cast<size_t>(i)].data())
                m_viewMan->setGraphicsGamma(i);
        return;
    }
    if (name == "DefaultUISize") {
        for (int32_t i = 0; i < ZT_ViewMan::kNumGuiScales; ++i)
            if (value == ZT_ViewMan::guiScaleName(i))
                m_viewMan->requestGuiScale(ZT_ViewMan::guiScaleForIndex(i));
    } else if (name == "DefaultSkin") {
        for (int32_t i = 0; ZT_ViewMan::AlternativeScript* s = m_viewMan->getAlternativeScript(i);
             ++i) {
            if (s->name != value) continue;
            if (ZT_View_Interface* door = m_viewMan->getViewInterface())
                if (ZT_parameter* file = door->findParameter("PCore", "GFile"))
                    ZT_View_Interface::setComplexParameterText(door, file, value.c_str());
            m_viewMan->requestAlternativeScript(i);
            m_viewMan->storePreference(group.c_str(), name.c_str(), value.c_str(), record->key,
                                       record->kind, 1);
            return;
        }
    }
    m_viewMan->setPreference(group.c_str(), name.c_str(), value.c_str(), record->key, record->kind,
                             1);
    if (name == "WireTransparency" || name == "WireWeight") sendMessage(0x800, 101, 0, nullptr);
    m_viewMan->redrawAll();
}
