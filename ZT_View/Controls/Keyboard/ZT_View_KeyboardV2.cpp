// The graphic keyboard: geometry from the key images, the key under a
// point, glissando and note-off on release, the quantize buttons and the
// scale menu, and the painting of held keys faded by velocity.
#include "ZT_View/Controls/Keyboard/ZT_View_KeyboardV2.h"

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZT_View/Controls/ZT_ControlMenus.h"
#include "ZT_View/ControlBase/ZT_EditMenuFrame.h"
#include "ZT_View/Controls/ZT_ControlScriptKeys.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/ControlBase/ZT_ParameterMenu.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ZT_MenuItem.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

namespace KK = ZT_KeyboardKeys;

constexpr int32_t kBlackPitchV2[5] = {1, 3, 6, 8, 10};
constexpr int32_t kClearArgument = 100;
constexpr int32_t kNoteOffArgument = 2;
// A strip of at most 7 octaves and its top key keeps every note of the
// keyboard (36 + 84) within MIDI's 0..127.
constexpr int32_t kMaxOctaves = 7;

}  // namespace

const ZT_View_KeyboardV2::Scale ZT_View_KeyboardV2::kScaleTable[kScales] = {
    {"Chromatic", "H-H-H-H-H-H-H-H-H-H-H-H"},
    {"Minor", "W-H-W-W-H-W-W"},
    {"Melodic Minor", "W-H-W-W-W-W-H "},
    {"Harmonic Minor", "W-H-W-W-H-3H-H"},
    {"Minor Pentatonic", "3H-W-W-3H-W"},
    {"Blues", "3H-W-H-H-3H-W"},
    {"Major", "W-W-H-W-W-W-H"},
    {"Major Pentatonic", "W-W-3H-W-3H"},
    {"Phrygian Dominant", "H-3H-H-W-H-W-W"},
    {"Diminished", "H-W-H-W-H-W-H-W"},
    {"Dorian", "W-H-W-W-W-H-W"},
    {"Locrian", "H-W-W-H-W-W-W"},
    {"Lydian", "W-W-W-H-W-W-H"},
    {"Lydian Augmented", "W-W-W-W-H-W-H"},
    {"Mixolydian", "W-W-H-W-W-H-W"},
};

struct ZT_View_KeyboardV2::ScriptKeys {
    using S = ZT_View_KeyboardV2;
    static constexpr ZT_ControlScriptKey<S> rows[] = {
        {"controlMode",
         [](S& s, const char* v) { s.m_controlMode = ZT_ControlScriptKeys::toInt(v); },
         [](const S& s, std::string& v) {
             v = std::to_string(s.m_controlMode);
             return true;
         }},
        {"RelHeightSeparation",
         [](S& s, const char* v) { s.m_relHeight = ZT_ControlScriptKeys::toFloat(v); },
         [](const S& s, std::string& v) {
             char text[32];
             std::snprintf(text, sizeof text, "%f", static_cast<double>(s.m_relHeight));
             v = text;
             return s.m_relHeight > 0.0f && s.m_relHeight < 1.0f;
         }},
    };
};

int32_t ZT_View_KeyboardV2::scaleMask(int32_t index, int32_t root) {
    if (index < 0 || index >= kScales) return 0;
    const Scale& scale = kScaleTable[index];
    ZT_STD::printv("Setting key %d to %s - %s", root, scale.name, scale.pattern);
    bool marked[13] = {true};
    int32_t degree = 0, multiplier = 1;
    for (const char* c = scale.pattern; *c != '\0'; ++c) {
        if (*c >= '2' && *c <= '9') {
            multiplier = *c - '0';
            continue;
        }
        if (*c != 'H' && *c != 'W') continue;
        degree += (*c == 'W' ? 2 : 1) * multiplier;
        multiplier = 1;
        if (degree > 12) {
            ZT_STD::printv("current > 12");
            break;
        }
        marked[degree] = true;
    }
    if (!marked[12]) ZT_STD::printv("ALERT! NotesSet[ 12 ] != 1");
    int32_t mask = 0;
    for (int32_t d = 0; d < 12; ++d)
        if (marked[d]) mask |= 1 << (((root % 12 + 12) % 12 + d) % 12);
    return mask;
}

ZT_ViewControl* ZT_View_KeyboardV2::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* view = new ZT_View_KeyboardV2(viewMan, bounds);
    view->setFactory(&ZT_View_KeyboardV2::create);
    return view;
}

ZT_View_KeyboardV2::ZT_View_KeyboardV2(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    // Its timer only reads the engine's key states.
    setTimerFollowsEngine(true);
    declareSlots(0, 6, KK::ports(), 0, nullptr, KK::kColours, KK::kColourNames, KK::kGraphics,
                 KK::kGraphicNames, true);
    updateKeyGeometry();
}

