// ZT_PngGraphic: a graphic backed by a PNG image. The platform's image class
// decodes the file, hands the premultiplied pixels to adjustPixels once per
// load and paints them; this class owns what is common: the file name, the
// colour adjustments and the script and loader messages.
//
// Thread contract: main thread, except that message 127 (load pending
// images) reaches PNG graphics on the view manager's image-loader thread,
// which then runs ensureLoaded and adjustPixels. adjustPixels touches only
// the pixels handed to it and the transparency flag, and reads the
// adjustments of the graphic and its parents and the shared read-only
// un-premultiply table.
#pragma once

#include "ZT_View/Graphics/ZT_Graphic.h"

#include <cstdint>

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

    // 39: script lines only when loaded at least once (and then nothing of
    // its own: PNG graphics come from the Images folder, not the script);
    // 127 (data = int32_t counter): when loaded by a control but not yet in
    // memory and the counter is 9 or less, counts and loads the image now.
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    const char* getTypeName() const override { return "png"; }
    void outputProperties(FILE*) override {}

protected:
    // At most 63 bytes are kept.
    void setFileName(const char* fileName);

    int m_pngValue = 0;
    float m_pixelHeight = 1.0f;
    char m_fileName[64] = "not yet";
};
