// ZT_PngFileGraphic: the concrete PNG graphic of this platform. It decodes
// its file through the platform's PNG decoder (libpng), applies the
// graphic's adjustments under the view manager's graphics gamma, and shares
// the result with every graphic of the same file and adjustments in the
// process through the image cache (ZT_ImageCache.h). It paints through the
// context (ZT_Context::drawImage): the software renderer composites the
// RGBA pixels, a platform context draws their ARGB32 copy. The PNG's gamma
// and colour-profile chunks are not applied (see the decoder).
//
// Loading is lazy: load() only counts (and loads the children on the first
// call); the image is decoded the first time it is needed (size queries,
// painting) or ahead of that by the image loader (ZT_View/Graphics/ZT_ImageLoader.h):
// message 127 makes the graphic queue a decode job with a copy of its
// adjustments, the loader thread decodes the file, and the view manager's
// tick hands the pixels back (deliverDecoded), which puts the image in the
// cache, swaps it in and asks the views to repaint: images reach painting
// on the main thread only, whole. A file that cannot be decoded is logged
// ("Error! loading %s failed!" and the reason) and leaves the graphic
// without an image (it paints nothing); the next time the image is needed
// on the main thread it is tried again, but the loader does not ask for it
// again until the graphic is reloaded.
//
// Thread contract: main thread. The loader thread only ever touches the
// decode job, never the graphic.
#pragma once

#include "ZT_View/Graphics/ZT_ImageCache.h"
#include "ZT_View/Graphics/ZT_PngGraphic.h"

#include <memory>
#include <string>
#include <vector>

class ZT_PngDecodeJob;

class ZT_PngFileGraphic : public ZT_PngGraphic {
public:
    // A graphic for the PNG file at `path`, unloaded, named after the file
    // (the file name without its last 4 characters when the file name is
    // shorter than 31 characters, else its first 30). Null when the file
    // name (the last path component) is longer than 63 bytes.
    static ZT_PngFileGraphic* createFromPath(ZT_ViewMan* viewMan, const std::string& path,
                                             int setupId);

    ~ZT_PngFileGraphic() override;

    bool isLoaded() override { return m_loaded; }
    bool ensureLoaded() override;
    // A decode job for the image loader (message 127), unless one is on
    // its way or the last one failed.
    void queueLoad(ZT_ImageLoadRequests& requests) override;
    // Main thread: the job's pixels become the image, unless the graphic
    // loaded, unloaded or reloaded meanwhile.
    void deliverDecoded(ZT_PngDecodeJob& job);
    bool hasQueuedLoad() const { return m_queuedLoad != nullptr; }
    // 0 after a successful load, 1 after a failed one.
    int getLoadResult() const { return m_loadResult; }
    // The adjusted image's pixels, or null while not loaded (main thread).
    ZT_Context* getImage() { return isLoaded() ? &m_image->pixels() : nullptr; }
    // The image itself, shared through the cache (null while not loaded).
    const ZT_ImageCache::Image& getDecodedImage() const { return m_image; }

    // Loads the image first when it is not in memory.
    float getWidth() override;
    float getHeight() override;
    // Drops the image and takes the file out of the cache (then the
    // children, and the siblings when asked).
    bool unload(bool withSiblings) override;
    // A loaded image is decoded again and the views are asked to repaint
    // (message 54); then the children and, when asked, the siblings. True
    // when a load in the walk failed.
    bool reload(bool withSiblings) override;
    void paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour* colour, ZT_Colour* colour2,
               float value, float angle, float alpha) override;
    void paintSimple(ZT_Context* context, ZT_Rect* rect, float value) override;

    // The gamma of the graphics-gamma levels 0 to 4 ("brighter" to
    // "darker"); any other level is neutral.
    static float gammaForLevel(int level);

private:
    ZT_PngFileGraphic(ZT_ViewMan* viewMan, int setupId, const std::string& path);
    // Takes decoded, adjusted pixels as the image, through the cache.
    bool takePixels(int width, int height, std::vector<uint8_t>&& pixels, bool transparent,
                    const ZT_PngAdjustments& adjustments);
    void takeImage(ZT_ImageCache::Image image);
    ZT_PngAdjustments currentAdjustments() const;
    void dropImage();
    // Forgets a decode job on its way (its result will be dropped).
    void abandonQueuedLoad();

    std::string m_path;
    ZT_ImageCache::Image m_image;
    std::shared_ptr<ZT_PngDecodeJob> m_queuedLoad;
    bool m_loaded = false;
    bool m_backgroundLoadFailed = false;
    int m_loadResult = 0;
};
