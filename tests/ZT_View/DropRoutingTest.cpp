// Drag sessions and the view manager's side of drag and drop and of the
// clipboard, without a window: the session's info and reset, dropped files
// as typed items, which receiver hears of a drag, and the clipboard text the
// engine asks for.
#include "ZT_Files/ZT_Clipboard.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "tests/ZentrixFrame/LogCapture.h"
#include "tests/support/TestViewMan.h"
#include "tests/support/ViewTestControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ZT_Test::TestControl;
using ZT_Test::TestViewMan;

TEST(DragSession, AffectedItemsInfoTextAndReset) {
    ZT_Clipboard::Item promise = ZT_Clipboard::Item::withPromiser(ZT_Clipboard::kPatch, nullptr);
    ZT_Clipboard::Item files =
        ZT_Clipboard::Item::withPaths(ZT_Clipboard::kPatch, {"/a", "/b", "/c"});
    // An item with paths counts once per path and a promised item counts as one, even with a null
    // promiser: 1 + 3 = 4.
    EXPECT_EQ(ZT_Clipboard::countAffectedItems({promise, files}), 4);
    EXPECT_EQ(ZT_Clipboard::countAffectedItems({}), 0);

    // The core raises mInfoTextUpdated when the shown text needs a refresh. The test lowers it by
    // hand before each step, so that each check sees the effect of one call.
    ZT_DragDrop::SessionCore core;
    ZT_DragDrop::Info info;
    info.mMessage = "Copy to %1";
    info.mMessageArg = "Bass";
    core.setInfo(info);
    EXPECT_TRUE(core.mInfoTextUpdated);
    core.mInfoTextUpdated = false;
    info.mMessageArg = "Lead";  // same message, new argument
    core.setInfo(info);
    EXPECT_TRUE(core.mInfoTextUpdated);
    core.mInfoTextUpdated = false;
    // The argument stays "Lead" here, so the flag can come only from the message becoming empty.
    info.mMessage.clear();  // a change of message
    core.setInfo(info);
    EXPECT_TRUE(core.mInfoTextUpdated);
    core.mInfoTextUpdated = false;
    info.mMessageArg = "Pad";  // empty message, new argument: no change shown
    core.setInfo(info);
    EXPECT_FALSE(core.mInfoTextUpdated);

    // State, point, clipboard and message all get values that differ from a fresh session, so the
    // checks below show which of them reset() touches.
    core.mState = 2;
    core.mPointX = 12;
    core.mClipboard.items.push_back(files);
    info.mMessage = "Copy";
    core.setInfo(info);
    core.mInfoTextUpdated = false;
    core.reset();
    EXPECT_TRUE(core.mInfoTextUpdated);
    EXPECT_EQ(core.mInfo.mMessage, "Not Allowed");
    EXPECT_EQ(core.mState, 0);
    EXPECT_TRUE(core.mClipboard.items.empty());
    EXPECT_EQ(core.mPointX, 12);  // the points stay
    core.mInfoTextUpdated = false;
    // The message is the same before and after this second reset, yet the flag goes up again. Code
    // that reads the flag cannot take it as proof that the text differs.
    core.reset();  // "Not Allowed" is not empty
    EXPECT_TRUE(core.mInfoTextUpdated);
}

// A receiver control that records what it hears.
class DropRoutingReceiver : public TestControl, public ZT_DragDrop::Receiver {
public:
    // The receivers write to one shared list, which they do not own, so the order of calls across
    // two receivers can be checked, not just the order within one.
    DropRoutingReceiver(ZT_ViewMan* vm, const ZT_Rect* b, std::vector<std::string>* log,
                        std::string tag)
        : TestControl(vm, b), m_log(log), m_tag(std::move(tag)) {}
    void prepareDrop(ZT_DragDrop::Session&) override { m_log->push_back(m_tag + " prepare"); }
    // The message carries the tag and the operation is a copy, so the value dragUpdated() returns
    // shows that a receiver was asked. The item count comes from the session's clipboard.
    ZT_DragDrop::Info getDropInfo(ZT_DragDrop::Session& s) override {
        m_log->push_back(m_tag + " info");
        ZT_DragDrop::Info info;
        info.mMessage = "Copy into " + m_tag;
        info.mOperation = ZT_Clipboard::kOperationCopy;
        info.mAffectedItems = ZT_Clipboard::countAffectedItems(s.mClipboard.items);
        return info;
    }
    void dragExited(ZT_DragDrop::Session&) override { m_log->push_back(m_tag + " exit"); }
    bool drop(ZT_DragDrop::Session&) override {
        m_log->push_back(m_tag + " drop");
        return true;
    }

private:
    std::vector<std::string>* m_log;
    std::string m_tag;
};

