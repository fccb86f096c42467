#include "ZT_View/Controls/Text/ZT_View_TextInput.h"

#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/ZT_ControlScriptKeys.h"
#include "ZT_View/Controls/Text/ZT_TextEditing.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"

#include <cmath>
#include <cstring>

namespace {

const char kInputColours[][32] = {"Background",    "Background disabled", "Text",
                                  "Text disabled", "Text not set",        "Text not set & disabled",
                                  "Cursor Color"};
const char kInputGraphics[][32] = {"Background", "Background disabled"};
const char kInputTruncationNames[][32] = {"none", "left", ""};
constexpr int32_t kInputBackground = 0, kInputBackgroundDisabled = 1, kInputText = 2,
                  kInputTextDisabled = 3, kInputTextNotSet = 4, kInputTextNotSetDisabled = 5;

}  // namespace

struct ZT_View_TextInput::ScriptKeys {
    using T = ZT_View_TextInput;
    static constexpr ZT_ControlScriptKey<T> rows[] = {
        {"labeltext", [](T& t, const char* v) { t.setText(v); }, nullptr},
        {"fitTextToRect",
         [](T& t, const char* v) {
             if (ZT_ControlScriptKeys::isYes(v)) t.m_fitTextToRect = true;
         },
         [](const T& t, std::string& v) {
             v = "yes";
             return t.m_fitTextToRect;
         }},
        // As the header's: "none" is the descriptor's default, not the
        // new control's, so the base would not write it.
        {"text truncation", nullptr,
         [](const T& t, std::string& v) {
             v = "none";
             return t.m_textTruncation == 0;
         }},
    };
};

ZT_ViewControl* ZT_View_TextInput::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* input = new ZT_View_TextInput(viewMan, bounds);
    input->setFactory(&ZT_View_TextInput::create);
    return input;
}

ZT_View_TextInput::ZT_View_TextInput(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_FontControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0, 0, nullptr, 0, nullptr, 7, kInputColours, 2, kInputGraphics, false);
    // A skin's "defaultText" colour is not the field's: its text stays
    // black unless the script names a colour.
    if (getColour(kInputText) != nullptr && viewMan != nullptr)
        setColour(viewMan->getColour("black"), kInputText);
}

void ZT_View_TextInput::setText(const std::string& text) {
    m_shownText.clear();
    ZT_TextEditing::copyText(m_text, sizeof m_text, text.c_str());
    redraw();
}

void ZT_View_TextInput::setEmptyText(const std::string& text) {
    m_shownEmptyText.clear();
    ZT_TextEditing::copyText(m_emptyText, sizeof m_emptyText, text.c_str());
    redraw();
}

void ZT_View_TextInput::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument,
                                       void* data) {
    if (id == ZT_ViewMessage_TextInputEdited) {
        if (m_delegate != nullptr && data != nullptr)
            m_delegate->textInputEdited(this, static_cast<const char*>(data));
        return;
    }
    if (id != ZT_ViewMessage_TextInputEnded) {
        ZT_FontControl::receiveMessage(sender, id, argument, data);
        return;
    }
    // The characters in the buffer are the text (a cancelled input left
    // the buffer as it was).
    m_text[sizeof m_text - 1] = '\0';
    if (m_delegate != nullptr) m_delegate->textInputChanged(this, m_text, argument != 0);
    m_shownText.clear();
    redraw();
}

bool ZT_View_TextInput::mouseDown(const vec2& point, uint32_t modifiers) {
    if (m_viewMan != nullptr) m_viewMan->openInlineTextInput(this, kTextCapacity, m_text, nullptr);
    return false;
}

bool ZT_View_TextInput::keyDown(int32_t character, uint32_t modifiers) {
    return ZT_TextEditing::fontSizeKey(*this, character);
}

bool ZT_View_TextInput::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_FontControl::createMenu(point, false);
    ZT_ControlMenus::addAlignItems(m_viewMan, m_fontAlignment);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_TextInput::menuCommand(const vec2& point, int32_t value, int32_t index,
                                    ZT_MenuItem* item) {
    if (index == 0 || item == nullptr) return true;
    if (ZT_ControlMenus::alignCommand(value, item, &m_fontAlignment)) return true;
    return ZT_FontControl::menuCommand(point, value, index, item);
}

