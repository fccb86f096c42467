// ZT_Tree: a ZT_Object with parent, children and siblings.
//
// Ownership: a node owns its first child and its next sibling. Destroying a
// node therefore destroys its whole subtree and every node that follows it
// in its own sibling chain; a node that has to die alone must be unlinked
// first (the engine never does that: it destroys whole trees from the top).
//
// Searches run depth first and pre-order over the node itself, its subtree
// and then the nodes that follow it in its sibling chain. Sibling chains are
// walked iteratively (editor panes can hold hundreds of controls); only the
// descent into children recurses.
//
// Thread contract: building, searching and destruction on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ZentrixFrame/ZT_Object.h"

class ZT_Tree : public ZT_Object {
public:
    explicit ZT_Tree(ZT_ObjectHost* host = nullptr) : ZT_Object(host) {}
    // Destroys the first child (its subtree and siblings), then the next
    // sibling and the rest of the chain, then leaves the host.
    ~ZT_Tree() override;

    // Moves this node, its whole subtree and all following siblings to the
    // new host; nothing happens when it already has that host.
    void setHost(ZT_ObjectHost* host) override;
    const char* getClassName() const override { return "Tree Object"; }

    // Appends the node at the end of this node's sibling chain; it takes
    // this node's parent and, when this node has a host, that host.
    virtual void addSibling(ZT_Tree* node);
    // Appends the child at the end of this node's children; it takes this
    // node's host when there is one.
    virtual void add(ZT_Tree* child);
    virtual int32_t getNumChildren() const;
    // First node whose getClassName equals `name` exactly, or none.
    virtual ZT_Tree* findByName(const char* name);
    // First node whose name begins with the first `length` characters of
    // `name` (0 = all of it), or none.
    virtual ZT_Tree* findByNamePrefix(const char* name, size_t length);

    ZT_Tree* getParent() const { return m_parent; }
    ZT_Tree* getFirstChild() const { return m_firstChild; }
    ZT_Tree* getNextSibling() const { return m_nextSibling; }
    ZT_Tree* getPrevSibling() const { return m_prevSibling; }

protected:
    ZT_Tree* m_prevSibling = nullptr;  // the node this one was appended after
    ZT_Tree* m_nextSibling = nullptr;  // owned
    ZT_Tree* m_parent = nullptr;       // not owned
    ZT_Tree* m_firstChild = nullptr;   // owned
};
