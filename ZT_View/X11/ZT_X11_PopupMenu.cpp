// ZT_X11_ViewMan: pop-up menus in our own toolkit.
//
// The flat model (entries 1 to n, each naming the menu it belongs to)
// becomes a cascade of undecorated pop-up windows drawn with the view
// context's drawing code: titles, check marks, disabled entries in grey,
// separators, icons, an arrow on the entries that open a submenu. An
// entry whose menu number names no submenu opened by an earlier entry of
// the same menu is left out (the model cannot show it anywhere).
//
// The menu runs no loop of its own: the host owns the GUI thread and its
// loop, and a loop inside its call would keep the host's window from
// closing and the process from ending. Its windows share the editor
// window's connection, so the view manager's processEvents serves them as
// it serves the editor; the menu grabs pointer and keyboard, so every
// event comes to it (in the root menu's coordinates; the screen position
// sorts them out). It only records its answer; the view manager dispatches
// the answer and closes the menu after the events that gave it were
// handled, never from inside one of the menu's own windows' events. The
// frame timer does not fire while it is open. A press outside the menus
// and Escape close it with no choice; a release on an enabled entry
// chooses it (not the release of the press that opened the menu, within
// its first 0.3 s); the arrow keys, Return and Escape work as in any menu.
// While Alt (the editor's Option) is held, the entries flagged 0x800000
// show and those flagged 0x1000000 hide; the open menus are laid out anew
// as it changes. The editor's window going away or being hidden ends the
// menu at once with no choice.
//
// Placement: a context menu opens with its corner at the pointer; a menu
// with an entry to show under the pointer (not a separator) puts that
// entry there. Both are moved to stay on the screen; a submenu opens to
// the right of its entry, or to the left where the right has no room.
#include "ZT_View/X11/ZT_X11_ViewMan.h"

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Graphics/ZT_Cairo_Context.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/X11/ZT_Pulsemire_X11View.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

using ZT_Platform::WindowEvent;
using ZT_Platform::WindowEventType;

constexpr float kFontSize = 13.0f;
constexpr int kRowHeight = 22;
constexpr int kSeparatorHeight = 9;
constexpr int kLeftColumn = 24;   // the check mark
constexpr int kRightColumn = 24;  // the submenu arrow
constexpr int kBorder = 1;
constexpr double kOpeningReleaseSeconds = 0.3;

}  // namespace

class ZT_X11_PopupMenu : public ZT_Platform::WindowListener {
    struct MenuEntry {
        int32_t index = 0;  // in the model
        const ZT_MenuItem* item = nullptr;
        int32_t subMenu = -1;  // the menu it opens
    };

    struct MenuLevel {
        int32_t menu = 0;
        std::vector<const MenuEntry*> rows;  // the visible entries
        std::vector<int> tops;               // each row's top, window pixels
        int width = 0, height = 0;
        int x = 0, y = 0;  // screen
        int highlighted = -1;
        std::unique_ptr<ZT_Platform::Window> window;
        std::unique_ptr<ZT_Cairo_Context> context;
    };

public:
    ZT_X11_PopupMenu(ZT_X11_ViewMan& viewMan, ZT_Platform::Window& owner)
        : m_viewMan(viewMan), m_owner(owner) {}
    ~ZT_X11_PopupMenu() override {
        if (m_grabbed && !m_levels.empty()) m_levels.front()->window->releaseInput();
        closeFrom(0);
    }
    ZT_X11_PopupMenu(const ZT_X11_PopupMenu&) = delete;
    ZT_X11_PopupMenu& operator=(const ZT_X11_PopupMenu&) = delete;

    // Shows the root menu and takes pointer and keyboard; false (nothing
    // left open) when it could not.
    bool open(int32_t indexUnderMouse) {
        build();
        double px = 0, py = 0;
        m_owner.pointerRootPosition(&px, &py);
        if (!openLevel(0, static_cast<int>(px) + 1, static_cast<int>(py) + 1, indexUnderMouse,
                       static_cast<int>(py)))
            return false;
        if (!m_levels.front()->window->grabInput()) {
            ZT_STD::printv("ERROR: the menu could not grab the pointer");
            closeFrom(0);
            return false;
        }
        m_grabbed = true;
        m_levels.front()->window->flush();
        m_opened = std::chrono::steady_clock::now();
        return true;
    }
    bool answered() const { return m_done; }
    // The chosen entry's index, 0 for none.
    int32_t chosen() const { return m_chosen; }
    bool showsAlternates() const { return m_alt; }
    std::vector<uint64_t> windows() const {
        std::vector<uint64_t> ids;
        for (const auto& level : m_levels) ids.push_back(level->window->nativeId());
        return ids;
    }

