// ZT_View_Display ("Display"): a small text box showing one stepped
// parameter by name. A click opens the menu of its values or starts a
// vertical drag (a span of 50 steps or more, or "force drag"), each click
// can step it ("iterate", and a sweep then copies the value to like
// siblings), the wheel steps it (a named list in list order, skipping
// values the allowed-value mask refuses), a double click resets it, and
// "invisibleDefault" draws nothing at the default. It can show a meter
// value through its "DisplayValue" graphic (polled on the editor's timer)
// and switch the layer of a client pane.
//
// Bound to a parameter reference (kind 5, the index of another parameter,
// -1 for none) it selects a modulation target (ZT_View_DisplayTargets.cpp):
// its menu lists the targets by module group, the recent ones and an
// unassign entry, and for a matrix slot the slot's following integer
// settings; a press drags an assignment beam that a release over a control
// with a modulation target (or a display with a matching value) assigns.
//
// Value names come from the engine once per connection; every lookup by a
// value is checked against the table, so no value, menu argument or
// engine message can read outside it.
//
// Script keys: the ten descriptors (the font control's four first); "font",
// "clientpane", "iterate", "invisibleDefault", "valueList" and
// "normedMouseTravel" written after the base lines; "forceDrag" and the
// older text keys read. "valueList" names a named value list of the
// product that shows an integer parameter's values in its place: its
// labels are the texts, its order the wheel's, and its headings group a
// long list into submenus.
//
// Thread contract: main (GUI) thread. The beam target and its repaint
// area are process-wide: one beam is dragged at a time.
#pragma once

#include "ZT_View/Controls/ZT_ValueNameTable.h"
#include "ZT_View/ControlBase/ZT_FontControl.h"
#include "ZT_View/ZT_View_OverlayState.h"

#include <cstdint>
#include <string>
#include <vector>

class ZT_NamedValueList;

class ZT_View_Display : public ZT_FontControl {
public:
    static constexpr const char* kTypeName = "Display";
    static constexpr int32_t kNoValue = -10000;
    enum DragMode : int32_t { kDragAuto = 0, kForceDrag = 1, kForceMenu = 2 };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Display(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_Display() override;

    const char* getTypeName() const override { return kTypeName; }

    // --- Own operations ---
    // The value entries into the open menu; the item id of the marked one.
    virtual int32_t addValueMenuItems();
    // Part of the modulation-target selector (ZT_View_DisplayTargets.cpp).
    virtual bool isModMatrixTarget();
    virtual bool addTargetParameterMenus();
    // The slot's following integer parameters (at most 7, same module, up
    // to the next parameter reference) to their defaults.
    virtual void resetTargetParameters();
    virtual void showModulationMenu(const vec2& point);
    virtual ZT_Rect getBeamBounds(bool starting);
    virtual void drawBeam(ZT_Context* context, const vec2& end, const vec2& origin);
    virtual void drawBeamHead(ZT_Context* context, const vec2& end);
    // The value of port 0 that a request names; kNoValue for none.
    int32_t findValueIndex(int32_t kind, const char* name, const ZT_parameter* parameter);

    // --- Overrides ---
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    const std::vector<ZT_ValueString>* getValueStrings(int32_t n) override;
    void setParameterValue(int32_t n, void* value) override;
    void changeParameterValue(int32_t n, void* value) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    ZT_parameter* getModulationTarget(int32_t kind, const char* sourceName,
                                      const int32_t* sourceIndex) override;
    void paintTopLayer(ZT_Context* context, const ZT_Rect* dirty) override;
    ZT_Rect getTopLayerBounds() override;
    void draw(ZT_Context* context) override;
    void cloneSettingsTo(ZT_ViewControl* copy) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    bool isMidiLearnable() override { return true; }
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;

    // --- State ---
    float shownValue() const { return m_value; }  // a port's value: getValue(n)
    int32_t getDragMode() const { return m_dragMode; }
    bool isDragging() const { return m_dragging; }
    bool isBeamActive() const { return m_beamActive; }
    const ZT_NamedValueList* getNamedList() const { return m_namedList; }
    ZT_ViewControl* getClientPane() const { return m_clientPane; }
    // The text drawn for the current value (none: empty).
    std::string currentText();
    static ZT_ViewControl* getBeamTarget();

private:
    struct ScriptKeys;
    friend struct ScriptKeys;
    static void setBeamTarget(ZT_ViewControl* target);

    ZT_parameter* parameter() const { return m_ports[0].parameter; }
    int32_t kind() const;
    bool allowed(int32_t v) const;
    void followWithPane();
    void writeInfo();
    void change(float v);
    // The text of the value `v` by the display's names or list; null when
    // none names it.
    const char* nameOf(float v) const;
    // The label of the named-list entry with that id, or null.
    const char* listLabel(int32_t id) const;
    bool listHas(int32_t id) const;
    std::string referenceText(float v);
    void copyToSibling(const vec2& point);
    void beamRelease();

    bool m_dragging = false;
    bool m_iterate = false;
    bool m_invisibleDefault = false;
    bool m_beamActive = false;
    // The skin's overlay panes this display hid while its beam is dragged.
    ZT_View_OverlayState m_overlayState;
    bool m_valueMenuUpsideDown = false;
    bool m_sortMenuAlphabetically = false;
    bool m_onlyOnOffFeedback = false;
    int32_t m_dragMode = kDragAuto;
    float m_minimum = 0.0f, m_maximum = 16.0f, m_default = 0.0f;
    float m_value = 0.0f;
    ZT_ValueNameTable m_valueNames;
    const ZT_NamedValueList* m_namedList = nullptr;
    std::string m_valueListName;  // "valueList": the script's list, if any
    std::vector<ZT_ValueString> m_listStrings;
    float m_meterValue = 0.0f, m_meterMinimum = 0.0f, m_meterMaximum = 0.0f;
    ZT_ViewControl* m_clientPane = nullptr;
    vec2 m_beamEnd = {0, 0}, m_beamOrigin = {0, 0};
    vec2 m_dragReference = {0, 0};
    int32_t m_normedMouseTravel = 0;
    int32_t m_inactiveValue = 0;
};
