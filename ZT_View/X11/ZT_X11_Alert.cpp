// Alerts on X11: a modal dialog of our own, the presenter of the alerts
// that the file layer and the editor ask (ZT_Files/ZT_Alerts.h).
//
// The dialog is a window of its own (transient for the editor's top-level
// window where an editor is open, else on a connection of its own): an
// icon by style (4 critical, 3 the default warning, any other value
// informational), the message, the informative text wrapped below it, and
// the buttons in a row on the right, the first one rightmost and the
// default (Return). Escape presses "Cancel" where there is one, and the
// window's close button answers nothing. It runs a loop of its own until a
// button is pressed: the editor's windows take no input meanwhile and the
// frame timer waits.
//
// The first editor with a window installs the presenter where none is
// installed (tests install scripted ones first), and the last one takes it
// away again.
#include "ZT_View/X11/ZT_X11_ViewMan.h"

#include "Platform/ZT_EditorKeys.h"
#include "Platform/ZT_PlatformFactory.h"
#include "Platform/ZT_ProcessLifetime.h"
#include "ZT_Files/ZT_Alerts.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <memory>

namespace {

using ZT_Platform::WindowEvent;
using ZT_Platform::WindowEventType;

constexpr int kWidth = 440;
constexpr int kMargin = 20;
constexpr int kIcon = 44;
constexpr int kButtonHeight = 28;
constexpr float kMessageSize = 14.0f;
constexpr float kInformativeSize = 11.0f;

class X11AlertDialog : public ZT_Platform::WindowListener {
public:
    X11AlertDialog(std::string message, std::string informative, std::vector<std::string> buttons,
                   int style)
        : m_message(std::move(message)),
          m_informative(std::move(informative)),
          m_buttons(std::move(buttons)),
          m_style(style) {
        // Without titles the alert's own default button, answering "".
        m_titles = m_buttons.empty() ? std::vector<std::string>{"OK"} : m_buttons;
    }

    std::string run(ZT_Platform::Window* owner) {
        layout();
        std::unique_ptr<ZT_Platform::Window> window;
        if (owner != nullptr) {
            window = owner->createDialog(kWidth, m_height, "Pulsemire");
        } else {
            ZT_Platform::WindowOptions options;
            options.width = kWidth;
            options.height = m_height;
            options.title = "Pulsemire";
            window = ZT_Platform::platformFactory().createWindow(options);
        }
        if (window == nullptr) {
            ZT_STD::printv("NOTE: no display for the alert '%s'", m_message.c_str());
            return {};
        }
        m_window = window.get();
        window->setListener(this);
        m_context = std::make_unique<ZT_Cairo_Context>(ZT_Cairo_Context::Kind::View);
        m_context->setSize(kWidth, m_height);
        draw();
        window->setModal(true);
        window->map();
        while (!m_done) {
            window->waitForEvents(0.05);
            window->dispatchEvents();
        }
        window->setModal(false);
        window->giveInputFocusTo(m_previousFocus);
        window.reset();
        return m_answer;
    }

    void windowEvent(const WindowEvent& e) override {
        switch (e.type) {
            case WindowEventType::Exposed:
                if (!m_focused) {
                    m_focused = true;  // mapped now: the keyboard to the dialog
                    m_previousFocus = m_window->takeInputFocus();
                }
                present();
                return;
            case WindowEventType::ButtonDown:
                m_pressed = buttonAt(e.x, e.y);
                return;
            case WindowEventType::ButtonUp: {
                const int b = buttonAt(e.x, e.y);
                if (b >= 0 && b == m_pressed) answer(b);
                m_pressed = -1;
                return;
            }
            case WindowEventType::KeyDown:
                if (e.key == ZT_Key::Return) answer(0);
                if (e.key == ZT_Key::Escape)
                    for (size_t i = 0; i < m_buttons.size(); ++i)
                        if (m_buttons[i] == "Cancel") answer(static_cast<int>(i));
                return;
            case WindowEventType::CloseRequested:
                m_done = true;
                return;
            default:
                return;
        }
    }

