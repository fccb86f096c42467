// Named actions that controls offer to the buttons of a GUI script: a
// provider (a control that offers actions: the tables' page steps, the
// info display's "init plugin state") owns its actions; a button binds to
// one by its property "buttonAction", the provider's name, "->" and the
// action's name, and performs it when pressed.
//
// An action's id is the provider's name (or its type name, for actions
// made with the type-name flag), ":" and the action's name; it is rebuilt
// whenever the name is set.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

class View_AbstractButtonActionProvider;

class View_ButtonAction {
public:
    View_ButtonAction(View_AbstractButtonActionProvider* provider, const char* actionName,
                      bool useTypeName);
    virtual ~View_ButtonAction() = default;
    virtual void perform() = 0;

    void setActionName(const char* name);
    const std::string& getId() const { return m_id; }
    const std::string& getActionName() const { return m_actionName; }
    View_AbstractButtonActionProvider* getProvider() const { return m_provider; }

private:
    View_AbstractButtonActionProvider* m_provider;
    std::string m_id;
    std::string m_actionName;
    bool m_useTypeName;
};

class View_AbstractButtonActionProvider {
public:
    virtual ~View_AbstractButtonActionProvider() = default;
    // Appends the provider's actions in the order they were added.
    virtual void getButtonActions(std::vector<View_ButtonAction*>& out);
    virtual std::string getButtonActionProviderName() = 0;
    virtual std::string getButtonActionProviderTypeName() = 0;
    // Takes the action over.
    void addButtonAction(std::unique_ptr<View_ButtonAction> action);

private:
    std::vector<std::unique_ptr<View_ButtonAction>> m_actions;
};