int ZT_View_KeyboardV2::getPropertyList(ZT_PropertyDescriptor* list) {
    int n = ZT_ViewControl::getPropertyList(list);
    using D = ZT_PropertyDescriptor;
    static const char* const kNames[5] = {"cs_pos_norm", "ds_pos_norm", "fs_pos_norm",
                                          "gs_pos_norm", "as_pos_norm"};
    static constexpr float kDefaults[5] = {0.13f, 0.30f, 0.55f, 0.71f, 0.87f};
    for (int32_t k = 0; k < 5; ++k)
        list[n++] = D::makeFloat(kNames[k], &m_pos[k], 0, 1, kDefaults[k], 0.001f);
    list[n++] = D::makeFloat("velocityEffectOnAlpha", &m_velocityEffect, 0, 1, 0, 0.01f);
    return n;
}

// --- Geometry ---

void ZT_View_KeyboardV2::updateKeyGeometry() {
    ZT_Graphic* whiteKey = getGraphic(KK::kTopKeyImage);
    ZT_Graphic* background = getGraphic(KK::kBackgroundImage);
    const float H = m_bounds.h;
    if (whiteKey != nullptr && background != nullptr && whiteKey->getHeight() > 0.0f &&
        whiteKey->getWidth() > 0.0f) {
        m_scale = H / whiteKey->getHeight();
        const float whites = std::floor(background->getWidth() / whiteKey->getWidth());
        m_whiteKeys = static_cast<int32_t>(std::clamp(whites, 0.0f, 7.0f * kMaxOctaves));
        m_keyCount = 12 * (m_whiteKeys / 7) + 1;
        m_white = whiteKey->getWidth() * m_scale;
        m_octave = 7.0f * m_white;
    } else {
        // No skin to measure: a 61-key strip across the control.
        m_scale = 1.0f;
        m_whiteKeys = 36;
        m_keyCount = 61;
        m_white = m_bounds.w > 0.0f ? m_bounds.w / 36.0f : 0.0f;
        m_octave = 7.0f * m_white;
        m_black = 0.0785714f * m_octave + 2.0f;
    }
    if (ZT_Graphic* blackKey = getGraphic(KK::kFirstKeyImage + 1))
        m_black = blackKey->getWidth() * m_scale;
    for (int32_t k = 0; k < 7; ++k) m_edge[KK::kWhiteSemitone[k]] = static_cast<float>(k) * m_white;
    for (int32_t k = 0; k < 5; ++k) m_edge[kBlackPitchV2[k]] = m_pos[k] * m_octave - m_black / 2.0f;
    const float rel = m_relHeight > 0.0f && m_relHeight < 1.0f ? m_relHeight : 0.65f;
    m_blackHeight = std::trunc(rel * H);
}

bool ZT_View_KeyboardV2::keyAtPoint(float x, float y, int32_t& note) const {
    const float O = m_octave, w = m_white;
    if (!(O > 0.0f) || !(w > 0.0f) || !std::isfinite(x) || !std::isfinite(y)) return false;
    int32_t octave = 3;
    while (x >= O && octave <= 10) {
        x -= O;
        ++octave;
    }
    int32_t pitch = 11;
    if (y > m_blackHeight || (x < w && octave - 3 == m_whiteKeys / 7)) {
        pitch = KK::kWhiteSemitone[std::clamp(static_cast<int32_t>(x / w), 0, 6)];
    } else {
        for (int32_t p = 0; p < 11; ++p) {
            const float e = m_edge[p];
            const bool hit = KK::isBlack(p) ? (e <= x && x <= e + m_black)
                                            : (e <= x && x <= e + w && x < m_edge[p + 1]);
            if (hit) {
                pitch = p;
                break;
            }
        }
    }
    note = 12 * octave + pitch;
    return note >= 0 && note < 128;
}

int32_t ZT_View_KeyboardV2::velocityAtPoint(int32_t note, float y) const {
    const float d = KK::isBlack(note % 12) ? m_blackHeight : m_bounds.h;
    if (!(d > 0.0f)) return 127;
    return std::clamp(static_cast<int32_t>(std::floor(127.0f * y / d)), 0, 127);
}

// --- Values ---

void ZT_View_KeyboardV2::connectParameterPort(int32_t n, ZT_parameter* parameter) {
    if (n == KK::kQuantizeBits && parameter != nullptr) m_quantizeConnected = true;
    ZT_ViewControl::connectParameterPort(n, parameter);
}

