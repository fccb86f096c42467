// The process's image cache: every PNG file is decoded and adjusted once,
// and every graphic of that file, in every editor of the process, shares
// the result.
//
// An entry is keyed by the file's path and the colour adjustments the
// image was made with (a graphic's adjustments and the graphics gamma), so
// two graphics of one file with the same adjustments share one image, and
// one with other adjustments never gets the first one's colours. An entry
// lives from the first load of its key until a graphic of that file is
// unloaded or reloaded (which takes it out of the cache: other graphics
// keep their own reference until they let it go) or until nothing uses it.
//
// A decoded image is immutable once made: premultiplied RGBA for the
// software renderer, and, made on first use and kept, the same pixels as
// cairo's ARGB32 for a platform context (red and blue swapped once).
//
// The cache records the colour-profile generation an image was made in: a
// platform that reports a change of the screen's colour profile
// (colourProfileChanged) finds older images logged as "Pic %s has wrong
// ColourSpace (%d - %d)" and reloads them; on this platform nothing reports
// such a change but the tests.
//
// Thread contract: any thread; one mutex serialises lookups, insertions
// and removals (never a decode: two threads that decode the same file at
// once both decode, and the first to insert wins).
#pragma once

#include "ZT_View/Graphics/ZT_PngGraphic.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ZT_Context;

class ZT_DecodedImage {
public:
    // Takes premultiplied RGBA pixels.
    ZT_DecodedImage(int width, int height, std::vector<uint8_t> rgba, bool transparent);
    ~ZT_DecodedImage();
    ZT_DecodedImage(const ZT_DecodedImage&) = delete;
    ZT_DecodedImage& operator=(const ZT_DecodedImage&) = delete;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool hasTransparentPixels() const { return m_transparent; }
    // The pixels as a context of their own (what the software renderer
    // composites from). Read only.
    ZT_Context& pixels() const { return *m_pixels; }
    // The same pixels as ARGB32 (native-endian), made on the first call.
    const uint8_t* argb() const;
    int argbStride() const { return m_width * 4; }

    // The colour-profile generation it was made in.
    int32_t generation = 0;

private:
    int m_width, m_height;
    bool m_transparent;
    std::unique_ptr<ZT_Context> m_pixels;
    mutable std::once_flag m_argbOnce;
    mutable std::vector<uint8_t> m_argb;
};

namespace ZT_ImageCache {

using Image = std::shared_ptr<const ZT_DecodedImage>;

// The cached image of the file with these adjustments, or null.
Image find(const std::string& path, const ZT_PngAdjustments& adjustments, const char* fileName);
// Stores `image` unless the key has one already; the cached one is answered.
Image insert(const std::string& path, const ZT_PngAdjustments& adjustments, Image image);
// Takes every entry of the file out (its graphics keep their images).
void remove(const std::string& path);
// Entries now (tests).
size_t size();
// The screen's colour profile changed: images made before are stale.
void colourProfileChanged();
int32_t generation();

}  // namespace ZT_ImageCache
