// ZT_PngGraphic: a graphic backed by a PNG image. The platform's image class
// decodes the file, hands the premultiplied pixels to adjustPixels once per
// load and paints them; this class owns what is common: the file name, the
// colour adjustments and the script and loader messages.
//
// Thread contract: main thread. Images decoded away from the main thread
// (the image loader) take a copy of the adjustments with them
// (captureAdjustments, on the main thread) and apply it with
// applyAdjustments, which touches only the pixels handed to it and the
// shared read-only un-premultiply table.
#pragma once

#include "ZT_View/Graphics/ZT_Graphic.h"

#include <cstdint>

struct ZT_ImageLoadRequests;

// The colour adjustments of a graphic as they stood when a load began.
struct ZT_PngAdjustments {
    float values[ZT_Graphic::kNumAdjustments] = {};
    float gamma = 1.0f;
    // False when the pixels stay exactly as decoded (no adjustment, gamma
    // within 0.001 of 1).
    bool needed = false;
};

class ZT_PngGraphic : public ZT_Graphic {
public:
    // File name "not yet" until the platform class sets it. Kind 1.
    ZT_PngGraphic(ZT_ViewMan* viewMan, int setupId);

    int getPngValue() const { return m_pngValue; }  // stays 0
    const char* getFileName() const { return m_fileName; }
    // This graphic when its file name equals `file` exactly, else the next
    // sibling's answer; null at the end.
    ZT_PngGraphic* findByFileName(const char* file);
    // The loaded image's pixel height (1 before a load).
    float getPixelHeight() const { return m_pixelHeight; }

    // Whether the image is held; load it now when it is not (true when it
    // is held afterwards).
    virtual bool isLoaded() = 0;
    virtual bool ensureLoaded() = 0;

    // Applies the summed adjustments of this graphic and its parents to
    // premultiplied RGBA pixels, under the view manager's graphics gamma
    // (1.0 neutral), and sets the transparency flag. Pixels without
    // adjustments under a gamma within 0.001 of 1 stay exactly as they are.
    virtual void adjustPixels(uint8_t* rgba, int pixelCount, float gamma);
    // The summed adjustments now, under `gamma` (main thread).
    ZT_PngAdjustments captureAdjustments(float gamma) const;
    // adjustPixels with captured adjustments; any thread. True when a
    // pixel is not opaque.
    static bool applyAdjustments(uint8_t* rgba, int pixelCount,
                                 const ZT_PngAdjustments& adjustments);

    // 39: script lines only when loaded at least once (and then nothing of
    // its own: PNG graphics come from the Images folder, not the script);
    // 127 (data = ZT_ImageLoadRequests): when loaded by a control but not
    // yet in memory and the round is not full, queueLoad.
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    // Asks for the image in this round of the image loader. Here: counts
    // and loads it at once, on the main thread; a graphic that can decode
    // away from the main thread adds a job instead.
    virtual void queueLoad(ZT_ImageLoadRequests& requests);
    const char* getTypeName() const override { return "png"; }
    void outputProperties(FILE*) override {}

protected:
    // At most 63 bytes are kept.
    void setFileName(const char* fileName);

    int m_pngValue = 0;
    float m_pixelHeight = 1.0f;
    char m_fileName[64] = "not yet";
};