void ZT_View_KeyboardV2::setParameterValue(int32_t n, void* value) {
    if (value != nullptr && n >= 0 && n <= KK::kInternalVel) {
        m_keys.store(n, value);
        const auto fade = [this](float noteValue, float velocity) {
            if (!std::isfinite(noteValue)) return;
            const int32_t note = static_cast<int32_t>(std::floor(noteValue));
            if (note >= 0 && note < 128) m_velocityAlpha[note] = velocity / 127.0f;
        };
        if (n == KK::kVelMeter) fade(m_keys.keyMeter, m_keys.velMeter);
        if (n == KK::kInternalVel) fade(m_keys.internalKey, m_keys.internalVel);
    } else if (value != nullptr && n == KK::kQuantizeBits) {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        m_mask = std::isfinite(v)
                     ? static_cast<int32_t>(std::floor(std::clamp(v, -1.0e6f, 1.0e6f) + 0.5f))
                     : 0;
        redraw();
    }
    ZT_ViewControl::setParameterValue(n, value);
}

void ZT_View_KeyboardV2::sendMask(int32_t mask) {
    float v = static_cast<float>(mask);
    changeParameterValue(KK::kQuantizeBits, &v);
}

// --- Mouse ---

bool ZT_View_KeyboardV2::mouseDown(const vec2& point, uint32_t modifiers) {
    m_button = -1;
    if (m_quantizeConnected)
        for (int32_t p = 0; p < 12; ++p) {
            const ZT_Rect& r = m_buttons[p];
            if (point.x >= r.x && point.x <= r.x + r.w && point.y >= r.y && point.y <= r.y + r.h) {
                m_button = p;
                break;
            }
        }
    if (m_button >= 0) {
        if ((modifiers & 2u) != 0)
            showScaleMenu(point);
        else
            sendMask(m_mask ^ (1 << m_button));
        return false;
    }
    int32_t note = 0;
    if (!keyAtPoint(point.x - m_bounds.x, point.y - m_bounds.y, note)) return false;
    if (getParamInfo(KK::kInternalKey) == nullptr || getParamInfo(KK::kInternalVel) == nullptr)
        return true;
    if (m_keys.isHeld(note))
        KK::sendNote(*this, note, 0);
    else
        KK::play(*this, m_keys, note, velocityAtPoint(note, point.y - m_bounds.y));
    return true;
}

void ZT_View_KeyboardV2::glide(const vec2& point) {
    if (!(point.x > m_bounds.x && point.x < m_bounds.x + m_bounds.w)) return;
    int32_t note = 0;
    if (!keyAtPoint(point.x - m_bounds.x, point.y - m_bounds.y, note)) return;
    if (static_cast<float>(note) == m_keys.internalKey) return;
    KK::play(*this, m_keys, note, velocityAtPoint(note, point.y - m_bounds.y));
}

void ZT_View_KeyboardV2::mouseDrag(const vec2& point, uint32_t modifiers) {
    glide(point);
}

void ZT_View_KeyboardV2::mouseUp(const vec2& point, uint32_t modifiers) {
    if (m_controlMode == 1) KK::releaseSounding(*this, m_keys);
    glide(point);
}

void ZT_View_KeyboardV2::timer() {
    if (!isVisible(false)) return;
    if (m_keys.poll(*this)) redraw();
}

// --- Menus ---

void ZT_View_KeyboardV2::showScaleMenu(const vec2& point) {
    ZT_ParameterMenu menu(*this, point);
    if (!menu.isOpen()) return;
    for (int32_t k = 0; k < kScales; ++k)
        menu.action(k, kScaleTable[k].name, ZT_MenuItem::kCheckable);
    menu.separator();
    menu.action(kClearArgument, "Clear");
    menu.separator();
    menu.addParameterItems();
    menu.show();
}

bool ZT_View_KeyboardV2::createMenu(const vec2& point, bool standalone) {
    if (!ZT_EditMenuFrame::begin(*this, point, standalone)) return false;
    ZT_ViewControl::createMenu(point, false);
    m_viewMan->addMenuItem(0, 0, "-", nullptr, ZT_MenuItem::kSeparator, nullptr);
    m_viewMan->addMenuItem(0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, 1), "vertical",
                           nullptr, ZT_MenuItem::kCheckable, nullptr);
    m_viewMan->addMenuItem(
        0, ZT_ControlMenus::itemId(ZT_MenuCommand::Action, kNoteOffArgument), "NoteOffOnMouseUp",
        nullptr,
        ZT_MenuItem::kCheckable | (m_controlMode == 1 ? uint32_t{ZT_MenuItem::kChecked} : 0u),
        nullptr);
    return ZT_EditMenuFrame::end(*this, standalone);
}