// Three areas of 100 x 100 lie side by side: x = 50 hits receiver A, 150 receiver B, and 250 a
// plain control that receives nothing. The log capture is declared before the rig, so it is in
// place while the editor opens and closes.
struct DropRoutingEditor {
    ZT_Test::LogCapture log;
    ZT_Test::ViewRig rig;
    TestViewMan* vm = nullptr;
    std::vector<std::string> heard;
    DropRoutingEditor() {
        vm = &rig.open([this](TestViewMan& v, ZT_ViewControl* root) {
            const ZT_Rect a = {0, 0, 100, 100}, b = {100, 0, 100, 100}, c = {200, 0, 100, 100};
            root->addControl(new DropRoutingReceiver(&v, &a, &heard, "A"),
                             ZT_ViewControl::kAllLayers, false);
            root->addControl(new DropRoutingReceiver(&v, &b, &heard, "B"),
                             ZT_ViewControl::kAllLayers, false);
            root->addControl(TestControl::make(v, c), ZT_ViewControl::kAllLayers, false);
        });
    }
    // Places the drag point and reports the move. The result is the operation of the receiver
    // under the point, or 0 where there is none.
    int32_t moveTo(ZT_DragDrop::Session& s, float x, float y) {
        s.mPointX = x;
        s.mPointY = y;
        return vm->dragUpdated(s);
    }
};

TEST(DropRouting, ReceiversHearEnterExitAndInfoInOrder) {
    DropRoutingEditor e;
    ZT_DragDrop::Session s;
    EXPECT_EQ(e.moveTo(s, 50, 50), ZT_Clipboard::kOperationCopy);
    EXPECT_EQ(e.moveTo(s, 60, 50), ZT_Clipboard::kOperationCopy);  // the same one: info only
    // Crossing from A to B must tell A that the drag left before B is prepared, and B is prepared
    // before it is asked for its info.
    EXPECT_EQ(e.moveTo(s, 150, 50), ZT_Clipboard::kOperationCopy);
    EXPECT_EQ(e.moveTo(s, 250, 50), 0);  // no receiver there
    EXPECT_EQ(s.mInfo.mMessage, "Not Allowed");
    EXPECT_EQ(e.heard, (std::vector<std::string>{"A prepare", "A info", "A info", "A exit",
                                                 "B prepare", "B info", "B exit"}));
    // The drag has just left B for the plain control, so it has to enter B again before the drop.
    e.heard.clear();
    e.moveTo(s, 150, 50);
    s.mPointX = 150;
    // The result is what the receiver's drop() returned, which is true here. At x = 250 nothing
    // takes the drop and the result is false.
    EXPECT_TRUE(e.vm->performDrop(s));
    s.mPointX = 250;
    EXPECT_FALSE(e.vm->performDrop(s));
    // Leaving: the receiver is told, the info emptied, the items counted.
    s.mClipboard.items = {ZT_Clipboard::Item::withPaths(ZT_Clipboard::kPatch, {"/1", "/2", "/3"}),
                          ZT_Clipboard::Item::withPaths(ZT_Clipboard::kTuning, {"/4", "/5"})};
    s.mPointX = 150;
    // Brings the drag back over B, so that there is a current receiver for dragExited() to tell;
    // the calls this makes are then cleared.
    e.moveTo(s, 150, 50);
    e.heard.clear();
    s.mInfoTextUpdated = false;
    e.vm->dragExited(s);
    EXPECT_EQ(e.heard, (std::vector<std::string>{"B exit"}));
    // 3 patches and 2 tunings make 5. Unlike a move onto a control without a receiver, leaving the
    // editor gives an empty message, not "Not Allowed".
    EXPECT_EQ(s.mInfo.mAffectedItems, 5);
    EXPECT_EQ(s.mInfo.mOperation, 0);
    EXPECT_TRUE(s.mInfo.mMessage.empty());
    EXPECT_TRUE(s.mInfoTextUpdated);
}

