// ZT_View_Primitive ("ViewPrimitive"): a procedurally lit 3-D shape, a
// sphere (base shapes 0 and 3), a closed cylinder (1) or a box with a
// bevelled top (2), drawn by casting one ray straight down per pixel into
// the pixel buffer of the context it paints into, and shaded with ambient,
// Lambert and Blinn terms over the lights of that context's light list
// (ZT_View_Light). The lights in turn use the primitives of the context as
// shadow casters through intersect.
//
// The geometry and colours are those of the last prepareForPaint (called
// when the primitive enters a context's primitive list, normally by the
// pane that paints it): a primitive never prepared draws nothing.
//
// Rays are cast only over the shape's footprint: a straight-down ray can
// hit nothing outside it. The footprint is drawn in blocks of pixels, and
// for each block each light picks once the primitives that can shade its
// points, so a light query tests those only. The pixels equal those of
// one ray per pixel of the whole buffer with every light query testing
// every primitive (renderEveryPixel, kept as the reference the tests
// compare against).
//
// Thread contract: main (GUI) thread, during the editor's paint.
#pragma once

#include "ZT_View/Controls/Scene/ZT_View_SceneObject.h"
#include "ZT_View/Graphics/ZT_PaintClients.h"

#include <memory>
#include <utility>
#include <vector>

class ZT_View_Primitive : public ZT_View_SceneObject, public ZT_ViewPrimitive {
public:
    static constexpr const char* kTypeName = "ViewPrimitive";
    enum BaseShape : int32_t { kSphere = 0, kCylinder = 1, kBox = 2, kSphere2 = 3 };
    enum CapStyle : int32_t { kDish = 0, kRipple = 1, kFlat = 2 };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Primitive(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // --- ZT_ViewControl ---
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    const char* getTypeName() const override { return kTypeName; }
    void* getParameterValue(int32_t) override { return nullptr; }
    bool mouseDown(const vec2&, uint32_t) override { return false; }
    void mouseDrag(const vec2&, uint32_t) override {}
    void mouseUp(const vec2&, uint32_t) override {}
    void mouseWheel(float, uint32_t) override {}
    void draw(ZT_Context* context) override { render(context); }
    void boundsChanged() override {}

    // --- ZT_ViewPrimitive ---
    bool intersect(ZT_Vec3 origin, ZT_Vec3 direction, ZT_Vec3* normal, ZT_Vec3* hit,
                   double* gap) const override;
    void prepareForPaint(int index) override;
    bool shadowBall(double gapBelow, ZT_Vec3* centre, double* ballRadius) const override;

    // The unit normal of the top cap at `q` (cap centre `centre`).
    ZT_Vec3 capNormal(ZT_Vec3 centre, ZT_Vec3 q) const;
    bool intersectCylinder(ZT_Vec3 o, ZT_Vec3 d, ZT_Vec3* normal, ZT_Vec3* hit, double* gap) const;
    bool intersectBox(ZT_Vec3 o, ZT_Vec3 d, ZT_Vec3* normal, ZT_Vec3* hit, double* gap) const;
    // The surface colour at `q` with normal `n` seen along `v`, not clamped.
    ZT_Vec3 shade(ZT_Vec3 v, ZT_Vec3 q, ZT_Vec3 n, ZT_Context* context) const;
    // Draws the shape source-over into the context's pixels: rays over the
    // footprint only, lights testing the occluders each block selects;
    // renderEveryPixel casts one per pixel of the buffer and shades with
    // shade.
    void render(ZT_Context* context);
    void renderEveryPixel(ZT_Context* context);
    // Another renderer of a lit sphere, its own `centre` and `radius` in
    // scene points, with this primitive's colours and terms: 2 x 2 rays
    // straight down per pixel of its footprint, at the centres of the
    // pixel's quarters, so its edge is smoothed. Each hit is lit by the
    // first 32 lights of the context as point lights of their brightness,
    // with no shadows (the sphere is not in the scene the lights test);
    // each sample's colour is clamped, and the pixel gets their mean with
    // the share of samples that hit as its alpha, source-over. Logs
    // "light %d %f %f %f x %f" (1-based index, position, brightness) once
    // per light. Like render, nothing before a preparation and nothing
    // into a context without pixels. Nothing in the editor calls it.
    void renderSphere(ZT_Context* context, ZT_Vec3 centre, double radius);
    bool isPrepared() const { return m_prepared; }

    // Script properties, as listed.
    float specular = 5, specDepth = 0.3f, ambient = 0.1f, diffuse = 0.6f, reflection = 0.1f;
    int32_t baseShape = kCylinder, capStyle = kFlat;
    float radius = 0.5f, bevel = 0, extrusion = 10, extent1 = 0.5f, extent2 = 0.4f;
    bool parentBounds = false;
    float anisotropyDensity = 0.01f, anisotropyHeight = 2;

    // The side of the square blocks of pixels render selects occluders
    // for.
    static constexpr int kBlockSide = 16;

private:
    struct Rgba {
        double r = 1, g = 1, b = 1, a = 1;
    };
    // What shading reads of a light, fetched once.
    struct ShadeLight {
        ZT_ViewLight* light = nullptr;
        double alpha = 1;
        ZT_Vec3 diffuseRgb, specularRgb;  // the surface's colours x the light's
        double exponent = 0;              // the specular exponent x the light's factor
        double specularity = 0;
    };
    ShadeLight shadeLight(ZT_ViewLight* light) const;
    // Adds light `s`'s Lambert and Blinn terms for direction `l` and
    // `intensity` (before the light colour's alpha) to `colour`.
    void addLightTerms(ZT_Vec3* colour, const ShadeLight& s, ZT_Vec3 v, ZT_Vec3 n, ZT_Vec3 l,
                       double intensity) const;
    void renderPixels(ZT_Context* context, int i0, int i1, int j0, int j1);
    void renderBlock(ZT_Context* context, int i0, int i1, int j0, int j1);
    bool intersectSphere(ZT_Vec3 o, ZT_Vec3 d, ZT_Vec3* normal, ZT_Vec3* hit, double* gap) const;

    bool m_prepared = false;
    Rgba m_diffuse, m_specular, m_ambient, m_reflection;
    double m_exponent = 0;  // (specular x 0.4)²
    ZT_Vec3 m_centre;
    double m_width = 0;
    double m_x0 = 0, m_x1 = 0, m_y0 = 0, m_y1 = 0, m_z0 = 0, m_z1 = 0;
    double m_bevelWidth = 0;
    // render's storage, kept between paints (nothing is allocated per
    // block): the lights' shading values; a block's hit points, normals,
    // pixels and colours; per light its selection of occluders and its answers
    // for the block's points.
    struct BlockScratch {
        std::vector<ShadeLight> lights;
        std::vector<ZT_Vec3> points, normals, colours;
        std::vector<std::pair<int, int>> pixels;
        std::vector<const ZT_ViewPrimitive*> occluders;
        std::vector<ZT_Vec3> directions;
        std::vector<double> intensities;
        std::unique_ptr<bool[]> lit;
    };
    BlockScratch m_block;
};
