/*
 * Stores colours as float RGBA, with hue, saturation and value beside them, and builds gradients
 * as trees in which a colour is the first stop and its child colours are the others. Stops may
 * stand in any order, since sampling searches them by location. The two colour models are not kept
 * in step automatically: updateHSV must follow a change of RGB before shiftHSV is used, and
 * updateRGB must follow to make the shift visible. Stored channels are mostly unclamped; the
 * methods that produce pixels clamp them and premultiply by alpha.
 */
#include "ZT_View/Graphics/ZT_Colour.h"

#include "ZT_View/Graphics/ZT_PixelMath.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <cmath>
#include <cstring>

using ZT_Graphics::clampUnit;
using ZT_Graphics::truncToInt;

namespace {

// One process-wide counter numbers the automatic names of colours and
// gradients alike; every construction for a view manager takes one number,
// named or not (main thread only, like every GUI object).
int s_colourCounter = 0;

constexpr int32_t kMessageWriteDefinitions = 39;

}  // namespace

// Belongs to no view manager and takes neither an object number nor one from the name counter,
// which suits short-lived values such as the sample in getGradientPixel.
ZT_Colour::ZT_Colour() : ZT_GuiObject(nullptr) {
    ZT_STD::copyName(m_name, "plain colour");
}

// The exact, case-sensitive name "GRADIENT" is a request rather than a name: the colour gets an
// automatic name such as "Gradient 7". A null name gives "Colour 7".
ZT_Colour::ZT_Colour(ZT_ViewMan* viewMan, const char* name) : ZT_GuiObject(viewMan) {
    bool gradient = name != nullptr && std::strcmp(name, "GRADIENT") == 0;
    initForViewMan(viewMan, gradient ? nullptr : name, gradient ? "Gradient" : "Colour");
}

ZT_Colour::ZT_Colour(ZT_ViewMan* viewMan, const char* name, uint32_t rgba) : ZT_GuiObject(viewMan) {
    initForViewMan(viewMan, name, "Colour");
    setRGBA32(rgba);
}

// Deep copy: the elements are copied recursively through this constructor, but the colours
// following the source are not. The source must not be null. Names longer than the buffer are cut
// off, and hue, saturation and value are not taken over.
ZT_Colour::ZT_Colour(const ZT_Colour* source, ZT_ViewMan* viewMan) : ZT_GuiObject(viewMan) {
    m_typeMask |= kFlagColour;
    m_objectNumber = viewMan ? viewMan->nextObjectNumber() : 0;
    char name[64];
    std::snprintf(name, sizeof name, "Copy of %s", source->m_name);
    setName(name);
    ZT_STD::printv("created %s", m_name);
    copyRGBA(source);
    m_location = source->m_location;
    m_isElement = source->m_isElement;
    for (const ZT_Colour* e = source->getFirstChild(); e != nullptr; e = e->getNext())
        add(new ZT_Colour(e, viewMan));
}

// Shared by the constructors that take a name. The counter advances even when a name is given, so
// automatic numbers have gaps. Only automatic names are checked against the view manager's
// colours; a given name is used as it is, and without a view manager there is no check.
void ZT_Colour::initForViewMan(ZT_ViewMan* viewMan, const char* name, const char* automaticBase) {
    m_typeMask |= kFlagColour;
    m_objectNumber = viewMan ? viewMan->nextObjectNumber() : 0;
    int number = s_colourCounter++;
    if (name != nullptr) {
        setName(name);
        return;
    }
    char candidate[64];
    std::snprintf(candidate, sizeof candidate, "%s %d", automaticBase, number);
    // The shared counter's number may be taken (by a script colour of that
    // name); then the first free "<base> 1", "<base> 2", ... is used.
    for (int n = 1; viewMan != nullptr && viewMan->getColour(candidate) != nullptr; ++n) {
        ZT_STD::printv("Colour '%s' already exists!", candidate);
        std::snprintf(candidate, sizeof candidate, "%s %d", automaticBase, n);
    }
    setName(candidate);
}

