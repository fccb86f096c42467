// ZT_View_MidiLearnPane ("MidiLearnPane"): the pane a skin lays over the
// editor while MIDI learn is on. It tints the editor (colour slot 0),
// marks every learnable control with that control's learn state, and
// turns clicks into MIDI-learn commands through the view manager, which
// writes them to "PCore" "MidiC": a click on a learnable control selects
// its parameters ({id, 1}, then {id, 3} for each further one of a control
// link or button, at most 8 parameters in one command: the engine keeps
// no more), a double click removes their assignments ({id, 0}); a click
// on nothing learnable cancels ({-1, 1}). Presses on racks and on tab
// strips marked throughMidiLearn pass through (their drags too, not their
// release); the wheel scrolls the rack under the overlay's centre.
//
// The overlay learns of changed assignments from the engine's notice
// "MIDI_ASSIGN_MAP_CHANGED" (InterCom, by instance name: skins name it
// "MidiLearnPane") and by polling the process-wide change number every
// 0.83 s while visible (25 ticks at 30 frames a second, kept in time:
// ZT_TickPeriod.h), each overlay from a random phase so that several
// editors do not poll on the same tick.
//
// Painting: the tinted image is built once (with softened holes of
// clickThroughAlpha over pass-through tab strips) and copied each frame
// until its size, its alpha or its holes change; the list of marked
// controls is rebuilt only for a few ticks after an action and when the
// overlay is shown, and those ticks redraw only the marks that changed, so
// a later frame copies the image over a control's rectangle, not over the
// whole editor. Without offscreen contexts the tint is
// filled directly and the holes are left out.
//
// Thread contract: main (GUI) thread; the change number is read under its
// own lock (MidiAssignMap::getChangeNumber).
#pragma once

#include "ZT_View/ZT_View_OverlayState.h"
#include "ZT_View/ZT_View_Pane.h"
#include "ZentrixFrame/ZT_TickPeriod.h"

#include <chrono>
#include <cstdint>
#include <vector>

class ZT_Context;

// What other parts of the editor ask of a MIDI-learn overlay.
class ZT_View_IMidiLearnPane {
public:
    virtual ~ZT_View_IMidiLearnPane() = default;
    virtual void setClickThrough(bool on) = 0;
    virtual bool isClickThrough() = 0;
    virtual ZT_ViewControl* learnPaneControlInPoint(const vec2& point) = 0;
    virtual int32_t learnPaneTopLayerLevel() = 0;
};

class ZT_View_MidiLearnPane : public ZT_View_Pane, public ZT_View_IMidiLearnPane {
public:
    static constexpr const char* kTypeName = "MidiLearnPane";
    static constexpr int32_t kMaxLearnParameters = 8;
    static constexpr std::chrono::milliseconds kPollPeriod{833};
    // Message of the MIDI-assign change notice.
    static constexpr int32_t kMidiAssignChanged = 191;

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_MidiLearnPane(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_MidiLearnPane() override;

    void setClickThrough(bool on) override { m_clickThrough = on; }
    bool isClickThrough() override { return m_clickThrough; }
    ZT_ViewControl* learnPaneControlInPoint(const vec2& point) override {
        return controlUnder(point);
    }
    int32_t learnPaneTopLayerLevel() override { return getTopLayerLevel(); }

    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    void receiveCom(const char* subject, const char* body) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    const char* getTypeName() const override { return kTypeName; }
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    void mouseWheel(float delta, uint32_t modifiers) override;
    void timer() override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;

    // For tests and benchmarks.
    const std::vector<ZT_ViewControl*>& getLearnableControls() const { return m_learnable; }
    int32_t getLastChangeNumber() const { return m_lastChangeNumber; }
    float getClickThroughAlpha() const { return m_clickThroughAlpha; }
    int32_t countImageBuilds() const { return m_imageBuilds; }

private:
    // The deepest visible control under the point, the overlay left out.
    ZT_ViewControl* controlUnder(const vec2& point);
    void rebuildLearnable();
    void takeChangeNumber(int32_t number, bool cancel);
    static bool passesThrough(ZT_ViewControl* c);
    void buildImage(ZT_Context* context);
    // The bounds of the pass-through tab strips among the marked controls.
    std::vector<ZT_Rect> holes() const;
    // One learnable control's mark as painted: where, and whether armed.
    struct Mark {
        ZT_ViewControl* control;  // compared only, never called
        ZT_Rect bounds;
        bool armed;
    };
    std::vector<Mark> currentMarks() const;
    // Redraws what changed since the last paint (see the source).
    void redrawChangedMarks();

    int32_t m_lastChangeNumber = -1;
    ZT_TickPeriod m_poll{kPollPeriod};
    std::vector<ZT_ViewControl*> m_learnable;
    int32_t m_redrawCountdown = 0;
    ZT_View_OverlayState m_overlayState;
    ZT_ViewControl* m_trackedControl = nullptr;
    float m_clickThroughAlpha = 0.5f;
    ZT_Context* m_maskImage = nullptr;
    ZT_Context* m_overlayImage = nullptr;
    bool m_overlayDirty = true;
    int64_t m_cachedArea = 0;
    float m_cachedAlpha = -1.0f;
    float m_cachedScale = 0.0f;
    int32_t m_imageBuilds = 0;
    std::vector<ZT_Rect> m_imageHoles;  // the holes the image was built with
    std::vector<Mark> m_paintedMarks;   // the marks the last paint drew
};