    void windowEvent(const WindowEvent& e) override {
        if (m_done && e.type != WindowEventType::Exposed) return;  // answered: closing
        switch (e.type) {
            case WindowEventType::Exposed:
                for (auto& level : m_levels) present(*level);
                return;
            case WindowEventType::PointerMoved:
                pointerAt(e.rootX, e.rootY);
                return;
            case WindowEventType::ButtonDown:
                if (levelAt(e.rootX, e.rootY) < 0) {
                    finish(0);  // a press outside
                } else {
                    m_pressedInside = true;
                    pointerAt(e.rootX, e.rootY);
                }
                return;
            case WindowEventType::ButtonUp:
                released(e.rootX, e.rootY);
                return;
            case WindowEventType::KeyDown:
                key(e);
                return;
            case WindowEventType::ModifiersChanged:
                setAlternates((e.modifiers & ZT_Modifier::Option) != 0);
                return;
            default:
                return;
        }
    }

private:
    void build() {
        std::set<int32_t> open = {0};
        const int32_t n = m_viewMan.getMenuItemCount();
        for (int32_t i = 1; i <= n; ++i) {
            const ZT_MenuItem* item = m_viewMan.getMenuItem(i);
            if (item == nullptr) continue;
            const int32_t menu = static_cast<int32_t>(item->flags & 0xFF);
            if (open.count(menu) == 0) continue;  // no submenu of that number is open
            MenuEntry entry;
            entry.index = i;
            entry.item = item;
            if ((item->flags & ZT_MenuItem::kSubMenu) != 0) {
                entry.subMenu = item->id;
                open.insert(item->id);
            }
            m_menus[menu].push_back(entry);
        }
        m_menus[0];  // the root exists even when empty
    }

    bool visible(const MenuEntry& e) const {
        const uint32_t f = e.item->flags;
        if ((f & ZT_MenuItem::kOptionAlternate) != 0 && !m_alt) return false;
        if ((f & ZT_MenuItem::kHasOptionAlternate) != 0 && m_alt) return false;
        return true;
    }
    static bool separator(const MenuEntry* e) {
        return (e->item->flags & ZT_MenuItem::kSeparator) != 0;
    }
    static bool enabled(const MenuEntry* e) {
        return !separator(e) && (e->item->flags & ZT_MenuItem::kDisabled) == 0;
    }
    static const char* title(const MenuEntry* e) {
        return e->item->text != nullptr ? e->item->text : "";
    }

    void layout(MenuLevel& level) {
        level.rows.clear();
        level.tops.clear();
        ZT_Cairo_Context measure(ZT_Cairo_Context::Kind::Offscreen);
        measure.setFont(nullptr);
        measure.setFontSize(kFontSize);
        int y = kBorder + 3, width = 120;
        for (const MenuEntry& e : m_menus[level.menu]) {
            if (!visible(e)) continue;
            level.rows.push_back(&e);
            level.tops.push_back(y);
            y += separator(&e) ? kSeparatorHeight : kRowHeight;
            if (!separator(&e)) {
                const int text = static_cast<int>(measure.getTextWidth(title(&e))) + 1;
                width = std::max(width, kLeftColumn + (e.item->icon != nullptr ? kRowHeight : 0) +
                                            text + kRightColumn);
            }
        }
        level.width = width + 2 * kBorder;
        level.height = y + 3 + kBorder;
    }

