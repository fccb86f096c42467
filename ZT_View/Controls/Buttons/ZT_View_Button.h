// ZT_View_Button ("Button On-Off"): the editor's on/off and push button.
// Bound to a parameter it switches it between its "on" value and the
// parameter's minimum; it can mirror the value into a second parameter,
// show an engine-supplied context menu, show and hide a client pane, act
// as a client of a master button (buttons that share the master's
// parameter like a radio group), run a four-character editor action
// ('_web' opens the help menu, '_lnk' opens its on text as a link) and run
// any number of named button actions that other controls provide
// (View_ButtonAction.h: the tables' page steps, the info display's init).
//
// Script keys (written after the base lines, so the controls they name
// exist when they are read): "clientpane", "master", "ActionID" ("%X"),
// "PushOnly" (exactly "Yes"), and one "buttonAction" line per bound action
// ("provider->action"). A provider or action name holding "->" cannot be
// written in that form: the line is left out and the error logged.
//
// Pointers to other controls (master, client pane, the providers of bound
// actions) are dropped when those controls announce their removal, so a
// deleted provider's actions are never run.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/Controls/ZT_ValueNameTable.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>
#include <string>
#include <vector>

class View_ButtonAction;
class ZT_View_MenuDelegate;

class ZT_View_Button : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "Button On-Off";
    static constexpr uint32_t kActionWeb = 0x5f776562;   // '_web'
    static constexpr uint32_t kActionLink = 0x5f6c6e6b;  // '_lnk'
    static constexpr int32_t kPushTicks = 3;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Button(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_Button() override;

    // Buttons made in code: the text (on and off), push only, the action.
    virtual void setAction(uint32_t actionId, const char* text, bool pushOnly);
    virtual const char* getButtonName() const { return getName(); }
    virtual void setClientPane(ZT_ViewControl* pane);
    virtual void updateClientPane();
    // The parameter of port 0 in the view manager's info record 0.
    virtual void updateInfoLine();
    // Appends one action (no duplicate check); `owner` is the control
    // that provides it (its removal drops the action).
    void addButtonAction(View_ButtonAction* action, ZT_ViewControl* owner);
    const std::vector<View_ButtonAction*>& getButtonActions() const { return m_actions; }

    const char* getTypeName() const override { return kTypeName; }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void timer() override;
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;
    ZT_ViewControl* clone(bool withSiblings, ZT_ViewControl* parent, float dx, float dy) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    bool isMidiLearnable() override { return true; }

    bool isOn() const { return m_value == m_onValue; }
    float getButtonValue() const { return m_value; }
    float getOnValue() const { return m_onValue; }
    void setOnValue(float onValue) { m_onValue = onValue; }
    bool isPushOnly() const { return m_pushOnly != 0; }
    uint32_t getActionId() const { return m_actionId; }
    ZT_View_Button* getMaster() const { return m_master; }
    ZT_ViewControl* getClientPane() const { return m_clientPane; }
    const std::string& getOnText() const { return m_onText; }
    int32_t getPushCounter() const { return m_pushCounter; }
    // The help menu's user guide: "<product> user guide.pdf" in the
    // documentation folder, else the one entry there whose name contains
    // "user guide.pdf"; empty when there is none or more than one.
    std::string findUserGuide();

    ZT_View_MenuDelegate* menuDelegate = nullptr;

private:
    struct ScriptKeys;
    struct BoundAction {
        View_ButtonAction* action;
        ZT_Object* owner;
    };

    // "provider->action" from a script; logged when it binds nothing.
    void bindActionFromScript(const char* value);
    void showEngineMenu(const vec2& point, uint32_t modifiers);
    int32_t showHelpMenu(const vec2& point);
    void helpCommand(int32_t argument, void* data);
    void collectButtonActions(int32_t subMenu);
    void releasePush();

    std::vector<View_ButtonAction*> m_actions;
    std::vector<ZT_Object*> m_actionOwners;  // parallel to m_actions
    float m_minimum = 0.0f, m_maximum = 1.0f, m_default = 0.0f;
    float m_value = 0.0f;
    float m_onValue = 1.0f;
    std::string m_offText = "Off";
    std::string m_onText = "On";
    int32_t m_alignment = 1;
    int32_t m_vAlignment = 1;
    float m_fontSize = 9.0f;
    float m_textVOffset = -2.0f;
    int32_t m_pushOnly = 0;
    uint32_t m_actionId = 0;
    ZT_ViewControl* m_clientPane = nullptr;
    bool m_isMaster = false;
    ZT_View_Button* m_master = nullptr;
    int32_t m_pushCounter = 0;
    bool m_clientPaneShown = false;
    ZT_ValueNameTable m_valueNames;
};
