// The range slider: handle geometry, a client's limits, the handle and
// band drags with their stops, the double-click zoom, zoom and scroll
// values, and a client or range slider deleted while connected.
#include <gtest/gtest.h>

#include "ZT_View/Controls/Sliders/ZT_View_RangeSlider.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "tests/ZT_View/Controls/ControlLines.h"
#include "tests/ZT_View/Controls/ControlsRig.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using ZT_ControlsTest::ControlsEditor;
using ZT_Test::TestViewMan;

namespace {

// A client with a total range of 1 and a smallest window of 0.01.
class RangeTestClient final : public ZT_ViewControl, public iRangeSliderClient {
public:
    RangeTestClient(ZT_ViewMan* vm, const ZT_Rect* bounds) : ZT_ViewControl(vm, bounds) {}
    // Position, maximum and minimum together give the slider's limits: the lower end can reach 0 +
    // 1 - 0.01 = 0.99, and the upper end can go down to 0 + 0.01.
    float getRangePosition() override { return 0; }
    float getRangeMaximum() override { return 1.0f; }
    float getRangeMinimum() override { return 0.01f; }
    void setRange(float l, float u) override {
        lower = l;
        upper = u;
    }
    // Starts at -1, outside the 0 to 1 range, so a value the slider has sent can be told from one
    // never received.
    float lower = -1, upper = -1;
};

// A horizontal range slider at (0, 0, 124, 16), triangles 6 high.
struct RangeEditor {
    ControlsEditor e;
    ZT_View_RangeSlider* slider = nullptr;
    RangeTestClient* client = nullptr;
    // With a client, the order matters: it is named and added to root before the "client" property
    // is set, since the slider finds it by that name.
    explicit RangeEditor(bool withClient) {
        e.open([&](TestViewMan& v, ZT_ViewControl* root) {
            slider =
                ControlsEditor::make<ZT_View_RangeSlider>(v, root, "RangeSlider", {0, 0, 124, 16});
            slider->setProperty("Vertical", 0, "NO");
            if (!withClient) return;
            const ZT_Rect b = {0, 40, 100, 60};
            client = new RangeTestClient(&v, &b);
            client->setName("Curve");
            root->addControl(client, ZT_ViewControl::kAllLayers, false);
            slider->setProperty("client", 0, "Curve");
        });
    }
};

}  // namespace

// The handles are 6 wide and lie outside the travel, which leaves 124 - 2 * 6 = 112 points between
// them. The positions in the later tests are worked out as 6 + value * 112.
TEST(RangeSlider, HandlesSitAtTheEndsOfTheTravelAndGlueDistanceIsWritten) {
    RangeEditor r(false);
    const ZT_Rect lo = r.slider->lowerHandle(), up = r.slider->upperHandle();
    EXPECT_FLOAT_EQ(lo.x, 0);
    EXPECT_FLOAT_EQ(lo.x + lo.w, 6);
    EXPECT_FLOAT_EQ(up.x, 118);
    EXPECT_FLOAT_EQ(up.x + up.w, 124);
    EXPECT_NE(ZT_ControlsTest::controlLines(r.slider, true)
                  .find("name='Glue Distance' id='0' value='12.00'"),
              std::string::npos);
}

// Checks the limits taken from the client first, then drags each handle well past its stop, so the
// result comes from the limit and not from the mouse position.
TEST(RangeSlider, AClientSetsTheLimitsAndTheDragsStopAtThem) {
    RangeEditor r(true);
    ASSERT_TRUE(r.slider->isClientConnected(r.client));
    EXPECT_FLOAT_EQ(r.slider->getHighestLower(), 0.99f);
    EXPECT_FLOAT_EQ(r.slider->getLowestUpper(), 0.01f);
    EXPECT_FLOAT_EQ(r.slider->getMinimumWidth(), 0.01f);
    EXPECT_FLOAT_EQ(r.slider->getLower(), 0);
    EXPECT_FLOAT_EQ(r.slider->getUpper(), 1);
    EXPECT_NE(
        ZT_ControlsTest::controlLines(r.slider, true).find("name='client' id='0' value='Curve'"),
        std::string::npos);
    // The lower handle (centre x 3) dragged far right stops below the upper.
    r.e.press({3, 8});
    EXPECT_EQ(r.slider->getDragMode(), ZT_View_RangeSlider::kDragLower);
    r.e.drag({300, 8});
    r.e.release({300, 8});
    EXPECT_FLOAT_EQ(r.slider->getLower(), 0.99f);
    EXPECT_FLOAT_EQ(r.client->lower, 0.99f);
    // The upper handle back left stops at lower + the smallest width, then
    // right past the end stops at the end.
    r.slider->setRange(nullptr, 0.25f, 0.5f);
    // With the upper end at 0.5 its handle starts at 6 + 56 = 62, and adding 3 presses its middle,
    // at 65.
    r.e.press({6 + 0.5f * 112 + 3, 8});
    EXPECT_EQ(r.slider->getDragMode(), ZT_View_RangeSlider::kDragUpper);
    // The stop is the lower end plus the smallest width, 0.25 + 0.01 = 0.26. The button stays
    // down, so the next drag continues from the same press.
    r.e.drag({-200, 8});
    EXPECT_FLOAT_EQ(r.slider->getUpper(), 0.26f);
    r.e.drag({400, 8});
    EXPECT_FLOAT_EQ(r.slider->getUpper(), 1.0f);
    r.e.release({400, 8});
}

