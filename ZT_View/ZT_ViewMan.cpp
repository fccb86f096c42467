/*
 * Keeps the colours of one editor as a sibling chain behind a single head pointer, through which
 * adding, name lookup and destruction all go.
 */
#include "ZT_View/ZT_ViewMan.h"

#include "ZT_View/Graphics/ZT_Colour.h"

ZT_ViewMan::~ZT_ViewMan() {
    delete m_colours;  // a colour destroys the chain that follows it
}

void ZT_ViewMan::addColour(ZT_Colour* colour) {
    if (colour == nullptr) return;
    if (m_colours == nullptr)
        m_colours = colour;
    else
        m_colours->addSibling(colour);
}

ZT_Colour* ZT_ViewMan::getColour(const char* name) const {
    if (name == nullptr || m_colours == nullptr) return m_colours;
    return m_colours->findByName(name);
}
