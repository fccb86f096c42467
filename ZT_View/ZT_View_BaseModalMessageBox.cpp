/*
 * Builds message boxes from generated script text, shows them centred in a blocker pane and
 * records when they have been answered. Each button layout has its own script, stored in a global
 * options record whose flags tell init() which optional buttons to look for. init() parses the
 * script and finds the controls by name, so names in the scripts and in init() must stay
 * identical. It has to succeed before show(), which uses those controls. hide() takes the blocker
 * away, and close() also marks the box as done.
 */
#include "ZT_View/ZT_View_BaseModalMessageBox.h"

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

// The layouts as GUI script ("*placeholder*" becomes the blocker pane),
// built from these few kinds of control. Controls in the box are on layer
// 1, the labels inside buttons on all layers.
struct ModalScript {
    std::string text;

    void line(const std::string& l) { text += l + "\n"; }
    // A negative id leaves the attribute out. With id 1, property("A", "colours", "none", 1)
    // writes PROPERTY control='A' name='colours' id='1' value='none'. Nothing is escaped, so
    // values should contain no single quote.
    void property(const std::string& control, const std::string& name, const std::string& value,
                  int id = -1) {
        line("PROPERTY control='" + control + "' name='" + name + "'" +
             (id >= 0 ? " id='" + std::to_string(id) + "'" : std::string()) + " value='" + value +
             "'");
    }
    // The position in the list becomes the id, so "none" entries are needed to keep later colours
    // in their slots: {"none", "white"} sets id 1 to white.
    void colours(const std::string& control, std::initializer_list<const char*> values) {
        int id = 0;
        for (const char* v : values) property(control, "colours", v, id++);
    }
    void pane(const char* name, const char* bounds, const char* parent, const char* c0,
              const char* c1) {
        line(std::string("CONTROL type='Pane' name='") + name + "' bounds='" + bounds +
             "' parent='" + parent + "'");
        colours(name, {c0, c1, "none", "none"});
        property(name, "graphics", "none", 0);
        property(name, "layer", "Layer 1", 0);
        property(name, "BlendMode", "normal");
        property(name, "Radius", "12.00");
        property(name, "isAboveOverlays", "NO");
    }
    // The colour goes into slot 1, with slot 0 left at "none". The pairs in `more` follow the
    // fixed properties. A label in a button also gets the full layer mask and two extra
    // properties.
    void label(const char* name, const char* bounds, const char* parent, const char* colour,
               const char* text, std::initializer_list<std::pair<const char*, const char*>> more,
               bool inButton = false) {
        line(std::string("CONTROL type='Label' name='") + name + "' bounds='" + bounds +
             "' parent='" + parent + "' layerMask='" + (inButton ? "ffffffff" : "1") + "'");
        colours(name, {"none", colour});
        property(name, "graphics", "none", 0);
        property(name, "text", text);
        for (const auto& [key, value] : more) property(name, key, value);
        if (inButton) {
            property(name, "parentLabel", "yes");
            property(name, "clickThrough", "YES");
        }
    }
    // The parent is spelled out here instead of using kBox, so renaming the box means changing
    // both, along with the lookups in init().
    void button(const char* name, const char* bounds, const char* c0, const char* c1,
                const char* action) {
        line(std::string("CONTROL type='Button On-Off' name='") + name + "' bounds='" + bounds +
             "' parent='ModalMessageBoxPane' layerMask='1'");
        colours(name, {c0, c1, "none", "none", "none"});
        for (int id = 0; id < 4; ++id) property(name, "graphics", "none", id);
        property(name, "ActionID", action, 1);
    }
};

constexpr const char* kBox = "ModalMessageBoxPane";
constexpr const char* kConfirm = "6D6D4343";
constexpr const char* kAbort = "6D6D4143";
constexpr const char* kDisagree = "6D6D4443";

