#include "ZT_View/Controls/Text/ZT_View_Label.h"

#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/ZT_ControlScriptKeys.h"
#include "ZT_View/Controls/ZT_EngineMenu.h"
#include "ZT_View/Controls/Text/ZT_TextEditing.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const int32_t kTextTypes[] = {k_complexText};
const int32_t kLabelMenuTypes[] = {0x804};  // a complex menu parameter
const ZT_PortDescriptor kLabelPorts[] = {{0, "Text", 1, kTextTypes},
                                         {1, "Menu", 1, kLabelMenuTypes}};
const char kLabelColours[][32] = {"LabelBackground", "Text"};
const char kLabelGraphics[][32] = {"LabelBackground"};
const char kLabelTruncationNames[][32] = {"none", "left", ""};

// The meta texts: "MetaA" and the two parameters after it at most 126
// characters, "MetaCat" and the two after it at most 510.
constexpr int32_t kLabelAuthorLimit = 126;
constexpr int32_t kCategoryLimit = 510;
constexpr int32_t kMetaTextLimit = ZT_View_Label::kMetaCapacity - 2;

// Undoes the escapes of a stored meta text: \" \' \\ become the
// character, \n and \r one carriage return (a pair of them counts once),
// \t a tab; a backslash before anything else stays.
std::string unescapeMeta(const char* text, size_t length) {
    std::string out;
    char lastBreak = 0;  // the escape letter of a line break just written
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c != '\\' || i + 1 >= length) {
            out += c;
            lastBreak = 0;
            continue;
        }
        const char e = text[i + 1];
        if (e == 'n' || e == 'r') {
            if (lastBreak == 0 || lastBreak == e) {
                out += '\r';
                lastBreak = e;
            } else {
                lastBreak = 0;  // the second half of \n\r or \r\n
            }
            ++i;
            continue;
        }
        lastBreak = 0;
        if (e == '"' || e == '\'' || e == '\\') {
            out += e;
            ++i;
        } else if (e == 't') {
            out += '\t';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// --- Script keys ---

struct ZT_View_Label::ScriptKeys {
    using L = ZT_View_Label;
    static bool yes(bool on, std::string& v) {
        if (on) v = "yes";
        return on;
    }
    static constexpr ZT_ControlScriptKey<L> rows[] = {
        {"labeltext",
         [](L& l, const char* v) {
             if (!l.m_textLocked) l.setText(v);
         },
         [](const L& l, std::string& v) {
             v = l.m_text;
             return l.m_numPorts < 1 || l.m_ports[0].parameter == nullptr;
         }},
        {"fitTextToRect",
         [](L& l, const char* v) {
             if (ZT_ControlScriptKeys::isYes(v)) l.m_fitTextToRect = true;
         },
         nullptr},
        {"parentLabel",
         [](L& l, const char* v) {
             if (ZT_ControlScriptKeys::isYes(v)) l.m_parentLabel = true;
         },
         [](const L& l, std::string& v) { return yes(l.m_parentLabel, v); }},
        {"metaDisplay",
         [](L& l, const char* v) {
             if (!ZT_ControlScriptKeys::isYes(v)) return;
             l.m_metaDisplay = true;
             l.updateMetaDisplay();
         },
         [](const L& l, std::string& v) { return yes(l.m_metaDisplay, v); }},
        {"hasShadow",
         [](L& l, const char* v) {
             if (ZT_ControlScriptKeys::isYes(v)) l.m_hasShadow = true;
         },
         [](const L& l, std::string& v) { return yes(l.m_hasShadow, v); }},
        {"clickThrough",
         [](L& l, const char* v) {
             if (ZT_ControlScriptKeys::isYes(v)) l.m_clickThrough = true;
         },
         [](const L& l, std::string& v) { return yes(l.m_clickThrough, v); }},
        {"inputTitle", [](L& l, const char* v) { l.m_inputTitle = v != nullptr ? v : ""; },
         [](const L& l, std::string& v) {
             v = l.m_inputTitle;
             return !l.m_inputTitle.empty();
         }},
        // Read above with the older keys, written last.
        {"fitTextToRect", nullptr,
         [](const L& l, std::string& v) { return yes(l.m_fitTextToRect, v); }},
    };
};

// --- Construction ---

ZT_ViewControl* ZT_View_Label::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* label = new ZT_View_Label(viewMan, bounds);
    label->setFactory(&ZT_View_Label::create);
    return label;
}

