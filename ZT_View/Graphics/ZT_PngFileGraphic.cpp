/*
 * Gives a graphic its pixels from a PNG file, either at once on the main thread (ensureLoaded) or
 * through a decode job (queueLoad, then deliverDecoded). Both ways look in the image cache first,
 * and freshly decoded pixels pass through takePixels into the cache and on to takeImage, which
 * sets the size and the loaded state. The graphic and its job point at each other, so each path
 * that drops or replaces the image also cuts that link.
 */
#include "ZT_View/Graphics/ZT_PngFileGraphic.h"

#include "Platform/ZT_PngDecoder.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_ImageLoader.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cstring>

// A decode for the image loader: the file's path and the adjustments go
// with it, the pixels come back. The loader thread touches nothing else.
class ZT_PngDecodeJob final : public ZT_ImageDecodeJob {
public:
    ZT_PngDecodeJob(ZT_PngFileGraphic* owner, std::string path,
                    const ZT_PngAdjustments& adjustments)
        : m_owner(owner), m_path(std::move(path)), m_adjustments(adjustments) {}

    // Writes only the job's own members and never looks at m_owner, which the main thread may
    // clear while this runs.
    void decode() override {
        m_result = ZT_Platform::decodePngFile(m_path, m_image);
        if (m_result.ok())
            m_transparent = ZT_PngGraphic::applyAdjustments(
                m_image.pixels.data(), m_image.width * m_image.height, m_adjustments);
    }
    void deliver() override {
        if (m_owner != nullptr) m_owner->deliverDecoded(*this);
    }

    // Main thread only.
    ZT_PngFileGraphic* m_owner;
    // Const copies, so the loader thread can read them while the graphic changes.
    const std::string m_path;
    const ZT_PngAdjustments m_adjustments;
    // Written by decode, read on the main thread after the hand-over.
    ZT_Platform::PngImage m_image;
    ZT_Platform::PngResult m_result;
    bool m_transparent = false;
};

namespace {

constexpr int kPngFileRepaintViews = 54;
constexpr uint32_t kPngFileMaskViews = 0x800;

}  // namespace

ZT_PngFileGraphic* ZT_PngFileGraphic::createFromPath(ZT_ViewMan* viewMan, const std::string& path,
                                                     int setupId) {
    const size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (file.size() > 63) return nullptr;
    auto* graphic = new ZT_PngFileGraphic(viewMan, setupId, path);
    graphic->setFileName(file.c_str());
    // Cuts four characters whatever they are: "knob.png" becomes "knob", and a name of four
    // characters or fewer becomes empty. From 31 characters on, the first 30 are kept, which can
    // include part of the ending.
    if (file.size() <= 4)
        graphic->setName("");
    else if (file.size() < 31)
        graphic->setName(file.substr(0, file.size() - 4).c_str());
    else
        graphic->setName(file.substr(0, 30).c_str());
    return graphic;
}

ZT_PngFileGraphic::ZT_PngFileGraphic(ZT_ViewMan* viewMan, int setupId, const std::string& path)
    : ZT_PngGraphic(viewMan, setupId), m_path(path) {}

// The loader may still hold the job after the graphic is gone; clearing its owner keeps deliver
// from calling into a destroyed object.
ZT_PngFileGraphic::~ZT_PngFileGraphic() {
    abandonQueuedLoad();
}

float ZT_PngFileGraphic::gammaForLevel(int level) {
    static const float kGamma[5] = {1.3f, 1.15f, 1.0f, 0.9f, 0.8f};
    return level >= 0 && level < 5 ? kGamma[level] : 1.0f;
}

// Without a view manager, level 2 applies, whose gamma is 1.0.
ZT_PngAdjustments ZT_PngFileGraphic::currentAdjustments() const {
    const int level = m_viewMan != nullptr ? m_viewMan->getGraphicsGamma() : 2;
    return captureAdjustments(gammaForLevel(level));
}

// Does not wait for a queued job but decodes here, and takeImage then drops that job. The
// adjustments are captured once, so the cache lookup, the pixels and the cache entry all use the
// same set.
bool ZT_PngFileGraphic::ensureLoaded() {
    if (isLoaded()) return true;
    const ZT_PngAdjustments adjustments = currentAdjustments();
    if (ZT_ImageCache::Image cached = ZT_ImageCache::find(m_path, adjustments, m_fileName)) {
        takeImage(std::move(cached));
        return true;
    }
    ZT_Platform::PngImage png;
    const ZT_Platform::PngResult result = ZT_Platform::decodePngFile(m_path, png);
    if (!result.ok()) {
        ZT_STD::printv("Error! loading %s failed!", m_fileName);
        ZT_STD::printv("%s", result.message.c_str());
        m_loadResult = 1;
        return false;
    }
    const bool transparent =
        applyAdjustments(png.pixels.data(), png.width * png.height, adjustments);
    return takePixels(png.width, png.height, std::move(png.pixels), transparent, adjustments);
}

bool ZT_PngFileGraphic::takePixels(int width, int height, std::vector<uint8_t>&& pixels,
                                   bool transparent, const ZT_PngAdjustments& adjustments) {
    auto image = std::make_shared<ZT_DecodedImage>(width, height, std::move(pixels), transparent);
    // Missing pixels count as a failure only when the image has an area; a zero-sized image
    // passes.
    if (image->pixels().getPixels() == nullptr && width * height > 0) {
        ZT_STD::printv("if (!data)");
        m_loadResult = 1;
        return false;
    }
    image->generation = ZT_ImageCache::generation();
    takeImage(ZT_ImageCache::insert(m_path, adjustments, std::move(image)));
    return true;
}

