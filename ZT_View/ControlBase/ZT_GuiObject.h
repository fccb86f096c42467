// ZT_GuiObject: the common base of every named object of the editor:
// controls, colours, graphics, fonts and undo steps.
//
// A GUI object is a tree node (parent, first child, sibling chain) that
// talks through the editor's object host, with a 32-byte name, the owning
// view manager and a flag word. The flag word is the object's type mask:
// 0x400 every GUI object, 0x800 controls, 0x1000 graphics, 0x2000 colours
// (broadcasts select by these bits), 0x100000 built in (made by the
// program, not by a script line), 0x200000 not persistent (not part of the
// editable GUI script). A new object carries 0x100400.
//
// Through iView_PropertyInterface every GUI object lists its editable
// properties; the script reader and writer, the inspector and cloning read
// and write them by name (ZT_PropertyDescriptor.h holds the conversions).
//
// Ownership follows ZT_Tree: destroying a node destroys its subtree and
// every sibling after it, so a node that must die alone is unlinked first.
//
// Thread contract: main (GUI) thread.
#pragma once

#include "ZT_View/ControlBase/ZT_PropertyDescriptor.h"
#include "ZentrixFrame/ZT_Tree.h"

#include <cstdint>
#include <string>

class ZT_ViewMan;

// Type-mask bits and flags of the editor's objects.
enum ZT_GuiFlag : uint32_t {
    ZT_GUI_Object = 0x400,
    ZT_GUI_Control = 0x800,
    ZT_GUI_Graphic = 0x1000,
    ZT_GUI_Colour = 0x2000,
    ZT_GUI_BuiltIn = 0x100000,
    ZT_GUI_NotPersistent = 0x200000,
};

class ZT_GuiObject : public ZT_Tree, public iView_PropertyInterface {
public:
    // Name empty, flags 0x100400. The view manager may be null (objects
    // made outside an editor).
    explicit ZT_GuiObject(ZT_ViewMan* viewMan);
    ~ZT_GuiObject() override;

    // 0 forgets the host; 12 writes a marker line to the debug log; 33
    // answers the sender with id = argument and argument 33. Everything
    // else is passed on to ZT_Tree.
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    // The name: tree searches and scripts find objects by it.
    const char* getClassName() const override { return m_name; }

    // At most 31 characters; null is taken as empty.
    virtual void setName(const char* name);
    void setName(const std::string& name) { setName(name.c_str()); }
    const char* getName() const { return m_name; }

    virtual bool isSaved() const { return isPersistent(); }
    // Sets or clears 0x100000 by builtIn and 0x200000 by notPersistent on
    // this object and its whole subtree, and with withSiblings on every
    // sibling after it.
    virtual void setBuiltInFlags(bool builtIn, bool notPersistent, bool withSiblings);
    virtual bool isBuiltIn() const { return (m_typeMask & ZT_GUI_BuiltIn) != 0; }
    virtual bool isPersistent() const { return (m_typeMask & ZT_GUI_NotPersistent) == 0; }
    virtual uint32_t getFlags() const { return m_typeMask; }
    // An InterCom text message addressed to this object; nothing here.
    virtual void receiveCom(const char* subject, const char* body) {}
    // Logs "%s @ %X" for this object, then its subtree and the siblings
    // after it, depth first.
    virtual void printTree();
    virtual ZT_ViewMan* getViewMan() const { return m_viewMan; }
    // No properties in the base.
    int getPropertyList(ZT_PropertyDescriptor* list) override { return 0; }

protected:
    char m_name[32] = {};
    ZT_ViewMan* m_viewMan = nullptr;
};
