// The analysis windows against scipy.signal.windows where the formulas
// agree (an independent implementation: Debian's python3-scipy), against
// their published cosine sums everywhere, and the load-time check's log.
#include "ObjectLibrary/ZT_MathWindows.h"

#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ZT_math;

// Each row ties a window under test to two references: its cosine sum, which covers every row, and
// scipy, which covers only the rows that name a scipy function.
struct WindowCase {
    const char* name;
    WindowFunction function;
    // The scipy.signal.windows function with the same formula, or null.
    const char* scipyName;
    // a0 - a1 c1 + a2 c2 - a3 c3 + a4 c4, times scale: the published sums.
    long double a[5];
    // Brings the centre to 1 where the coefficients do not add up to it: the flatTop row's sum to
    // 1 + 1.93 + 1.29 + 0.388 + 0.028 = 4.636. Rows with fewer than five coefficients leave the
    // rest of a at zero.
    long double scale;
};

// Order matters: the fixed-point checks take row 0 as hann and row 1 as hamming. The scipy test
// also expects exactly five rows with a scipy name, so adding one means changing that count.
const WindowCase kWindows[] = {
    {"hann", window_hann, "hann", {0.5L, 0.5L}, 1.0L},
    {"hamming", window_hamming, "hamming", {0.54L, 0.46L}, 1.0L},
    {"blackman", window_blackman, "blackman", {0.42L, 0.5L, 0.08L}, 1.0L},
    // scipy's "nuttall" is the Blackman-Nuttall set below; this one is
    // Nuttall's own four-term window with a continuous first derivative.
    {"nuttall", window_nuttall, nullptr, {0.355768L, 0.487396L, 0.144232L, 0.012604L}, 1.0L},
    {"blackmann_nuttall",
     window_blackmann_nuttall,
     "nuttall",
     {0.3635819L, 0.4891775L, 0.1365995L, 0.0106411L},
     1.0L},
    {"blackmann_harris",
     window_blackmann_harris,
     "blackmanharris",
     {0.35875L, 0.48829L, 0.14128L, 0.01168L},
     1.0L},
    // scipy's "flattop" has other coefficients (0.21557895, 0.41663158, ...).
    {"flatTop", window_flatTop, nullptr, {1.0L, 1.93L, 1.29L, 0.388L, 0.028L}, 1.0L / 4.636L},
};

// 1 and 2 are the edge cases, a lone point and nothing but the two ends. Odd sizes have a point
// exactly at the centre, even ones do not.
const int kSizes[] = {1, 2, 7, 8, 201, 2048};

// x runs from 0 to 1 across the window. At x = 0.5 the cosine of term k is (-1)^k, which cancels
// the alternating sign, so all terms add up: hann gives 0.5 + 0.5 = 1.
long double published(const WindowCase& w, long double x) {
    const long double pi = 3.141592653589793238462643383279502884L;
    long double sum = 0.0L, sign = 1.0L;
    for (int k = 0; k < 5; ++k, sign = -sign) sum += sign * w.a[k] * std::cos(2.0L * pi * k * x);
    return sum * w.scale;
}

std::vector<float> filled(const WindowCase& w, int points) {
    std::vector<float> out(points);
    fillWindow(w.function, out.data(), points);
    return out;
}

TEST(MathWindows, FollowTheirPublishedCosineSums) {
    for (const WindowCase& w : kWindows) {
        SCOPED_TRACE(w.name);
        for (int i = 0; i <= 1000; ++i) {
            const double x = i / 1000.0;
            EXPECT_NEAR(w.function(x), static_cast<double>(published(w, x)), 1e-15) << x;
        }
        for (int points : kSizes) {
            const std::vector<float> v = filled(w, points);
            for (int i = 0; i < points; ++i) {
                // Both ends belong to the window, hence points - 1. A single point would divide 0
                // by 0, so it is expected at the centre instead.
                const long double x =
                    points == 1 ? 0.5L : static_cast<long double>(i) / (points - 1);
                EXPECT_NEAR(v[i], static_cast<double>(published(w, x)), 6e-8) << points << " " << i;
            }
        }
    }
    // Fixed points the formulas promise.
    const std::vector<float> hann = filled(kWindows[0], 201), hamming = filled(kWindows[1], 201);
    // Exact equality holds because the end value is 0.5 - 0.5; hamming's 0.54 - 0.46 is subject to
    // rounding and gets a tolerance.
    EXPECT_EQ(hann[0], 0.0f);
    EXPECT_EQ(hann[200], 0.0f);
    EXPECT_FLOAT_EQ(hamming[0], 0.08f);
    EXPECT_FLOAT_EQ(hamming[200], 0.08f);
    // Index 100 of 201 is x = 100 / 200 = 0.5, the centre.
    for (const WindowCase& w : kWindows) EXPECT_FLOAT_EQ(filled(w, 201)[100], 1.0f) << w.name;
    // A size of zero must write nothing, so the marker value has to survive.
    float untouched = 5.0f;
    fillWindow(window_hann, &untouched, 0);
    EXPECT_EQ(untouched, 5.0f);
}

