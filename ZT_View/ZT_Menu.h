// ZT_Menu: the object tree form of a menu. A control builds a root
// ZT_Menu::Menu (usually on the stack) of actions with callbacks,
// separators and submenus, and hands it to ZT_ViewMan::runMenu, which
// flattens it into the view manager's flat model (ZT_MenuItem records),
// keeps the tree while the platform shows the menu, and runs the chosen
// action's callback.
//
// Ids: an action built as the n-th action of a run gets the id
// (n << 16) | (menu id & 0xFFFF) (runMenu uses the menu id 32); a submenu
// entry's id is its submenu's number; an action's Option-key alternate is
// built right after it and counts as an action of its own.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ZT_Graphic;
class ZT_ViewMan;

namespace ZT_Menu {

class Action;

class Item {
public:
    Item(std::string title, ZT_Graphic* icon) : m_title(std::move(title)), m_icon(icon) {}
    virtual ~Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    // True when this item or one below it took the chosen id.
    virtual bool dispatch(int32_t chosenId) = 0;
    // The action with that id, or null.
    virtual Action* find(int32_t id) = 0;
    // Adds the item's entries to the model, in menu `menu`.
    virtual void build(ZT_ViewMan* viewMan, int32_t menu, int32_t menuId, int32_t* counter) = 0;

    const std::string& getTitle() const { return m_title; }
    ZT_Graphic* getIcon() const { return m_icon; }

protected:
    std::string m_title;
    ZT_Graphic* m_icon = nullptr;
};

class Action : public Item {
public:
    using Callback = std::function<void()>;
    Action(std::string title, Callback callback, ZT_Graphic* icon)
        : Item(std::move(title), icon), m_callback(std::move(callback)) {}
    // Chosen: a checkable action toggles its check mark; the callback runs.
    bool dispatch(int32_t chosenId) override;
    Action* find(int32_t id) override;
    void build(ZT_ViewMan* viewMan, int32_t menu, int32_t menuId, int32_t* counter) override;
    // The Option-key alternate (an earlier one is deleted): this action
    // gains 0x1000000 and loses 0x800000, the alternate the reverse.
    Action* setAlternate(std::string title, Callback callback, ZT_Graphic* icon = nullptr);
    Action* getAlternate() const { return m_alternate.get(); }

    // The ZT_MenuItem flag bits the entry is built with (0x20000
    // checkable, 0x40000 checked, 0x400000 disabled, ...).
    uint32_t flags = 0;
    int32_t id = 0;  // given by build

private:
    Callback m_callback;
    std::unique_ptr<Action> m_alternate;
};

class Separator : public Item {
public:
    Separator() : Item({}, nullptr) {}
    bool dispatch(int32_t) override { return false; }
    Action* find(int32_t) override { return nullptr; }
    void build(ZT_ViewMan* viewMan, int32_t menu, int32_t menuId, int32_t* counter) override;
};

class Menu : public Item {
public:
    explicit Menu(std::string title = {}, ZT_Graphic* icon = nullptr)
        : Item(std::move(title), icon) {}
    bool dispatch(int32_t chosenId) override;
    Action* find(int32_t id) override;
    // A submenu entry of a copied title, and every item inside it.
    void build(ZT_ViewMan* viewMan, int32_t menu, int32_t menuId, int32_t* counter) override;

    Action* addAction(std::string title, Action::Callback callback, ZT_Graphic* icon = nullptr);
    void addSeparator();
    Menu* addSubMenu(std::string title, ZT_Graphic* icon = nullptr);
    // A new submenu with the other menu's title, icon and items (the other
    // is left without items).
    Menu* addMenu(Menu&& other);
    // Moves this menu's title, icon and items into a new menu.
    std::unique_ptr<Menu> takeAll();

    const std::vector<std::unique_ptr<Item>>& getItems() const { return m_items; }

private:
    std::vector<std::unique_ptr<Item>> m_items;
};

}  // namespace ZT_Menu
