#include "ZentrixFrame/ZT_SetCurrentQuarter.h"

#include <cmath>

#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace {

// Enough for any real song: 100,000 bars of 4/4 at 120 bpm last 55 hours. A
// host value beyond it (a bar start of 1e300, a NaN) stops the walk rather
// than the audio thread.
constexpr int kMaxBarSteps = 100000;

}  // namespace

void setCurrentQuarter(ZT_RenderInfo* r, bool playing, double position, double barStart) {
    r->barStart = barStart;
    const bool started = playing && r->hostPlaying == 0;
    if (started) {
        ZT_STD::printv(
            "HostPlaying changed: inQuarter: %.6f, lastQuarter %.6f currentQuarter %.6f \n",
            position, r->lastQuarter, r->currentQuarter);
    }
    r->hostPlaying = playing ? 1 : 0;

    if (position != r->lastQuarter || started) {
        r->lastQuarter = position;
        r->currentQuarter = position;
        if (!(r->quartersPerBar > 0.0f)) r->quartersPerBar = 4.0f;
        const double bar = r->quartersPerBar;
        int steps = 0;
        while (r->barStart > position) {
            if (++steps > kMaxBarSteps) {
                ZT_STD::printv("setCurrentQuarter - this must be endless");
                ZT_STD::printv("UpBeatQuarter %f", r->barStart);
                ZT_STD::printv("inQuarter %f", position);
                ZT_STD::printv("QuartersPerBar %f", bar);
                break;
            }
            r->barStart -= bar;
        }
    } else {
        const double bar = r->quartersPerBar > 0.0f ? double(r->quartersPerBar) : 4.0;
        r->barStart = std::floor(r->currentQuarter / bar) * bar;
    }
}
