// The value-to-text formatters, one table: each row gives the formatter,
// the parameter kind, the value, the format the rule uses (checked with
// the C library's snprintf) and the text expected. The mapping of the
// skew curve, the other half of a control's value path, is tabled below.
#include <gtest/gtest.h>

#include "ZT_View/ZT_ValueToStringObject.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using ZT_Test::TestControl;
using ZT_Test::ViewRig;

namespace {

// The formatter, kind and value drive the code under test; the format and argument drive snprintf.
// Both results are compared with the expected text, so a wrong row shows up separately from a
// wrong formatter.
struct FormatterRow {
    const char* formatter;
    int32_t kind;
    float value;
    const char* format;  // the rule's format and its argument
    // Already rounded or scaled the way the rule does it: the integer percent 99.5 has 100 here,
    // and the 1500 ms row has 1.5 for its seconds.
    double argument;
    const char* expected;
};

// The texts of the rules, their thresholds and roundings.
const FormatterRow kFormatterRows[] = {
    {"generic", k_float, 0.125f, "%.2f", 0.125, "0.12"},  // the double of 0.125f: half to even
    {"generic", k_integer, -0.7f, "%d", 0, "0"},          // truncated
    {"generic", k_meter, 3.0f, "%s", 0, "unknown value"},
    {"ratio", k_integer, 2.5f, "%d:1", 3, "3:1"},
    {"ratio", k_float, 12.4f, "%.0f : 1", 12.4f, "12 : 1"},
    {"ratio", k_float, 2.0f, "%.1f : 1", 2.0, "2.0 : 1"},
    {"ratio", k_float, 1.5f, "%.2f : 1", 1.5, "1.50 : 1"},
    {"hertz", k_integer, 440.0f, "%dHz", 440, "440Hz"},
    {"hertz", k_integer, 999.6f, "%.2fkHz", 999.6f / 1000.0f, "1.00kHz"},  // 1000 is not below 1000
    {"hertz", k_float, 5.0f, "%.2fHz", 5.0, "5.00Hz"},
    {"hertz", k_float, 50.0f, "%.1fHz", 50.0, "50.0Hz"},
    {"hertz", k_float, 999.99f, "%.0fHz", 999.99f, "1000Hz"},
    {"hertz", k_float, 1000.0f, "%.2fkHz", 1.0, "1.00kHz"},
    {"msec", k_float, 0.5f, "%.2fms", 0.5, "0.50ms"},
    {"msec", k_float, 5.0f, "%.1fms", 5.0, "5.0ms"},
    {"msec", k_float, 250.0f, "%.0fms", 250.0, "250ms"},
    {"msec", k_float, 1500.0f, "%.2fs", 1.5, "1.50s"},
    {"msec", k_integer, 999.0f, "%dms", 999, "999ms"},
    {"percent", k_integer, 99.5f, "%d%%", 100, "100%"},
    {"percent", k_float, 12.34f, "%.0f%%", 12.34f, "12%"},
    {"percent", k_float, 9.5f, "%.1f%%", 9.5, "9.5%"},
    {"mix", k_float, 25.0f, "%d : %d", 0, "75 : 25"},
    {"mix", k_float, 33.3f, "%.2f : %.2f", 0, "66.70 : 33.30"},
    {"mix", k_float, 33.004f, "%d : %d", 0, "67 : 33"},
    {"balance", k_float, 50.0f, "%d : %d", 0, "100 : 100"},
    {"balance", k_float, 25.0f, "%d : %d", 0, "100 : 50"},
    {"balance", k_float, 75.0f, "%d : %d", 0, "50 : 100"},
    {"dbval", k_float, -6.02f, "%.2fdB", -6.02f, "-6.02dB"},
    {"dbval", k_float, -12.5f, "%.1fdB", -12.5, "-12.5dB"},
    {"dbval", k_float, -100.0f, "%.0fdB", -100.0, "-100dB"},
    {"dbval", k_float, 100.0f, "%.0fdB", 100.0, "100dB"},
    {"dbval", k_float, 99.99f, "%.1fdB", 99.99f, "100.0dB"},  // below the threshold
    {"dbval", k_integer, -3.4f, "%ddB", -3, "-3dB"},
    {"ips", k_float, 60.0f, "%.0fips", 60.0, "60ips"},
    {"ips", k_float, 12.25f, "%.1fips", 12.25, "12.2ips"},
    {"ips", k_integer, 7.0f, "%dips", 7, "7ips"},
    {"onoff", k_integer, 0.9f, "%s", 0, "Off"},
    {"onoff", k_integer, 1.0f, "%s", 0, "On"},
    {"onetwo", k_integer, 1.0f, "%s", 0, "2"},
    {"bipolarUnipolar", k_integer, 0.0f, "%s", 0, "Bipolar"},
    {"empty", k_float, 5.0f, "%s", 0, ""},
};

// The rule's text by the C library: the expected texts are what snprintf
// makes of the rule's format (rows whose format takes a text or two
// numbers give the text itself).
std::string byCLibrary(const FormatterRow& row) {
    char text[64];
    const std::string format = row.format;
    // For these formats the first check compares the expected text with itself, so only the
    // formatter's own output tests such rows. The search for " : %.2f" catches the fine mix text
    // but not "%.2f : 1", which has a single number and goes to snprintf.
    if (format == "%s" || format.find("%d : %d") != std::string::npos ||
        format.find(" : %.2f") != std::string::npos)
        return row.expected;
    // The argument is stored as a double, but %d reads an int from the variable arguments; passing
    // the double unchanged would be undefined behaviour.
    if (format.find("%d") != std::string::npos)
        std::snprintf(text, sizeof text, row.format, static_cast<int>(row.argument));
    else
        std::snprintf(text, sizeof text, row.format, row.argument);
    return text;
}

// Members are built in the order they are declared: the log has to capture before the rig opens,
// and the reference vm is bound to what rig.open() returns, so it must follow the rig.
struct FormatterEditor {
    ZT_Test::LogCapture log;
    ViewRig rig;
    ZT_Test::TestViewMan& vm;
    FormatterEditor() : vm(rig.open()) {}
    // Runs one formatter on a parameter that has only its type and maximum set. The size must stay
    // below 64, because the byte just after it serves as a guard.
    std::string format(const char* name, int32_t kind, float value, size_t size = 32) {
        ZT_parameter p = {};
        p.type = kind;
        p.maxValue = 1000;
        char text[64];
        // The filler makes two things visible: a write past the size changes the guard byte, and a
        // formatter that writes nothing leaves a text made up of '#'.
        std::memset(text, '#', sizeof text);
        ZT_ValueToStringObject* f = vm.getValueToStringObject(name);
        // An unknown name yields a text that no row expects, so the test fails with a readable
        // message instead of calling through null.
        if (f == nullptr) return "(no formatter)";
        f->toString(&vm, &p, &value, text, size);
        EXPECT_EQ(text[size], '#') << name << " wrote past its " << size << " bytes";
        // strnlen stops at the size, so a text without a terminating zero cannot run on into the
        // filler.
        return std::string(text, strnlen(text, size));
    }
};

TEST(Formatters, TextsFollowTheirRules) {
    FormatterEditor e;
    for (const FormatterRow& row : kFormatterRows) {
        EXPECT_EQ(byCLibrary(row), row.expected) << row.formatter << " " << row.value;
        EXPECT_EQ(e.format(row.formatter, row.kind, row.value), row.expected)
            << row.formatter << " kind " << row.kind << " value " << row.value;
    }
}

// The same values give "75 : 25", "12%" and "100 : 50" in the table above. The fine text depends
// on the Shift state of the press at the focus control, so the focus is set and the press made
// before formatting.
TEST(Formatters, ShiftAtTheFocusControlsPressShowsTheFineText) {
    FormatterEditor e;
    TestControl* c = TestControl::make(e.vm, {0, 0, 10, 10});
    e.vm.getRootControl()->addControl(c, ZT_ViewControl::kAllLayers, false);
    e.vm.setFocusControl(c);
    c->trackMouseDown({5, 5}, 1);  // Shift
    EXPECT_EQ(e.format("mix", k_float, 25.0f), "75.00 : 25.00");
    EXPECT_EQ(e.format("percent", k_float, 12.34f), "12.34%");
    EXPECT_EQ(e.format("balance", k_float, 25.0f), "100.0 : 50.0");
}

TEST(Formatters, AReferenceNamesItsParameterAndIsCutToTheBuffer) {
    FormatterEditor e;
    // The value of a reference is the index of another parameter, passed as a float like any other
    // value.
    const int32_t target = e.rig.door.addParameter("LongModuleName", "Target", k_float, 0, 1, 0);
    // "LongModuleName: LongModuleName Target" (the fake's long name is the
    // module and the short name) needs 37 bytes: the info line's 32 take
    // its first 31 characters.
    EXPECT_EQ(e.format("generic", k_target, static_cast<float>(target)),
              "LongModuleName: LongModuleName ");
    // A negative index means no target and has its own text, while an index that names no
    // parameter leaves the buffer untouched.
    EXPECT_EQ(e.format("generic", k_target, -1.0f), "none");
    EXPECT_EQ(e.format("generic", k_target, 9999.0f), std::string(32, '#'));  // nothing written
    // Eight bytes hold seven characters and the terminating zero. The next check cuts "1000Hz" to
    // "100" in the same way, so the limit also holds for plain number texts.
    EXPECT_EQ(e.format("generic", k_target, static_cast<float>(target), 8), "LongMod");
    EXPECT_EQ(e.format("hertz", k_float, 999.99f, 4), "100");
}

TEST(Formatters, AContinuousParametersTextIsItsValue) {
    FormatterEditor e;
    const int32_t f = e.rig.door.addParameter("Mod", "F", k_float, 0, 1, 0);
    const int32_t m = e.rig.door.addParameter("Mod", "M", k_xyAxis, 0, 1, 0);
    const int32_t i = e.rig.door.addParameter("Mod", "I", k_integer, 0, 10, 0);
    struct Row {
        int32_t index;
        float value;
        const char* text;
    };
    for (const Row& row : {Row{f, 0.75f, "0.75"}, Row{m, 0.5f, "0.50"}, Row{i, 3.7f, "3"}}) {
        char text[32];
        float v = row.value;
        e.rig.door.getParameterValue(row.index, &v, text, sizeof text);
        EXPECT_STREQ(text, row.text);
    }
}

// --- The skew curve ---

struct CurveRow {
    const char* why;
    int32_t kind;
    float min, max, skew;
    float in;
    float out;
};

// The last row shows what the skew does: at 0.25 the middle of the range lands at a quarter of it,
// while at 0.5 it stays in the middle. Skews of 0, 1 and -1 are the ends of the scale, where the
// mapping falls back to a straight line.
const CurveRow kCurveRows[] = {
    {"skew 0.5 is linear, two decimals half away from zero", k_float, 0, 1, 0.5f, 0.125f, 0.13f},
    {"the same below zero", k_float, -1, 1, 0.5f, -0.125f, -0.13f},
    {"bipolar skew -0.5 is linear too", k_float, -1, 1, -0.5f, 0.3f, 0.3f},
    {"integers round 3.4 down", k_integer, 0, 10, 0.5f, 3.4f, 3.0f},
    {"integers round 3.5 up", k_integer, 0, 10, 0.5f, 3.5f, 4.0f},
    {"min equal to max gives min", k_float, 7, 7, 0.5f, 3.0f, 7.0f},
    {"skew 0 maps linearly (no NaN)", k_float, 0, 10, 0.0f, 2.5f, 2.5f},
    {"skew 1 maps linearly (no NaN)", k_float, 0, 10, 1.0f, 2.5f, 2.5f},
    {"skew -1 maps linearly (no NaN)", k_float, -10, 10, -1.0f, 2.5f, 2.5f},
    {"skew 0 at the top end", k_float, 0, 10, 0.0f, 10.0f, 10.0f},
    {"a value outside the range is clamped", k_float, 0, 10, 0.5f, 12.0f, 10.0f},
    {"skew 0.25 bends the curve down", k_float, 0, 1, 0.25f, 0.5f, 0.25f},
};

TEST(Formatters, TheValueCurveTable) {
    ZT_Test::LogCapture log;
    ViewRig rig;
    ZT_Test::TestViewMan& vm = rig.open();
    TestControl* c = TestControl::make(vm, {0, 0, 10, 10});
    vm.getRootControl()->addControl(c, ZT_ViewControl::kAllLayers, false);
    for (const CurveRow& row : kCurveRows) {
        ZT_parameter p = {};
        p.type = row.kind;
        p.minValue = row.min;
        p.maxValue = row.max;
        p.skew = row.skew;
        // The port keeps a pointer to this local parameter, so it is reset at the end of each
        // turn, before the parameter goes out of scope.
        c->getPort(0)->parameter = &p;
        // Both directions must give a number for every row, including the one with an empty range;
        // only direction 0 has a tabled result.
        for (int32_t direction : {0, 1}) {
            const float y = c->mapValueCurve(0, direction, row.in);
            EXPECT_FALSE(std::isnan(y)) << row.why;
            if (direction == 0) {
                EXPECT_FLOAT_EQ(y, row.out) << row.why;
            }
        }
        c->getPort(0)->parameter = nullptr;
    }
    // Direction 1 undoes direction 0 for skews inside (0, 1).
    ZT_parameter p = {};
    p.type = k_float;
    p.maxValue = 100;
    c->getPort(0)->parameter = &p;
    for (float skew : {0.1f, 0.3f, 0.5f, 0.8f})
        for (float x : {0.0f, 12.0f, 50.0f, 87.5f, 100.0f}) {
            // The port points at this same object, so the new skew takes effect without connecting
            // it again.
            p.skew = skew;
            const float there = c->mapValueCurve(0, 0, x);
            // The forward result is rounded to two decimals, so the way back cannot be exact.
            // Where the curve is flat, a small rounding step grows on the return, which is why the
            // tolerance is 0.2 and not 0.01.
            EXPECT_NEAR(c->mapValueCurve(0, 1, there), x, 0.2f) << skew << " " << x;
        }
    // The parameter is destroyed before the rig, which was declared earlier, so the control must
    // not keep pointing at it during teardown.
    c->getPort(0)->parameter = nullptr;
}

TEST(Formatters, ADragOnASkewOfZeroSendsNoNaN) {
    ZT_Test::LogCapture log;
    ViewRig rig;
    const int32_t p = rig.door.addParameter("Mod", "Lin", k_float, 0, 10, 5);
    ZT_Test::TestViewMan& vm = rig.open();
    TestControl* c = TestControl::make(vm, {0, 0, 10, 10});
    vm.getRootControl()->addControl(c, ZT_ViewControl::kAllLayers, false);
    c->connectParameter("Value", "Mod", "Lin", nullptr);
    // The skew is changed in the parameter's own record after connecting, so the drag below meets
    // a skew of 0 on a live connection.
    rig.door.getParamInfo(p, false)->skew = 0.0f;
    float v = 7.25f;
    c->changeParameterValue(0, &v);
    // A NaN equals nothing and would fail here. The value 7.25 has just two decimals, so the
    // rounding of the curve leaves it unchanged and a straight mapping has to return it as it was.
    EXPECT_FLOAT_EQ(rig.door.value(p), 7.25f);
}

}  // namespace
