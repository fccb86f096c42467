#include "ZT_View/Graphics/ZT_PngFileGraphic.h"

#include "Platform/ZT_PngDecoder.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_ImageDraw.h"
#include "ZT_View/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"

#include <cstring>

namespace {

constexpr int kMessageRepaintViews = 54;
constexpr uint32_t kMaskViews = 0x800;

// The pixels of a loaded image: a context of its own, so that painting goes
// through the compositor like any offscreen buffer.
class ImageBuffer final : public ZT_Context {
public:
    bool hasNativeContext() override { return false; }
};

}  // namespace

ZT_PngFileGraphic* ZT_PngFileGraphic::createFromPath(ZT_ViewMan* viewMan, const std::string& path,
                                                     int setupId) {
    const size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    if (file.size() > 63) return nullptr;
    auto* graphic = new ZT_PngFileGraphic(viewMan, setupId, path);
    graphic->setFileName(file.c_str());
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

ZT_PngFileGraphic::~ZT_PngFileGraphic() = default;

float ZT_PngFileGraphic::gammaForLevel(int level) {
    static const float kGamma[5] = {1.3f, 1.15f, 1.0f, 0.9f, 0.8f};
    return level >= 0 && level < 5 ? kGamma[level] : 1.0f;
}

bool ZT_PngFileGraphic::ensureLoaded() {
    if (isLoaded()) return true;
    std::lock_guard<std::mutex> lock(m_loadLock);
    return isLoaded() || loadLocked();
}

bool ZT_PngFileGraphic::loadLocked() {
    ZT_Platform::PngImage png;
    const ZT_Platform::PngResult result = ZT_Platform::decodePngFile(m_path, png);
    if (!result.ok()) {
        ZT_STD::printv("Error! loading %s failed!", m_fileName);
        ZT_STD::printv("%s", result.message.c_str());
        m_loadResult = 1;
        return false;
    }
    const int level = m_viewMan != nullptr ? m_viewMan->getGraphicsGamma() : 2;
    adjustPixels(png.pixels.data(), png.width * png.height, gammaForLevel(level));
    auto image = std::make_unique<ImageBuffer>();
    image->setSize(png.width, png.height);
    if (image->getPixels() == nullptr) {
        ZT_STD::printv("if (!data)");
        m_loadResult = 1;
        return false;
    }
    std::memcpy(image->getPixels(), png.pixels.data(), png.pixels.size());
    setWidth(static_cast<float>(png.width));
    setHeight(static_cast<float>(png.height));
    m_pixelHeight = static_cast<float>(png.height);
    m_image = std::move(image);
    m_loadResult = 0;
    m_loaded.store(true, std::memory_order_release);
    return true;
}

void ZT_PngFileGraphic::dropImage() {
    std::lock_guard<std::mutex> lock(m_loadLock);
    m_loaded.store(false, std::memory_order_release);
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
    dropImage();
    return ZT_PngGraphic::unload(withSiblings);
}

bool ZT_PngFileGraphic::reload(bool withSiblings) {
    bool failed = false;
    if (isLoaded()) {
        dropImage();
        failed = !ensureLoaded();
        sendMessage(kMaskViews, kMessageRepaintViews, 0, this);
    }
    return ZT_PngGraphic::reload(withSiblings) || failed;
}

void ZT_PngFileGraphic::paint(ZT_Context* context, ZT_Rect* rect, ZT_Colour*, ZT_Colour*, float,
                              float angle, float alpha) {
    if (context == nullptr || rect == nullptr || !ensureLoaded()) return;
    ZT_Graphics::drawTransformed(*m_image, *context, *rect, angle, alpha);
}

void ZT_PngFileGraphic::paintSimple(ZT_Context* context, ZT_Rect* rect, float) {
    if (context == nullptr || rect == nullptr || !ensureLoaded()) return;
    ZT_Graphics::drawTransformed(*m_image, *context, *rect, 0.0f, 1.0f);
}