// The text is built on the first call and kept in a function-local static. The returned pointer
// therefore stays valid for the options records below, which are filled during static
// initialisation.
const char* oneButtonScript() {
    static const std::string text = [] {
        ModalScript s;
        // Only the size lasts: show() moves the box to the centre of the blocker, whatever
        // position is given here.
        s.pane(kBox, "168 98 290 220", "*placeholder*", "grey40", "none");
        s.pane("Pane 5891", "0 0 290 34", kBox, "orange", "none");
        s.label("ModalMessageHeadlineLabel", "10 2 270 30", kBox, "white", "headline",
                {{"FontSize", "18"}});
        s.label("ModalMessageMessageLabel", "15 56 265 115", kBox, "white",
                "this is an important message",
                {{"fitTextToRect", "yes"},
                 {"FontSize", "12"},
                 {"FontAlignment", "0"},
                 {"FontVAlignment", "0"}});
        // Centred in the box: 75 + 140 + 75 = 290. The label is centred in the button the same
        // way, 22 + 96 + 22 = 140.
        s.button("ModalMessageConfirmButton", "75 180 140 30", "none", "greyA0", kConfirm);
        s.label("ModalMessageConfirmLabel", "22 5 96 20", "ModalMessageConfirmButton",
                "trans white", "OK", {{"FontSize", "14"}}, true);
        return s.text;
    }();
    return text.c_str();
}

const char* twoButtonScript() {
    static const std::string text = [] {
        ModalScript s;
        s.pane(kBox, "96 77 290 220", "*placeholder*", "grey40", "none");
        s.pane("Pane 5891", "0 0 290 40", kBox, "orange", "none");
        s.label("ModalMessageHeadlineLabel", "10 5 270 30", kBox, "white", "headline",
                {{"FontSize", "18"}});
        s.label("ModalMessageMessageLabel", "15 51 260 110", kBox, "orange",
                "this is an important message",
                {{"FontSize", "12"}, {"FontAlignment", "0"}, {"FontVAlignment", "0"}});
        // The buttons share the width of 290 with margins and a gap of 10: this one spans 10 to
        // 170, the confirm button 180 to 280.
        s.button("ModalMessageAbortButton", "10 180 160 30", "none", "orange", kAbort);
        s.label("ModalMessageAbortLabel", "5 5 150 20", "ModalMessageAbortButton", "orange",
                "Cancel", {{"FontSize", "14"}}, true);
        s.button("ModalMessageConfirmButton", "180 180 100 30", "none", "greyA0", kConfirm);
        s.label("ModalMessageConfirmLabel", "2 5 96 20", "ModalMessageConfirmButton", "trans white",
                "Yes", {{"FontSize", "14"}}, true);
        return s.text;
    }();
    return text.c_str();
}

// Abort answers as the two-button box's Cancel does ('mmAC'), No with the
// disagree answer ('mmDC').
const char* threeButtonScript() {
    static const std::string text = [] {
        ModalScript s;
        s.pane(kBox, "342 153 298 226", "*placeholder*", "defaultBackground", "defaultBorder");
        s.label("ModalMessageHeadlineLabel", "10 7 277 26", kBox, "defaultText", "headline", {});
        s.label("ModalMessageMessageLabel", "10 46 277 98", kBox, "defaultText",
                "this is an important message", {{"fitTextToRect", "yes"}});
        // The three buttons span 19 to 105, 115 to 193 and 202 to 284 of a width of 298, so
        // widening one means moving its neighbours.
        s.button("ModalMessageAbortButton", "19 164 86 40", "defaultBackground", "defaultBorder",
                 kAbort);
        s.label("ModalMessageAbortLabel", "6 7 74 25", "ModalMessageAbortButton", "defaultText",
                "Abort", {}, true);
        s.button("ModalMessageDisagreeButton", "115 164 78 41", "defaultBackground",
                 "defaultBorder", kDisagree);
        s.label("ModalMessageDisagreeLabel", "4 6 70 28", "ModalMessageDisagreeButton",
                "defaultText", "No", {}, true);
        s.button("ModalMessageConfirmButton", "202 163 82 42", "defaultBackground", "defaultBorder",
                 kConfirm);
        s.label("ModalMessageConfirmLabel", "4 5 76 33", "ModalMessageConfirmButton", "defaultText",
                "Yes", {}, true);
        return s.text;
    }();
    return text.c_str();
}

}  // namespace