// The elements and the following colours die in ZT_Tree's destructor
// (the chain iteratively: a long colour list must not recurse per colour).
ZT_Colour::~ZT_Colour() = default;

// For the definitions message, data must be a FILE*, as it is cast unchecked; null is tolerated by
// outputProperties. The message ends here whether or not the colour is persistent, and does not
// reach the base class.
void ZT_Colour::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id == kMessageWriteDefinitions) {
        if (isPersistent()) outputProperties(static_cast<FILE*>(data));
        return;
    }
    ZT_GuiObject::receiveMessage(sender, id, argument, data);
}

// Unlike the links below, the parent may be an object of another type, so the cast is checked and
// yields null for it.
ZT_Colour* ZT_Colour::getParent() const {
    return dynamic_cast<ZT_Colour*>(m_parent);
}

// Only colours are linked below and after a colour (add and addSibling).
ZT_Colour* ZT_Colour::getFirstChild() const {
    return static_cast<ZT_Colour*>(m_firstChild);
}

ZT_Colour* ZT_Colour::getNext() const {
    return static_cast<ZT_Colour*>(m_nextSibling);
}

// A refused child is neither linked nor deleted, so it stays with the caller. Only the head of the
// chain is tested; the static_cast in the loop relies on everything after it being a colour, which
// addSibling upholds.
void ZT_Colour::add(ZT_Tree* child) {
    if (child == nullptr) return;
    if (dynamic_cast<ZT_Colour*>(child) == nullptr) {
        ZT_STD::printv("ZT_Colour::add: only colours are elements of a colour, call ignored");
        return;
    }
    ZT_GuiObject::add(child);
    // The whole chain handed in becomes elements of this colour.
    for (ZT_Tree* c = child; c != nullptr; c = c->getNextSibling())
        static_cast<ZT_Colour*>(c)->m_parent = this;
}

// The newcomers take this colour's parent, so a stop appended after an element belongs to the same
// gradient. After a top-level colour that parent may be null or no colour at all.
void ZT_Colour::addSibling(ZT_Tree* sibling) {
    if (sibling == nullptr) return;
    if (dynamic_cast<ZT_Colour*>(sibling) == nullptr) {
        ZT_STD::printv("ZT_Colour::addSibling: only colours follow a colour, call ignored");
        return;
    }
    ZT_GuiObject::addSibling(sibling);
    for (ZT_Tree* c = sibling; c != nullptr; c = c->getNextSibling())
        static_cast<ZT_Colour*>(c)->m_parent = m_parent;
}

// Index 0 is the colour itself and 1 its first child; for 3 the loop steps twice, to the third
// child. Negative indices and those past the end give null.
ZT_Colour* ZT_Colour::getElement(int i) {
    if (i == 0) return this;
    ZT_Colour* c = getFirstChild();
    for (int k = 1; c != nullptr && k < i; ++k) c = c->getNext();
    return i > 0 ? c : nullptr;
}