    // Opens the menu `menu` at (x, y) (screen), or with the entry
    // `underPointer` at the pointer's height `pointerY`.
    bool openLevel(int32_t menu, int x, int y, int32_t underPointer, int pointerY) {
        auto level = std::make_unique<MenuLevel>();
        level->menu = menu;
        layout(*level);
        for (size_t r = 0; r < level->rows.size(); ++r)
            if (level->rows[r]->index == underPointer && !separator(level->rows[r])) {
                y = pointerY - level->tops[r] - kRowHeight / 2;
                x -= kLeftColumn;
                level->highlighted = static_cast<int>(r);
            }
        const ZT_Platform::PixelRect screen = m_owner.screenArea();
        level->x = std::clamp(x, 0, std::max(0, screen.width - level->width));
        level->y = std::clamp(y, 0, std::max(0, screen.height - level->height));
        level->window = m_owner.createPopup(level->x, level->y, level->width, level->height);
        if (level->window == nullptr) return false;
        level->window->setListener(this);
        level->context = std::make_unique<ZT_Cairo_Context>(ZT_Cairo_Context::Kind::View);
        level->context->setSize(level->width, level->height);
        level->window->map();
        m_levels.push_back(std::move(level));
        draw(*m_levels.back());
        return true;
    }

    void closeFrom(size_t depth) {
        while (m_levels.size() > depth) m_levels.pop_back();
    }

    void draw(MenuLevel& level) {
        ZT_Cairo_Context& c = *level.context;
        c.setFont(nullptr);
        c.setFontSize(kFontSize);
        ZT_Rect all = {0, 0, static_cast<float>(level.width), static_cast<float>(level.height)};
        c.setColourRGBA32(0x8C8C8CFF);
        c.fillRect(&all);
        ZT_Rect inner = {kBorder, kBorder, all.w - 2 * kBorder, all.h - 2 * kBorder};
        c.setColourRGBA32(0xF4F4F4FF);
        c.fillRect(&inner);
        for (size_t r = 0; r < level.rows.size(); ++r) {
            const MenuEntry* e = level.rows[r];
            const float top = static_cast<float>(level.tops[r]);
            if (separator(e)) {
                ZT_Rect line = {kBorder + 6.0f, top + kSeparatorHeight / 2, inner.w - 12.0f, 1.0f};
                c.setColourRGBA32(0xC8C8C8FF);
                c.fillRect(&line);
                continue;
            }
            const bool lit = static_cast<int>(r) == level.highlighted && enabled(e);
            if (lit) {
                ZT_Rect band = {kBorder, top, inner.w, static_cast<float>(kRowHeight)};
                c.setColourRGBA32(0x3D7BD9FF);
                c.fillRect(&band);
            }
            const uint32_t ink = !enabled(e) ? 0x9A9A9AFF : (lit ? 0xFFFFFFFF : 0x1A1A1AFF);
            float x = kBorder + kLeftColumn;
            if ((e->item->flags & ZT_MenuItem::kChecked) != 0) {
                ZT_Rect mark = {kBorder + 4.0f, top, kLeftColumn - 6.0f,
                                static_cast<float>(kRowHeight)};
                c.setColourRGBA32(ink);
                c.drawText("\xE2\x9C\x93", &mark, 1, 1);  // ✓
            }
            if (e->item->icon != nullptr) {
                ZT_Rect icon = {x, top + 3.0f, kRowHeight - 6.0f, kRowHeight - 6.0f};
                e->item->icon->paintSimple(&c, &icon, 0.0f);
                x += kRowHeight;
            }
            ZT_Rect text = {x, top, inner.w - x - kRightColumn, static_cast<float>(kRowHeight)};
            c.setColourRGBA32(ink);
            c.drawText(title(e), &text, 0, 1);
            if (e->subMenu >= 0) {
                ZT_Rect arrow = {inner.w - kRightColumn + 4.0f, top, kRightColumn - 8.0f,
                                 static_cast<float>(kRowHeight)};
                c.drawText("\xE2\x96\xB8", &arrow, 1, 1);  // ▸
            }
        }
        present(level);
    }

    void present(MenuLevel& level) {
        const ZT_Platform::PixelRect all = {0, 0, level.width, level.height};
        level.window->present(level.context->getBackingStore(), level.context->getBackingStride(),
                              level.width, level.height, &all, 1);
    }

    int levelAt(double x, double y) const {
        for (int i = static_cast<int>(m_levels.size()) - 1; i >= 0; --i) {
            const MenuLevel& l = *m_levels[i];
            if (x >= l.x && x < l.x + l.width && y >= l.y && y < l.y + l.height) return i;
        }
        return -1;
    }

    int rowAt(const MenuLevel& level, double y) const {
        const double local = y - level.y;
        for (size_t r = 0; r < level.rows.size(); ++r) {
            const int height = separator(level.rows[r]) ? kSeparatorHeight : kRowHeight;
            if (local >= level.tops[r] && local < level.tops[r] + height)
                return static_cast<int>(r);
        }
        return -1;
    }

