#include "ZT_View/Graphics/ZT_RasterScratch.h"

#include <memory>

namespace ZT_Graphics {

namespace {
// 4096 columns cover every editor we ship at GUI scale 2; wider buffers grow
// the accumulators once.
constexpr int kInitialColumns = 4096;
}  // namespace

void RasterScratch::reserveColumns(int columns) {
    size_t needed = static_cast<size_t>(columns) + 2;
    if (area.size() < needed) {
        area.resize(needed, 0.0f);
        cover.resize(needed, 0.0f);
    }
}

RasterScratch& rasterScratch() {
    thread_local std::unique_ptr<RasterScratch> scratch;
    if (!scratch) {
        scratch.reset(new RasterScratch());  // value-initialised: zeroed once
        scratch->reserveColumns(kInitialColumns);
    }
    return *scratch;
}

}  // namespace ZT_Graphics
