// The one place where an Audio Unit instance gets its engine.
//
// Each instance of the music effect and of the music device owns one audio
// manager, made here with the plug-in id of its component (the component's
// subtype code), before the front end configures and engages it. Tests put
// a small test product in place of the product's engine with
// ZT_AU_setEngineMaker before they open instances.
//
// Thread contract: ZT_AU_newEngine runs where instances are opened (the
// host's main thread, under the process-wide open mutex);
// ZT_AU_setEngineMaker on the main thread while no instance is being opened.
#pragma once

#include <cstdint>

class ZT_AudioMan;

// Makes an engine, configured with its plug-in id, not yet engaged; the
// caller owns it. Never null (allocation failure throws).
typedef ZT_AudioMan* (*ZT_AUEngineMaker)(int32_t pluginID);

ZT_AudioMan* ZT_AU_newEngine(int32_t pluginID);

// Replaces the maker; null restores the product's.
void ZT_AU_setEngineMaker(ZT_AUEngineMaker maker);
