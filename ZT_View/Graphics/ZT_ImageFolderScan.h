// The image folder scan of the platform view managers: every PNG of an
// "Images" folder becomes a graphic of the view manager, and every
// sub-folder of "Animations" or "Stickers" one multi-frame graphic whose
// frames are its PNG files.
//
// Depth 1 is the folder itself. Its sub-folders give the files below them
// the graphic path of their name ("Controls", "Panes", ...; 0 for other
// names), which stays in force for the files that follow in the walk (it
// is not restored when a sub-folder ends). A sub-folder of "Animations"
// (path 4) or "Stickers" (path 6) is a multi-frame graphic named after it
// (so "_rot%d" and "_LED" in the name take effect), and the files at depth
// 3 below it are its frames, kept sorted by name. Only the extensions
// ".png" and ".PNG" are images. Entries are visited in name order, so every
// machine numbers and orders the graphics alike.
//
// Folders come from users and skin makers: one that cannot be read is
// logged ("ERROR: can't read image folder %s - %s") and the scan goes on
// with the rest.
//
// Thread contract: main thread.
#pragma once

#include <cstdint>
#include <string>

class ZT_ViewMan;

// Scans `folder` into `viewMan`; `pathId` is the graphics' setup id (the
// theme number of a theme's images, 0 for the product's own).
void ZT_scanImageFolder(ZT_ViewMan& viewMan, const std::string& folder, int32_t pathId);
