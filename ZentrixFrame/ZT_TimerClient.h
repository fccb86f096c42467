// ZT_TimerClient: an object the editor's frame timer drives. It lives here,
// below the editor and the file layer, because preset list models, preset
// databases and archive receivers (the file layer) are clients as well as
// views.
//
// Thread contract: tick runs on the main thread, once per tick of the view
// manager the client is registered with.
#pragma once

#include <chrono>

class ZT_TimerClient {
public:
    // One tick at `now`, the tick's reading of the steady clock (what a
    // client does every so often counts time with it: ZT_TickPeriod.h);
    // false takes the client off the list after this tick.
    virtual bool tick(std::chrono::steady_clock::time_point now) = 0;

protected:
    ~ZT_TimerClient() = default;
};
