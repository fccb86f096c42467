// ZT_ViewMan: the view manager of one open editor.
//
// Only the services that colours and graphics need exist so far: the object
// numbers of GUI objects, the colour chain with its name lookup and the
// graphics gamma level. The rest of the
// view manager (life cycle, registries, painting, input) grows here.
//
// Thread contract: main (GUI) thread.
#pragma once

class ZT_Colour;

class ZT_ViewMan {
public:
    ZT_ViewMan() = default;
    // Destroys the colour chain.
    virtual ~ZT_ViewMan();

    ZT_ViewMan(const ZT_ViewMan&) = delete;
    ZT_ViewMan& operator=(const ZT_ViewMan&) = delete;

    // Returns the object counter and then increments it (0 first); used for
    // automatic names "%s %d".
    int nextObjectNumber() { return m_objectCounter++; }

    // Appends `colour` to the colour chain; the view manager owns it from
    // then on.
    void addColour(ZT_Colour* colour);
    // The first colour of exactly that name in tree order, or null; with a
    // null name the first colour.
    ZT_Colour* getColour(const char* name) const;

    // The graphics gamma level, 0 ("brighter") to 4 ("darker"), 2 neutral.
    // Until the preference store exists it is kept here.
    virtual int getGraphicsGamma() { return m_graphicsGamma; }
    void setGraphicsGamma(int level) { m_graphicsGamma = level; }

private:
    int m_objectCounter = 0;
    int m_graphicsGamma = 2;
    ZT_Colour* m_colours = nullptr;
};