// Finds the nearest stops on either side of the position and interpolates all four channels
// linearly. With stops at 0, 0.5 and 1, position 0.25 lies between the first two with t = 0.5. A
// colour that is no gradient is simply copied.
void ZT_Colour::setFromGradient(const ZT_Colour* g, float position) {
    if (!g->isGradient()) {
        copyRGBA(g);
        return;
    }
    // No upper clamp; NaN counts as 0.
    float p = position > 0.0f ? position : 0.0f;
    float lowerLoc = 0.0f, upperLoc = 1.0f;
    const ZT_Colour* lower = g;
    const ZT_Colour* upper = g;
    // Visits g first, then its children. The next sibling of g itself is not followed, since it is
    // another colour of the list and not a stop.
    for (const ZT_Colour* e = g; e != nullptr; e = (e == g) ? g->getFirstChild() : e->getNext()) {
        float loc = e->m_location;
        // Of equal locations the first is the lower stop, the last the upper.
        if (p >= loc && loc > lowerLoc) {
            lowerLoc = loc;
            lower = e;
        }
        if (loc >= p && loc <= upperLoc) {
            upperLoc = loc;
            upper = e;
        }
    }
    // A side where no stop was found still points to g with the default bound 0 or 1. Using the
    // other side's stop for both makes the colour flat beyond the outer stops: with stops at 0.2
    // and 0.8, position 0.9 takes the colour at 0.8 whatever t is.
    if (upper->m_location != upperLoc) upper = lower;
    if (lower->m_location != lowerLoc) lower = upper;
    // Equal bounds mean the position is exactly on a stop, or past a last stop at 1. Choosing 1
    // avoids dividing by zero and, where two stops share a location, takes the later one.
    float t = (upperLoc == lowerLoc) ? 1.0f : (p - lowerLoc) / (upperLoc - lowerLoc);
    float r = lower->m_red + t * (upper->m_red - lower->m_red);
    float gr = lower->m_green + t * (upper->m_green - lower->m_green);
    float b = lower->m_blue + t * (upper->m_blue - lower->m_blue);
    float a = lower->m_alpha + t * (upper->m_alpha - lower->m_alpha);
    m_red = r;
    m_green = gr;
    m_blue = b;
    m_alpha = a;
}

// Expects premultiplied bytes: (64, 0, 0, 128) becomes red 0.5 at alpha 0.5.
void ZT_Colour::setFromPixel(const uint8_t pixel[4]) {
    setRGBA8(pixel[0], pixel[1], pixel[2], pixel[3]);
    unpremultiply();
}

void ZT_Colour::getGradientPixel(float position, uint8_t pixel[4]) const {
    ZT_Colour sample;
    sample.setFromGradient(this, position);
    // The exact product alpha * 255, not its truncation (that is the
    // difference from getPremultipliedPixel).
    float a = clampUnit(sample.m_alpha) * 255.0f;
    pixel[0] = static_cast<uint8_t>(truncToInt(clampUnit(sample.m_red) * a));
    pixel[1] = static_cast<uint8_t>(truncToInt(clampUnit(sample.m_green) * a));
    pixel[2] = static_cast<uint8_t>(truncToInt(clampUnit(sample.m_blue) * a));
    pixel[3] = static_cast<uint8_t>(truncToInt(a));
}

// Alpha is truncated to its byte first and the channels are scaled by that byte, so none exceeds
// it. Red 0.7 at alpha 0.5 gives 88 here, from 0.7 * 127, but 89 in getGradientPixel, from 0.7 *
// 127.5.
void ZT_Colour::getPremultipliedPixel(uint8_t pixel[4]) const {
    int alpha = truncToInt(clampUnit(m_alpha) * 255.0f);
    float a = static_cast<float>(alpha);
    pixel[0] = static_cast<uint8_t>(truncToInt(clampUnit(m_red) * a));
    pixel[1] = static_cast<uint8_t>(truncToInt(clampUnit(m_green) * a));
    pixel[2] = static_cast<uint8_t>(truncToInt(clampUnit(m_blue) * a));
    pixel[3] = static_cast<uint8_t>(alpha);
}

// Hue is in degrees from 0 up to 360, found from the largest channel and the difference of the
// other two. (0.5, 1, 0) gives 2 - 0.5 = 1.5 sectors, or 90 degrees; (1, 0, 0.5) gives -30, which
// wraps to 330.
void ZT_Colour::updateHSV() {
    float r = m_red, g = m_green, b = m_blue;
    float max = std::fmax(r, std::fmax(g, b));
    float min = std::fmin(r, std::fmin(g, b));
    float delta = max - min;
    m_value = max;
    if (!(max > 0.0f)) {
        m_saturation = 0.0f;
        m_hue = 0.0f;
        return;
    }
    m_saturation = delta / max;
    if (delta == 0.0f) {
        m_hue = 0.0f;  // a grey has no hue
        return;
    }
    float h;
    if (r >= max)
        h = (g - b) / delta;
    else if (g >= max)
        h = 2.0f + (b - r) / delta;
    else
        h = 4.0f + (r - g) / delta;
    h *= 60.0f;
    if (h < 0.0f) h += 360.0f;
    m_hue = h;
}

