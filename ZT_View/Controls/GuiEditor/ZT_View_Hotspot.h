// ZT_View_Hotspot ("Hotspot"): a marked spot of the interface for its
// documentation. A click writes, to the debug log, an HTML page in which
// every hotspot of the editor is a tooltip area over a picture of the
// clicked hotspot's parent: the page's head and styles, then each
// hotspot's style, area and tip block, gathered by a broadcast
// (ZT_ViewMessage_HotspotHtml) so that hotspots anywhere in the editor
// answer. No closing body or html line is written: the page is pasted
// into a longer one.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"

class ZT_View_Hotspot : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "Hotspot";
    // Where the page's pictures live on the maker's site.
    static constexpr const char* kImageFolder = "https://vorn.example/pulsemire/images/";

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_Hotspot(ZT_ViewMan* viewMan, const ZT_Rect* bounds);

    // ZT_ViewMessage_HotspotHtml writes this hotspot's lines; every other
    // message goes to the base (which keeps the hotspot in saved scripts
    // and forgets a host that goes away).
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    const char* getTypeName() const override { return kTypeName; }
    // Writes the page and takes the press.
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void draw(ZT_Context* context) override;

    // The whole page, as a click writes it.
    void writeImageMap();

private:
    // This hotspot's lines for part `part` (0 style, 1 area, 2 tip block).
    void writePart(int32_t part);
};
