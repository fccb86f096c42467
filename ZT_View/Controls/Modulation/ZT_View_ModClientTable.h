// ZT_View_ModClientTable: what a modulation assigner holds for its
// clients (ZT_View_ModClient): the table of at most 100 clients attached
// during its display, and the colours and the "showMatrix" option the
// clients read from it. The assigner control derives from it; its timer
// calls refreshClients.
//
// A client is listed once; the table tells every client still listed
// when it is destroyed.
//
// Thread contract: main (GUI) thread.
#pragma once

#include <cstdint>

class ZT_Colour;
class ZT_View_ModClient;
class ZT_ViewMan;

class ZT_View_ModClientTable {
public:
    static constexpr int32_t kMaxClients = 100;

    virtual ~ZT_View_ModClientTable();

    // False when the client is listed already or the table is full (the
    // 101st is logged).
    bool addClient(ZT_View_ModClient* client);
    void removeClient(ZT_View_ModClient* client);
    // Empties the table (a new display begins); the clients stay attached
    // until they are told otherwise.
    void clearClients();
    int32_t getNumClients() const { return m_numClients; }
    ZT_View_ModClient* getClient(int32_t i) const;
    // Every listed client whose depth changed redraws.
    void refreshClients();

    // The colour slots "ModColour" and "BeamHighlight" (null when empty),
    // the "showMatrix" option and the assigner's view manager.
    virtual ZT_Colour* getModColour() const = 0;
    virtual ZT_Colour* getBeamHighlight() const = 0;
    virtual bool isShowMatrixOn() const = 0;
    virtual ZT_ViewMan* getAssignerViewMan() const = 0;

private:
    ZT_View_ModClient* m_clients[kMaxClients] = {};
    int32_t m_numClients = 0;
};
