/*
 * Prints an HTML image map through ZT_STD::printv, put together from a fixed frame and lines that
 * hotspots add themselves. A press runs writeImageMap, which prints the frame and has the parent
 * broadcast one message three times, with part number 0, 1 and 2. Hotspots answer in
 * receiveMessage, which hands the number to writePart. The output is in order only because each
 * broadcast is answered before the next frame line is printed.
 */
#include "ZT_View/Controls/GuiEditor/ZT_View_Hotspot.h"

#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_Log.h"

namespace {

const char kHotspotGraphics[][32] = {"HotSpotBackground"};

}  // namespace

ZT_ViewControl* ZT_View_Hotspot::create(ZT_ViewMan* viewMan, const ZT_Rect* bounds) {
    auto* control = new ZT_View_Hotspot(viewMan, bounds);
    control->setFactory(&ZT_View_Hotspot::create);
    return control;
}

ZT_View_Hotspot::ZT_View_Hotspot(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    nameAfterType(kTypeName);
    declareSlots(0x1700, 0, nullptr, 0, nullptr, 0, nullptr, 1, kHotspotGraphics, false);
    // Slot 0 is declared before it is filled. Without a view manager or the default graphic it is
    // not filled here, and draw checks for null.
    if (viewMan != nullptr)
        if (ZT_Graphic* g = viewMan->getGraphic("defaultHotSpotBackground")) setGraphic(g, 0);
}

void ZT_View_Hotspot::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    // The argument is the part number, and the message stops here instead of going on to the base.
    if (id == ZT_ViewMessage_HotspotHtml) {
        writePart(argument);
        return;
    }
    ZT_ViewControl::receiveMessage(sender, id, argument, data);
}

bool ZT_View_Hotspot::mouseDown(const vec2& point, uint32_t modifiers) {
    writeImageMap();
    return true;
}

void ZT_View_Hotspot::writeImageMap() {
    ZT_ViewControl* parent = getParentControl();
    // Without a parent the hotspot's own box and name stand in for the picture, and no broadcast
    // is sent, so the page has a frame but no hotspot lines.
    const ZT_Rect& area = parent != nullptr ? parent->getBounds() : m_bounds;
    const ZT_Graphic* picture = parent != nullptr ? parent->getGraphic(0) : nullptr;
    const char* image = picture != nullptr ? picture->getName() : m_name;
    ZT_STD::printv("<HTML><HEAD></HEAD><BODY>");
    ZT_STD::printv("<style type=\"text/css\">");
    ZT_STD::printv(
        "DIV.image_map {display:block; width:%dpx; height:%dpx; background:url(%s%s.jpg); "
        "position:relative; margin:2px auto 2px auto;}",
        static_cast<int>(area.w), static_cast<int>(area.h), kImageFolder, image);
    ZT_STD::printv(
        "a.HotSpot { display:block;width: 24px; height: 24px; background:url(%sHotSpot.png); "
        "padding-top:2px; overflow:visible; }",
        kImageFolder);
    // Part 0 has to go out before the closing style tag, as it prints CSS rules; parts 1 and 2
    // print markup for the body.
    if (parent != nullptr)
        parent->sendMessage(ZT_ViewMask_All, ZT_ViewMessage_HotspotHtml, 0, nullptr);
    ZT_STD::printv("</style>");
    ZT_STD::printv("<DIV class=\"image_map\">");
    if (parent != nullptr)
        parent->sendMessage(ZT_ViewMask_All, ZT_ViewMessage_HotspotHtml, 1, nullptr);
    ZT_STD::printv("</DIV>");
    if (parent != nullptr)
        parent->sendMessage(ZT_ViewMask_All, ZT_ViewMessage_HotspotHtml, 2, nullptr);
}

void ZT_View_Hotspot::writePart(int32_t part) {
    // Offsets are taken from this hotspot's own parent, not from the clicked one's: x 130 in a
    // parent at x 100 gives left 30. The casts drop fractions.
    const ZT_ViewControl* parent = getParentControl();
    const float left = parent != nullptr ? m_bounds.x - parent->getBounds().x : m_bounds.x;
    const float top = parent != nullptr ? m_bounds.y - parent->getBounds().y : m_bounds.y;
    switch (part) {
        case 0:
            ZT_STD::printv(
                "#hotspot_%s { display:block; left: %dpx; top: %dpx; width: %dpx; height: %dpx; "
                "padding-top:2px; overflow:hidden; position:absolute;}",
                m_name, static_cast<int>(left), static_cast<int>(top), static_cast<int>(m_bounds.w),
                static_cast<int>(m_bounds.h));
            break;
        case 1:
            // The id matches the rule from part 0 and tipContainer_ matches the block from part 2,
            // so all three must build their ids from the same m_name.
            ZT_STD::printv(
                "\t<DIV id=\"hotspot_%s\"><a class=\"HotSpot\" "
                "rel=\"{content:'tipContainer_%s',position:-1}\"></a></DIV>",
                m_name, m_name);
            break;
        case 2:
            ZT_STD::printv("\t<DIV id=\"tipContainer_%s\" class=\"tipContainer\">", m_name);
            ZT_STD::printv("\t\t<H3>%s</H3>", m_name);
            ZT_STD::printv("\t\tsome text about %s", m_name);
            ZT_STD::printv("\t</DIV>");
            break;
        default:
            break;
    }
}

void ZT_View_Hotspot::draw(ZT_Context* context) {
    ZT_Rect r = m_bounds;
    if (ZT_Graphic* g = getGraphic(0)) g->paintSimple(context, &r, 0.0f);
}