    // Button i's rectangle (the first one rightmost).
    ZT_Rect buttonRect(size_t i) const { return m_buttonRects[i]; }

private:
    void layout() {
        ZT_Cairo_Context measure(ZT_Cairo_Context::Kind::Offscreen);
        measure.setSize(kWidth, 400);
        measure.setFont(nullptr);
        const float textX = kMargin + kIcon + 16;
        const float textWidth = kWidth - textX - kMargin;
        measure.setFontSize(kMessageSize);
        ZT_Rect r = {textX, 0, textWidth, 400};
        m_messageHeight = measure.drawTextBlock(m_message.c_str(), &r, 0, kMessageSize * 1.3f);
        measure.setFontSize(kInformativeSize);
        m_informativeHeight =
            m_informative.empty()
                ? 0.0f
                : measure.drawTextBlock(m_informative.c_str(), &r, 0, kInformativeSize * 1.35f);
        const float text = kMargin + m_messageHeight + 8 + m_informativeHeight;
        m_height = static_cast<int>(std::max<float>(kMargin + kIcon, text)) + kMargin +
                   kButtonHeight + kMargin;
        float right = kWidth - kMargin;
        measure.setFontSize(12.0f);
        for (const std::string& title : m_titles) {
            const float w = std::max(90.0f, measure.getTextWidth(title.c_str()) + 30.0f);
            m_buttonRects.push_back({right - w,
                                     static_cast<float>(m_height - kMargin - kButtonHeight), w,
                                     kButtonHeight});
            right -= w + 10;
        }
    }

    void draw() {
        ZT_Cairo_Context& c = *m_context;
        c.setFont(nullptr);
        ZT_Rect all = {0, 0, kWidth, static_cast<float>(m_height)};
        c.setColourRGBA32(0xECECECFF);
        c.fillRect(&all);
        // The icon: a disc in the style's colour with its sign.
        const uint32_t colour = m_style == ZT_Alert::kCritical          ? 0xD03030FF
                                : m_style == ZT_Alert::kPlatformDefault ? 0xE0A020FF
                                                                        : 0x3D7BD9FF;
        vec2 centre = {kMargin + kIcon / 2.0f, kMargin + kIcon / 2.0f};
        c.setColourRGBA32(colour);
        c.fillCircle(&centre, kIcon / 2.0f);
        ZT_Rect sign = {kMargin, kMargin, kIcon, kIcon};
        c.setColourRGBA32(0xFFFFFFFF);
        c.setFontSize(26.0f);
        c.drawText(
            m_style == ZT_Alert::kCritical || m_style == ZT_Alert::kPlatformDefault ? "!" : "i",
            &sign, 1, 1);
        const float textX = kMargin + kIcon + 16;
        const float textWidth = kWidth - textX - kMargin;
        c.setColourRGBA32(0x111111FF);
        c.setFontSize(kMessageSize);
        ZT_Rect message = {textX, kMargin, textWidth, m_messageHeight};
        c.drawTextBlock(m_message.c_str(), &message, 0, kMessageSize * 1.3f);
        c.setColourRGBA32(0x333333FF);
        c.setFontSize(kInformativeSize);
        ZT_Rect informative = {textX, kMargin + m_messageHeight + 8, textWidth,
                               m_informativeHeight};
        if (!m_informative.empty())
            c.drawTextBlock(m_informative.c_str(), &informative, 0, kInformativeSize * 1.35f);
        c.setFontSize(12.0f);
        for (size_t i = 0; i < m_titles.size(); ++i) {
            ZT_Rect b = m_buttonRects[i];
            c.setColourRGBA32(i == 0 ? 0x3D7BD9FF : 0x9A9A9AFF);
            c.fillRect(&b);
            ZT_Rect face = {b.x + 1, b.y + 1, b.w - 2, b.h - 2};
            c.setColourRGBA32(i == 0 ? 0x5A8FE0FF : 0xFAFAFAFF);
            c.fillRect(&face);
            c.setColourRGBA32(i == 0 ? 0xFFFFFFFF : 0x111111FF);
            c.drawText(m_titles[i].c_str(), &b, 1, 1);
        }
    }

    void present() {
        const ZT_Platform::PixelRect all = {0, 0, kWidth, m_height};
        m_window->present(m_context->getBackingStore(), m_context->getBackingStride(), kWidth,
                          m_height, &all, 1);
    }

    int buttonAt(double x, double y) const {
        for (size_t i = 0; i < m_buttonRects.size(); ++i) {
            const ZT_Rect& r = m_buttonRects[i];
            if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return static_cast<int>(i);
        }
        return -1;
    }

