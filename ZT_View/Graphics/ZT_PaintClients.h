// The two kinds of paint clients a drawing context keeps lists of: lights
// and the lit primitives that read them. Both are controls of the
// container layer; the context needs of them only the hook it calls when
// one is registered, so that is all that is declared here. The controls
// that implement them take these names and hooks over.
//
// Thread contract: main (GUI) thread, like the painting that calls them.
#pragma once

class ZT_ViewLight {
public:
    // Called by ZT_Context::addPaintClient: caches the light's colour and
    // fall-off before lit primitives read them.
    virtual void prepareForPaint() = 0;

protected:
    virtual ~ZT_ViewLight() = default;
};

class ZT_ViewPrimitive {
public:
    // Called by ZT_Context::addPaintClient2: caches the primitive's colours,
    // centre, extents and shading constants.
    virtual void registerForPaint() = 0;

protected:
    virtual ~ZT_ViewPrimitive() = default;
};
