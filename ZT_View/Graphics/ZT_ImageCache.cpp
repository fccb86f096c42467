/*
 * Keeps decoded images so that graphics with the same file and adjustments share one set of
 * pixels. A caller asks find() first, decodes outside the lock on a miss and hands the result to
 * insert(), which answers the image to use. The map holds weak references under one mutex, so it
 * never keeps an image alive; the generation counter is atomic and needs no lock.
 */
#include "ZT_View/Graphics/ZT_ImageCache.h"

#include "Platform/ZT_ProcessLifetime.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZentrixFrame/ZT_Log.h"

#include <atomic>
#include <cstring>
#include <map>

namespace {

// The pixels of a decoded image: a context of its own, so that painting
// goes through the compositor like any offscreen buffer.
class DecodedPixels final : public ZT_Context {
public:
    bool hasNativeContext() override { return false; }
};

// Orders by path, then by each adjustment in turn, then by gamma. The comparison is exact: an
// exposure of 1.0 and one of 1.001 are two images.
struct Key {
    std::string path;
    float values[ZT_Graphic::kNumAdjustments];
    float gamma;
    bool operator<(const Key& other) const {
        if (path != other.path) return path < other.path;
        for (int i = 0; i < ZT_Graphic::kNumAdjustments; ++i)
            if (values[i] != other.values[i]) return values[i] < other.values[i];
        return gamma < other.gamma;
    }
};

// Without need for adjustment the values count as 0 and the gamma as 1, whatever the fields hold,
// so a gamma of 1.8 with needed false still finds the plain image.
Key keyOf(const std::string& path, const ZT_PngAdjustments& adjustments) {
    Key key{path, {}, adjustments.needed ? adjustments.gamma : 1.0f};
    for (int i = 0; i < ZT_Graphic::kNumAdjustments; ++i)
        key.values[i] = adjustments.needed ? adjustments.values[i] : 0.0f;
    return key;
}

struct Cache {
    std::mutex mutex;
    // Weak: an image lives as long as a graphic holds it.
    std::map<Key, std::weak_ptr<const ZT_DecodedImage>> entries;
};

Cache& cache() {
    // Kept for an editor's late teardown at exit (Platform/ZT_ProcessLifetime.h).
    static ZT_Platform::ProcessObject<Cache> c;
    return *c;
}

std::atomic<int32_t> s_generation{0};

}  // namespace

// Copies the pixels only when the context has a buffer and `rgba` is long enough: 2 x 3 pixels
// need 24 bytes. Otherwise the context stays as setSize() left it.
ZT_DecodedImage::ZT_DecodedImage(int width, int height, std::vector<uint8_t> rgba, bool transparent)
    : m_width(width),
      m_height(height),
      m_transparent(transparent),
      m_pixels(std::make_unique<DecodedPixels>()) {
    m_pixels->setSize(width, height);
    if (m_pixels->getPixels() != nullptr && rgba.size() >= static_cast<size_t>(width) * height * 4)
        std::memcpy(m_pixels->getPixels(), rgba.data(), static_cast<size_t>(width) * height * 4);
}

ZT_DecodedImage::~ZT_DecodedImage() = default;

const uint8_t* ZT_DecodedImage::argb() const {
    // Threads that ask at the same time wait for the one conversion. The buffer is not resized
    // afterwards, so the pointer stays valid as long as the image.
    std::call_once(m_argbOnce, [this] {
        const size_t n = static_cast<size_t>(m_width) * m_height;
        m_argb.resize(n * 4);
        const uint8_t* s = m_pixels->getPixels();
        // Leaves the zeros of resize(), which is fully transparent.
        if (s == nullptr) return;
        // RGBA bytes to the native-endian word A << 24 | R << 16 | G << 8 | B.
        for (size_t i = 0; i < n; ++i) {
            // Bytes 10 20 30 FF (hex, R G B A) become the word FF102030, stored as 30 20 10 FF on
            // a little-endian machine.
            const uint32_t word = (uint32_t{s[i * 4 + 3]} << 24) | (uint32_t{s[i * 4]} << 16) |
                                  (uint32_t{s[i * 4 + 1]} << 8) | uint32_t{s[i * 4 + 2]};
            std::memcpy(&m_argb[i * 4], &word, 4);
        }
    });
    return m_argb.data();
}

namespace ZT_ImageCache {

Image find(const std::string& path, const ZT_PngAdjustments& adjustments, const char* fileName) {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.entries.find(keyOf(path, adjustments));
    if (it == c.entries.end()) return nullptr;
    // The strong reference is taken before the test, so the image can't vanish between test and
    // return. A dead entry is dropped here.
    Image image = it->second.lock();
    if (image == nullptr) {
        c.entries.erase(it);
        return nullptr;
    }
    // A stale generation is only logged; the image is still answered.
    if (image->generation != s_generation.load())
        ZT_STD::printv("Pic %s has wrong ColourSpace (%d - %d)",
                       fileName != nullptr ? fileName : "", image->generation, s_generation.load());
    return image;
}

Image insert(const std::string& path, const ZT_PngAdjustments& adjustments, Image image) {
    if (image == nullptr) return nullptr;
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    // A new key gets an empty slot, which locks to null just like an expired one, so both are
    // filled below.
    std::weak_ptr<const ZT_DecodedImage>& slot = c.entries[keyOf(path, adjustments)];
    if (Image existing = slot.lock()) return existing;
    slot = image;
    return image;
}

void remove(const std::string& path) {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    // One path can have several entries, one for each set of adjustments; all of them go.
    for (auto it = c.entries.begin(); it != c.entries.end();)
        it = it->first.path == path ? c.entries.erase(it) : std::next(it);
}

size_t size() {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    size_t n = 0;
    // Expired entries can linger in the map until their key is looked up or replaced, or their
    // path removed, so they are not counted.
    for (const auto& entry : c.entries) n += entry.second.expired() ? 0 : 1;
    return n;
}

void colourProfileChanged() {
    ++s_generation;
}

int32_t generation() {
    return s_generation.load();
}

}  // namespace ZT_ImageCache
