// ZT_PngFileGraphic: the concrete PNG graphic of this platform. It decodes
// its file through the platform's PNG decoder (libpng), applies the
// graphic's adjustments under the view manager's graphics gamma, keeps the
// pixels in a pixel context and paints them with the software renderer.
//
// Loading is lazy: load() only counts (and loads the children on the first
// call); the image is decoded the first time it is needed (size queries,
// painting) or by the image-loader thread through message 127. A file that
// cannot be decoded is logged ("Error! loading %s failed!" and the reason),
// leaves the graphic without an image (it paints nothing) and is tried
// again the next time the image is needed.
//
// Thread contract: main thread; in addition the image-loader thread may
// call ensureLoaded (message 127). Loads are serialised by the graphic's
// own lock, and the image is replaced or dropped only on the main thread
// (unload, reload, destruction), so painting on the main thread reads it
// without the lock once ensureLoaded has answered true.
#pragma once

#include "ZT_View/Graphics/ZT_PngGraphic.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class ZT_PngFileGraphic : public ZT_PngGraphic {
public:
    // A graphic for the PNG file at `path`, unloaded, named after the file
    // (the file name without its last 4 characters when the file name is
    // shorter than 31 characters, else its first 30). Null when the file
    // name (the last path component) is longer than 63 bytes.
    static ZT_PngFileGraphic* createFromPath(ZT_ViewMan* viewMan, const std::string& path,
                                             int setupId);
    ~ZT_PngFileGraphic() override;

    bool isLoaded() override { return m_loaded.load(std::memory_order_acquire); }
    bool ensureLoaded() override;
    // 0 after a successful load, 1 after a failed one.
    int getLoadResult() const { return m_loadResult; }
    // The adjusted image, or null while not loaded (main thread).
    ZT_Context* getImage() { return isLoaded() ? m_image.get() : nullptr; }

    // Loads the image first when it is not in memory.
    float getWidth() override;
    float getHeight() override;
    // Drops the image (then the children, and the siblings when asked).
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
    bool loadLocked();
    void dropImage();

    std::string m_path;
    std::mutex m_loadLock;
    std::unique_ptr<ZT_Context> m_image;
    std::atomic<bool> m_loaded{false};
    std::atomic<int> m_loadResult{0};
};
