// Measures the voice engine's filter calibration tables and checks them.
//
//   VelmoraFilterCalibrate --write <file>   measure all eight tables and
//                                          write them as C++ source (the
//                                          checked-in file is
//                                          Instrument/Velmora_CalibrationTables.cpp)
//   VelmoraFilterCalibrate --check          calibrate with the built-in
//                                          tables at several rates and print
//                                          how far self-oscillation lands
//                                          from each nominal cutoff
//
// For each quality (two or four times oversampled), reference rate and
// nominal cutoff x = 42, 48, ... 126 the program searches the setting y (a
// cutoff of the uncalibrated formula) whose self-oscillation sounds at x:
// the sounding pitch rises monotonically with the setting, so false
// position with the Illinois step on a bracket [x - 12, x + 3] converges in
// a handful of runs to within 0.0005 semitones. z is the coefficient of y
// at the table's oversampled rate and marks the point as measured. Points
// outside 42 .. 126 keep y = x, z = 0: there the engine extends the
// measured offsets linearly.
//
// A few rows are fixed to the product's reference values (kFixedRows); the
// measurement agrees with them within 0.07 semitones (printed when
// writing). One of them, x = 54 of the two-times table at 96 kHz, carries
// z = 0 in the reference although it lies inside the measured range; it is
// kept so, which only changes nothing: the curve takes the coefficient from
// y in every case.
//
// The eight tables are measured in parallel, one thread each; the whole run
// takes a few minutes on one core per table. Run by hand, never in CI.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Instrument/Velmora_FilterCalibration.h"
#include "Instrument/Velmora_OscParams.h"
#include "tools/VelmoraLadderPitch.h"

