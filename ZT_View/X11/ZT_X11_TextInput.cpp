// Text input on X11: the fields and boxes (ZT_X11_TextInput) and the view
// manager's text-input operations that build, read and end them.
//
// While an inline field is open, every change of its text is passed to the
// view manager (textInputEdited), whose requester may follow it as it is
// typed (the preset browser narrows its search); the buffer is not touched.
//
// Ending an input: accepting writes the text into the requester's buffer
// (UTF-8, cut on character boundaries until it fits in the buffer with its
// terminating zero) and sends message 67 with 0; cancelling sends 1 and
// leaves the buffer alone. An input that ends without its text being taken
// (a press elsewhere in the editor, the window losing the keyboard) counts
// as cancelled, and so does a text that cannot be written as UTF-8: the
// requester is never told "edited" about a buffer nobody wrote.
#include "ZT_View/X11/ZT_X11_TextInput.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/Presets/ZT_View_PresetLists.h"
#include "ZT_View/X11/ZT_X11_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Byte offset of the character before `at`. UTF-8 continuation bytes have the form 10xxxxxx, so
// the walk back stops at the first byte without it. With the bytes 61 C3 A9 ("aé") and `at` 3, p
// goes from 2 to 1, where the two-byte character starts. At 0 it stays 0.
size_t previousCharacter(const std::string& text, size_t at) {
    if (at == 0) return 0;
    size_t p = at - 1;
    while (p > 0 && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80) --p;
    return p;
}

// The counterpart going forward: one byte on, then past the continuation bytes. In "aé", offset 1
// gives 3, the end of the text. An offset at or past the end gives the end, so callers need no
// check of their own.
size_t nextCharacter(const std::string& text, size_t at) {
    if (at >= text.size()) return text.size();
    size_t p = at + 1;
    while (p < text.size() && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80) ++p;
    return p;
}

