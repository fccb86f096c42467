#include "ZentrixFrame/ZT_SetCurrentQuarter.h"

#include <cmath>

#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_RenderInfo.h"

namespace {

// Bars stepped at most while looking for the bar that holds the position:
// a million quarters back is far beyond any song, and the bound keeps a
// broken host value from spinning the audio thread.
constexpr int kMaxBarSteps = 100000;

}  // namespace

void setCurrentQuarter(ZT_RenderInfo* info, bool playing, double position, double barStart) {
    info->barStart = barStart;
    const bool started = playing && !info->hostPlaying;
    if (started) {
        ZT_STD::printv(
            "HostPlaying changed: inQuarter: %.6f, lastQuarter %.6f currentQuarter %.6f \n",
            position, info->lastQuarter, info->currentQuarter);
    }
    info->hostPlaying = playing ? 1 : 0;

    if (position != info->lastQuarter || started) {
        info->lastQuarter = position;
        info->currentQuarter = position;
        if (info->quartersPerBar <= 0.0f) info->quartersPerBar = ZT_kDefaultQuartersPerBar;
        const double bar = info->quartersPerBar;
        int steps = 0;
        while (info->barStart > position) {
            if (++steps > kMaxBarSteps) {
                ZT_STD::printv("setCurrentQuarter - this must be endless");
                ZT_STD::printv("UpBeatQuarter %f", info->barStart);
                ZT_STD::printv("inQuarter %f", position);
                ZT_STD::printv("QuartersPerBar %f", bar);
                break;
            }
            info->barStart -= bar;
        }
        return;
    }
    const double bar =
        info->quartersPerBar > 0.0f ? double(info->quartersPerBar) : ZT_kDefaultQuartersPerBar;
    info->barStart = std::floor(info->currentQuarter / bar) * bar;
}