void ZT_View_TextInput::draw(ZT_Context* context) {
    context->setFont(m_font);
    context->setFontSize(m_fontSize);
    const bool active = isActive();
    auto slot = [this, active](int32_t on, int32_t off) {
        return !active && getColour(off) != nullptr ? getColour(off) : getColour(on);
    };
    ZT_Graphic* background = !active && getGraphic(kInputBackgroundDisabled) != nullptr
                                 ? getGraphic(kInputBackgroundDisabled)
                                 : getGraphic(kInputBackground);
    if (background != nullptr) background->paintSimple(context, &m_bounds, 1.0f);
    if (ZT_Colour* fill = slot(kInputBackground, kInputBackgroundDisabled)) {
        context->setColour(fill);
        context->fillRect(&m_bounds);
    }
    const bool hint = m_text[0] == '\0' && m_emptyText[0] != '\0';
    int32_t textSlot = -1;
    if (!active && hint && getColour(kInputTextNotSetDisabled) != nullptr)
        textSlot = kInputTextNotSetDisabled;
    else if (!active && getColour(kInputTextDisabled) != nullptr)
        textSlot = kInputTextDisabled;
    else if (hint && getColour(kInputTextNotSet) != nullptr)
        textSlot = kInputTextNotSet;
    else if (getColour(kInputText) != nullptr)
        textSlot = kInputText;
    if (textSlot >= 0)
        context->setColour(getColour(textSlot));
    else
        context->setColourRGBA32(0x000000FF);
    m_lastColourSlot = textSlot;

    const char* string = hint ? m_emptyText : m_text;
    std::string shown = string;
    if (m_textTruncation == 1) {
        std::string& cache = hint ? m_shownEmptyText : m_shownText;
        const float maxWidth = std::trunc(0.9f * context->getScaleFactor() * m_bounds.w);
        if (cache.empty()) cache = context->shortenTextFront(string, maxWidth);
        if (!cache.empty()) shown = cache;
    }
    m_lastShown = shown;
    ZT_Rect clip = {m_bounds.x, m_bounds.y, m_bounds.w, m_bounds.h * 1.5f};
    ZT_Rect textRect = m_bounds;
    textRect.y += m_fontVOffset;
    context->saveState();
    context->setClipRect(&clip);
    if (m_fitTextToRect)
        m_contentHeight = context->drawTextBlock(shown.c_str(), &textRect, m_fontAlignment,
                                                 std::trunc(m_fontSize * 1.5f)) +
                          10.0f;
    else
        context->drawTextNative(shown.c_str(), &textRect, m_fontAlignment, m_fontVAlignment);
    context->restoreState();
}

int ZT_View_TextInput::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_FontControl::getPropertyList(list);
    list[n++] = ZT_PropertyDescriptor::makeInteger("text truncation", &m_textTruncation, 0, 1, 0, 1,
                                                   kInputTruncationNames);
    list[n++] = ZT_PropertyDescriptor::makeText("empty string replace", m_emptyText,
                                                static_cast<int32_t>(sizeof m_emptyText));
    return appendProperties(list, n);
}

void ZT_View_TextInput::handleTextCommand(const char* name) {
    // The descriptor has just written the new empty text into its buffer.
    if (name != nullptr && std::strcmp(name, "empty string replace") == 0) {
        m_shownEmptyText.clear();
        redraw();
    }
}

void ZT_View_TextInput::outputControl(FILE* file) {
    ZT_FontControl::outputControl(file);
    ZT_ControlScriptKeys::write(*this, ScriptKeys::rows, m_name, file);
}

void ZT_View_TextInput::setProperty(const char* name, int32_t index, const char* value) {
    ZT_FontControl::setProperty(name, index, value);
    ZT_ControlScriptKeys::readOlderTextKey(*this, name, value);
    ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value);
}