    void answer(int button) {
        m_answer = m_buttons.empty() ? std::string() : m_buttons[static_cast<size_t>(button)];
        m_done = true;
    }

    std::string m_message, m_informative;
    std::vector<std::string> m_buttons, m_titles;
    int m_style;
    int m_height = 0;
    float m_messageHeight = 0, m_informativeHeight = 0;
    std::vector<ZT_Rect> m_buttonRects;
    ZT_Platform::Window* m_window = nullptr;
    std::unique_ptr<ZT_Cairo_Context> m_context;
    bool m_done = false, m_focused = false;
    int m_pressed = -1;
    uint64_t m_previousFocus = 0;
    std::string m_answer;
};

// The presenter the editors install: the dialog over the editor window
// that asked last (when it still has a window), else a window of its own.
class X11AlertPresenter : public ZT_Alert::Presenter {
public:
    std::string run(const std::string& message, const std::string& informative,
                    const std::vector<std::string>& buttons, int style) override {
        ZT_Platform::Window* owner = nullptr;
        if (ZT_X11_ViewMan* vm = ZT_X11_ViewMan::alertOwner())
            if (ZT_Pulsemire_X11View* view = vm->getView()) owner = view->getWindow();
        ZT_X11_ViewMan::AlertScope scope;
        return X11AlertDialog(message, informative, buttons, style).run(owner);
    }
};

std::shared_ptr<ZT_Alert::Presenter>& installedPresenter() {
    // Kept while an editor may still close at exit, gone with the module
    // when it is unloaded (ZT_ProcessLifetime.h).
    static ZT_Platform::ProcessObject<std::shared_ptr<ZT_Alert::Presenter>> presenter;
    return *presenter;
}

}  // namespace

std::vector<ZT_X11_ViewMan*>& ZT_X11_ViewMan::windowedViewMans() {
    // As the presenter: kept for editors closing at exit, gone with the
    // module.
    static ZT_Platform::ProcessObject<std::vector<ZT_X11_ViewMan*>> list;
    return *list;
}

ZT_X11_ViewMan* ZT_X11_ViewMan::alertOwner() {
    std::vector<ZT_X11_ViewMan*>& list = windowedViewMans();
    return list.empty() ? nullptr : list.back();
}

ZT_X11_ViewMan::AlertScope::AlertScope() {
    for (ZT_X11_ViewMan* vm : windowedViewMans()) ++vm->m_timerHeld;
}

ZT_X11_ViewMan::AlertScope::~AlertScope() {
    for (ZT_X11_ViewMan* vm : windowedViewMans()) --vm->m_timerHeld;
}

void ZT_X11_ViewMan::registerForAlerts(bool add) {
    std::vector<ZT_X11_ViewMan*>& list = windowedViewMans();
    std::shared_ptr<ZT_Alert::Presenter>& ours = installedPresenter();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (add) {
        list.push_back(this);
        if (ours == nullptr) {
            ours = std::make_shared<X11AlertPresenter>();
            std::shared_ptr<ZT_Alert::Presenter> previous = ZT_Alert::setPresenter(ours);
            if (previous != nullptr) {  // someone else's (a test's): it stays
                ZT_Alert::setPresenter(previous);
                ours.reset();
            }
        }
    } else if (list.empty() && ours != nullptr) {
        std::shared_ptr<ZT_Alert::Presenter> current = ZT_Alert::setPresenter(nullptr);
        if (current != ours) ZT_Alert::setPresenter(current);
        ours.reset();
    }
}

std::string ZT_X11_ViewMan::runAlertDialog(const std::string& message,
                                           const std::string& informative,
                                           const std::vector<std::string>& buttons, int style) {
    ZT_Platform::Window* owner = m_view != nullptr ? m_view->getWindow() : nullptr;
    AlertScope scope;
    return X11AlertDialog(message, informative, buttons, style).run(owner);
}

int32_t ZT_X11_ViewMan::askOverwritePreset() {
    std::string chosen;
    runAlert(chosen, "File already exists",
             "There is already a preset file with the same name. You can overwrite the existing "
             "file or create a backup first.",
             {"Overwrite", "Cancel", "Backup and Save"}, 0);  // 0: informational
    if (chosen == "Overwrite") return 2;
    if (chosen == "Backup and Save") return 1;
    return 0;
}
