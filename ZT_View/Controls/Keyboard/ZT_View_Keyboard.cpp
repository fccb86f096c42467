// The simple keyboard: its key geometry from the control's size, the key
// under a press, the tick's copies of the held keys, and the line drawing.
#include "ZT_View/Controls/Keyboard/ZT_View_Keyboard.h"

#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"

#include <algorithm>
#include <cmath>

namespace {

namespace KK = ZT_KeyboardKeys;

// Left edges of the black keys C#, D#, F#, G#, A# in percent of an octave.
constexpr float kBlackLeftPercent[5] = {9.285714f, 25.0f, 51.42857f, 67.14286f, 82.14286f};
constexpr int32_t kBlackPitch[5] = {1, 3, 6, 8, 10};
// Where a white key's line starts, as a fraction of the height (C..B).
constexpr float kWhiteLineTop[7] = {0.0f, 0.65f, 0.65f, 0.0f, 0.65f, 0.65f, 0.65f};

}  // namespace

ZT_ViewControl* ZT_View_Keyboard::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_Keyboard(viewMan, bounds);
    view->setFactory(&ZT_View_Keyboard::create);
    return view;
}

ZT_View_Keyboard::ZT_View_Keyboard(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    // Its timer only reads the engine's key states.
    setTimerFollowsEngine(true);
    declareSlots(0, 5, KK::ports(), 0, nullptr, 3, KK::kColourNames, KK::kGraphics,
                 KK::kGraphicNames, true);
    updateGeometry();
}

void ZT_View_Keyboard::updateGeometry() {
    static constexpr int32_t kWhiteOf[13] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6, 7};
    static constexpr int32_t kBlackOf[13] = {0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 5};
    const int32_t n = kKeys;
    int32_t white = 0, black = 0, rest = n;
    if (n >= 12) {
        const int32_t octaves = std::min(11, (n - std::min(n, 23) + 11) / 12);
        white = 7 * octaves + 7;
        black = 5 * octaves + 5;
        rest = n - 12 * octaves - 12;
    }
    rest = std::clamp(rest, 0, 12);
    m_whiteKeys = white + kWhiteOf[rest];
    m_blackKeys = black + kBlackOf[rest];
    const float w = m_bounds.w, h = m_bounds.h;
    m_white = m_whiteKeys > 0 ? w / static_cast<float>(m_whiteKeys) : 0.0f;
    m_octave = 7.0f * m_white;
    m_black = 7.85714f * 0.01f * m_octave + 2.0f;
    const float O = m_octave, b = m_black;
    const float starts[5] = {0.0928571f * O, 0.25f * O, 0.5142857f * O, 0.6714286f * O,
                             0.8214286f * O};
    // C|C#, C#|D, D|D#, D#|E, E|F, F|F#, F#|G, G|G#, G#|A, A|A#, A#|B.
    m_boundary[0] = starts[0];
    m_boundary[1] = starts[0] + b;
    m_boundary[2] = starts[1];
    m_boundary[3] = starts[1] + b;
    m_boundary[4] = 3.0f * m_white;
    m_boundary[5] = starts[2];
    m_boundary[6] = starts[2] + b;
    m_boundary[7] = starts[3];
    m_boundary[8] = starts[3] + b;
    m_boundary[9] = starts[4];
    m_boundary[10] = starts[4] + b;
    m_blackHeight = std::trunc(0.65f * h);
}

bool ZT_View_Keyboard::keyAtPoint(float x, float y, int32_t& note, int32_t& velocity) const {
    const float O = m_octave, H = m_bounds.h;
    if (!(O > 0.0f) || !(m_white > 0.0f) || !(H > 0.0f) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    note = 36;
    // At most the strip's five octaves and the top C: further right is
    // outside the keyboard.
    while (x > O && note < 96) {
        x -= O;
        note += 12;
    }
    float divisor = H;
    if (note >= 96) {
        note = 96;
    } else if (y > m_blackHeight) {
        note += KK::kWhiteSemitone[std::clamp(static_cast<int32_t>(x / m_white), 0, 6)];
    } else {
        int32_t pitch = 11;
        for (int32_t k = 0; k < 11; ++k)
            if (m_boundary[k] > x) {
                pitch = k;
                break;
            }
        note += pitch;
        if (KK::isBlack(pitch) && m_blackHeight > 0.0f) divisor = m_blackHeight;
    }
    velocity = 128 - static_cast<int32_t>(std::floor(127.0f * y / divisor));
    velocity = std::clamp(velocity, 0, 128);
    return true;
}

void ZT_View_Keyboard::setParameterValue(int32_t n, void* value) {
    m_keys.store(n, value);
    ZT_ViewControl::setParameterValue(n, value);
}

bool ZT_View_Keyboard::mouseDown(const vec2& point, uint32_t modifiers) {
    int32_t note = 0, velocity = 0;
    if (!keyAtPoint(point.x - m_bounds.x, point.y - m_bounds.y, note, velocity)) return false;
    if (m_keys.isHeld(note))
        KK::sendNote(*this, note, 0);
    else
        KK::play(*this, m_keys, note, velocity);
    return false;
}

void ZT_View_Keyboard::timer() {
    if (!isVisible(false)) return;
    if (m_keys.poll(*this)) redraw();
}

bool ZT_View_Keyboard::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    // A vertical layout is offered but has never been built.
    m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, 1), "vertical",
                           nullptr, ZT_MenuItem::kCheckable, nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

