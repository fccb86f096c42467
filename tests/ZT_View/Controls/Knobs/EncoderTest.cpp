// The endless encoder: 24 detents that wrap, a button held for 3 frame
// ticks or latched by a Control-click, and a light polled on every tick.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Knobs/ZT_View_EncoderRGB.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <string>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// An encoder at (20, 20, 64, 64) on "Enc:Pos" (0..23), "Enc:R", "Enc:G",
// "Enc:B" (meters 0..1) and "Enc:Btn" (0..1).
struct EncoderEditor {
    ControlsEditor e;
    ZT_View_EncoderRGB* encoder = nullptr;
    int32_t pos = 0, red = 0, green = 0, blue = 0, button = 0;
    explicit EncoderEditor(float start = 0) {
        // The range 0..23 gives the 24 detents, and `start` goes in as the parameter's default, so
        // a test picks the detent it turns from.
        pos = e.door().addParameter("Enc", "Pos", k_integer, 0, 23, start);
        red = e.door().addParameter("Enc", "R", k_meter, 0, 1, 0);
        green = e.door().addParameter("Enc", "G", k_meter, 0, 1, 0);
        blue = e.door().addParameter("Enc", "B", k_meter, 0, 1, 0);
        button = e.door().addParameter("Enc", "Btn", k_integer, 0, 1, 0);
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            encoder =
                ControlsEditor::make<ZT_View_EncoderRGB>(v, root, "EncoderRGB", {20, 20, 64, 64});
            // The index in this array is the port number: 0 the position, 1 to 3 red, green and
            // blue, 4 the button. Reordering it would bind the wrong parameters.
            const int32_t ids[5] = {pos, red, green, blue, button};
            for (int32_t i = 0; i < 5; ++i) encoder->connectParameterPort(i, e.parameter(ids[i]));
        });
    }
    // Returns the newest recorded call that set the button parameter, or an empty string if there
    // was none. The space after the index keeps parameter 4, say, from matching a call for 40.
    std::string lastButton() {
        std::string last;
        for (const std::string& c : e.door().calls)
            if (c.rfind("view_setParameter " + std::to_string(button) + " ", 0) == 0) last = c;
        return last;
    }
};

}  // namespace

TEST(Encoder, TheWheelWrapsRoundItsDetents) {
    struct Row {
        float start, delta, position;
    };
    // Positions wrap modulo 24: 22 + 3 = 25 becomes 1, 0 - 1 becomes 23, and 48 detents are two
    // whole turns, which end at 5 again.
    const Row rows[] = {{22, 3, 1}, {0, -1, 23}, {5, 48, 5}};
    for (const Row& row : rows) {
        EncoderEditor enc(row.start);
        enc.e.wheel({52, 52}, row.delta);
        EXPECT_EQ(enc.encoder->getPosition(), row.position) << row.start << " + " << row.delta;
        EXPECT_FLOAT_EQ(enc.e.door().value(enc.pos), row.position);
    }
}

TEST(Encoder, AClickHoldsTheButtonForThreeTicks) {
    EncoderEditor enc;
    EXPECT_FALSE(enc.e.press({52, 52})) << "not tracked: no mouse up follows";
    EXPECT_EQ(enc.lastButton(), "view_setParameter " + std::to_string(enc.button) + " 1.00");
    enc.e.tick();
    enc.e.tick();
    // Two ticks have passed and the button is still down; the third lets it go and sends the 0,
    // since no mouse up will do it.
    EXPECT_TRUE(enc.encoder->isPressed());
    enc.e.tick();
    EXPECT_FALSE(enc.encoder->isPressed());
    EXPECT_EQ(enc.lastButton(), "view_setParameter " + std::to_string(enc.button) + " 0.00");
}

TEST(Encoder, AControlClickLatchesUntilTheNextClickIsReleased) {
    EncoderEditor enc;
    EXPECT_TRUE(enc.e.press({52, 52}, 2));
    enc.e.release({52, 52});
    // Five ticks are more than the three that end a plain click, so a button still down here is
    // latched.
    for (int i = 0; i < 5; ++i) enc.e.tick();
    EXPECT_TRUE(enc.encoder->isPressed());
    // Unlike a click on an unlatched button, this press is tracked: the latch survives the press
    // itself and ends at the mouse up.
    EXPECT_TRUE(enc.e.press({52, 52}));
    EXPECT_TRUE(enc.encoder->isPressed());
    enc.e.release({52, 52});
    EXPECT_FALSE(enc.encoder->isPressed());
    EXPECT_EQ(enc.lastButton(), "view_setParameter " + std::to_string(enc.button) + " 0.00");
}

TEST(Encoder, TheLightFollowsItsParametersAtTheNextTick) {
    EncoderEditor enc;
    enc.e.tick();
    enc.encoder->timer();
    EXPECT_EQ(enc.e.vm->countDirtyRects(), 0) << "nothing changed, nothing redrawn";
    enc.e.door().setValue(enc.red, 1);
    enc.e.door().setValue(enc.green, 0.5f);
    // Setting the door's value doesn't reach the encoder by itself; the old red stays until the
    // next poll reads it.
    EXPECT_EQ(enc.encoder->getRed(), 0);
    enc.encoder->timer();  // the frame timer's call
    EXPECT_EQ(enc.encoder->getRed(), 1);
    EXPECT_EQ(enc.encoder->getGreen(), 0.5f);
    EXPECT_GT(enc.e.vm->countDirtyRects(), 0) << "redrawn";
}
