#include "ZT_View/View_ButtonAction.h"

View_ButtonAction::View_ButtonAction(View_AbstractButtonActionProvider* provider,
                                     const char* actionName, bool useTypeName)
    : m_provider(provider), m_useTypeName(useTypeName) {
    setActionName(actionName);
}

void View_ButtonAction::setActionName(const char* name) {
    m_actionName = name != nullptr ? name : "";
    std::string owner;
    if (m_provider != nullptr)
        owner = m_useTypeName ? m_provider->getButtonActionProviderTypeName()
                              : m_provider->getButtonActionProviderName();
    m_id = owner + ":" + m_actionName;
}

void View_AbstractButtonActionProvider::getButtonActions(std::vector<View_ButtonAction*>& out) {
    for (const auto& action : m_actions) out.push_back(action.get());
}

void View_AbstractButtonActionProvider::addButtonAction(std::unique_ptr<View_ButtonAction> action) {
    if (action) m_actions.push_back(std::move(action));
}
