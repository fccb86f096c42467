/*
 * Runs a fixed chain of corrections on the target context, each step working on the result of the
 * one before, so reordering them changes the picture. Neutral settings skip their step. The
 * overlay fill also depends on the parent's bounds from the site, and the context's blend mode is
 * put back after it.
 */
#include "ZT_View/Graphics/ZT_View_StandardFilter.h"

#include "ZT_View/Graphics/ZT_Blend.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZentrixFrame/ZT_Log.h"

ZT_View_StandardFilter::ZT_View_StandardFilter(ZT_ViewMan* viewMan, const ZT_Rect& bounds)
    : ZT_View_GraphicFilter(viewMan, bounds, "StandardFilter"),
      m_overlay(viewManColour("defaultOverlay")) {}

int ZT_View_StandardFilter::getPropertyList(ZT_PropertyDescriptor* list) {
    using D = ZT_PropertyDescriptor;
    list[0] = D::makeFloat("alpha", &alpha, 0, 1, 1, 0.01f);
    list[1] = D::makeFloat("brightness", &brightness, -1, 1, 0, 0.01f);
    list[2] = D::makeFloat("contrast", &contrast, -1, 1, 0, 0.01f);
    list[3] = D::makeFloat("gamma", &gamma, 0, 2, 1, 0.01f);
    list[4] = D::makeFloat("noise", &noise, 0, 1, 0, 0.01f);
    list[5] = D::makeFloat("gauss", &gauss, 1, 10, 1, 0.05f);
    list[6] = D::makeFloat("hue", &hue, -1, 1, 0, 0.01f);
    list[7] = D::makeFloat("saturation", &saturation, -1, 1, 0, 0.01f);
    list[8] = D::makeFloat("value", &value, -1, 1, 0, 0.01f);
    list[9] = D::makeInteger("Colour BlendMode", &blendMode, 0, 12, 0, 1, ZT_BlendMode);
    return 10;
}

void ZT_View_StandardFilter::applyEffect(ZT_Context* target, const ZT_Rect&,
                                         const ZT_FilterSite& site) {
    runLogged(target, "Standard on NULL", "start standard", "finish standard",
              [&] { applySteps(target, site); });
}

void ZT_View_StandardFilter::applySteps(ZT_Context* target, const ZT_FilterSite& site) {
    // One call handles both settings, so either one being non-zero is enough to run it.
    if (brightness != 0.0f || contrast != 0.0f) target->contrastBrightness(brightness, contrast);
    if (gamma != 1.0f) target->applyGamma(gamma);
    if (gauss > 1.0f) target->gaussianBlur(gauss);
    // The seed comes from the position alone: a filter at (20, 30) gets 20 + 1000 * 30 = 30020.
    // Moving the filter changes the grain.
    if (noise > 0.0f) target->addNoise(noise, m_bounds.x + 1000.0f * m_bounds.y);
    // Saturation and value are changes (neutral at 0), as adjustHSV takes
    // them: handing it 1 + saturation would make every pixel fully saturated
    // and fully bright as soon as only the hue is turned.
    if (hue != 0.0f || saturation != 0.0f || value != 0.0f)
        target->adjustHSV(hue * 360.0f, saturation, value);
    // Without parent bounds the overlay is skipped; the filter's own bounds are not used in their
    // place.
    if (m_overlay != nullptr && site.parentBounds != nullptr) {
        const ZT_Rect& b = *site.parentBounds;
        vec2 corners[4] = {{b.x, b.y}, {b.x + b.w, b.y}, {b.x + b.w, b.y + b.h}, {b.x, b.y + b.h}};
        // The blend mode belongs to the context, so it is saved here and restored below; otherwise
        // later drawing on it would inherit the overlay's mode.
        const int saved = target->getBlendMode();
        target->setBlendMode(blendMode);
        target->fillPathWithColour(corners, 4, m_overlay);
        ZT_STD::printv("useContext->originX %f", static_cast<double>(target->getOrigin().x));
        target->setBlendMode(saved);
    }
    // Opacity comes last so that it fades the overlay together with the corrected content.
    if (alpha < 1.0f) target->applyOpacity(alpha);
}
