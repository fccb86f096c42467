// The tuning-file reader on texts of its own: the sections and their order,
// the bound of 150 semitones, and values beyond float's range, which leave
// the note at its pitch instead of putting an infinity into the engine's
// table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ZT_Files/Presets/ZT_TuningFile.h"

namespace {

struct TuningFileCase {
    const char* what;
    std::string text;
    int note;
    float pitch;
};

TEST(TuningFile, NoteLinesGiveFinitePitchesOrLeaveTheNote) {
    const TuningFileCase cases[] = {
        {"a note line sets its note", "[Tuning]\nnote 69 = 6950\n", 69, 69.5f},
        {"untouched notes keep equal temperament", "[Tuning]\nnote 69 = 6950\n", 70, 70.0f},
        {"Exact Tuning wins over Tuning", "[Exact Tuning]\nnote 60=6010\n[Tuning]\nnote 60=6020\n",
         60, 60.1f},
        {"pitches stop at 150", "[Tuning]\nnote 127 = 99999\n", 127, 150.0f},
        // Found by the fuzz target: a value beyond float's range read as an
        // infinity and went into the table as the note's pitch.
        {"a value above float's range",
         "[Tuning]\nnote 110 = -199999999992222222222222222222222220000000\n", 110, 110.0f},
        {"a value above float's range, positive",
         "[Tuning]\nnote 5 = 10000000000000000000000000000000000000000000\n", 5, 5.0f},
    };
    for (const TuningFileCase& c : cases) {
        const std::array<float, 128> table = tuningTableFromText(c.text);
        EXPECT_FLOAT_EQ(table[size_t(c.note)], c.pitch) << c.what;
        for (const float pitch : table) ASSERT_TRUE(std::isfinite(pitch)) << c.what;
    }
}

}  // namespace