ZT_View_Label::ZT_View_Label(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    ZT_TextEditing::copyText(m_text, sizeof m_text, m_name);
    declareSlots(0, 2, kLabelPorts, 0, nullptr, 2, kLabelColours, 1, kLabelGraphics, false);
    if (getColour(1) == nullptr && viewMan != nullptr) setColour(viewMan->getColour("black"), 1);
}

ZT_View_Label::~ZT_View_Label() = default;

// --- Text ---

void ZT_View_Label::clearCaches() {
    m_shortened.clear();
    m_wrappedLines.clear();
}

void ZT_View_Label::setText(const char* text) {
    clearCaches();
    ZT_TextEditing::copyText(m_text, sizeof m_text, text);
    redraw();
}

void ZT_View_Label::lockAsCaption(ZT_ViewControl* child, const char* text) {
    auto* label = dynamic_cast<ZT_View_Label*>(child);
    if (label == nullptr) return;
    label->setTextLocked(true);
    if (text != nullptr) label->setText(text);
}

void ZT_View_Label::setWrapLines(bool on, float lineHeight) {
    m_wrapLinesOn = on;
    m_lineHeight = lineHeight;
    m_wrappedLines.clear();
}

void ZT_View_Label::reserveLongText(int32_t capacity) {
    if (capacity <= m_longTextSize && m_longText != nullptr) return;
    auto text = std::make_unique<char[]>(static_cast<size_t>(capacity));
    text[0] = '\0';
    if (m_longText != nullptr)
        ZT_TextEditing::copyText(text.get(), static_cast<size_t>(capacity), m_longText.get());
    m_longText = std::move(text);
    m_longTextSize = capacity;
}

char* ZT_View_Label::parameterBuffer() {
    if (m_capacity > kShortTextCapacity) {
        reserveLongText(m_capacity);
        return m_longText.get();
    }
    return m_text;
}

// --- Ports ---

void ZT_View_Label::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == 0 && parameter != nullptr) {
        const float maximum = parameter->maxValue;
        const int32_t capacity =
            maximum >= 1.0f && maximum < 1.0e9f ? static_cast<int32_t>(maximum) : 0;
        if (capacity > m_capacity && capacity > kShortTextCapacity) reserveLongText(capacity);
        m_capacity = capacity;
    }
    ZT_FontControl::connectParameterPort(n, parameter);
}

void ZT_View_Label::setParameterValue(int32_t n, void* value) {
    if (n != 0) return;
    ZT_FontControl::setParameterValue(n, value);
    char* buffer = parameterBuffer();
    if (value == nullptr || value == buffer) return;
    const char* text = static_cast<const char*>(value);
    // A block of `capacity` bytes need not end in a zero: at most
    // capacity - 1 characters are taken.
    const size_t limit = m_capacity > 0 ? static_cast<size_t>(m_capacity) : 1;
    const std::string taken(text, strnlen(text, limit - 1));
    if (m_capacity > kShortTextCapacity)
        ZT_TextEditing::copyText(buffer, static_cast<size_t>(m_capacity), taken.c_str());
    else
        ZT_TextEditing::copyText(m_text, std::min(sizeof m_text, limit), taken.c_str());
    // The caches belong to the old text.
    clearCaches();
}

// --- Editing ---

void ZT_View_Label::openEditor() {
    if (m_viewMan == nullptr) return;
    if (m_capacity > kShortTextCapacity) {
        m_viewMan->openTextInput(this, m_capacity, parameterBuffer(), nullptr, true);
        return;
    }
    // The text goes to the engine as a block of `capacity` bytes: an edit
    // longer than the block holds would reach it without its terminator.
    const int32_t size =
        m_capacity > 0 && m_capacity < kShortTextCapacity ? m_capacity : kShortTextCapacity;
    m_viewMan->openTextInput(this, size, m_text, nullptr, false);
}