    void highlight(size_t depth, int row) {
        MenuLevel& level = *m_levels[depth];
        if (level.highlighted == row) return;
        level.highlighted = row;
        draw(level);
    }

    // The submenu of the highlighted row of level `depth`, opened when it is
    // not the one open below it.
    void openSubmenuOf(size_t depth) {
        MenuLevel& level = *m_levels[depth];
        if (level.highlighted < 0) return;
        const MenuEntry* e = level.rows[level.highlighted];
        if (e->subMenu < 0 || !enabled(e)) return;
        if (m_levels.size() > depth + 1 && m_levels[depth + 1]->menu == e->subMenu) return;
        closeFrom(depth + 1);
        const int top = level.y + level.tops[level.highlighted] - kBorder - 3;
        int x = level.x + level.width - 2;
        auto probe = std::make_unique<MenuLevel>();
        probe->menu = e->subMenu;
        layout(*probe);
        if (x + probe->width > m_owner.screenArea().width) x = level.x - probe->width + 2;
        openLevel(e->subMenu, x, top, -1, 0);
    }

    void pointerAt(double x, double y) {
        const int depth = levelAt(x, y);
        if (depth < 0) return;
        const int row = rowAt(*m_levels[depth], y);
        highlight(static_cast<size_t>(depth), row);
        if (row >= 0 && m_levels[depth]->rows[row]->subMenu >= 0)
            openSubmenuOf(static_cast<size_t>(depth));
        else
            closeFrom(static_cast<size_t>(depth) + 1);
    }

    void released(double x, double y) {
        const bool opening =
            !m_pressedInside &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_opened).count() <
                kOpeningReleaseSeconds;
        if (opening) return;
        const int depth = levelAt(x, y);
        if (depth < 0) {
            if (m_pressedInside) finish(0);
            return;
        }
        const int row = rowAt(*m_levels[depth], y);
        if (row < 0) return;
        const MenuEntry* e = m_levels[depth]->rows[row];
        if (enabled(e) && e->subMenu < 0) finish(e->index);
    }

    void key(const WindowEvent& e) {
        MenuLevel& level = *m_levels.back();
        const size_t depth = m_levels.size() - 1;
        switch (e.key) {
            case ZT_Key::Escape:
                finish(0);
                return;
            case ZT_Key::Up:
            case ZT_Key::Down: {
                const int n = static_cast<int>(level.rows.size());
                if (n == 0) return;
                const int step = e.key == ZT_Key::Down ? 1 : -1;
                int row = level.highlighted < 0 ? (step > 0 ? -1 : n) : level.highlighted;
                for (int k = 0; k < n; ++k) {
                    row = (row + step + n) % n;
                    if (enabled(level.rows[row])) break;
                }
                highlight(depth, row);
                return;
            }
            case ZT_Key::Right:
                openSubmenuOf(depth);
                if (m_levels.size() > depth + 1) {
                    MenuLevel& sub = *m_levels.back();
                    for (size_t r = 0; r < sub.rows.size(); ++r)
                        if (enabled(sub.rows[r])) {
                            highlight(m_levels.size() - 1, static_cast<int>(r));
                            break;
                        }
                }
                return;
            case ZT_Key::Left:
                if (depth > 0) closeFrom(depth);
                return;
            case ZT_Key::Return:
                if (level.highlighted >= 0) {
                    const MenuEntry* entry = level.rows[level.highlighted];
                    if (entry->subMenu >= 0)
                        openSubmenuOf(depth);
                    else if (enabled(entry))
                        finish(entry->index);
                }
                return;
            default:
                return;
        }
    }

    void setAlternates(bool alt) {
        if (alt == m_alt) return;
        m_alt = alt;
        // Laid out anew in place: each open level keeps its place and its
        // highlighted entry where that is still shown.
        for (auto& level : m_levels) {
            const MenuEntry* lit =
                level->highlighted >= 0 ? level->rows[level->highlighted] : nullptr;
            layout(*level);
            level->highlighted = -1;
            for (size_t r = 0; r < level->rows.size(); ++r)
                if (level->rows[r] == lit) level->highlighted = static_cast<int>(r);
            level->window->setSize(level->width, level->height);
            level->context->setSize(level->width, level->height);
            draw(*level);
        }
    }

    void finish(int32_t chosen) {
        if (m_done) return;
        m_chosen = chosen;
        m_done = true;
    }

    ZT_X11_ViewMan& m_viewMan;
    ZT_Platform::Window& m_owner;
    std::map<int32_t, std::vector<MenuEntry>> m_menus;
    std::vector<std::unique_ptr<MenuLevel>> m_levels;
    bool m_alt = false;
    bool m_done = false;
    bool m_grabbed = false;
    bool m_pressedInside = false;
    int32_t m_chosen = 0;
    std::chrono::steady_clock::time_point m_opened;
};

