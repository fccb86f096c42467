// ZT_LayoutClient: an object that lays itself out before the platform view
// draws (the platform calls every client of the view manager first).
//
// Thread contract: main (GUI) thread.
#pragma once

class ZT_LayoutClient {
public:
    virtual void layout() = 0;

protected:
    ~ZT_LayoutClient() = default;
};
