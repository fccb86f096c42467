// ZT_ViewInstanceRecord: what the open editors of one product share in the
// process: how many use it, and the product's preference store. Found by
// the product short name (the process description's `sub`); the last view
// manager of the process destroys every record and store.
//
// Thread contract: main (GUI) thread; process-wide, not locked.
#pragma once

#include <cstdint>

class ZT_PreferencesView;

struct ZT_ViewInstanceRecord {
    char name[32] = {};
    int32_t userCount = 0;
    // The store in the process's table; null when the table was full.
    ZT_PreferencesView* view = nullptr;
};
