#include "ZT_View/Controls/ZT_EngineMenu.h"

#include "Platform/ZT_ProcessLifetime.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// Addresses of the records alive now. Kept as numbers: a block's bytes are
// compared with them, never used as a pointer before they match one.
struct LiveEngineMenus {
    std::mutex mutex;
    std::unordered_set<std::uintptr_t> addresses;
};

// A process-wide object (ZT_ProcessLifetime.h): an engine's records that
// go after the module's static destructors (a host exiting with the
// instance open) still leave it. A record of static storage makes it
// while the record itself is made, and so goes before it.
LiveEngineMenus& liveEngineMenus() {
    static ZT_Platform::ProcessObject<LiveEngineMenus> live;
    return *live;
}

}  // namespace

ZT_EngineMenuRecord::ZT_EngineMenuRecord() {
    LiveEngineMenus& live = liveEngineMenus();
    const std::lock_guard<std::mutex> lock(live.mutex);
    live.addresses.insert(reinterpret_cast<std::uintptr_t>(this));
}

ZT_EngineMenuRecord::~ZT_EngineMenuRecord() {
    LiveEngineMenus& live = liveEngineMenus();
    const std::lock_guard<std::mutex> lock(live.mutex);
    live.addresses.erase(reinterpret_cast<std::uintptr_t>(this));
}

std::unique_ptr<ZT_Menu::Menu> takeEngineMenu(ZT_View_Interface* door,
                                              const ZT_parameter* parameter) {
    if (door == nullptr || parameter == nullptr || (parameter->type & 0x804) == 0) return nullptr;
    if (!(parameter->maxValue >= float(sizeof(std::uintptr_t)))) return nullptr;
    const void* block = door->getParameterValue(parameter->ParamID);
    if (block == nullptr) return nullptr;
    std::uintptr_t address = 0;
    std::memcpy(&address, block, sizeof address);
    if (address == 0) return nullptr;
    LiveEngineMenus& live = liveEngineMenus();
    const std::lock_guard<std::mutex> lock(live.mutex);
    if (live.addresses.count(address) == 0) {
        ZT_STD::printv("ALERT: the menu block of %s names no menu record of this process; ignored",
                       parameter->longName);
        return nullptr;
    }
    auto* record = reinterpret_cast<ZT_EngineMenuRecord*>(address);
    if (record->pending == 0) return nullptr;
    record->pending = 0;
    return record->menu.takeAll();
}