void ZT_PngFileGraphic::takeImage(ZT_ImageCache::Image image) {
    m_hasTransparentPixels = image->hasTransparentPixels();
    setWidth(static_cast<float>(image->getWidth()));
    setHeight(static_cast<float>(image->getHeight()));
    m_pixelHeight = static_cast<float>(image->getHeight());
    // Comes after the size and transparency are read, because the move gives the image away.
    m_image = std::move(image);
    m_loadResult = 0;
    m_loaded = true;
    abandonQueuedLoad();  // a job on its way brings nothing newer
}

void ZT_PngFileGraphic::queueLoad(ZT_ImageLoadRequests& requests) {
    if (m_queuedLoad != nullptr || m_backgroundLoadFailed) return;
    const ZT_PngAdjustments adjustments = currentAdjustments();
    // Another graphic of the file (in this editor or another) has it.
    if (ZT_ImageCache::Image cached = ZT_ImageCache::find(m_path, adjustments, m_fileName)) {
        takeImage(std::move(cached));
        sendMessage(kPngFileMaskViews, kPngFileRepaintViews, 0, this);
        return;
    }
    // The graphic and the request list share the job, so it survives if either lets go first.
    m_queuedLoad = std::make_shared<ZT_PngDecodeJob>(this, m_path, adjustments);
    requests.jobs.push_back(m_queuedLoad);
    ++requests.count;
}

void ZT_PngFileGraphic::deliverDecoded(ZT_PngDecodeJob& job) {
    if (m_queuedLoad.get() != &job) return;  // loaded, unloaded or reloaded meanwhile
    // Empties m_queuedLoad so that a new job can be queued, while the local pointer keeps this one
    // alive until its pixels are taken.
    std::shared_ptr<ZT_PngDecodeJob> keep = std::move(m_queuedLoad);
    job.m_owner = nullptr;
    if (!job.m_result.ok()) {
        ZT_STD::printv("Error! loading %s failed!", m_fileName);
        ZT_STD::printv("%s", job.m_result.message.c_str());
        m_loadResult = 1;
        m_backgroundLoadFailed = true;
        return;
    }
    if (isLoaded()) return;
    // Files the image under the adjustments it was decoded with, even if the view manager's gamma
    // has changed since.
    if (takePixels(job.m_image.width, job.m_image.height, std::move(job.m_image.pixels),
                   job.m_transparent, job.m_adjustments))
        sendMessage(kPngFileMaskViews, kPngFileRepaintViews, 0, this);
}

// Does not stop the decode; it only clears the owner, so that deliver does nothing when the job
// comes back.
void ZT_PngFileGraphic::abandonQueuedLoad() {
    if (m_queuedLoad == nullptr) return;
    m_queuedLoad->m_owner = nullptr;
    m_queuedLoad.reset();
}

// m_loaded and m_image are cleared together because getImage dereferences m_image whenever
// m_loaded is set.
void ZT_PngFileGraphic::dropImage() {
    abandonQueuedLoad();
    m_backgroundLoadFailed = false;
    m_loaded = false;
    m_image.reset();
}

float ZT_PngFileGraphic::getWidth() {
    ensureLoaded();
    return ZT_PngGraphic::getWidth();
}

float ZT_PngFileGraphic::getHeight() {
    ensureLoaded();
    return ZT_PngGraphic::getHeight();
}

bool ZT_PngFileGraphic::unload(bool withSiblings) {
    // Must come before dropImage, which clears the pointer tested here.
    if (m_image != nullptr) ZT_ImageCache::remove(m_path);
    dropImage();
    return ZT_PngGraphic::unload(withSiblings);
}

bool ZT_PngFileGraphic::reload(bool withSiblings) {
    bool failed = false;
    // A decode on its way has the old adjustments; the loader may try a
    // failed file again.
    abandonQueuedLoad();
    m_backgroundLoadFailed = false;
    if (isLoaded()) {
        // The cache entry has to go first, or ensureLoaded could take the old pixels back instead
        // of reading the file; dropImage then clears m_loaded, without which ensureLoaded would
        // return at once.
        ZT_ImageCache::remove(m_path);
        dropImage();
        failed = !ensureLoaded();
        sendMessage(kPngFileMaskViews, kPngFileRepaintViews, 0, this);
    }
    // The base call stands on the left of the || so that its walk runs even when this graphic
    // failed.
    return ZT_PngGraphic::reload(withSiblings) || failed;
}

void ZT_PngFileGraphic::paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour*, ZT_Colour*, float,
                              float angle, float alpha) {
    // The null tests come first, so a call that cannot draw does not trigger a decode. Once
    // ensureLoaded returns true, m_image can be dereferenced.
    if (context == nullptr || rect == nullptr || !ensureLoaded()) return;
    context->drawImage(*m_image, *rect, angle, alpha);
}

void ZT_PngFileGraphic::paintSimple(ZT_Context* context, ZT_Rect* rect, float) {
    if (context == nullptr || rect == nullptr || !ensureLoaded()) return;
    context->drawImage(*m_image, *rect, 0.0f, 1.0f);
}
