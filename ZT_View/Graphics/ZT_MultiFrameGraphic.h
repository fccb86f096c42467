// ZT_MultiFrameGraphic: a film strip of frame images for knobs, LEDs and
// animations. Its frames are its children, PNG graphics kept sorted by name.
//
// The name carries two settings: "_rot%d" (the first "_rot" in the name)
// makes a rotation strip whose in-between positions are rotated copies of
// the two nearest frames, cross-faded; "_LED" (searched only from "_rot"
// onward when there is one) makes an LED strip, which cross-fades the frames
// at the position set by setFrame and fades the whole by the paint value.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/Graphics/ZT_Graphic.h"

class ZT_MultiFrameGraphic : public ZT_Graphic {
public:
    ZT_MultiFrameGraphic(ZT_ViewMan* viewMan, int setupId);

    // Sorted insertion by name (byte-wise); equal names keep their order of
    // arrival. Counts the frame.
    virtual void addFrame(ZT_Graphic* frame);
    virtual int getFrameCount() const { return m_frameCount; }
    // The first frame of exactly that name, or null.
    virtual ZT_Graphic* findFrame(const char* name);
    // Its 0-based index, or -1.
    virtual int getFrameIndex(const char* name);
    // Copies the name of frame i into `out` (32 bytes), the last frame's
    // when i is past the end, an empty text when there are no frames.
    virtual void getFrameName(int i, char* out);
    ZT_Graphic* getFrame(int i) const;

    float getRotationDegrees() const { return m_rotationDegrees; }
    bool isLED() const { return m_isLED; }
    float getLedPosition() const { return m_ledPosition; }

    // Frames only: anything else is refused with the log line of
    // ZT_Graphic::add and leaves the frame count as it was.
    void add(ZT_Tree* frame) override;
    // Copies the name and reads "_rot%d" and "_LED" from it.
    void setName(const char* name) override;
    // As the base (the first call loads every frame); then, on every call,
    // takes width and height from the first frame.
    void load() override;
    const char* getTypeName() const override { return "multi"; }
    // The size of the first frame that is loaded, else the own size.
    float getWidth() override;
    float getHeight() override;
    // An LED strip stores the position and asks the views to repaint
    // (message 54, mask 0x800); then the call goes on to the next sibling.
    void setFrame(float position) override;
    // Picks and paints frames by `value` (see the class comment); the
    // colours, angle and alpha are not used.
    void paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour, ZT_Colour* colour2,
               float value, float angle, float alpha) override;
    // 39: script lines only when loaded at least once.
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;

private:
    int m_frameCount = 0;
    float m_rotationDegrees = 0.0f;
    float m_ledPosition = 0.0f;
    bool m_isLED = false;
};
