// What the two data graphs share around their offscreen pictures: making
// the curve surface at the GUI scale, the alpha mask made from a graphic,
// the graph-mode menu (items "eco" .. "wind", command Action with arguments 50
// to 54) and reading a mode from its preference.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/Graphics/ZT_Geometry.h"

#include <cstdint>

class ZT_Context;
class ZT_Graphic;
class ZT_ViewControl;
class ZT_ViewMan;

namespace ZT_GraphSurfaces {

inline constexpr int32_t kModeArgumentBase = 50;

// A cleared surface of the control's size times the GUI scale, with that
// scale factor; null when none can be made.
ZT_Context* makeSurface(ZT_ViewMan* viewMan, float width, float height);

// Masks `surface` with `graphic` painted over (0, 0, width, height); the
// mask surface is kept in `mask` while it was made from this graphic at
// the surface's pixel size.
void applyAlphaMask(ZT_ViewMan* viewMan, ZT_Context* surface, ZT_Graphic* graphic, float width,
                    float height, ZT_Context*& mask, ZT_Graphic*& maskGraphic);

// The mode menu at `point` for `control`: the first `offered` names of
// `names` (ended by an empty one), `current` ticked.
void showModeMenu(ZT_ViewControl* control, ZT_ViewMan* viewMan, const vec2& point,
                  const char (*names)[32], int32_t offered, int32_t current);

// The index of the stored mode name of group:"Graph Mode" (id `key`), or
// `current` when none matches.
int32_t modeFromPreference(ZT_ViewMan* viewMan, const char* group, int32_t key,
                           const char (*names)[32], int32_t current);

}  // namespace ZT_GraphSurfaces