void ZT_View_Keyboard::draw(ZT_Context* context) {
    const ZT_Rect b = m_bounds;
    const float left = b.x, top = b.y, H = b.h, w = m_white, O = m_octave;
    if (ZT_Graphic* background = getGraphic(KK::kBackgroundImage)) {
        ZT_Rect r = b;
        background->paintSimple(context, &r, 0.0f);
    }
    if (ZT_Colour* fill = getColour(0)) {
        ZT_Rect r = b;
        context->setColour(fill);
        context->fillRect(&r);
    }
    // Without a bound KeyMeter nothing reports the last note: no key is
    // marked (the cache's start value would mark middle C for ever).
    const int32_t meterNote =
        getParamInfo(KK::kKeyMeter) != nullptr && std::isfinite(m_keys.keyMeter)
            ? static_cast<int32_t>(std::clamp(m_keys.keyMeter, -1.0f, 200.0f))
            : -1;
    if (ZT_Colour* border = getColour(1)) {
        context->setColour(border);
        for (int32_t i = 0; i < m_whiteKeys; ++i) {
            const int32_t k = i % 7;
            const int32_t note = 36 + 12 * (i / 7) + KK::kWhiteSemitone[k];
            const float x = left + static_cast<float>(i) * w + 0.5f;
            vec2 a = {x, top + std::floor(kWhiteLineTop[k] * H) + 0.5f};
            vec2 e = {x, top + H - 1.5f};
            context->drawLine(&a, &e, 1.0f);
            vec2 f = {x + w - 2.0f, e.y};
            context->drawLine(&e, &f, note == meterNote ? 4.0f : 1.0f);
        }
        for (int32_t j = 0; j < m_blackKeys; ++j) {
            const int32_t k = j % 5;
            const int32_t note = 36 + 12 * (j / 5) + kBlackPitch[k];
            const float x =
                left + static_cast<float>(j / 5) * O + kBlackLeftPercent[k] * O / 100.0f - 0.5f;
            vec2 a = {x, top + 0.5f};
            vec2 e = {x, top + std::floor(0.65f * H) - 0.5f};
            context->drawLine(&a, &e, 1.0f);
            vec2 f = {x + 0.0785714f * O - 2.0f, e.y};
            context->drawLine(&e, &f, note == meterNote ? 4.0f : 1.0f);
        }
    }
    for (int32_t note = 36; note <= 95; ++note) {
        if (!m_keys.isHeld(note)) continue;
        const int32_t pitch = note % 12;
        ZT_Graphic* image = getGraphic(KK::kFirstKeyImage + pitch);
        if (image == nullptr) continue;
        const float inOctave = KK::isBlack(pitch) ? m_boundary[pitch - 1] - 1.0f
                                                  : static_cast<float>(KK::kWhiteIndex[pitch]) * w;
        ZT_Rect r = {left + static_cast<float>(note / 12 - 3) * O + inOctave, top,
                     image->getWidth(), image->getHeight()};
        image->paint(context, &r, nullptr, nullptr, 0.0f, 0.0f, 1.0f);
    }
    if (m_keys.isHeld(96))
        if (ZT_Graphic* topKey = getGraphic(KK::kTopKeyImage)) {
            ZT_Rect r = {left + 5.0f * O, top, topKey->getWidth(), topKey->getHeight()};
            topKey->paint(context, &r, nullptr, nullptr, 0.0f, 0.0f, 1.0f);
        }
    if (ZT_Graphic* value = getGraphic(KK::kValueImage)) {
        ZT_Rect r = b;
        value->paintSimple(context, &r, 0.0f);
    }
}
