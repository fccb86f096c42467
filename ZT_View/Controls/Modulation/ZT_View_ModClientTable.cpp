/*
 * Keeps the clients packed at the front of a fixed array, in the order they were added, so each
 * loop can stop at m_numClients. Adding refuses null, a client already listed and a full table,
 * and removing closes the gap. Destruction and refresh call out to each listed client. The table
 * holds plain pointers and deletes no client.
 */
#include "ZT_View/Controls/Modulation/ZT_View_ModClientTable.h"

#include "ZT_View/Controls/Modulation/ZT_View_ModClient.h"
#include "ZentrixFrame/ZT_Log.h"

ZT_View_ModClientTable::~ZT_View_ModClientTable() {
    // Each client detaches without calling back into this table.
    const int32_t n = m_numClients;
    m_numClients = 0;
    for (int32_t i = 0; i < n; ++i) m_clients[i]->assignerGone(this);
}

bool ZT_View_ModClientTable::addClient(ZT_View_ModClient* client) {
    if (client == nullptr) return false;
    for (int32_t i = 0; i < m_numClients; ++i)
        if (m_clients[i] == client) return false;
    if (m_numClients >= kMaxClients) {
        ZT_STD::printv("WARNING: %s not shown: the modulation display holds %d clients already",
                       client->getName(), kMaxClients);
        return false;
    }
    m_clients[m_numClients++] = client;
    return true;
}

void ZT_View_ModClientTable::removeClient(ZT_View_ModClient* client) {
    for (int32_t i = 0; i < m_numClients; ++i) {
        if (m_clients[i] != client) continue;
        // Later clients move down one slot to keep their order: taking B out of A, B, C leaves A,
        // C, and the freed slot 2 is nulled.
        for (int32_t j = i + 1; j < m_numClients; ++j) m_clients[j - 1] = m_clients[j];
        m_clients[--m_numClients] = nullptr;
        return;
    }
}

void ZT_View_ModClientTable::clearClients() {
    for (int32_t i = 0; i < m_numClients; ++i) m_clients[i] = nullptr;
    m_numClients = 0;
}

ZT_View_ModClient* ZT_View_ModClientTable::getClient(int32_t i) const {
    return i >= 0 && i < m_numClients ? m_clients[i] : nullptr;
}

void ZT_View_ModClientTable::refreshClients() {
    for (int32_t i = 0; i < m_numClients; ++i) m_clients[i]->checkMC_ModValueUpdate();
}