void ZT_View_Label::mouseDoubleClick(const vec2& point, uint32_t modifiers) {
    if (m_viewMan == nullptr) return;
    if (isInEditMode()) {
        m_viewMan->openTextInput(this, kShortTextCapacity, m_text, nullptr, false);
        return;
    }
    if (m_numPorts > 0 && m_ports[0].parameter != nullptr && m_userEdit) openEditor();
}

void ZT_View_Label::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id == ZT_ViewMessage_TextInputEnded) {
        clearCaches();
        // A cancelled or failed input is not an edit: nothing goes to the
        // engine, and the label shows its text as it was.
        if (!isInEditMode() && argument == 0 && m_numPorts > 0 && m_ports[0].parameter != nullptr)
            changeParameterValue(0, parameterBuffer());
        redraw();
        return;
    }
    if (id == ZT_ViewMessage_PresetListChanged && m_metaDisplay) updateMetaDisplay();
    ZT_FontControl::receiveMessage(sender, id, argument, data);
}

// --- Mouse and keys ---

bool ZT_View_Label::mouseDown(const vec2& point, uint32_t modifiers) {
    if (m_numPorts > 1 && m_ports[1].parameter != nullptr && m_viewMan != nullptr) {
        std::unique_ptr<ZT_Menu::Menu> menu =
            takeEngineMenu(m_viewMan->getViewInterface(), m_ports[1].parameter);
        if (menu != nullptr) {
            if (isInEditMode()) return false;  // the new menu is dropped
            if (m_ports[0].parameter != nullptr && m_userEdit) {
                if (!menu->getItems().empty()) menu->addSeparator();
                // The menu may be answered after the label is gone (a
                // window's menu waits for the host's loop): the view
                // manager forgets a menu's control when it goes.
                ZT_ViewMan* vm = m_viewMan;
                menu->addAction("Edit Label...", [vm, this] {
                    if (vm->getMenuControl() == this) openEditor();
                });
            }
            m_viewMan->beginMenu(this, &point, 0);
            return m_viewMan->runMenu(*menu, static_cast<int32_t>(modifiers)) != 0;
        }
    }
    if (ZT_ViewControl* parent = getParentControl())
        m_pressForwarded = parent->mouseDown(point, modifiers);
    return m_pressForwarded;
}

void ZT_View_Label::mouseDrag(const vec2& point, uint32_t modifiers) {
    if (m_pressForwarded)
        if (ZT_ViewControl* parent = getParentControl()) parent->mouseDrag(point, modifiers);
}

void ZT_View_Label::mouseUp(const vec2& point, uint32_t modifiers) {
    if (m_pressForwarded)
        if (ZT_ViewControl* parent = getParentControl()) parent->mouseUp(point, modifiers);
    m_pressForwarded = false;
}

bool ZT_View_Label::keyDown(int32_t character, uint32_t modifiers) {
    return ZT_TextEditing::fontSizeKey(*this, character);
}

ZT_ViewControl* ZT_View_Label::hitSelf(const vec2& point, bool logFlag, ZT_ViewControl* best) {
    ZT_ViewControl* hit = ZT_FontControl::hitSelf(point, logFlag, best);
    if (hit == this && m_clickThrough && !isInEditMode()) return nullptr;
    return hit;
}

// --- Menus ---

