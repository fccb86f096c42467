// ZT_View_LayerSelector ("LayerSelector"): a strip of tabs, horizontal or
// vertical, that switches the layers (pages) of up to eight client panes
// together; the tabs are the layers of the first client, labelled with
// their names. Without clients it is a tab strip for an integer parameter
// on port "integer", one tab per value. It can leave out the selected tab
// ("skipselected"), step through the layers with the wheel ("scrolling",
// wrapping at both ends), remember the chosen layer as the preference
// "default" of the group named after the control, and take presses
// through the MIDI-learn overlay ("throughMidiLearn").
//
// A parameter with minimum -1 and default -1 follows the preference
// convention: -1 means "the stored default view", and the minimum counts
// as 0 for the tabs.
//
// Vertical strips are drawn and hit along the same axis: the tabs run top
// to bottom in both modes (a vertical strip in parameter mode too), so a
// click always lands on the tab drawn under it.
//
// Value texts: one per value of the bound parameter from its minimum to
// its maximum; a range of more than 4096 values takes no texts (logged),
// so a broken range cannot make the control allocate without bound.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Containers/LayerSelectionExtension.h"

#include <cstdint>
#include <string>
#include <vector>

class ZT_View_LayerSelector : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "LayerSelector";
    static constexpr int32_t kMaxValueTexts = 4096;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_LayerSelector(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // The first client's first layer of that name: selected (port 0 set);
    // false when there is none.
    virtual bool selectByName(const char* name);
    // See LayerSelectionExtension::setClientPane; a new client follows the
    // bound value.
    virtual void setClientPane(ZT_ViewControl* pane, int32_t slot);
    virtual bool isThroughMidiLearn() const { return m_throughMidiLearn; }

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    const char* getTypeName() const override { return kTypeName; }
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override {
        mouseDown(point, modifiers);
    }
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    ZT_ViewControl* getClient(int32_t slot) const { return m_clients.getClient(slot); }
    bool isSkipSelected() const { return m_skipSelected; }
    bool isVertical() const { return m_vertical; }
    bool isScrolling() const { return m_scrolling; }
    bool usesPreferenceConvention() const { return m_preferenceConvention; }
    const std::vector<std::string>& getValueTexts() const { return m_valueTexts; }

private:
    bool boundToOrdinaryParameter();
    // Every client to `layer`, then port 0 follows (and the preference with
    // always sync).
    void chooseLayer(int32_t layer);
    void storeDefaultView();
    int32_t tabCount(int32_t layers) const;

    float m_minimum = 0.0f;
    float m_maximum = 16.0f;
    float m_default = 0.0f;
    float m_value = 0.0f;
    bool m_preferenceConvention = false;
    bool m_skipSelected = false;
    bool m_vertical = false;
    bool m_scrolling = false;
    bool m_throughMidiLearn = false;
    bool m_alwaysSyncToPrefs = false;
    std::vector<std::string> m_valueTexts;
    LayerSelectionExtension m_clients;
};
