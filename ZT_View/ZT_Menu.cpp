/*
 * Turns a tree of menu items into flat menu entries and leads a chosen id back to its action.
 * Building walks the tree depth first and numbers the actions with one shared counter; dispatch
 * and find later walk the same tree and compare those numbers. Building therefore has to come
 * first, as an action's id is 0 until then. An alternate is not in its menu's item list and is
 * reached only through its action.
 */
#include "ZT_View/ZT_Menu.h"

#include "ZT_View/ZT_MenuItem.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"

namespace ZT_Menu {

bool Action::dispatch(int32_t chosenId) {
    if (chosenId != id) return m_alternate != nullptr && m_alternate->dispatch(chosenId);
    // The check mark flips before the callback runs, so a callback that reads the flags sees the
    // new state.
    if ((flags & ZT_MenuItem::kCheckable) != 0) {
        if ((flags & ZT_MenuItem::kChecked) != 0)
            flags &= ~uint32_t{ZT_MenuItem::kChecked};
        else
            flags |= ZT_MenuItem::kCheckable | ZT_MenuItem::kChecked;
    }
    // Calling an empty std::function would throw; an action without a callback still counts as
    // taken.
    if (m_callback) m_callback();
    return true;
}

Action* Action::find(int32_t wanted) {
    if (wanted == id) return this;
    return m_alternate != nullptr ? m_alternate->find(wanted) : nullptr;
}

// With the counter at 3 and menu id 32 the id is 3 * 65536 + 32 = 196640. The counter moves on
// before the alternate is built, so that one gets 4.
void Action::build(ZT_ViewMan* viewMan, int32_t menu, int32_t menuId, int32_t* counter) {
    id = static_cast<int32_t>((static_cast<uint32_t>(*counter) << 16) |
                              (static_cast<uint32_t>(menuId) & 0xFFFFu));
    ++*counter;
    viewMan->addMenuItem(menu, id, m_title.c_str(), m_icon, flags, nullptr);
    if (m_alternate != nullptr) m_alternate->build(viewMan, menu, menuId, counter);
}

// Replacing an alternate invalidates the pointer an earlier call returned.
Action* Action::setAlternate(std::string title, Callback callback, ZT_Graphic* icon) {
    m_alternate = std::make_unique<Action>(std::move(title), std::move(callback), icon);
    flags = (flags | ZT_MenuItem::kHasOptionAlternate) & ~uint32_t{ZT_MenuItem::kOptionAlternate};
    m_alternate->flags = (m_alternate->flags | ZT_MenuItem::kOptionAlternate) &
                         ~uint32_t{ZT_MenuItem::kHasOptionAlternate};
    return m_alternate.get();
}

// Leaves the counter alone, so separators do not shift the ids of the actions after them.
void Separator::build(ZT_ViewMan* viewMan, int32_t menu, int32_t, int32_t*) {
    viewMan->addMenuItem(menu, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
}

bool Menu::dispatch(int32_t chosenId) {
    for (const auto& item : m_items)
        if (item->dispatch(chosenId)) return true;
    return false;
}

Action* Menu::find(int32_t id) {
    for (const auto& item : m_items)
        if (Action* found = item->find(id)) return found;
    return nullptr;
}

// The new submenu's number becomes the parent of the items, while menuId goes down unchanged:
// actions at every depth share the same low half.
void Menu::build(ZT_ViewMan* viewMan, int32_t menu, int32_t menuId, int32_t* counter) {
    const int32_t number = viewMan->addSubMenu(menu, m_title.c_str(), m_icon, true);
    for (const auto& item : m_items) item->build(viewMan, number, menuId, counter);
}

Action* Menu::addAction(std::string title, Action::Callback callback, ZT_Graphic* icon) {
    auto action = std::make_unique<Action>(std::move(title), std::move(callback), icon);
    // Taken before the move, which empties the unique_ptr. The pointer survives growth of the
    // vector, since only the owners move.
    Action* raw = action.get();
    m_items.push_back(std::move(action));
    return raw;
}

void Menu::addSeparator() {
    m_items.push_back(std::make_unique<Separator>());
}

Menu* Menu::addSubMenu(std::string title, ZT_Graphic* icon) {
    auto menu = std::make_unique<Menu>(std::move(title), icon);
    Menu* raw = menu.get();
    m_items.push_back(std::move(menu));
    return raw;
}

Menu* Menu::addMenu(Menu&& other) {
    std::unique_ptr<Menu> moved = other.takeAll();
    Menu* raw = moved.get();
    m_items.push_back(std::move(moved));
    return raw;
}

std::unique_ptr<Menu> Menu::takeAll() {
    auto moved = std::make_unique<Menu>(std::move(m_title), m_icon);
    moved->m_items = std::move(m_items);
    // A moved-from string or vector has unspecified contents; clearing makes this menu reliably
    // empty and reusable.
    m_title.clear();
    m_items.clear();
    m_icon = nullptr;
    return moved;
}

}  // namespace ZT_Menu