bool ZT_View_Label::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_FontControl::createMenu(point, false);
    auto item = [this](const char* title, int32_t argument, bool checked) {
        m_viewMan->addMenuItem(
            0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, argument), title, nullptr,
            ZT_MenuItem::kCheckable | (checked ? uint32_t{ZT_MenuItem::kChecked} : 0u), nullptr);
    };
    item("parentClickThrough", 1, m_pressForwarded);
    item("metaDisplay", 2, m_metaDisplay);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    ZT_ControlMenus::addAlignItems(m_viewMan, m_fontAlignment);
    item("hasShadow", 6, m_hasShadow);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_Label::menuCommand(const vec2& point, int32_t value, int32_t index,
                                ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    if (ZT_ControlMenus::alignCommand(value, item, &m_fontAlignment)) {
        switch (ZT_ControlMenus::itemArgument(item)) {
            case 1:
                m_pressForwarded = !m_pressForwarded;
                break;
            case 2:
                m_metaDisplay = !m_metaDisplay;
                break;
            case 6:
                m_hasShadow = !m_hasShadow;
                break;
            default:
                break;
        }
        return true;
    }
    return ZT_FontControl::menuCommand(point, value, index, item);
}

// --- Drawing ---

std::string ZT_View_Label::endShortened(ZT_Context* context, const std::string& text,
                                        float maxWidth) {
    return ZT_TextEditing::shortenEnd(
        text, [context](const std::string& s) { return context->getTextWidth(s.c_str()); },
        maxWidth);
}

void ZT_View_Label::wrapLines(ZT_View_Label* label, ZT_Context* context) {
    if (label == nullptr || context == nullptr || !label->m_wrapLinesOn ||
        !label->m_wrappedLines.empty())
        return;
    context->setFont(label->m_font);
    context->setFontSize(label->m_fontSize);
    const float width = label->m_bounds.w;
    label->m_wrappedLines = ZT_TextEditing::wrapText(
        label->m_text, [context](const std::string& s) { return context->getTextWidthUnscaled(s); },
        width);
}

void ZT_View_Label::draw(ZT_Context* context) {
    context->setFont(m_font);
    context->setFontSize(m_fontSize);
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &m_bounds, 1.0f);
    if (ZT_Colour* background = getColour(0)) {
        context->setColour(background);
        context->fillRect(&m_bounds);
    }
    if (ZT_Colour* text = getColour(1))
        context->setColour(text);
    else
        context->setColourRGBA32(0x000000FF);

    ZT_Rect clip = {m_bounds.x, m_bounds.y, m_bounds.w, m_bounds.h * 1.5f};
    ZT_Rect textRect = m_bounds;
    textRect.y += m_fontVOffset;
    context->saveState();
    context->setClipRect(&clip);
    if (m_wrapLinesOn) {
        wrapLines(this, context);
        // Each line in a band one line high: aligned in the whole label (the
        // preset inspector centres its texts), every line after the first
        // would sink by half the label and run into what lies below it.
        ZT_Rect line = textRect;
        if (m_lineHeight > 0.0f) line.h = m_lineHeight;
        for (const std::string& s : m_wrappedLines) {
            context->drawTextNative(s.c_str(), &line, m_fontAlignment, m_fontVAlignment);
            line.y += m_lineHeight;
        }
        context->restoreState();
        return;
    }
    const float maxWidth = 0.9f * context->getScaleFactor() * m_bounds.w;
    std::string shown = m_text;
    if (m_textTruncation == 1) {
        if (m_shortened.empty()) m_shortened = context->shortenTextFront(m_text, maxWidth);
        if (!m_shortened.empty()) shown = m_shortened;
    }
    if (m_numPorts > 0 && m_ports[0].parameter != nullptr &&
        context->getTextWidth(m_text) > maxWidth)
        shown = endShortened(context, shown, maxWidth);
    m_shown = shown;
    const float lineHeight = std::trunc(m_fontSize * 1.5f);
    if (m_capacity > kShortTextCapacity && m_longText != nullptr) {
        m_contentHeight =
            context->drawTextBlock(m_longText.get(), &textRect, m_fontAlignment, lineHeight) +
            10.0f;
        if (m_contentHeight != m_bounds.h) setTimerEnabled(true);
    } else if (m_fitTextToRect) {
        m_contentHeight =
            context->drawTextBlock(shown.c_str(), &textRect, m_fontAlignment, lineHeight) + 10.0f;
    } else {
        context->drawTextNative(shown.c_str(), &textRect, m_fontAlignment, m_fontVAlignment);
    }
    context->restoreState();
}

