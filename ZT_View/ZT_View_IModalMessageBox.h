// ZT_View_IModalMessageBox: an in-editor question the view manager queues
// and shows one at a time from its frame timer. The message boxes (built
// from inline GUI scripts) implement it.
//
// Thread contract: main (GUI) thread.
#pragma once

class ZT_View_IModalMessageBox {
public:
    virtual ~ZT_View_IModalMessageBox() = default;
    // Builds the box; false: it is deleted without being shown.
    virtual bool init() = 0;
    virtual void show() = 0;
    // Answered: the tick deletes it and takes the next one.
    virtual bool isDone() = 0;
    // The answers its buttons give (the editor actions 'mmCC', 'mmAC' and
    // 'mmDC'), each followed by close (hidden and done); nothing here.
    virtual void onConfirmButtonClicked() {}
    virtual void onAbortButtonClicked() {}
    virtual void onDisagreeButtonClicked() {}
    virtual void close() {}
};