// Counts the bytes that start a character, so "aé" (three bytes) gives 2. A letter and a separate
// combining mark count as two.
size_t countCharacters(const std::string& text) {
    size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// The first `characters` characters of the text.
std::string firstCharacters(const std::string& text, size_t characters) {
    size_t p = 0;
    // Asking for more characters than there are gives the whole text: the walk ends at the last
    // byte.
    for (size_t i = 0; i < characters && p < text.size(); ++i) p = nextCharacter(text, p);
    return text.substr(0, p);
}

// The text cut on character boundaries until its UTF-8 length is below
// `limit`: first to one character less than it has (and at most limit - 1
// characters), then one character at a time.
std::string shortenBelow(std::string text, size_t limit, bool* shortened) {
    // The limit counts the terminating zero, hence "below" and not "up to". It must be at least 1,
    // as no text is shorter than 0 bytes; the callers pass a size they found positive, or a
    // constant.
    if (text.size() < limit) return text;
    if (shortened != nullptr) *shortened = true;
    const size_t characters = countCharacters(text);
    // No character takes less than one byte, so more than limit - 1 of them can never fit. Ten
    // two-byte characters with limit 8: min(9, 7) keeps 7 of them, 14 bytes, and the loop below
    // then takes off one at a time down to 6 bytes.
    text = firstCharacters(text, std::min(characters > 0 ? characters - 1 : 0, limit - 1));
    while (text.size() >= limit) text.erase(previousCharacter(text, text.size()));
    return text;
}

// Packs a colour as 0xRRGGBBAA, the form setColourRGBA32 takes. Each part is clamped to 0..1 and
// rounded: 0.5 becomes 127.5 + 0.5 = 128, or 0x80. Without a colour the fallback is used as it is.
uint32_t rgbaOf(const ZT_Colour* colour, uint32_t fallback) {
    if (colour == nullptr) return fallback;
    float r = 0, g = 0, b = 0, a = 0;
    colour->getRGBA(r, g, b, a);
    auto byte = [](float v) {
        return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    return (byte(r) << 24) | (byte(g) << 16) | (byte(b) << 8) | byte(a);
}

// A negative length from nfdByteLength is the sign that the text could not be read as UTF-8.
bool validUtf8(const std::string& text) {
    return ZT_STD::nfdByteLength(text) >= 0;
}

}  // namespace

// --- ZT_X11_TextInput ---

ZT_X11_TextInput::ZT_X11_TextInput(ZT_X11_ViewMan& viewMan) : m_viewMan(viewMan) {}

// The length compared is the one nfdByteLength reports, which need not be text.size(). Text it
// cannot measure (a negative result) does not fit either, so insert refuses it.
bool ZT_X11_TextInput::fits(const std::string& text, size_t maxBytes) {
    const int64_t n = ZT_STD::nfdByteLength(text);
    return n >= 0 && static_cast<size_t>(n) <= maxBytes;
}

// An inline input is a single field widget laid over the client's bounds, with no box and no
// label. `maxBytes` leaves out the terminating zero.
void ZT_X11_TextInput::openInline(ZT_ViewControl* client, size_t maxBytes,
                                  const std::string& text) {
    // An input still open has to end first: its close() hands back the keyboard focus kept in
    // m_previousFocus, which is overwritten further down.
    close();
    m_inline = true;
    m_maxBytes = maxBytes;
    m_scale = m_viewMan.getGuiScale();
    Widget field;
    field.type = ZT_TextInputItem::kField;
    field.frame = client != nullptr ? client->getBounds() : ZT_Rect{0, 0, 100, 20};
    field.text = text;
    // The caret is a byte offset into the text and must stay on a character boundary, since insert
    // and the remove functions cut the text there.
    field.caret = text.size();
    field.editable = field.focusable = true;
    field.tag = ZT_TextInputItem::kTagNone;
    m_widgets.push_back(field);
    m_focus = 0;
    m_frame = field.frame;
    // Used unless the client is a font control, which brings its own size.
    m_fontSize = 9.0f;
    if (auto* fontControl = dynamic_cast<ZT_FontControl*>(client))
        m_fontSize = fontControl->getFontSize();
    m_background = rgbaOf(client != nullptr ? client->getColour(0) : nullptr, 0xFFFFFFFF);
    m_textColour = rgbaOf(client != nullptr ? client->getColour(2) : nullptr, 0x000000FF);
    m_caretColour = rgbaOf(client != nullptr ? client->getColour(6) : nullptr, 0xFFFFFFFF);
    // The window that had the keyboard before is kept, so that close() can give the focus back to
    // it.
    if (ZT_Pulsemire_X11View* view = m_viewMan.getView())
        if (ZT_Platform::Window* window = view->getWindow())
            m_previousFocus = window->takeInputFocus();
    invalidate();
}

// Builds the widgets of a box from a table that ends with kEnd. The table is in view pixels, while
// frames are kept in the view manager's units, so everything is multiplied by 1 / scale. The kBox
// entry has to come first: the entries after it are placed relative to the corner it sets.
void ZT_X11_TextInput::buildBox(const ZT_TextInputItem* items, float viewWidth, float viewHeight,
                                float scale, size_t maxBytes) {
    close();
    m_box = true;
    m_maxBytes = maxBytes;
    // Keeps the division below from running into a zero or negative scale.
    m_scale = scale > 0.0f ? scale : 1.0f;
    // Divided by the scale, as the frames are, so the text keeps the same size in view pixels at
    // every scale.
    m_fontSize = 12.0f / m_scale;
    m_background = 0xECECECFF;
    m_textColour = 0x000000FF;
    m_caretColour = 0x000000FF;
    const float inverse = 1.0f / m_scale;
    float boxX = 0, boxY = 0;
    for (const ZT_TextInputItem* item = items;
         item != nullptr && item->type != ZT_TextInputItem::kEnd; ++item) {
        if (item->type == ZT_TextInputItem::kBox) {
            // The Part's geometry, in view pixels.
            boxX = (viewWidth - item->width) * 0.5f - 9.0f;
            boxY = (viewHeight - item->height) * 0.5f + 13.0f;
            // The box is 18 wider and 26 higher than its entry says, which makes the margin of 9
            // and 13 added to each widget below. In a view 800 wide an entry of width 300 gives x
            // = 250 - 9 = 241 and width 318; at scale 2 that is stored as 120.5 and 159.
            m_frame = {boxX * inverse, boxY * inverse, (item->width + 18.0f) * inverse,
                       (item->height + 26.0f) * inverse};
            m_boxTitle = item->title != nullptr ? item->title : "";
            continue;
        }
        Widget w;
        w.type = item->type;
        w.frame = {(boxX + 9.0f + item->x) * inverse, (boxY + 13.0f + item->y) * inverse,
                   item->width * inverse, item->height * inverse};
        w.title = item->title != nullptr ? item->title : "";
        w.tag = item->tag;
        // Focusable widgets are reached by Tab and by a press, editable ones take text. A press on
        // a widget that is focusable but not editable runs its tag.
        switch (item->type) {
            case ZT_TextInputItem::kButton:
            case ZT_TextInputItem::kCancelButton:
                w.focusable = true;
                break;
            case ZT_TextInputItem::kField:
            case ZT_TextInputItem::kNameField:
            case ZT_TextInputItem::kFieldOther:
                w.editable = w.focusable = true;
                break;
            case ZT_TextInputItem::kMultiLine:
            case ZT_TextInputItem::kAuthorView:
            case ZT_TextInputItem::kDescriptionView:
            case ZT_TextInputItem::kUsageView:
                w.editable = w.focusable = w.multiLine = true;
                break;
            default:
                break;
        }
        // The label is added just before its widget, and setFieldMessage relies on that order to
        // find it. It starts 24 pixels above the widget and is 20 high, which leaves a gap of 4. A
        // kLabel entry becomes the label alone, in its own frame.
        if (w.editable || item->type == ZT_TextInputItem::kLabel) {
            // The label above the widget.
            Widget label;
            label.type = ZT_TextInputItem::kLabel;
            label.title = w.title;
            label.frame = {w.frame.x, w.frame.y - 24.0f * inverse, w.frame.w, 20.0f * inverse};
            if (item->type == ZT_TextInputItem::kLabel) label.frame = w.frame;
            m_widgets.push_back(label);
            if (item->type == ZT_TextInputItem::kLabel) continue;
        }
        m_widgets.push_back(w);
    }
    // The first editable widget gets the keyboard; with none, m_focus stays -1 and focused() gives
    // null.
    m_focus = -1;
    for (size_t i = 0; i < m_widgets.size() && m_focus < 0; ++i)
        if (m_widgets[i].editable) m_focus = static_cast<int32_t>(i);
    if (ZT_Pulsemire_X11View* view = m_viewMan.getView())
        if (ZT_Platform::Window* window = view->getWindow())
            m_previousFocus = window->takeInputFocus();
    invalidate();
}

// Only resets the state: no repaint, and the keyboard focus is not handed back. With the frame
// emptied, invalidate() does nothing until the next input opens.
void ZT_X11_TextInput::closeWithoutTelling() {
    m_inline = m_box = false;
    m_widgets.clear();
    m_focus = -1;
    m_frame = {0, 0, 0, 0};
}

void ZT_X11_TextInput::close() {
    if (!isOpen()) return;
    // Has to come before the reset, which empties the frame that tells what to repaint.
    invalidate();
    closeWithoutTelling();
    if (ZT_Pulsemire_X11View* view = m_viewMan.getView())
        if (ZT_Platform::Window* window = view->getWindow())
            window->giveInputFocusTo(m_previousFocus);
    m_previousFocus = 0;
}

// The pointer goes into m_widgets, so it is good only until the widgets are cleared or rebuilt.
// Anything that ends the input does that.
ZT_X11_TextInput::Widget* ZT_X11_TextInput::focused() {
    return m_focus >= 0 && m_focus < static_cast<int32_t>(m_widgets.size()) ? &m_widgets[m_focus]
                                                                            : nullptr;
}

ZT_X11_TextInput::Widget* ZT_X11_TextInput::widgetOfType(int32_t type) {
    for (Widget& w : m_widgets)
        if (w.type == type) return &w;
    return nullptr;
}

const ZT_X11_TextInput::Widget* ZT_X11_TextInput::widgetOfType(int32_t type) const {
    for (const Widget& w : m_widgets)
        if (w.type == type) return &w;
    return nullptr;
}

// Goes by what a widget can do and not by its type, so it serves the inline field and the boxes
// alike. In the preset box with author, description and usage it finds the name, as those three
// are multi-line.
std::string ZT_X11_TextInput::fieldText() const {
    for (const Widget& w : m_widgets)
        if (w.editable && !w.multiLine) return w.text;
    return {};
}

// An empty result may mean an empty view or no view of that type.
std::string ZT_X11_TextInput::viewText(int32_t type) const {
    const Widget* w = widgetOfType(type);
    return w != nullptr ? w->text : std::string();
}

// The text is not checked against the byte limit; only insert does that. The caret goes to the
// end, since its old offset may lie outside the new text.
void ZT_X11_TextInput::setViewText(int32_t type, const std::string& text) {
    if (Widget* w = widgetOfType(type)) {
        w->text = text;
        w->caret = text.size();
        invalidate();
    }
}

void ZT_X11_TextInput::focusField() {
    for (size_t i = 0; i < m_widgets.size(); ++i)
        if (m_widgets[i].editable && !m_widgets[i].multiLine) {
            m_focus = static_cast<int32_t>(i);
            m_widgets[i].caret = m_widgets[i].text.size();
            invalidate();
            return;
        }
}

// Works on the focused widget, so focusField comes first. An empty field is not selected, hence
// the text must be set before this call too. Multi-line views have no selection.
void ZT_X11_TextInput::selectFieldText() {
    Widget* w = focused();
    if (w == nullptr || !w->editable || w->multiLine || w->text.empty()) return;
    w->allSelected = true;
    w->caret = w->text.size();
    invalidate();
}

bool ZT_X11_TextInput::isFieldTextSelected() const {
    for (const Widget& w : m_widgets)
        if (w.editable && !w.multiLine) return w.allSelected;
    return false;
}

// Puts the message in place of the label over the single-line field. The loop starts at 1 because
// the label is the widget before it; an inline input, with its one widget, therefore shows no
// message. The warning mark stays until the widgets are built anew.
void ZT_X11_TextInput::setFieldMessage(const std::string& message) {
    for (size_t i = 1; i < m_widgets.size(); ++i) {
        if (!m_widgets[i].editable || m_widgets[i].multiLine) continue;
        Widget& label = m_widgets[i - 1];
        if (label.type != ZT_TextInputItem::kLabel) return;
        label.title = message;
        label.warning = true;
        invalidate();
        return;
    }
}

std::string ZT_X11_TextInput::fieldMessage() const {
    for (const Widget& w : m_widgets)
        if (w.warning) return w.title;
    return {};
}

// Asks for the plain multi-line view only. The preset box does not count, though its author,
// description and usage views take several lines.
bool ZT_X11_TextInput::isMultiLine() const {
    return widgetOfType(ZT_TextInputItem::kMultiLine) != nullptr;
}

// Replaces the selection, or inserts at the caret. The result is built aside and checked first, so
// a refusal leaves text, caret and selection alone. With a limit of 5, "xy" into "abcd" is
// refused, while "x" at caret 2 gives "abxcd" and caret 3.
void ZT_X11_TextInput::insert(Widget& w, const std::string& text) {
    std::string next = w.allSelected ? std::string() : w.text;
    const size_t at = w.allSelected ? 0 : w.caret;
    next.insert(at, text);
    if (!fits(next, m_maxBytes)) return;  // refused: the text stays
    w.text = std::move(next);
    w.caret = at + text.size();
    w.allSelected = false;
    invalidate();
}

// True tells the caller that the key has done its work. Without that, Backspace or Delete on a
// selection would go on to take a character as well.
bool ZT_X11_TextInput::removeSelection(Widget& w) {
    if (!w.allSelected) return false;
    w.text.clear();
    w.caret = 0;
    w.allSelected = false;
    invalidate();
    return true;
}

void ZT_X11_TextInput::removeBefore(Widget& w) {
    // The order matters: the selection is tried first, and only when there was none does the caret
    // decide.
    if (removeSelection(w) || w.caret == 0) return;
    const size_t from = previousCharacter(w.text, w.caret);
    w.text.erase(from, w.caret - from);
    w.caret = from;
    invalidate();
}

// The caret stays where it is, as the text after it moves up. All bytes of the next character go
// together, so no part of one is left behind.
void ZT_X11_TextInput::removeAfter(Widget& w) {
    if (removeSelection(w) || w.caret >= w.text.size()) return;
    w.text.erase(w.caret, nextCharacter(w.text, w.caret) - w.caret);
    invalidate();
}

// Moves to the next focusable widget, wrapping at both ends; adding n keeps the remainder from
// going negative, so with 4 widgets a step of -1 from 0 gives 3. In the single-line box (label,
// field, Apply, Cancel) Tab goes 1, 2, 3, passes over the label at 0 and returns to 1. The n
// rounds bound the search when nothing is focusable.
void ZT_X11_TextInput::moveFocus(int32_t step) {
    const int32_t n = static_cast<int32_t>(m_widgets.size());
    if (n == 0) return;
    int32_t i = m_focus < 0 ? 0 : m_focus;
    for (int32_t k = 0; k < n; ++k) {
        i = (i + step + n) % n;
        if (m_widgets[i].focusable) {
            m_focus = i;
            invalidate();
            return;
        }
    }
}

// The actions may close the input and clear the widgets. Callers return right after it and touch
// no widget again.
void ZT_X11_TextInput::runTag(int32_t tag) {
    switch (tag) {
        case ZT_TextInputItem::kTagCancel:
            m_viewMan.abortTextInput(true);
            return;
        case ZT_TextInputItem::kTagAccept:
            m_viewMan.readTextInput();
            return;
        case ZT_TextInputItem::kTagSavePreset:
            m_viewMan.parseTextInputResult();
            return;
        default:
            return;
    }
}

// While an input is open every key is reported as used, also one that changes nothing, so none of
// them reaches the editor behind it. Keys that end the input or move the focus come first; what is
// left edits the focused widget.
bool ZT_X11_TextInput::keyDown(const ZT_Platform::WindowEvent& event) {
    if (!isOpen()) return false;
    Widget* w = focused();
    switch (event.key) {
        case ZT_Key::Escape:  // Escape cancels, field and box alike
            m_viewMan.abortTextInput(true);
            return true;
        case ZT_Key::Return:
            // Checked before the others, so that Return in a multi-line view makes a new line and
            // never accepts the box. Such a box is accepted through its button.
            if (w != nullptr && w->multiLine) {
                insert(*w, "\n");
                return true;
            }
            if (m_inline) {
                m_viewMan.readTextInput();
                return true;
            }
            // A field's Return is its tag (the box's accept or save); a
            // button's Return presses it.
            if (w != nullptr)
                runTag(w->tag != ZT_TextInputItem::kTagNone ? w->tag
                                                            : ZT_TextInputItem::kTagAccept);
            return true;
        // An inline field has no other widget to go to, so Tab accepts it.
        case ZT_Key::Tab:
            if (m_inline) {
                m_viewMan.readTextInput();
                return true;
            }
            moveFocus((event.modifiers & ZT_Modifier::Shift) != 0 ? -1 : 1);
            return true;
        case ZT_Key::Left:
            if (w != nullptr && w->editable) {
                // Left ends a selection at its start.
                w->caret = w->allSelected ? 0 : previousCharacter(w->text, w->caret);
                w->allSelected = false;
                invalidate();
            }
            return true;
        case ZT_Key::Right:
            if (w != nullptr && w->editable) {
                w->caret = w->allSelected ? w->text.size() : nextCharacter(w->text, w->caret);
                w->allSelected = false;
                invalidate();
            }
            return true;
        default:
            break;
    }
    // A focused button uses up the remaining keys without effect.
    if (w == nullptr || !w->editable) return true;
    // An inline field's client follows its text as it is typed.
    const std::string before = m_inline ? w->text : std::string();
    // The named keys are tried before the event's text, so text that comes along with Backspace or
    // Delete is not inserted.
    if (event.key == ZT_Key::BackSpace) {
        removeBefore(*w);
    } else if (event.key == ZT_Key::Delete) {
        removeAfter(*w);
    } else if (event.key == ZT_Key::Home) {
        w->caret = 0;
        w->allSelected = false;
        invalidate();
    } else if (event.key == ZT_Key::End) {
        w->caret = w->text.size();
        w->allSelected = false;
        invalidate();
    } else if (!event.text.empty()) {
        insert(*w, event.text);
    }
    // The texts are compared because many keys change nothing: Home, End, or an insert refused for
    // its length. The requester hears only of real changes.
    if (m_inline && w->text != before) m_viewMan.textInputEdited(w->text);
    return true;
}

// An inline field leaves the press to the caller. An open box takes every press, also one beside
// it, so nothing under it reacts.
bool ZT_X11_TextInput::mouseDown(const vec2& point) {
    if (!m_box) return false;
    for (size_t i = 0; i < m_widgets.size(); ++i) {
        Widget& w = m_widgets[i];
        const ZT_Rect& f = w.frame;
        // The right and bottom edges belong to the neighbour. Cancel spans 96 to 192 and Apply
        // starts at 192 in the single-line box, so a press on the shared edge meets just one of
        // them.
        if (!w.focusable || point.x < f.x || point.x >= f.x + f.w || point.y < f.y ||
            point.y >= f.y + f.h)
            continue;
        m_focus = static_cast<int32_t>(i);
        invalidate();
        // Must be the last use of the widget: its tag may clear m_widgets, and with it the
        // reference w.
        if (!w.editable) runTag(w.tag);
        return true;
    }
    return true;  // inside the view, outside the widgets: nothing
}

ZT_Rect ZT_X11_TextInput::getFrame() const {
    return m_frame;
}

void ZT_X11_TextInput::invalidate() {
    // Straight to the view: a box lies in the excluded rectangle, which the
    // view manager's own invalidations leave out.
    if (m_frame.w > 0.0f) m_viewMan.invalidateRegion(m_frame);
}

// Draws one widget in the view manager's units. px is one view pixel in them (0.5 at scale 2),
// which keeps borders and the caret one pixel wide.
void ZT_X11_TextInput::drawWidget(ZT_Context* c, const Widget& w, bool hasFocus) {
    ZT_Rect f = w.frame;
    const float px = 1.0f / m_scale;
    const float pad = 3.0f * px;
    c->setFontSize(m_fontSize);
    if (w.type == ZT_TextInputItem::kLabel) {
        c->setColourRGBA32(w.warning ? 0xB3261EFF : 0x333333FF);
        c->drawText(w.title.c_str(), &f, 0, 1);
        return;
    }
    if (w.type == ZT_TextInputItem::kButton || w.type == ZT_TextInputItem::kCancelButton) {
        c->setColourRGBA32(hasFocus ? 0xD6E4F5FF : 0xFAFAFAFF);
        c->fillRect(&f);
        c->setColourRGBA32(0x8A8A8AFF);
        c->strokeRect(&f, px);
        c->setColourRGBA32(0x000000FF);
        c->drawText(w.title.c_str(), &f, 1, 1);
        return;
    }
    c->setColourRGBA32(m_box ? 0xFFFFFFFF : m_background);
    c->fillRect(&f);
    if (m_box) {
        c->setColourRGBA32(hasFocus ? 0x3D7BD9FF : 0x9A9A9AFF);
        c->strokeRect(&f, px);
    }
    // Long text would run out over the frame and its neighbours; the clip holds until restoreState
    // at the end.
    c->saveState();
    c->setClipRect(&f);
    c->setColourRGBA32(m_textColour);
    // One line per line of the text (a multi-line view), from the top.
    const float lineHeight = m_fontSize * 1.3f;
    float y = w.multiLine ? f.y + pad : f.y;
    size_t start = 0;
    float caretX = f.x + pad, caretY = y;
    for (;;) {
        const size_t end =
            w.multiLine ? std::min(w.text.find('\n', start), w.text.size()) : w.text.size();
        const std::string line = w.text.substr(start, end - start);
        ZT_Rect r = {f.x + pad, y, f.w - 2 * pad, w.multiLine ? lineHeight : f.h};
        if (w.allSelected && !line.empty()) {
            // The selection: the text on the platform's highlight.
            const float textHeight = std::min(f.h - 2 * pad, m_fontSize * 1.4f);
            ZT_Rect mark = {r.x, f.y + (f.h - textHeight) / 2,
                            std::min(c->getTextWidthUnscaled(line), r.w), textHeight};
            c->setColourRGBA32(0xB4D5FEFF);
            c->fillRect(&mark);
            c->setColourRGBA32(m_textColour);
        }
        c->drawText(line.c_str(), &r, 0, w.multiLine ? 0 : 1);
        // Both ends count. Neighbouring lines have the line feed between them, so a caret offset
        // belongs to exactly one: "ab" and "cd" cover 0..2 and 3..5.
        if (w.caret >= start && w.caret <= end) {
            caretX = f.x + pad + c->getTextWidthUnscaled(w.text.substr(start, w.caret - start));
            caretY = y;
        }
        if (end >= w.text.size()) break;
        start = end + 1;
        y += lineHeight;
    }
    if (hasFocus) {
        const float caretHeight =
            w.multiLine ? lineHeight : std::min(f.h - 2 * pad, m_fontSize * 1.4f);
        ZT_Rect caret = {caretX, w.multiLine ? caretY : f.y + (f.h - caretHeight) / 2, px,
                         caretHeight};
        c->setColourRGBA32(m_caretColour);
        c->fillRect(&caret);
    }
    c->restoreState();
}

// Draws the part of the input that lies in `region`, and nothing when the two do not meet. The
// clip keeps the drawing from spilling over parts that are not being repainted.
void ZT_X11_TextInput::paint(ZT_Context* context, const ZT_Rect& region) {
    if (!isOpen() || context == nullptr || !rectsMeet(m_frame, region)) return;
    context->saveState();
    ZT_Rect clip = region;
    context->setClipRect(&clip);
    context->setFont(nullptr);  // the fallback face (DejaVu Sans)
    if (m_box) {
        const float px = 1.0f / m_scale;
        ZT_Rect box = m_frame;
        context->setColourRGBA32(0xECECECFF);
        context->fillRect(&box);
        context->setColourRGBA32(0x7A7A7AFF);
        context->strokeRect(&box, 2.0f * px);
        ZT_Rect title = {box.x + 12.0f * px, box.y + px, box.w - 24.0f * px, 12.0f * px};
        context->setFontSize(10.0f * px);
        context->setColourRGBA32(0x444444FF);
        context->drawText(m_boxTitle.c_str(), &title, 0, 1);
    }
    for (size_t i = 0; i < m_widgets.size(); ++i)
        drawWidget(context, m_widgets[i], static_cast<int32_t>(i) == m_focus);
    context->restoreState();
}

// --- The view manager's text input ---

void ZT_X11_ViewMan::openTextEditor() {
    ZT_STD::printv("ZT_X11_ViewMan::openTextEditor");
}

// Opens a box for one text, the single-line or the multi-line one. The table is copied so that a
// control's own title can be put in without changing the shared one.
void ZT_X11_ViewMan::openTextInput(ZT_ViewControl* client, int32_t size, char* buffer, void* data,
                                   bool multiLine) {
    ZT_ViewMan::openTextInput(client, size, buffer, data, multiLine);
    // A control that says what it edits titles the box; its field then
    // tells how the edit ends. Others keep the general titles.
    const char* title = client != nullptr ? client->getTextInputTitle() : nullptr;
    static const ZT_TextInputItem kSingleLine[] = {
        {ZT_TextInputItem::kBox, 0, 0, 300, 104, "text input", 0},
        {ZT_TextInputItem::kField, 12, 36, 276, 24, "text input", ZT_TextInputItem::kTagAccept},
        {ZT_TextInputItem::kButton, 192, 72, 96, 24, "Apply", ZT_TextInputItem::kTagAccept},
        {ZT_TextInputItem::kCancelButton, 96, 72, 96, 24, "Cancel", ZT_TextInputItem::kTagCancel},
        {ZT_TextInputItem::kEnd, 0, 0, 0, 0, "eol", 0},
    };
    static const ZT_TextInputItem kMultiLine[] = {
        {ZT_TextInputItem::kBox, 0, 0, 300, 200, "text input", 0},
        {ZT_TextInputItem::kMultiLine, 12, 36, 276, 112, "text input", 0},
        {ZT_TextInputItem::kButton, 192, 168, 96, 24, "Apply", ZT_TextInputItem::kTagAccept},
        {ZT_TextInputItem::kCancelButton, 96, 168, 96, 24, "Cancel", ZT_TextInputItem::kTagCancel},
        {ZT_TextInputItem::kEnd, 0, 0, 0, 0, "eol", 0},
    };
    // Both tables have exactly five entries, the end mark included. An entry added to either needs
    // more room here.
    ZT_TextInputItem items[5];
    std::copy(std::begin(kSingleLine), std::end(kSingleLine), items);
    if (multiLine) std::copy(std::begin(kMultiLine), std::end(kMultiLine), items);
    if (title != nullptr && title[0] != '\0') {
        items[0].title = title;
        // The title of an editable entry becomes the label above it, so this is where the hint
        // appears.
        items[1].title = multiLine ? "Apply keeps the text, Cancel the old one"
                                   : "Return applies, Escape keeps the old text";
    }
    buildTextInputPanel(items);
    const std::string initial = buffer != nullptr ? std::string(buffer) : std::string();
    if (multiLine) {
        m_textInput->setViewText(ZT_TextInputItem::kMultiLine, initial);
        // Mode 0 keeps the multi-line box out of cancelTextInput and readTextInputIfOpen, which
        // act on other modes only. The mode is set last, because building the panel resets it.
        setTextInputMode(0);
    } else {
        m_textInput->setViewText(ZT_TextInputItem::kField, initial);
        m_textInput->focusField();
        m_textInput->selectFieldText();  // typing replaces the old text
        setTextInputMode(2);
    }
}

void ZT_X11_ViewMan::openInlineTextInput(ZT_ViewControl* client, int32_t size, char* buffer,
                                         void* data) {
    if (m_inlineTextInput != 0) return;  // one inline field at a time
    m_inlineTextInput = 1;
    ZT_ViewMan::openTextInput(client, size, buffer, data, false);
    // Ends whatever was open. It also resets the mode and lifts the input block, so both are set
    // after it and not before.
    closeTextInput();
    m_inlineTextInput = 1;
    setInputBlocked(true);
    setTextInputMode(1);
    // A size of 64 leaves 63 bytes for the text. With size 0 the limit is 0 and nothing can be
    // typed.
    m_textInput->openInline(client, size > 0 ? static_cast<size_t>(size) - 1 : 0,
                            buffer != nullptr ? std::string(buffer) : std::string());
}

// Opens the box that asks for a preset's name. A selected module gets the short form with its own
// title; without one, format 0 gets the name only, and other formats also author, description and
// usage. parseTextInputResult later makes the same choice when it saves.
void ZT_X11_ViewMan::openPresetSaveDialog(const char* listName, const char* suggestedName,
                                          int32_t bufferSize) {
    if (listName == nullptr) listName = "Presets";
    // The size is handed over here as the module's value; parseTextInputResult reads it back as
    // the limit for the name.
    if (m_viewInterface != nullptr)
        m_viewInterface->setSelectedModule(listName,
                                           static_cast<uint64_t>(std::max(bufferSize, 0)));
    const bool moduleList =
        m_viewInterface != nullptr && !m_viewInterface->getSelectedModuleName().empty();
    const int32_t format = m_viewInterface != nullptr ? m_viewInterface->getPresetFormat() : 1;
    static const ZT_TextInputItem kModule[] = {
        {ZT_TextInputItem::kBox, 0, 0, 294, 100, "save module preset", 0},
        {ZT_TextInputItem::kField, 12, 24, 270, 24, "module preset name",
         ZT_TextInputItem::kTagSavePreset},
        {ZT_TextInputItem::kButton, 186, 68, 96, 24, "Apply", ZT_TextInputItem::kTagSavePreset},
        {ZT_TextInputItem::kCancelButton, 90, 68, 96, 24, "Cancel", ZT_TextInputItem::kTagCancel},
        {ZT_TextInputItem::kEnd, 0, 0, 0, 0, "eol", 0},
    };
    // The Part's titles, its spelling included.
    static const ZT_TextInputItem kNative[] = {
        {ZT_TextInputItem::kBox, 0, 0, 294, 100, "save natvie preset", 0},
        {ZT_TextInputItem::kField, 12, 24, 270, 24, "preset name",
         ZT_TextInputItem::kTagSavePreset},
        {ZT_TextInputItem::kButton, 186, 68, 96, 24, "Apply", ZT_TextInputItem::kTagSavePreset},
        {ZT_TextInputItem::kCancelButton, 90, 68, 96, 24, "Cancel", ZT_TextInputItem::kTagCancel},
        {ZT_TextInputItem::kEnd, 0, 0, 0, 0, "eol", 0},
    };
    static const ZT_TextInputItem kWithMeta[] = {
        {ZT_TextInputItem::kBox, 0, 0, 588, 230, "save preset", 0},
        {ZT_TextInputItem::kField, 12, 36, 276, 24, "preset name",
         ZT_TextInputItem::kTagSavePreset},
        {ZT_TextInputItem::kAuthorView, 300, 36, 276, 24, "author name", 0},
        {ZT_TextInputItem::kDescriptionView, 12, 92, 276, 78, "preset description", 0},
        {ZT_TextInputItem::kUsageView, 300, 92, 276, 78, "preset usage", 0},
        {ZT_TextInputItem::kButton, 480, 198, 96, 24, "Apply", ZT_TextInputItem::kTagSavePreset},
        {ZT_TextInputItem::kCancelButton, 384, 198, 96, 24, "Cancel", ZT_TextInputItem::kTagCancel},
        {ZT_TextInputItem::kEnd, 0, 0, 0, 0, "eol", 0},
    };
    const ZT_TextInputItem* items = moduleList ? kModule : (format == 0 ? kNative : kWithMeta);
    buildTextInputPanel(items);
    // Replaces the limit the panel took from m_textInputSize, which belongs to the ordinary text
    // inputs.
    m_textInput->setMaxBytes(bufferSize > 0 ? static_cast<size_t>(bufferSize) - 1 : 0);
    m_textInput->setViewText(ZT_TextInputItem::kField,
                             suggestedName != nullptr ? suggestedName : "");
    if (items == kWithMeta && m_viewInterface != nullptr) {
        if (ZT_parameter* meta = m_viewInterface->findParameter("PCore", "MetaA")) {
            const int32_t types[] = {ZT_TextInputItem::kAuthorView,
                                     ZT_TextInputItem::kDescriptionView,
                                     ZT_TextInputItem::kUsageView};
            // The three texts sit in parameters with consecutive numbers, starting at the one
            // found: author, description, usage. parseTextInputResult writes them back in the same
            // order, so the two lists must change together.
            for (int32_t k = 0; k < 3; ++k) {
                const auto* text =
                    static_cast<const char*>(m_viewInterface->getParameterValue(meta->ParamID + k));
                if (text != nullptr) m_textInput->setViewText(types[k], text);
            }
        }
    }
    m_textInput->focusField();
    m_textInput->selectFieldText();  // typing replaces the suggested name
    // In mode 4 cancelTextInput still ends the box, but readTextInputIfOpen passes it by, so a
    // preset is not saved without Apply or Return.
    setTextInputMode(4);
}

void ZT_X11_ViewMan::buildTextInputPanel(const ZT_TextInputItem* items) {
    // Comes first because it lifts the input block and the excluded rectangle, both of which are
    // set anew below.
    closeTextInput();
    setInputBlocked(true);
    if (m_rootControl != nullptr) {
        // The whole view: the editor ignores the pointer under the box.
        const ZT_Rect& root = m_rootControl->getBounds();
        // Reaches from the view's corner to the far corner of the root control: a root at 10, 20
        // of 800 by 600 gives 810 by 620.
        ZT_Rect all = {0, 0, root.x + root.w, root.y + root.h};
        setInputExcludedRect(&all);
    }
    const float g = getGuiScale();
    const float viewWidth = m_view != nullptr ? m_view->getFrameWidth() : 0.0f;
    const float viewHeight = m_view != nullptr ? m_view->getFrameHeight() : 0.0f;
    // One byte is kept for the terminating zero; without a size from the requester the limit is
    // 255 bytes.
    const size_t maxBytes = m_textInputSize > 0 ? static_cast<size_t>(m_textInputSize) - 1 : 255;
    m_textInput->buildBox(items, viewWidth, viewHeight, g, maxBytes);
}

// Takes the input off the screen and gives the editor its pointer and keys back. The requester is
// told nothing here; that is the part of abortTextInput. Calling it with nothing open does no
// harm, as the other inputs do before they open.
void ZT_X11_ViewMan::closeTextInput() {
    setTextInputMode(0);
    // Asked before close(), which clears the answer.
    const bool hadBox = m_textInput->isBoxOpen();
    m_textInput->close();
    if (hadBox) {
        setInputExcludedRect(nullptr);
        redrawAll();  // what changed under the box was not painted
    }
    setInputBlocked(false);
}

void ZT_X11_ViewMan::abortTextInput(bool cancelled) {
    // The mode goes first, so that a cancelTextInput or readTextInputIfOpen reached from the call
    // below finds nothing to end a second time.
    setTextInputMode(0);
    ZT_ViewMan::abortTextInput(cancelled);
    closeTextInput();
}

// Ends the inline field (1), the single-line box (2) and the preset box (4). A multi-line box has
// mode 0 and stays open.
void ZT_X11_ViewMan::cancelTextInput() {
    const int32_t mode = getTextInputMode();
    if (mode == 1 || mode == 2 || mode == 4) abortTextInput(true);
}

void ZT_X11_ViewMan::readTextInputIfOpen() {
    const int32_t mode = getTextInputMode();
    if (mode == 1 || mode == 2) readTextInput();
}

// Accepts the input. The text is taken out of the widgets and written to the buffer before
// abortTextInput(false) reports the end, so the requester finds the new text when it is told.
void ZT_X11_ViewMan::readTextInput() {
    if (!m_textInput->isOpen() || m_textInputBuffer == nullptr || m_textInputSize <= 0) return;
    const size_t size = static_cast<size_t>(m_textInputSize);
    std::string text = m_textInput->isMultiLine()
                           ? m_textInput->viewText(ZT_TextInputItem::kMultiLine)
                           : m_textInput->fieldText();
    if (!validUtf8(text)) {
        // Nothing can be written: the requester is told "cancelled" and
        // keeps its buffer, rather than taking an empty text for an edit.
        ZT_STD::printv("ERROR: text input is no UTF-8, not taken");
        abortTextInput(true);
        return;
    }
    text = shortenBelow(text, size, nullptr);
    // The whole buffer is cleared and the text is shorter than it, so a zero always follows: with
    // size 8 at most 7 bytes are copied. Nothing of a longer old text stays behind.
    std::memset(m_textInputBuffer, 0, size);
    std::memcpy(m_textInputBuffer, text.data(), text.size());
    abortTextInput(false);
}

bool ZT_X11_ViewMan::savePresetNamed(const char* listName, const char* name) {
    ModulePresetList* list =
        m_viewInterface != nullptr ? m_viewInterface->findModulePresetList(listName) : nullptr;
    if (list == nullptr) {
        ZT_STD::printv("no preset list '%s': preset '%s' not saved", listName, name);
        return false;
    }
    return ZT_PresetLists::savePreset(list, name);
}

// Saves the preset under the name in the box. The name is checked, shortened and filtered; a name
// that is refused leaves the box open, while every other way out closes it. It ends with
// closeTextInput and not abortTextInput, as there is no requester's buffer to report on.
void ZT_X11_ViewMan::parseTextInputResult() {
    const int32_t size = m_viewInterface != nullptr
                             ? static_cast<int32_t>(m_viewInterface->getSelectedModuleValue())
                             : 0;
    if (size <= 0) {
        closeTextInput();
        return;
    }
    // Bytes below 32 other than tab, line feed and carriage return, and 127,
    // are dropped; the text ends at its first zero byte.
    auto filter = [](const std::string& text) {
        std::string out;
        for (const char ch : text) {
            // As unsigned values the bytes of multi-byte characters are 128 and above and pass
            // through; as negative numbers they would count as below 32.
            const auto c = static_cast<unsigned char>(ch);
            if (c == 0) break;
            if ((c < 32 && c != 9 && c != 10 && c != 13) || c == 127) {
                ZT_STD::printv("illegal code %d. ignored because it's < 32", c);
                continue;
            }
            out += ch;
        }
        return out;
    };
    bool shortened = false;
    std::string name = m_textInput->fieldText();
    if (!validUtf8(name)) {
        closeTextInput();
        return;
    }
    // Shortening comes before the filter, which only takes bytes away, so the name stays below the
    // size. Dropped bytes still count towards the length.
    name = filter(shortenBelow(name, static_cast<size_t>(size), &shortened));
    if (shortened) {
        // The message box of the editor's own boxes comes with them; the
        // name is saved shortened either way.
        ZT_STD::printv("Preset name too long: Preset name shortened to '%s'.", name.c_str());
    }
    // A name that would make a hidden file, or none at all, is not saved:
    // the box stays open and says why, with the text as typed.
    if (const std::string problem = ZT_PresetLists::newPresetNameProblem(name); !problem.empty()) {
        ZT_STD::printv("preset name '%s' not taken: %s", name.c_str(), problem.c_str());
        m_textInput->setFieldMessage(problem);
        return;
    }
    const std::string module =
        m_viewInterface != nullptr ? m_viewInterface->getSelectedModuleName() : std::string();
    if (!module.empty()) {
        savePresetNamed(module.c_str(), name.c_str());
    } else if (m_viewInterface == nullptr || m_viewInterface->getPresetFormat() == 0) {
        savePresetNamed("Presets", name.c_str());
    } else {
        bool unused = false;
        // The limits include a terminating zero: up to 126 bytes for the author and 510 each for
        // description and usage.
        std::string author = filter(
            shortenBelow(m_textInput->viewText(ZT_TextInputItem::kAuthorView), 127, &unused));
        const std::string description = filter(
            shortenBelow(m_textInput->viewText(ZT_TextInputItem::kDescriptionView), 511, &unused));
        const std::string usage =
            filter(shortenBelow(m_textInput->viewText(ZT_TextInputItem::kUsageView), 511, &unused));
        // The author view takes several lines and the filter lets tab, line feed and carriage
        // return through. The name has to be one line, so they become spaces.
        for (char& c : author)
            if (static_cast<unsigned char>(c) < 32) c = ' ';
        // The placeholder for a missing name is not stored as if it were one.
        if (author == "[no Author]") author.clear();
        // Cuts the spaces at both ends: in " ab " the first other character is at 1 and the last
        // at 2, so two characters from 1 are kept. A name of spaces alone becomes empty.
        const size_t first = author.find_first_not_of(' ');
        author = first == std::string::npos
                     ? std::string()
                     : author.substr(first, author.find_last_not_of(' ') - first + 1);
        // The texts go into the parameters before the preset is saved. If the parameters are not
        // there, the preset is saved all the same.
        if (ZT_parameter* meta = m_viewInterface->findParameter("PCore", "MetaA")) {
            const std::string* texts[] = {&author, &description, &usage};
            for (int32_t k = 0; k < 3; ++k)
                if (ZT_parameter* record = m_viewInterface->getParamInfo(meta->ParamID + k, false))
                    ZT_View_Interface::setComplexParameterText(m_viewInterface, record,
                                                               texts[k]->c_str());
        }
        setAuthorName(author.c_str());
        savePresetNamed("Presets", name.c_str());
    }
    closeTextInput();
}
