// ZT_Colour: the editor's named colour, and the gradient built from colours.
//
// A colour is four straight (not premultiplied) float channels, nominally 0
// to 1. Nothing clamps them on entry: scripts and interpolations store what
// they compute. They are clamped only where a colour becomes pixel bytes
// (getPremultipliedPixel, getGradientPixel and the fillers), so that every
// pixel we write keeps its colour bytes at or below its alpha.
//
// A gradient is a colour with children: element 0 is the gradient colour
// itself, elements 1..n are its children in order, each flagged as an
// element and placed at a location between 0 and 1. Sampling between two
// stops interpolates linearly; outside the stops the nearest stop holds.
//
// Tree and naming: colours are GUI objects (ZT_GuiObject) of one view
// manager: named, numbered, registered with the editor's object host, with
// a gradient's elements as tree children. As with every tree object, a node
// owns its first child and its next sibling: destroying a colour destroys
// its elements and every colour that follows it in its chain, so a single
// colour is unlinked before it is destroyed on its own. Message 39 (data =
// FILE*) makes a persistent colour write its script line.
//
// Thread contract: main (GUI) thread. A default-constructed colour (no view
// manager, no name bookkeeping) is a plain value that any thread may use;
// the drawing context keeps its own colours this way.
#pragma once

#include "ZT_View/ControlBase/ZT_GuiObject.h"

#include <cstdint>
#include <cstdio>

class ZT_ViewMan;

class ZT_Colour : public ZT_GuiObject {
public:
    // Flag bits of the GUI object word that colours use.
    static constexpr uint32_t kFlagGuiObject = ZT_GUI_Object;
    static constexpr uint32_t kFlagColour = ZT_GUI_Colour;  // object-host type bit of colours
    static constexpr uint32_t kFlagBuiltIn = ZT_GUI_BuiltIn;
    static constexpr uint32_t kFlagNotPersistent = ZT_GUI_NotPersistent;

    // "plain colour": opaque black, no view manager, no type bit.
    ZT_Colour();
    // Opaque black for a view manager. A null name gets the automatic name
    // "Colour %d"; the name "GRADIENT" gets "Gradient %d" (the colour lab
    // makes its new gradients this way). Other names are copied, cut to 31
    // characters, duplicates accepted.
    ZT_Colour(ZT_ViewMan* viewMan, const char* name);
    // As above with the channels of 0xRRGGBBAA; "GRADIENT" is an ordinary
    // name here. Built-in colours and script COLOUR lines are made this way.
    ZT_Colour(ZT_ViewMan* viewMan, const char* name, uint32_t rgba);
    // Copy of `source` named "Copy of <name>"; a gradient's elements are
    // copied the same way and added in the same order.
    ZT_Colour(const ZT_Colour* source, ZT_ViewMan* viewMan);
    ~ZT_Colour() override;

    ZT_Colour(const ZT_Colour&) = delete;
    ZT_Colour& operator=(const ZT_Colour&) = delete;

    // --- GUI object part (see the header comment) ---
    int getObjectNumber() const { return m_objectNumber; }
    void setFlags(uint32_t flags) { m_typeMask = flags; }
    // 39 (data = FILE*): the script line of a persistent colour; then the
    // messages of every GUI object.
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    // The gradient a colour is an element of, or null.
    ZT_Colour* getParent() const;
    ZT_Colour* getFirstChild() const;
    ZT_Colour* getNext() const;
    // Colours only: appends `child` (and the chain that follows it) as the
    // last child; anything else is refused with a log line.
    void add(ZT_Tree* child) override;
    // Colours only: appends `sibling` (and its chain) at the end of this
    // colour's chain.
    void addSibling(ZT_Tree* sibling) override;

    // --- Gradient ---
    virtual bool isGradient() const { return m_firstChild != nullptr; }
    virtual int getNumElements() const { return getNumChildren() + 1; }
    // 0 is the colour itself, i >= 1 the i-th child, null past the last.
    virtual ZT_Colour* getElement(int i);
    // This colour's channels become `gradient` sampled at `position`.
    virtual void setFromGradient(const ZT_Colour* gradient, float position);
    virtual void setLocation(float location) { m_location = location; }
    virtual float getLocation() const { return m_location; }
    bool isElement() const { return m_isElement; }
    void setElement(bool isElement) { m_isElement = isElement; }

    // --- Pixels (premultiplied RGBA bytes, red first) ---
    virtual void setFromPixel(const uint8_t pixel[4]);
    virtual void getGradientPixel(float position, uint8_t pixel[4]) const;
    virtual void getPremultipliedPixel(uint8_t pixel[4]) const;

    // --- HSV cache: hue in degrees [0, 360), saturation and value 0..1 ---
    virtual void updateHSV();  // cache from the channels
    virtual void updateRGB();  // channels from the cache; alpha unchanged
    virtual void shiftHSV(float dHue, float dSaturation, float dValue);  // cache only
    float getHue() const { return m_hue; }
    float getSaturation() const { return m_saturation; }
    float getValue() const { return m_value; }

    virtual void copyRGBA(const ZT_Colour* from);
    // Moves the hue towards `tint` by the tint's alpha, keeping this colour's
    // brightness; channels above 1 become 1.
    virtual void applyTint(const ZT_Colour* tint);
    virtual void setRGBA32(uint32_t rgba);              // 0xRRGGBBAA
    virtual void setRGBA8(int r, int g, int b, int a);  // low 8 bits of each / 255
    virtual void setRGBA(float r, float g, float b, float a);
    virtual void getRGBA(float& r, float& g, float& b, float& a) const;
    // Channels divided by alpha; with alpha 0 they become 0.
    virtual void unpremultiply();
    // Alpha times `factor`, for a gradient also for every element.
    virtual void multiplyAlpha(float factor);
    // The script line: COLOUR, or COL_ELEMENT for an element. Nothing for a
    // null file.
    virtual void outputProperties(FILE* file) const;
    // True when alpha < 1; a gradient also looks at all its elements; with
    // withSiblings the next colour of the chain is asked as well.
    virtual bool hasTransparency(bool withSiblings) const;
    // The value written as rgba='%x': the truncated channels times 255,
    // added (not OR-ed) into 0xRRGGBBAA.
    uint32_t getScriptValue() const;

    float getRed() const { return m_red; }
    float getGreen() const { return m_green; }
    float getBlue() const { return m_blue; }
    float getAlpha() const { return m_alpha; }

private:
    void initForViewMan(ZT_ViewMan* viewMan, const char* name, const char* automaticBase);

    int m_objectNumber = 0;

    // Colour.
    float m_red = 0, m_green = 0, m_blue = 0, m_alpha = 1;
    float m_hue = 0, m_saturation = 0, m_value = 0;
    float m_location = 0;
    bool m_isElement = false;
};