TEST(DropRouting, DroppedFilesBecomeOneItemPerTypeProductAndModule) {
    DropRoutingEditor e;
    ZT_Test::TempDir dir;
    // The two header lines supply the module type and the product that are read back from the item
    // below. Files that agree in both and in content type share one item.
    const std::string header = "#cm=main\n#ZT=TestProduct\n";
    const std::string a = dir.write("a.vpt", header).string();
    const std::string b = dir.write("b.vpt", header).string();
    const std::string tuning = dir.write("scale.tun", "x").string();
    const std::string c = dir.write("c.vpt", header).string();
    const std::string unknown = dir.write("notes.txt", "x").string();
    ZT_Clipboard::Clipboard clipboard;
    // The tuning and the unknown file stand between b and c, so c has to join the item begun by a,
    // not just the item before it. The unknown type adds no item.
    e.vm->addFilesToClipboard({a, b, tuning, unknown, c}, clipboard);
    ASSERT_EQ(clipboard.items.size(), 2u);
    EXPECT_EQ(clipboard.items[0].paths, (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(clipboard.items[0].contentType, ZT_Clipboard::kPatch);
    EXPECT_EQ(clipboard.items[0].getString("Product"), std::string("TestProduct"));
    EXPECT_EQ(clipboard.items[0].getString("ShortModuleType"), std::string("main"));
    EXPECT_EQ(clipboard.items[1].paths, (std::vector<std::string>{tuning}));
    EXPECT_EQ(clipboard.items[1].contentType, ZT_Clipboard::kTuning);
    const boost::any* source = clipboard.items[0].findUserData("DropSource");
    ASSERT_NE(source, nullptr);
    // any_cast to a value throws unless the stored type is exactly int32_t, so this checks the
    // type as well as the value.
    EXPECT_EQ(boost::any_cast<int32_t>(*source), 0);
}

TEST(DropRouting, ANewDialogReplacesTheOneHeldBefore) {
    DropRoutingEditor e;
    // Counts deletions in its destructor, which shows that the view manager owns the delegate it
    // is given.
    struct Counted : ZT_Dialog::Delegate {
        explicit Counted(int* d) : deleted(d) {}
        ~Counted() override { ++*deleted; }
        int* deleted;
    };
    int deleted = 0;
    e.vm->setDialog(new Counted(&deleted));
    e.vm->setDialog(new Counted(&deleted));
    EXPECT_EQ(deleted, 1);
    // Closing deletes the second delegate while the counter still exists: `deleted` is declared
    // after the editor and so goes out of scope before it.
    e.vm->closeDialog();
    EXPECT_EQ(deleted, 2);
}

// A door that keeps the bodies of the engine's messages.
struct DropRoutingDoor : ZT_Test::FakeViewInterface {
    std::vector<std::string> bodies;
    void sendInterComMessage(const char* addressee, const char* subject,
                             const char* body) override {
        // The base class still gets the call, because the count by addressee and subject at the
        // end of the test relies on its record.
        FakeViewInterface::sendInterComMessage(addressee, subject, body);
        // A null body is kept as an empty string, since building a std::string from a null pointer
        // is undefined.
        bodies.push_back(body != nullptr ? body : "");
    }
};

TEST(DropRouting, TheEngineGetsAtMost959BytesOfClipboardTextCutBetweenCharacters) {
    ZT_Test::LogCapture log;
    // Declared before the view manager, which is given its address, so the door is destroyed after
    // it.
    DropRoutingDoor door;
    TestViewMan vm(&door);
    const struct {
        std::string text;
        std::string sent;
        bool logged;
    } cases[] = {
        {std::string(959, 'a'), std::string(959, 'a'), false},
        {std::string(960, 'a'), std::string(959, 'a'), true},
        // 958 bytes and a two-byte character: the character does not fit.
        {std::string(958, 'a') + "\xC3\xA9", std::string(958, 'a'), true},
    };
    // In the last case the text is 958 + 2 = 960 bytes. A plain cut at 959 would leave the first
    // byte of the two-byte character on its own, so 958 bytes are sent.
    for (const auto& c : cases) {
        vm.copyToClipboard(c.text.c_str());
        // The log keeps growing over the cases. Searching from its present length keeps an earlier
        // case's warning from counting for this one.
        const size_t before = log.text().size();
        // (TestViewMan records the messages: the view manager's own handling.)
        vm.ZT_ViewMan::receiveCom("REQUEST_STRING_FROM_CLIPBOARD", "PresetBrowser");
        // back() on an empty vector is undefined, so the test stops here if nothing was sent.
        ASSERT_FALSE(door.bodies.empty());
        EXPECT_EQ(door.bodies.back(), c.sent);
        EXPECT_EQ(log.text().find("got more text from clipboard", before) != std::string::npos,
                  c.logged);
    }
    EXPECT_EQ(door.count("sendInterComMessage PresetBrowser STRING_FROM_CLIPBOARD_PASTED"), 3);
    // The opposite direction: here the body of the message is the text that goes to the clipboard.
    vm.ZT_ViewMan::receiveCom("COPY_STRING_TO_CLIPBOARD", "copied");
    EXPECT_EQ(vm.pasteFromClipboard(), "copied");
}

}  // namespace