void ZT_X11_ViewMan::PopupMenuDeleter::operator()(ZT_X11_PopupMenu* menu) const {
    delete menu;
}

std::vector<int32_t> ZT_X11_ViewMan::menuEntriesShown(int32_t menu, bool alt) {
    std::vector<int32_t> shown;
    std::set<int32_t> open = {0};
    for (int32_t i = 1; i <= getMenuItemCount(); ++i) {
        const ZT_MenuItem* item = getMenuItem(i);
        const int32_t number = static_cast<int32_t>(item->flags & 0xFF);
        if (open.count(number) == 0) continue;
        if ((item->flags & ZT_MenuItem::kSubMenu) != 0) open.insert(item->id);
        if (number != menu) continue;
        if ((item->flags & ZT_MenuItem::kOptionAlternate) != 0 && !alt) continue;
        if ((item->flags & ZT_MenuItem::kHasOptionAlternate) != 0 && alt) continue;
        shown.push_back(i);
    }
    return shown;
}

int32_t ZT_X11_ViewMan::showPopupMenu(int32_t reserved, int32_t indexUnderMouse) {
    m_popupMenu.reset();  // one at a time (beginMenu has answered it already)
    ZT_Platform::Window* window = m_view != nullptr ? m_view->getWindow() : nullptr;
    if (window != nullptr && getMenuItemCount() > 0) {
        std::unique_ptr<ZT_X11_PopupMenu, PopupMenuDeleter> menu(
            new ZT_X11_PopupMenu(*this, *window));
        if (menu->open(indexUnderMouse)) {
            // The answer comes with the events processEvents handles.
            m_popupMenu = std::move(menu);
            if (onMenuShown) onMenuShown();
            return 0;
        }
    }
    answerPopupMenu(0);
    return 0;
}

void ZT_X11_ViewMan::answerPopupMenuIfDone() {
    if (m_popupMenu != nullptr && m_popupMenu->answered()) answerPopupMenu(m_popupMenu->chosen());
}

void ZT_X11_ViewMan::closePopupMenu() {
    if (m_popupMenu != nullptr) answerPopupMenu(0);
}

void ZT_X11_ViewMan::answerPopupMenu(int32_t chosen) {
    // The windows and the grab go before the control hears the answer: it
    // may open the next menu.
    m_popupMenu.reset();
    ZT_MenuItem* item = chosen > 0 ? getMenuItem(chosen) : nullptr;
    const vec2 position = getMenuPosition();
    ZT_MenuItem* root = getMenuItem(0);
    const bool taken = dispatchMenuItem(getMenuControl(), &position, root != nullptr ? root->id : 0,
                                        item != nullptr ? chosen : 0, item);
    if (item != nullptr && !taken) ZT_STD::printv("Control doesn't want to handle Menu :-(");
    ZT_ViewMan::endMenu();
    finishPressAwaitingMenu();
}

void ZT_X11_ViewMan::beginMenu(ZT_ViewControl* target, const vec2* position, int32_t value) {
    closePopupMenu();
    ZT_ViewMan::beginMenu(target, position, value);
}

void ZT_X11_ViewMan::endMenu() {
    m_popupMenu.reset();  // its windows show the entries that go now
    ZT_ViewMan::endMenu();
    finishPressAwaitingMenu();
}

std::vector<uint64_t> ZT_X11_ViewMan::popupMenuWindows() const {
    return m_popupMenu != nullptr ? m_popupMenu->windows() : std::vector<uint64_t>{};
}

bool ZT_X11_ViewMan::menuShowsAlternates() const {
    return m_popupMenu != nullptr && m_popupMenu->showsAlternates();
}
