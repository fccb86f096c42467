// ZT_View_RangeSlider ("RangeSlider"): a two-handle slider selecting a
// window (lower, upper) inside a total range. Its users are parameters
// bound to its ports (the window's minimum and maximum, and a zoom and a
// scroll value derived from it) and up to eight client controls that
// implement iRangeSliderClient (an editor whose visible section it
// scrolls and zooms). A client that moves its own window calls setRange,
// and the range slider passes the window on to the other clients.
//
// Input: a press within "Glue Distance" of a handle's centre grabs it;
// with "Drag Middle" a press in the band between the handles moves both;
// with "Slidable" a press beside both handles slides the window by its
// width over about seven timer ticks; a double click in the band shows the
// whole range and the next one the window before; the wheel scrolls.
//
// Clients and the range slider point at each other: a client connects to
// one range slider at a time, the range slider's destructor disconnects
// every client, and a client's destructor disconnects it from its range
// slider, so neither keeps a pointer to the other after it died.
//
// Script keys: the six descriptors, then one "client" line per connected
// client that is a control.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

#include <cstdint>

class ZT_View_RangeSlider;

// What a range slider scrolls and zooms.
class iRangeSliderClient {
public:
    // Disconnects from the range slider first.
    virtual ~iRangeSliderClient();
    virtual float getRangePosition() = 0;
    // The client's total range, starting at 0.
    virtual float getRangeMaximum() = 0;
    // The smallest window width the client accepts.
    virtual float getRangeMinimum() = 0;
    // The client shows the window lower..upper.
    virtual void setRange(float lower, float upper) = 0;

    ZT_View_RangeSlider* getRangeSlider() const { return m_rangeSlider; }

private:
    friend class ZT_View_RangeSlider;
    ZT_View_RangeSlider* m_rangeSlider = nullptr;  // written by the range slider only
};

class ZT_View_RangeSlider : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "RangeSlider";
    static constexpr int32_t kMaxClients = 8;
    enum DragMode : int32_t { kDragBoth = 0, kDragLower = 1, kDragUpper = 2, kDragNone = 3 };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_RangeSlider(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_RangeSlider() override;

    const char* getTypeName() const override { return kTypeName; }

    // --- Own operations ---
    virtual float getLowerPosition();
    virtual float getUpperPosition();
    virtual float getLowerValue();
    virtual float getUpperValue();
    virtual float pointToValue(const vec2& point);
    virtual void autoSlideStep();
    virtual void startAutoSlide(float speed);
    virtual void stopAutoSlide();
    virtual void setRange(iRangeSliderClient* caller, float lower, float upper);
    virtual void updateZoomScroll();
    virtual void connectClient(iRangeSliderClient* client, bool connect);
    virtual bool isClientConnected(const iRangeSliderClient* client) const;

    // --- Overrides ---
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override { m_pressTracked = false; }
    void mouseWheel(float delta, uint32_t modifiers) override;
    void timer() override { autoSlideStep(); }
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    bool createMenu(const vec2& point, bool standalone) override;
    void draw(ZT_Context* context) override;
    void outputProperties(FILE* file) override;
    void setProperty(const char* name, int32_t index, const char* value) override;

    // --- Geometry and state ---
    ZT_Rect lowerHandle();
    ZT_Rect upperHandle();
    ZT_Rect middleBand();
    int32_t getDragMode() const { return m_dragMode; }
    float getLower() const { return m_lower; }
    float getUpper() const { return m_upper; }
    float getMinimumWidth() const { return m_minimumWidth; }
    float getHighestLower() const { return m_highestLower; }
    float getLowestUpper() const { return m_lowestUpper; }
    float getHighestUpper() const { return m_highestUpper; }
    bool isSliding() const { return m_slideSpeed != 0.0f; }

private:
    float total() const;
    float travel() const;
    void takeLimits(iRangeSliderClient* client);
    float portValue(int32_t n, float fallback);
    float portPosition(int32_t n, float fallback);
    void tellClients(iRangeSliderClient* except, float lower, float upper);
    void send(int32_t port, float v);

    float m_triangleHeight = 6.0f;
    float m_glueDistance = 12.0f;
    bool m_verticalProperty = true;
    bool m_flipTriangles = false;
    bool m_dragMiddle = false;
    bool m_slidable = false;
    bool m_fine = false;
    bool m_pressTracked = false;
    float m_pressLower = 0.0f, m_pressUpper = 0.0f;
    float m_lowestLower = 0.0f, m_highestLower = 100.0f;
    float m_lowestUpper = 0.0f, m_highestUpper = 100.0f;
    float m_minimumWidth = 0.0f;
    int32_t m_dragMode = kDragBoth;
    vec2 m_pressAt = {0, 0};
    float m_lower = 0.0f, m_upper = 100.0f;
    iRangeSliderClient* m_clients[kMaxClients] = {};
    float m_slideSpeed = 0.0f, m_slideTarget = 0.0f, m_slideWidth = 0.0f;
    bool m_zoomed = false;
    float m_savedLower = 0.0f, m_savedUpper = 0.0f;
};