// --- Meta display and height following ---

void ZT_View_Label::updateMetaDisplay() {
    m_capacity = kMetaCapacity;
    reserveLongText(kMetaCapacity);
    m_longText[0] = '\0';
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (door == nullptr) return;
    const ZT_parameter* author = door->findParameter("PCore", "MetaA");
    const ZT_parameter* category = door->findParameter("PCore", "MetaCat");
    if (author == nullptr || category == nullptr) return;
    auto read = [door](int32_t id, int32_t limit) -> std::string {
        const ZT_parameter* p = door->getParamInfo(id, false);
        if (p == nullptr || !p->isComplex() || !(p->maxValue >= 1.0f)) return {};
        const char* block = static_cast<const char*>(door->getParameterValue(id));
        if (block == nullptr) return {};
        // Never beyond the parameter's block, whether it ends in a zero
        // or not.
        const size_t bytes = static_cast<size_t>(std::min(p->maxValue, 1.0e6f));
        const size_t length = strnlen(block, std::min(bytes, static_cast<size_t>(limit)));
        return unescapeMeta(block, length);
    };
    const int32_t a = author->ParamID, c = category->ParamID;
    // MetaD, MetaH, MetaA, MetaCat, MetaF, MetaCha.
    const std::string texts[6] = {read(a + 1, kLabelAuthorLimit), read(a + 2, kLabelAuthorLimit),
                                  read(a, kLabelAuthorLimit),     read(c, kCategoryLimit),
                                  read(c + 1, kCategoryLimit),    read(c + 2, kCategoryLimit)};
    std::string joined;
    for (const std::string& t : texts) {
        if (t.empty()) continue;
        if (!joined.empty()) joined += "\n\n";
        joined += t;
    }
    if (joined.empty()) joined = "- no information available -";
    ZT_TextEditing::copyText(m_longText.get(), kMetaTextLimit + 1, joined.c_str());
    clearCaches();
    redraw();
}

void ZT_View_Label::timer() {
    const float diff = m_contentHeight - m_bounds.h;
    ZT_ViewControl* parent = getParentControl();
    if (!m_metaDisplay || diff == 0.0f || parent == nullptr) {
        setTimerEnabled(false);
        return;
    }
    // At most 16 points a tick, so the pane grows visibly.
    const float step = diff > 16.0f ? 16.0f : (diff < -16.0f ? -16.0f : diff);
    if (step == diff) setTimerEnabled(false);
    parent->redraw();
    m_bounds.h += step;
    ZT_Rect p = parent->getBounds();
    p.h += step;
    parent->setBounds(p);
    parent->redraw();
}

// --- Copies and script lines ---

int ZT_View_Label::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_FontControl::getPropertyList(list);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("clickThrough", &m_clickThrough, false);
    list[n++] = ZT_PropertyDescriptor::makeInteger("text truncation", &m_textTruncation, 0, 1, 0, 1,
                                                   kLabelTruncationNames);
    list[n++] = ZT_PropertyDescriptor::makeBoolean("user edit", &m_userEdit, true);
    return appendProperties(list, n);
}

void ZT_View_Label::cloneSettingsTo(ZT_ViewControl* copy) {
    ZT_FontControl::cloneSettingsTo(copy);
    auto* label = dynamic_cast<ZT_View_Label*>(copy);
    if (label == nullptr) return;
    if (m_parentLabel && label->getParentControl() != nullptr) label->m_parentLabel = true;
    label->m_inputTitle = m_inputTitle;
    label->setText(m_text);
}

void ZT_View_Label::outputControl(FILE* file) {
    ZT_FontControl::outputControl(file);
    ZT_ControlScriptKeys::write(*this, ScriptKeys::rows, m_name, file);
}

void ZT_View_Label::setProperty(const char* name, int32_t index, const char* value) {
    ZT_FontControl::setProperty(name, index, value);
    ZT_ControlScriptKeys::readOlderTextKey(*this, name, value);
    ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value);
}
