// ZT_View_Light ("ViewLight"): an invisible scene control, the point light
// of the lit primitives (ZT_View_Primitive). It paints nothing; primitives
// painting into a context ask each light of that context's light list,
// point by point, from where and how strongly it lights a surface point,
// and the light casts a ray at every other primitive of the context's
// primitive list to find shadows.
//
// Its eight float properties are all there is to configure. "x", "y" and
// "z" act as signed square roots of offsets in points: the light sits at
// (x|x| + centre x, y|y| + centre y, z|z|) of its own control, read anew at
// every query so a moved control moves the light at once. "softness" sets
// the factor 1 / 2^softness on a primitive's specular exponent, "size" the
// soft shadow's spread (1: a hard shadow edge). "fallOff" is kept and
// written but attenuates nothing.
//
// Thread contract: main (GUI) thread, during the editor's paint.
#pragma once

#include "ZT_View/Controls/Scene/ZT_View_SceneObject.h"
#include "ZT_View/Graphics/ZT_PaintClients.h"

class ZT_View_Light : public ZT_View_SceneObject, public ZT_ViewLight {
public:
    static constexpr const char* kTypeName = "ViewLight";
    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Light(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // --- ZT_ViewControl ---
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    const char* getTypeName() const override { return kTypeName; }

    // --- ZT_ViewLight ---
    bool softLight(ZT_Vec3 q, ZT_Context* context, const ZT_ViewPrimitive* asker,
                   ZT_Vec3* direction, double* intensity) override;
    bool hardLight(ZT_Vec3 q, ZT_Context* context, const ZT_ViewPrimitive* asker,
                   ZT_Vec3* direction, double* intensity) override;
    bool areaLight(ZT_Vec3 q, ZT_Context* context, const ZT_ViewPrimitive* asker,
                   ZT_Vec3* direction, double* intensity) override;
    int selectOccluders(ZT_Context* context, const ZT_ViewPrimitive* asker, ZT_Vec3 lo, ZT_Vec3 hi,
                        const ZT_ViewPrimitive** out) override;
    void softLightBlock(const ZT_Vec3* q, int count, ZT_Context* context,
                        const ZT_ViewPrimitive* asker, const ZT_ViewPrimitive* const* occluders,
                        int occluderCount, bool* lit, ZT_Vec3* directions,
                        double* intensities) override;
    double getSoftnessFactor() const override { return m_softnessFactor; }
    double getSpecularity() const override { return m_specularity; }
    const ZT_Colour* getLightColour() const override { return m_lightColour; }
    void prepareForPaint(int index) override;

    // The light's position now, from its properties and its bounds.
    ZT_Vec3 getPosition() const override;
    double getBrightness() const override { return brightness; }

    float x = 0, y = 0, z = 0;
    float brightness = 1;
    float fallOff = 1;
    float size = 1;
    float softness = 1;

private:
    // softLight and hardLight over `occluders` (count of them), or over the
    // context's whole list when `occluders` is null.
    bool softQuery(ZT_Vec3 q, ZT_Context* context, const ZT_ViewPrimitive* asker,
                   const ZT_ViewPrimitive* const* occluders, int count, ZT_Vec3* direction,
                   double* intensity);
    bool hardQuery(ZT_Vec3 q, ZT_Context* context, const ZT_ViewPrimitive* asker,
                   const ZT_ViewPrimitive* const* occluders, int count, ZT_Vec3* direction,
                   double* intensity);

    float m_specularity = 1;
    double m_softnessFactor = 0.5;
    const ZT_Colour* m_lightColour = nullptr;
};