// The flags stand for the abort and the disagree button. They have to agree with the script beside
// them: a flag without its button and label makes init() report failure.
const ZT_ModalMessageBoxOptions modalBoxOptionsOk = {false, false, oneButtonScript()};
const ZT_ModalMessageBoxOptions modalBoxOptionsCancelOk = {true, false, twoButtonScript()};
const ZT_ModalMessageBoxOptions modalBoxOptionsAbortNoYes = {true, true, threeButtonScript()};

namespace {

// Label texts are at most this many characters.
constexpr size_t kLabelTextMax = 254;

// Accepts null so that init() can carry on after a missing label and report all missing names in
// one run.
void setLabel(ZT_ViewControl* label, const std::string& text) {
    if (label != nullptr) label->setLabelText(text.substr(0, kLabelTextMax).c_str());
}

}  // namespace

// Only stores its arguments; the control tree is not touched until init(). The texts are copied,
// with null turned into an empty text because a std::string cannot be built from null. The options
// are kept by pointer and must outlive the box.
ZT_View_BaseModalMessageBox::ZT_View_BaseModalMessageBox(const char* headline, const char* message,
                                                         const char* confirm,
                                                         const ZT_ModalMessageBoxOptions* options,
                                                         ZT_ViewMan* viewMan)
    : m_options(options),
      m_headlineText(headline != nullptr ? headline : ""),
      m_messageText(message != nullptr ? message : ""),
      m_confirmText(confirm != nullptr ? confirm : ""),
      m_viewMan(viewMan) {}

// Only ever sets `complete` to false, so one flag can collect the outcome of many lookups. A node
// of that name that is not a control counts as missing too.
ZT_ViewControl* ZT_View_BaseModalMessageBox::find(const char* name, bool& complete) {
    ZT_ViewControl* root = m_viewMan != nullptr ? m_viewMan->getRootControl() : nullptr;
    auto* control = root != nullptr
                        ? dynamic_cast<ZT_ViewControl*>(ZT_ViewMan::findViewNode(root, name))
                        : nullptr;
    if (control == nullptr) {
        ZT_STD::printv("Error! ZT_View_BaseModalMessageBox::init can't find %s", name);
        complete = false;
    }
    return control;
}

bool ZT_View_BaseModalMessageBox::init() {
    if (m_viewMan == nullptr) return false;
    // Has to come first, because the box is parsed as a child of this pane.
    m_viewMan->createModalBlockerPane();
    bool complete = true;
    m_blockerPane = find("ModalMessageBlockerPane", complete);
    if (m_blockerPane != nullptr) {
        // The box pane of an earlier box leaves the tree.
        if (auto* old = dynamic_cast<ZT_ViewControl*>(
                ZT_ViewMan::findViewNode(m_viewMan->getRootControl(), "ModalMessageBoxPane"))) {
            // Without this, the lookups by name below could find the controls of the earlier box
            // instead of the new ones. A box that was initialised before must not be shown again,
            // since its controls go with the old pane.
            old->unlink();
            delete old;
        }
        m_viewMan->parseScriptText(getScript(), 0, 0, "ModalMessageBlockerPane");
    }
    m_boxPane = find("ModalMessageBoxPane", complete);
    // Optional buttons are looked up only when the options announce them, so their absence does
    // not count as a failure.
    if (m_options->hasAbortButton) {
        m_abortButton = find("ModalMessageAbortButton", complete);
        m_abortLabel = find("ModalMessageAbortLabel", complete);
        setLabel(m_abortLabel, getAbortLabel());
    }
    m_confirmButton = find("ModalMessageConfirmButton", complete);
    if (m_options->hasDisagreeButton) {
        m_disagreeButton = find("ModalMessageDisagreeButton", complete);
        m_disagreeLabel = find("ModalMessageDisagreeLabel", complete);
        setLabel(m_disagreeLabel, getDisagreeLabel());
    }
    m_confirmLabel = find("ModalMessageConfirmLabel", complete);
    setLabel(m_confirmLabel, getConfirmLabel());
    m_headlineLabel = find("ModalMessageHeadlineLabel", complete);
    setLabel(m_headlineLabel, getHeadline());
    m_messageLabel = find("ModalMessageMessageLabel", complete);
    setLabel(m_messageLabel, getMessage());
    return complete;
}