TEST(MathWindows, MatchScipyWhereTheFormulasAgree) {
    const std::string python = "/usr/bin/python3";
    if (access(python.c_str(), X_OK) != 0)
        GTEST_SKIP() << python << " is missing: the scipy comparison cannot run";
    // Found through ZT_SOURCE_DIR (CTest sets it) or from the source folder.
    const boost::filesystem::path script =
        ZT_Test::sourceDir() / "tests/ObjectLibrary/scipy_windows.py";
    if (!boost::filesystem::exists(script))
        GTEST_SKIP() << script << " is not there: run from the source folder or set ZT_SOURCE_DIR";
    ZT_Test::TempDir dir;
    const std::string out = (dir.path() / "windows.txt").string();
    // The script takes its arguments by position: output file, comma-separated sizes, then the
    // window names.
    std::vector<std::string> argv = {python, script.string(), out};
    std::string sizes;
    for (int m : kSizes) sizes += (sizes.empty() ? "" : ",") + std::to_string(m);
    argv.push_back(sizes);
    for (const WindowCase& w : kWindows)
        if (w.scipyName) argv.push_back(w.scipyName);
    const int status = ZT_Test::runProgram(argv);
    // Only status 3 counts as a skip; any other failure of the script fails the test.
    if (status == 3) {
        GTEST_SKIP() << "scipy is not installed for " << python
                     << " (Debian package python3-scipy): the scipy comparison cannot run";
    }
    ASSERT_EQ(status, 0);

    // "name M v0 v1 ..." -> values
    std::map<std::string, std::vector<double>> scipy;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        int m = 0;
        fields >> name >> m;
        std::vector<double> values(m);
        for (double& v : values) fields >> v;
        // Reading the last value may hit the end of the line without failing the stream, so this
        // trips only on a missing or malformed field.
        ASSERT_TRUE(fields) << line.substr(0, 60);
        // The size is part of the key, as in "hann 201", so an entry found for a size holds
        // exactly that many values and the comparison below stays in bounds.
        scipy[name + " " + std::to_string(m)] = values;
    }
    int compared = 0;
    for (const WindowCase& w : kWindows) {
        if (!w.scipyName) continue;
        for (int points : kSizes) {
            SCOPED_TRACE(testing::Message()
                         << w.name << " against " << w.scipyName << " " << points);
            const auto it = scipy.find(w.scipyName + std::string(" ") + std::to_string(points));
            ASSERT_NE(it, scipy.end());
            const std::vector<float> ours = filled(w, points);
            // Ours is stored as float: half a float step at 1 is 6e-8.
            for (int i = 0; i < points; ++i) EXPECT_NEAR(ours[i], it->second[i], 6e-8) << i;
            ++compared;
        }
    }
    // Five named windows at six sizes make 30 comparisons; this catches a loop that silently
    // skipped some.
    EXPECT_EQ(compared, 5 * static_cast<int>(std::size(kSizes)));
}

// Constant, hence symmetric: only the centre test can reject it.
double centreOff(double) {
    return 0.75;
}
// The added slope is zero at x = 0.5, so the centre still passes; at the ends it gives -0.005 and
// 0.005, which breaks symmetry at the very first pair.
double lopsided(double x) {
    return window_hann(x) + 0.01 * (x - 0.5);
}

struct CheckCase {
    const char* why;
    std::vector<WindowCheck> checks;
    bool passes;
    const char* log;
};

// In the second case hann passes and two broken windows follow; the log must name only the first
// of them. The broken functions borrow alerts from the real table, so the expected text names real
// windows.
TEST(MathWindows, LoadTimeCheckLogsTheFirstBrokenWindowAndStops) {
    const CheckCase cases[] = {
        {"the seven windows of a correct build log nothing",
         {std::begin(kWindowChecks), std::end(kWindowChecks)},
         true,
         ""},
        {"a centre off 1 is reported with the window's alert, and the check ends there",
         {{window_hann, kWindowChecks[0].alert},
          {centreOff, kWindowChecks[1].alert},
          {centreOff, kWindowChecks[2].alert}},
         false,
         "Window center not 1, but 0.7500000000 instead\n"
         "ALERT: ZT_math::window_hamming window broken\n"},
        {"an asymmetric window is reported at its first unequal pair",
         {{lopsided, kWindowChecks[6].alert}},
         false,
         "Window not symmetric - pos 0 is -0.0050000 vs 0.0050000\n"
         "ALERT: ZT_math::window_flatTop window broken\n"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.why);
        ZT_Test::LogCapture log;
        EXPECT_EQ(checkWindows(c.checks.data(), static_cast<int>(c.checks.size())), c.passes);
        // Compared whole rather than searched, so an extra line from a later window would fail
        // too.
        EXPECT_EQ(log.text(), c.log);
    }
}

}  // namespace
