#include "ZentrixFrame/ZT_SetCurrentQuarter.h"

#include <cmath>
#include <cstdio>

#include "ZentrixFrame/ZT_RenderInfo.h"

namespace {

// More bars than any song has: a bar start this far after the position is
// a host's garbage, not music.
constexpr int kMaxBarSteps = 100000;

}  // namespace

void setCurrentQuarter(ZT_RenderInfo* renderInfo, bool hostPlaying, double position,
                       double barStart) {
    if (!renderInfo) return;
    ZT_RenderInfo& r = *renderInfo;
    r.barStart = barStart;

    const bool started = hostPlaying && !r.hostPlaying;
    if (started) {
        std::printf("HostPlaying changed: inQuarter: %.6f, lastQuarter %.6f currentQuarter %.6f \n",
                    position, r.lastQuarter, r.currentQuarter);
    }
    r.hostPlaying = hostPlaying ? 1 : 0;

    if (position != r.lastQuarter || started) {
        r.lastQuarter = position;
        r.currentQuarter = position;
        if (r.quartersPerBar <= 0.0f) r.quartersPerBar = 4.0f;
        for (int steps = 0; r.barStart > position; ++steps) {
            if (steps == kMaxBarSteps) {
                std::printf("setCurrentQuarter - this must be endless\n");
                std::printf("UpBeatQuarter %f\n", r.barStart);
                std::printf("inQuarter %f\n", position);
                std::printf("QuartersPerBar %f\n", double(r.quartersPerBar));
                break;
            }
            r.barStart -= r.quartersPerBar;
        }
    } else {
        const double quartersPerBar = r.quartersPerBar <= 0.0f ? 4.0 : double(r.quartersPerBar);
        r.barStart = std::floor(r.currentQuarter / quartersPerBar) * quartersPerBar;
    }
}