// Call only after init() has returned true: the box and the blocker are used without a null check.
void ZT_View_BaseModalMessageBox::show() {
    constexpr uint32_t all = ZT_ViewControl::kAllLayers;
    m_boxPane->setVisible(true, all, false);
    const ZT_Rect& blocker = m_blockerPane->getBounds();
    const ZT_Rect& box = m_boxPane->getBounds();
    // Half of the remaining space on each side: a blocker of 800 by 600 and a box of 290 by 220
    // give the position 255, 190.
    m_boxPane->moveTo({(blocker.w - box.w) / 2, (blocker.h - box.h) / 2}, false);
    // Buttons and labels that the layout lacks are null here and are skipped.
    for (ZT_ViewControl* c : {m_confirmButton, m_confirmLabel, m_headlineLabel, m_messageLabel,
                              m_abortButton, m_abortLabel, m_disagreeLabel, m_disagreeButton})
        if (c != nullptr) c->setVisible(true, all, false);
    m_blockerPane->setVisible(true, all, false);
    // The call with false is the one hide() makes too; repeating it before the call with true
    // enters the blocker afresh instead of on top of an existing entry.
    if (m_blockerPane->getTopLayerLevel() != 0) {
        m_viewMan->addTopLayerControl(m_blockerPane, false, true);
        m_viewMan->addTopLayerControl(m_blockerPane, true, true);
    }
}

// May be called before init(), when there is no blocker yet. Only the blocker is switched off; the
// box inside it keeps its own visible state.
void ZT_View_BaseModalMessageBox::hide() {
    if (m_blockerPane == nullptr) return;
    m_blockerPane->setVisible(false, ZT_ViewControl::kAllLayers, false);
    if (m_blockerPane->getTopLayerLevel() != 0)
        m_viewMan->addTopLayerControl(m_blockerPane, false, true);
}

void ZT_View_BaseModalMessageBox::close() {
    hide();
    m_done = true;
}

ZT_View_SimpleMessageBox::ZT_View_SimpleMessageBox(ZT_ViewMan* viewMan, const char* headline,
                                                   const char* message)
    : ZT_View_BaseModalMessageBox(headline, message, "OK", &modalBoxOptionsOk, viewMan) {}

// Only raises the flag. The handler does not hide the box; that takes a call of hide() or close().
void ZT_View_SimpleMessageBox::onConfirmButtonClicked() {
    m_done = true;
    ZT_STD::printv("onConfirmButtonClicked");
}

void ZT_View_SimpleMessageBox::onAbortButtonClicked() {
    m_done = true;
    ZT_STD::printv("onAbortButtonClicked");
}

// Leaves m_done alone, unlike the other two handlers. The one-button layout used by this class has
// no disagree button.
void ZT_View_SimpleMessageBox::onDisagreeButtonClicked() {
    ZT_STD::printv("onDisagreeButtonClicked");
}

// Passes an empty message to the base and replaces it in the body. That is early enough, because
// the labels are not filled before init().
ZT_View_WavetableFileMissingMessageBox::ZT_View_WavetableFileMissingMessageBox(ZT_ViewMan* viewMan,
                                                                               const char* headline,
                                                                               const char* fileName)
    : ZT_View_SimpleMessageBox(viewMan, headline, "") {
    // The label is tighter than this buffer: setLabel() keeps 254 characters and the fixed wording
    // takes 134, so a file name of more than 120 characters pushes the end of the message out of
    // the label.
    char text[kMessageBytes];
    // snprintf cuts a file name that would not fit the 1024 bytes.
    std::snprintf(text, sizeof text,
                  "Wavetable file '%s' could not be found in preset or wavetable directory. Maybe "
                  "it was moved or renamed.\nPlease check wavetable settings.",
                  fileName != nullptr ? fileName : "");
    m_messageText = text;
}