TEST(RangeSlider, TheBandMovesBothAndADoubleClickZooms) {
    RangeEditor r(true);
    // Lets a press between the handles take hold of the band and move both ends.
    r.slider->setProperty("Drag Middle", 0, "YES");
    r.slider->setRange(nullptr, 0.25f, 0.5f);
    // Halfway between 0.25 and 0.5, which gives 6 + 42 = 48, inside the band that runs from 34 to
    // 62.
    const float mid = 6 + 0.375f * 112;
    r.e.press({mid, 8});
    EXPECT_EQ(r.slider->getDragMode(), ZT_View_RangeSlider::kDragBoth);
    r.e.drag({mid + 500, 8});
    r.e.release({mid + 500, 8});
    // The band stops when its upper end reaches 1, and the lower end follows to 0.75 instead of
    // being squeezed.
    EXPECT_FLOAT_EQ(r.slider->getUpper(), 1.0f);
    EXPECT_NEAR(r.slider->getUpper() - r.slider->getLower(), 0.25f, 1e-6f) << "the width stays";
    r.slider->setRange(nullptr, 0.25f, 0.5f);
    // The first double-click opens the window to the full range. The second brings back the
    // earlier 0.25 to 0.5 and does not centre on the click: 62 is the slider's middle, value 0.5,
    // while the restored window is centred on 0.375.
    r.slider->mouseDoubleClick({mid, 8}, 0);
    EXPECT_FLOAT_EQ(r.slider->getLower(), 0);
    EXPECT_FLOAT_EQ(r.slider->getUpper(), 1);
    r.slider->mouseDoubleClick({62, 8}, 0);
    EXPECT_FLOAT_EQ(r.slider->getLower(), 0.25f);
    EXPECT_FLOAT_EQ(r.slider->getUpper(), 0.5f);
}

TEST(RangeSlider, ZoomAndScrollFollowTheWindow) {
    ControlsEditor e;
    const int32_t zoom = e.door().addParameter("Crv", "Zoom", k_float, 0, 10, 0);
    const int32_t scroll = e.door().addParameter("Crv", "Scrl", k_float, 0, 1, 0);
    ZT_View_RangeSlider* slider = nullptr;
    RangeTestClient* client = nullptr;
    e.open([&](TestViewMan& v, ZT_ViewControl* root) {
        slider = ControlsEditor::make<ZT_View_RangeSlider>(v, root, "RangeSlider", {0, 0, 124, 16});
        const ZT_Rect b = {0, 40, 100, 60};
        client = new RangeTestClient(&v, &b);
        root->addControl(client, ZT_ViewControl::kAllLayers, false);
        // Connects the client directly, so unlike in RangeEditor it needs no name.
        slider->connectClient(client, true);
        slider->connectParameterPort(2, e.parameter(zoom));
        slider->connectParameterPort(3, e.parameter(scroll));
    });
    // The window is 0.25 wide, a quarter of the client's range or two halvings, and zoom reads 2.
    // It is centred on the range, so scroll reads 0.5.
    slider->setRange(nullptr, 0.375f, 0.625f);
    slider->updateZoomScroll();
    EXPECT_FLOAT_EQ(e.door().value(zoom), 2.0f);
    EXPECT_FLOAT_EQ(e.door().value(scroll), 0.5f);
}

TEST(RangeSlider, AClientOrASliderDeletedWhileConnectedIsDisconnectedFirst) {
    RangeEditor r(true);
    // Taken out of its parent before the delete, so the editor's tree keeps no pointer to a
    // control that is gone.
    r.client->unlink();
    delete r.client;
    EXPECT_FALSE(r.slider->isClientConnected(r.client));
    r.slider->mouseWheel(1, 0);  // tells the clients: none is left (ASan)

    // The opposite order needs a fresh editor, because the first one has lost its client. Here the
    // slider goes first and the surviving client must no longer point to it.
    RangeEditor s(true);
    s.slider->unlink();
    delete s.slider;
    EXPECT_EQ(s.client->getRangeSlider(), nullptr);
}
