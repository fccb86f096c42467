// ZT_TimerClient: an object the editor's frame timer drives. It lives here,
// below the editor and the file layer, because preset list models, preset
// databases and archive receivers (the file layer) are clients as well as
// views.
//
// Thread contract: tick runs on the main thread, once per tick of the view
// manager the client is registered with.
#pragma once

class ZT_TimerClient {
public:
    // One tick; false takes the client off the list after this tick.
    virtual bool tick() = 0;

protected:
    ~ZT_TimerClient() = default;
};