// Hue 90 at full saturation and value gives sector 1 with f = 0.5, hence (0.5, 1, 0), the reverse
// of updateHSV. Negative saturation is raised to 0 in the stored field too; a hue of 360 or more
// counts as 0.
void ZT_Colour::updateRGB() {
    if (m_saturation < 0.0f) m_saturation = 0.0f;
    float s = m_saturation, v = m_value;
    float h = (m_hue >= 360.0f) ? 0.0f : m_hue / 60.0f;
    float whole = std::trunc(h);
    // Converting a float outside int's range is undefined, so huge values and NaN become -1 and
    // fall to the last sector.
    int i = (whole > -1e6f && whole < 1e6f) ? static_cast<int>(whole) : -1;
    float f = h - whole;
    float p = (1.0f - s) * v;
    float q = (1.0f - s * f) * v;
    float t = (1.0f - s * (1.0f - f)) * v;
    // Sectors 0..4 of the hue circle; any other (5, or a negative hue) the last.
    const float sector[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    const float* rgb = sector[(i >= 0 && i <= 4) ? i : 5];
    m_red = rgb[0];
    m_green = rgb[1];
    m_blue = rgb[2];
}

// Changes only hue, saturation and value; the RGB channels stay as they were until updateRGB. Hue
// wraps by a single turn, 350 + 20 becoming 10, so the shift must stay within one turn either way.
void ZT_Colour::shiftHSV(float dHue, float dSaturation, float dValue) {
    float h = m_hue + dHue;
    if (h < 0.0f)
        h += 360.0f;
    else if (h >= 360.0f)
        h -= 360.0f;
    m_hue = h;
    m_saturation = std::fmin(1.0f, std::fmax(0.0f, m_saturation + dSaturation));
    m_value = std::fmin(1.0f, std::fmax(0.0f, m_value + dValue));
}

// Only the four channels are taken: name, location, elements and the stored hue, saturation and
// value stay as they are.
void ZT_Colour::copyRGBA(const ZT_Colour* from) {
    m_red = from->m_red;
    m_green = from->m_green;
    m_blue = from->m_blue;
    m_alpha = from->m_alpha;
}

// The tint is scaled to this colour's length as an RGB vector, which keeps the brightness, then
// mixed in by the tint's alpha. Grey 0.5 under opaque red becomes (0.866, 0, 0). This colour's own
// alpha is left alone.
void ZT_Colour::applyTint(const ZT_Colour* tint) {
    float nC = std::sqrt(m_red * m_red + m_green * m_green + m_blue * m_blue);
    float nT = std::sqrt(tint->m_red * tint->m_red + tint->m_green * tint->m_green +
                         tint->m_blue * tint->m_blue);
    // A black tint has no length to scale, so it is used as it is and the colour fades towards
    // black.
    float k = (nT == 0.0f) ? 1.0f : nC / nT;
    float ta = tint->m_alpha;
    float r = tint->m_red * k * ta + m_red * (1.0f - ta);
    float g = tint->m_green * k * ta + m_green * (1.0f - ta);
    float b = tint->m_blue * k * ta + m_blue * (1.0f - ta);
    // Matching lengths can push a channel past 1: white under opaque red reaches 1.73.
    m_red = r > 1.0f ? 1.0f : r;
    m_green = g > 1.0f ? 1.0f : g;
    m_blue = b > 1.0f ? 1.0f : b;
}

// Red is in the top byte and alpha in the lowest: 0xFF800040 is red 1, green 0.502, blue 0, alpha
// 0.251.
void ZT_Colour::setRGBA32(uint32_t v) {
    m_red = static_cast<float>(v >> 24) / 255.0f;
    m_green = static_cast<float>((v >> 16) & 0xFF) / 255.0f;
    m_blue = static_cast<float>((v >> 8) & 0xFF) / 255.0f;
    m_alpha = static_cast<float>(v & 0xFF) / 255.0f;
}

// The mask wraps out-of-range values instead of clamping them: 256 becomes 0 and -1 becomes 255.
void ZT_Colour::setRGBA8(int r, int g, int b, int a) {
    m_red = static_cast<float>(r & 0xFF) / 255.0f;
    m_green = static_cast<float>(g & 0xFF) / 255.0f;
    m_blue = static_cast<float>(b & 0xFF) / 255.0f;
    m_alpha = static_cast<float>(a & 0xFF) / 255.0f;
}

void ZT_Colour::setRGBA(float r, float g, float b, float a) {
    m_red = r;
    m_green = g;
    m_blue = b;
    m_alpha = a;
}

void ZT_Colour::getRGBA(float& r, float& g, float& b, float& a) const {
    r = m_red;
    g = m_green;
    b = m_blue;
    a = m_alpha;
}

void ZT_Colour::unpremultiply() {
    if (m_alpha == 0.0f) {
        // Fully transparent: there is no colour to recover, and 0/0 would
        // leave NaN channels behind.
        m_red = m_green = m_blue = 0.0f;
        return;
    }
    // Nothing is clamped, so a channel larger than alpha ends up above 1.
    m_red /= m_alpha;
    m_green /= m_alpha;
    m_blue /= m_alpha;
}

// Recurses to the first child and from there along the elements, so a whole gradient fades
// together. The m_isElement test stops a top-level colour from fading the next colour in its list;
// called on an element, it also fades those after it.
void ZT_Colour::multiplyAlpha(float factor) {
    m_alpha *= factor;
    if (getFirstChild() != nullptr) getFirstChild()->multiplyAlpha(factor);
    if (m_isElement && getNext() != nullptr) getNext()->multiplyAlpha(factor);
}

// Channels must lie within 0 to 1: they are truncated, not clamped, and the parts are added, so a
// larger value would carry into the neighbouring byte.
uint32_t ZT_Colour::getScriptValue() const {
    auto part = [](float channel) { return static_cast<uint32_t>(truncToInt(channel * 255.0f)); };
    return (part(m_red) << 24) + (part(m_green) << 16) + (part(m_blue) << 8) + part(m_alpha);
}

// Writes this colour alone, not its elements; an element's record refers to its parent by name.
// The value has no leading zeros, so opaque black is written as 'ff', and a location of 0 is left
// out for colours that are not elements.
void ZT_Colour::outputProperties(FILE* file) const {
    if (file == nullptr) return;
    unsigned value = getScriptValue();
    if (m_isElement) {
        std::fprintf(file, "\n\nCOL_ELEMENT name='%s' parent='%s' rgba='%x' location='%f'", m_name,
                     getParent() != nullptr ? getParent()->getName() : "", value,
                     static_cast<double>(m_location));
    } else if (m_location == 0.0f) {
        std::fprintf(file, "\n\nCOLOUR name='%s' rgba='%x'", m_name, value);
    } else {
        std::fprintf(file, "\n\nCOLOUR name='%s' rgba='%x' location='%f'", m_name, value,
                     static_cast<double>(m_location));
    }
}

// With siblings, only the one following colour and its elements are examined, not the rest of the
// chain.
bool ZT_Colour::hasTransparency(bool withSiblings) const {
    if (m_alpha < 1.0f) return true;
    if (withSiblings && getNext() != nullptr && getNext()->hasTransparency(false)) return true;
    // Every element of a gradient counts: a pane that trusts an opaque
    // answer skips repainting what lies beneath it.
    for (const ZT_Colour* e = getFirstChild(); e != nullptr; e = e->getNext())
        if (e->hasTransparency(false)) return true;
    return false;
}
