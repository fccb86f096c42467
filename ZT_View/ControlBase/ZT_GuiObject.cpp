/*
 * Gives editor objects their name, flag word and tree-wide helpers. The constructor sets the base
 * flags, and subclasses add their own bits to them afterwards. Incoming messages are answered here
 * or handed up to ZT_Tree. The flag setter and the tree printer both loop over siblings and
 * recurse into children, so stack depth follows the nesting of the tree and not the length of a
 * sibling list.
 */
#include "ZT_View/ControlBase/ZT_GuiObject.h"

#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <cstdio>

// m_typeMask belongs to a base class, so it is assigned in the body. This is a plain assignment
// and not an OR: a subclass must add its bits after this constructor has run, as ZT_ViewControl
// does.
ZT_GuiObject::ZT_GuiObject(ZT_ViewMan* viewMan) : m_viewMan(viewMan) {
    m_typeMask = ZT_GUI_Object | ZT_GUI_BuiltIn;
}

// The children and the following siblings die in ZT_Tree's destructor;
// ZT_Object's leaves the host.
ZT_GuiObject::~ZT_GuiObject() = default;

void ZT_GuiObject::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    if (id == ZT_ViewMessage_LogMarker) {
        ZT_STD::printv("---------------- %s ----------------", m_name);
        return;
    }
    ZT_Tree::receiveMessage(sender, id, argument, data);
}

void ZT_GuiObject::setName(const char* name) {
    ZT_STD::copyName(m_name, name != nullptr ? name : "");
}

void ZT_GuiObject::setBuiltInFlags(bool builtIn, bool notPersistent, bool withSiblings) {
    // Siblings iteratively (a colour list holds hundreds), children by
    // recursion, always with their siblings.
    for (ZT_Tree* node = this; node != nullptr;
         node = withSiblings ? node->getNextSibling() : nullptr) {
        // A node that is no GUI object has no flags to set and is skipped, while the walk goes on
        // to its next sibling.
        auto* object = dynamic_cast<ZT_GuiObject*>(node);
        if (object == nullptr) continue;
        uint32_t& flags = object->m_typeMask;
        // Both bits are written on each visit, so false clears what an earlier call set. With
        // builtIn false and notPersistent true, 0x100400 becomes 0x200400.
        flags = builtIn ? (flags | ZT_GUI_BuiltIn) : (flags & ~uint32_t{ZT_GUI_BuiltIn});
        flags = notPersistent ? (flags | ZT_GUI_NotPersistent)
                              : (flags & ~uint32_t{ZT_GUI_NotPersistent});
        if (auto* child = dynamic_cast<ZT_GuiObject*>(object->getFirstChild()))
            child->setBuiltInFlags(builtIn, notPersistent, true);
    }
}

void ZT_GuiObject::printTree() {
    // The loop starts at this node and runs on through its later siblings, so printing one subtree
    // alone needs a node without any.
    for (ZT_Tree* node = this; node != nullptr; node = node->getNextSibling()) {
        char address[24];
        std::snprintf(address, sizeof address, "%lX",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(node)));
        ZT_STD::printv("%s @ %s", node->getClassName(), address);
        if (auto* child = dynamic_cast<ZT_GuiObject*>(node->getFirstChild())) child->printTree();
    }
}
