/*
 * Links nodes into trees, moves them between hosts, searches them by class name and deletes them.
 * add handles a first child itself and leaves later ones to addSibling; both then pass the host on
 * through setHost. The head of a chain stands for the whole chain: deleting it, searching from it
 * or setting its host also takes in the siblings after it.
 */
#include "ZentrixFrame/ZT_Tree.h"

#include <cstring>

#include "ZentrixFrame/ZT_ObjectHost.h"
#include "ZentrixFrame/ZT_ThreadContract.h"

ZT_Tree::~ZT_Tree() {
    delete m_firstChild;
    m_firstChild = nullptr;
    // The chain after this node is owned one link at a time; detach each
    // link before deleting it so that the deletion does not recurse along
    // the chain.
    ZT_Tree* next = m_nextSibling;
    m_nextSibling = nullptr;
    while (next) {
        ZT_Tree* after = next->m_nextSibling;
        next->m_nextSibling = nullptr;
        delete next;
        next = after;
    }
    // ZT_Object's destructor leaves the host.
}

void ZT_Tree::setHost(ZT_ObjectHost* host) {
    ZT_AssertNotInRender();
    for (ZT_Tree* node = this; node; node = node->m_nextSibling) {
        if (host == node->m_host) return;
        // The old host drops the node while m_host still names it, and the new one gets it with
        // m_host already set; a null host leaves it unregistered.
        if (node->m_host) node->m_host->unregisterObject(node);
        node->m_host = host;
        if (host) host->registerObject(node);
        if (node->m_firstChild) node->m_firstChild->setHost(host);
    }
}

void ZT_Tree::addSibling(ZT_Tree* node) {
    ZT_AssertNotInRender();
    ZT_Tree* last = this;
    while (last->m_nextSibling) last = last->m_nextSibling;
    last->m_nextSibling = node;
    node->m_prevSibling = last;
    node->m_parent = last->m_parent;
    if (last->m_host) node->setHost(last->m_host);
}

void ZT_Tree::add(ZT_Tree* child) {
    ZT_AssertNotInRender();
    if (!m_firstChild) {
        m_firstChild = child;
        child->m_parent = this;
    } else {
        m_firstChild->addSibling(child);
    }
    // When addSibling has already set this host, the call returns at its first node.
    if (m_host) child->setHost(m_host);
}

int32_t ZT_Tree::getNumChildren() const {
    int32_t n = 0;
    for (const ZT_Tree* c = m_firstChild; c; c = c->m_nextSibling) ++n;
    return n;
}

ZT_Tree* ZT_Tree::findByName(const char* name) {
    for (ZT_Tree* node = this; node; node = node->m_nextSibling) {
        if (std::strcmp(node->getClassName(), name) == 0) return node;
        if (node->m_firstChild) {
            if (ZT_Tree* found = node->m_firstChild->findByName(name)) return found;
        }
    }
    return nullptr;
}

ZT_Tree* ZT_Tree::findByNamePrefix(const char* name, size_t length) {
    // With an empty name the length stays 0, and strncmp over 0 characters matches the first node.
    if (length == 0) length = std::strlen(name);
    for (ZT_Tree* node = this; node; node = node->m_nextSibling) {
        if (std::strncmp(node->getClassName(), name, length) == 0) return node;
        if (node->m_firstChild) {
            if (ZT_Tree* found = node->m_firstChild->findByNamePrefix(name, length)) return found;
        }
    }
    return nullptr;
}