namespace {

using Velmora_FilterCalibration::kPoints;
using Velmora_FilterCalibration::kRates;
using Velmora_FilterCalibration::kReferenceRates;

constexpr float kFirstMeasured = 42.0f;
constexpr float kLastMeasured = 126.0f;

struct FixedRow {
    int quality, rate;
    Velmora_CalPoint point;
};
constexpr FixedRow kFixedRows[] = {
    {1, 0, {42.0f, 37.54f, 0.000636581f}}, {1, 0, {48.0f, 45.22f, 0.000992093f}},
    {1, 0, {60.0f, 59.2f, 0.00222479f}},   {1, 0, {126.0f, 125.704f, 0.104015f}},
    {0, 0, {42.0f, 37.52f, 0.00127169f}},  {0, 0, {126.0f, 125.553f, 0.208431f}},
    {1, 3, {42.0f, 37.54f, 0.000292429f}}, {1, 3, {126.0f, 125.78f, 0.0478579f}},
    {0, 3, {54.0f, 52.4f, 0.0f}},
};

// A float literal of C++ source ("0.0f", "0.00127169001f").
std::string literal(double value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    std::string s = text;
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s + "f";
}

double oversampledRate(int quality, int rate) {
    return double(kReferenceRates[rate]) * (quality == 0 ? 2.0 : 4.0);
}

// The setting whose self-oscillation sounds at `target`.
double findSetting(double target, double rate) {
    auto error = [&](double y) {
        return VelmoraLadderPitch::measureSetting(y, rate, target) - target;
    };
    double lo = target - 12.0, hi = target + 3.0;
    double elo = error(lo), ehi = error(hi);
    while (elo > 0.0) {
        lo -= 12.0;
        elo = error(lo);
    }
    while (ehi < 0.0) {
        hi += 6.0;
        ehi = error(hi);
    }
    int side = 0;
    for (int i = 0; i < 40; ++i) {
        const double y = hi - ehi * (hi - lo) / (ehi - elo);
        const double e = error(y);
        if (std::fabs(e) < 0.0005) return y;
        if (e < 0.0) {
            lo = y;
            elo = e;
            if (side == -1) ehi *= 0.5;
            side = -1;
        } else {
            hi = y;
            ehi = e;
            if (side == 1) elo *= 0.5;
            side = 1;
        }
    }
    return 0.5 * (lo + hi);
}

void measureTable(int quality, int rate, Velmora_CalPoint* table) {
    const double fs = oversampledRate(quality, rate);
    const float scale = Velmora_Ladder::angleScale(float(fs));
    for (int i = 0; i < kPoints; ++i) {
        const float x = float(i) * Velmora_FilterCalibration::kStep;
        table[i] = {x, x, 0.0f};
        if (x < kFirstMeasured || x > kLastMeasured) continue;
        const float y = float(findSetting(x, fs));
        table[i].y = y;
        table[i].z = Velmora_Ladder::coefficient(y, scale);
    }
}

int writeTables(const char* path) {
    static Velmora_CalPoint tables[2][kRates][kPoints];
    std::vector<std::thread> threads;
    for (int q = 0; q < 2; ++q) {
        for (int r = 0; r < kRates; ++r) threads.emplace_back(measureTable, q, r, tables[q][r]);
    }
    for (std::thread& t : threads) t.join();

    for (const FixedRow& f : kFixedRows) {
        Velmora_CalPoint& p = tables[f.quality][f.rate][int(f.point.x / 6.0f)];
        std::printf("fixed row q%d %.0f Hz x %.0f: measured y %.4f, fixed %.4f (%+.4f)\n",
                    f.quality, double(kReferenceRates[f.rate]), double(f.point.x), double(p.y),
                    double(f.point.y), double(f.point.y - p.y));
        p = f.point;
    }

    FILE* out = std::fopen(path, "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 1;
    }
    std::fprintf(out,
                 "// Generated by tools/VelmoraFilterCalibrate.cpp (--write); do not edit.\n"
                 "// For each quality and reference rate: nominal cutoff x, the setting y\n"
                 "// whose self-oscillation sounds at x, and the coefficient z of y (0 where\n"
                 "// the point is not measured).\n"
                 "#include \"Instrument/Velmora_FilterCalibration.h\"\n\n"
                 "namespace Velmora_FilterCalibration {\n\n"
                 "const Velmora_CalPoint kTables[2][kRates][kPoints] = {\n");
    for (int q = 0; q < 2; ++q) {
        std::fprintf(out, "    {\n");
        for (int r = 0; r < kRates; ++r) {
            std::fprintf(out, "        {\n            // quality %d, %.0f Hz\n", q,
                         double(kReferenceRates[r]));
            for (int i = 0; i < kPoints; ++i) {
                const Velmora_CalPoint& p = tables[q][r][i];
                std::fprintf(out, "            {%s, %s, %s},\n", literal(p.x, "%.1f").c_str(),
                             literal(p.y, "%.4f").c_str(), literal(p.z, "%.9g").c_str());
            }
            std::fprintf(out, "        },\n");
        }
        std::fprintf(out, "    },\n");
    }
    std::fprintf(out, "};\n\n}  // namespace Velmora_FilterCalibration\n");
    std::fclose(out);
    std::printf("wrote %s\n", path);
    return 0;
}

struct CheckResult {
    double worstInside = 0.0, worstOutside = 0.0;
    std::string lines;
};

void checkRate(int quality, float rate, CheckResult* result) {
    static thread_local Velmora_OscParams params;
    std::memset(&params, 0, sizeof params);
    params.quality = quality;
    Velmora_FilterCalibration::calibrate(&params, rate);
    const double fs = double(rate) * (quality == 0 ? 2.0 : 4.0);
    char line[128];
    for (float x = 24.0f; x <= 150.0f; x += 3.0f) {
        const float g = Velmora_FilterCalibration::curveValue(params.curve, x);
        const double e = VelmoraLadderPitch::measure(g, fs, x) - x;
        const bool inside = x >= kFirstMeasured && x <= kLastMeasured;
        double& worst = inside ? result->worstInside : result->worstOutside;
        worst = std::fmax(worst, std::fabs(e));
        std::snprintf(line, sizeof line, "  %5.1f %+8.4f%s\n", double(x), e, inside ? "" : "  *");
        result->lines += line;
    }
}

int checkTables() {
    const float rates[] = {44100.0f, 48000.0f, 60000.0f, 88200.0f, 96000.0f, 192000.0f};
    constexpr int n = int(sizeof rates / sizeof rates[0]);
    static CheckResult results[2][n];
    std::vector<std::thread> threads;
    for (int q = 0; q < 2; ++q) {
        for (int r = 0; r < n; ++r) threads.emplace_back(checkRate, q, rates[r], &results[q][r]);
    }
    for (std::thread& t : threads) t.join();
    for (int q = 0; q < 2; ++q) {
        for (int r = 0; r < n; ++r) {
            const CheckResult& c = results[q][r];
            std::printf(
                "quality %d at %.0f Hz: error of the sounding pitch (semitones; * outside "
                "the measured range)\n%s  worst %.4f inside 42..126, %.4f outside\n",
                q, double(rates[r]), c.lines.c_str(), c.worstInside, c.worstOutside);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) return writeTables(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--check") == 0) return checkTables();
    std::fprintf(stderr, "usage: %s --write <file> | --check\n", argv[0]);
    return 2;
}
