// The GUI object base: names, the built-in and persistent flags over trees
// and sibling chains, and the reply message through the editor's host.
#include <gtest/gtest.h>

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/ControlBase/ZT_GuiObject.h"
#include "ZT_View/ViewMan/ZT_Headless_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "tests/ZentrixFrame/LogCapture.h"

#include <string>
#include <vector>

namespace {

// Collects what reaches it.
class GuiObjectProbe : public ZT_GuiObject {
public:
    GuiObjectProbe() : ZT_GuiObject(nullptr) {}
    // Only records the message and does not pass it to the base class, so a test sees exactly what
    // arrived. The data pointer is not kept.
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override {
        received.push_back({sender, id, argument});
    }
    struct Received {
        ZT_Object* sender;
        int32_t id, argument;
    };
    std::vector<Received> received;
};

}  // namespace

TEST(GuiObject, NamesAreCutTo31CharactersAndFlagsStartBuiltInAndPersistent) {
    ZT_GuiObject object(nullptr);
    EXPECT_STREQ(object.getName(), "");
    EXPECT_EQ(object.getFlags(), 0x100400u);
    EXPECT_TRUE(object.isBuiltIn());
    EXPECT_TRUE(object.isPersistent());
    EXPECT_TRUE(object.isSaved());
    // Forty digits go in and indices 0 to 30 stay, so the last character kept is the '0' at index
    // 30.
    object.setName("0123456789012345678901234567890123456789");
    EXPECT_STREQ(object.getName(), "0123456789012345678901234567890");
    // The base class reports its own name as its class name, so this follows every setName.
    EXPECT_STREQ(object.getClassName(), object.getName());
    object.setName("");
    EXPECT_STREQ(object.getName(), "");
    object.setName(std::string("named"));
    EXPECT_STREQ(object.getName(), "named");
    ZT_PropertyDescriptor list[iView_PropertyInterface::kMaxProperties];
    EXPECT_EQ(object.getPropertyList(list), 0);
}

TEST(GuiObject, BuiltInFlagsReachTheSubtreeAndTheSiblingsOnlyWhenAsked) {
    ZT_GuiObject node(nullptr);
    auto* child = new ZT_GuiObject(nullptr);
    auto* grandchild = new ZT_GuiObject(nullptr);
    auto* sibling = new ZT_GuiObject(nullptr);
    node.add(child);
    child->add(grandchild);
    node.addSibling(sibling);

    // The first argument sets the built-in flag, and the call goes down through child to
    // grandchild. The third decides whether the sibling chain is included.
    node.setBuiltInFlags(false, false, false);
    EXPECT_FALSE(node.isBuiltIn());
    EXPECT_FALSE(grandchild->isBuiltIn());
    EXPECT_TRUE(sibling->isBuiltIn());  // withSiblings false

    // A true second argument takes persistence away, and isSaved turns false along with it.
    node.setBuiltInFlags(true, true, true);
    for (ZT_GuiObject* o : {&node, child, grandchild, sibling}) {
        EXPECT_TRUE(o->isBuiltIn());
        EXPECT_FALSE(o->isPersistent());
        EXPECT_FALSE(o->isSaved());
    }
}

TEST(GuiObject, ReplyRequestsCollectEveryColourOfTheHost) {
    ZT_Test::LogCapture log;
    ZT_Headless_ViewMan viewMan(nullptr);
    for (const char* name : {"one", "two", "three"})
        viewMan.addColour(new ZT_Colour(&viewMan, name));
    GuiObjectProbe probe;
    probe.setHost(viewMan.getViewHost());
    // The request carries the reply message as its id and the wanted message as its argument. Each
    // colour answers with the two swapped, so the probe receives ListColour as the id and Reply as
    // the argument.
    probe.sendMessage(ZT_ViewMask_Colours, ZT_ViewMessage_Reply, ZT_ViewMessage_ListColour,
                      nullptr);
    // Three colours give three replies, one each. The assertion stops the test here on a wrong
    // count.
    ASSERT_EQ(probe.received.size(), 3u);
    for (const auto& r : probe.received) {
        EXPECT_EQ(r.id, ZT_ViewMessage_ListColour);
        EXPECT_EQ(r.argument, ZT_ViewMessage_Reply);
        // The sender must be the colour itself, since the reply is how the requester gets hold of
        // the object.
        EXPECT_NE(dynamic_cast<ZT_Colour*>(r.sender), nullptr);
    }
    probe.setHost(nullptr);

    // 12 writes a marker line; printTree walks the chain after the object.
    viewMan.getColour("one")->receiveMessage(nullptr, ZT_ViewMessage_LogMarker, 0, nullptr);
    viewMan.getColour("one")->printTree();
    const std::string text = log.text();
    EXPECT_NE(text.find("---------------- one ----------------"), std::string::npos);
    // Printing starts at "one", so finding "three" shows that colours added later are linked
    // behind the earlier ones.
    EXPECT_NE(text.find("three @ "), std::string::npos);
}