bool ZT_View_KeyboardV2::menuCommand(const vec2& point, int32_t value, int32_t index,
                                     ZT_MenuItem* item) {
    if (item != nullptr && ZT_ControlMenus::itemCommand(item) == ZT_MenuCommand::Action) {
        const int32_t argument = ZT_ControlMenus::itemArgument(item);
        if (value == 0) {
            if (argument == kClearArgument) {
                sendMask(0);
                return true;
            }
            if (argument >= 0 && argument < kScales) {
                sendMask(scaleMask(argument, std::max(m_button, 0)));
                return true;
            }
        } else if (value == ZT_MenuValue::GuiEdit) {
            if (argument == kNoteOffArgument) {
                m_controlMode = m_controlMode == 0 ? 1 : 0;
                ZT_STD::printv("controlMode = %d", m_controlMode);
            }
            return true;
        }
    }
    return ZT_ViewControl::menuCommand(point, value, index, item);
}

// --- Script lines ---

void ZT_View_KeyboardV2::outputControl(FILE* file) {
    ZT_ViewControl::outputControl(file);
    ZT_ControlScriptKeys::write(*this, ScriptKeys::rows, m_name, file);
}

void ZT_View_KeyboardV2::setProperty(const char* name, int32_t index, const char* value) {
    ZT_ControlScriptKeys::read(*this, ScriptKeys::rows, name, value);
    ZT_ViewControl::setProperty(name, index, value);
    updateKeyGeometry();
    redraw();
}

// --- Painting ---

void ZT_View_KeyboardV2::draw(ZT_Context* context) {
    static const uint8_t kAllHeld[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const bool editing = isInEditMode();
    if (editing) updateKeyGeometry();
    const auto held = [&](int32_t note) {
        return note >= 0 && note < 128 &&
               (editing ? kAllHeld[note >> 3] != 0 : m_keys.isHeld(note));
    };
    const ZT_Rect b = m_bounds;
    if (ZT_Graphic* background = getGraphic(KK::kBackgroundImage)) {
        ZT_Rect r = b;
        background->paintSimple(context, &r, 0.0f);
    }
    float r = 1.0f, g = 0.0f, bl = 0.0f, a = 1.0f;
    if (ZT_Colour* quantize = getColour(3)) quantize->getRGBA(r, g, bl, a);
    const auto alphaOf = [this](int32_t note) {
        return m_velocityEffect * m_velocityAlpha[note] + (1.0f - m_velocityEffect);
    };
    for (int32_t n = 36; n <= m_keyCount + 34 && n < 128; ++n) {
        const int32_t pitch = n % 12;
        ZT_Graphic* image = getGraphic(KK::kFirstKeyImage + pitch);
        if (image == nullptr) continue;
        const bool black = KK::isBlack(pitch);
        ZT_Rect key = {b.x + static_cast<float>(n / 12 - 3) * m_octave + m_edge[pitch], b.y,
                       black ? m_black : m_white, image->getHeight() * m_scale};
        if (held(n)) image->paint(context, &key, nullptr, nullptr, 0.0f, 0.0f, alphaOf(n));
        if (n > 47) continue;
        m_buttons[pitch] = {key.x, key.y + key.h - key.w, key.w, key.w};
        if (!m_quantizeConnected) continue;
        vec2 centre = {key.x + key.w / 2.0f, key.y + key.h - key.w / 2.0f};
        if ((m_mask >> pitch) & 1) {
            context->setColourRGBA(r, g, bl, a);
            context->fillCircle(&centre, 5.0f);
        } else {
            context->setColourRGBA(r, g, bl, a / 2.0f);
            context->strokeCircle(&centre, 4.0f, 2.0f);
        }
    }
    const int32_t top = m_keyCount + 35;
    if (held(top))
        if (ZT_Graphic* topKey = getGraphic(KK::kTopKeyImage)) {
            ZT_Rect key = {b.x + static_cast<float>(top / 12 - 3) * m_octave +
                               static_cast<float>(KK::kWhiteIndex[top % 12]) * m_white,
                           b.y, topKey->getWidth() * m_scale, topKey->getHeight() * m_scale};
            topKey->paint(context, &key, nullptr, nullptr, 0.0f, 0.0f, alphaOf(top));
        }
}

void ZT_View_KeyboardV2::drawLockMark(ZT_Context* context, const ZT_Rect* rect) {
    if (!m_quantizeConnected) {
        ZT_ViewControl::drawLockMark(context, rect);
        return;
    }
    const float x = m_buttons[0].x, y = m_buttons[1].y + m_buttons[1].h;
    const ZT_Rect strip = {x, y, m_buttons[11].x + m_buttons[11].w - x, m_buttons[11].y - y};
    ZT_ViewControl::drawLockMark(context, &strip);
}
