// ZT_ViewInstanceRecord: what the open editors of one product share in the
// process: how many use it, and the product's preference store. Found by
// the product short name (the process description's `sub`); the last view
// manager of the process destroys every record.
//
// Thread contract: main (GUI) thread; process-wide, not locked.
#pragma once

#include "ZT_View/ZT_PreferencesView.h"

#include <cstdint>
#include <memory>

struct ZT_ViewInstanceRecord {
    char name[32] = {};
    int32_t userCount = 0;
    std::unique_ptr<ZT_PreferencesView> preferences = std::make_unique<ZT_PreferencesView>();
};
