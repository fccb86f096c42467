// LayerSelectionExtension: the record a control embeds to switch the
// layers of other panes. It keeps up to eight client panes, the highest
// layer index all of them have and the selected layer, and applies the
// selection to every client. The owner sets the selected layer and calls
// applyLayer (a slider does so on every value change).
//
// A client is held as a plain pointer and not owned; the owner calls
// forgetClient when a control announces its deletion (message 38), so a
// deleted pane never stays in a slot.
//
// A client without layers (a control that is not a container) would make
// the highest layer -1; the record counts it as one layer, so the
// selection never goes below 0.
//
// Thread contract: main (GUI) thread, like its owner.
#pragma once

#include <cstdint>
#include <cstdio>

class ZT_ViewControl;

class LayerSelectionExtension {
public:
    static constexpr int32_t kSlots = 8;
    static constexpr int32_t kMaxLayers = 32;

    // Index 1 to 7 with slot 0 occupied: stored in that slot as it is, no
    // recount, false. Otherwise: null empties every slot; a pane already
    // held is removed (choosing it again detaches it); any other pane goes
    // into the first empty slot (false when all eight are taken); then a
    // recount, true.
    bool setClientPane(ZT_ViewControl* pane, int32_t index);
    // Highest layer = the smallest layer count of the clients - 1 (0
    // without clients); a selected layer above it comes down to it and is
    // applied.
    void updateLayerCount();
    // Every client switches to the selected layer; a client that lacks it
    // is logged and skipped.
    void applyLayer();
    // One "clientpane" line per occupied slot, with its slot as id.
    void outputProperties(FILE* file, const char* ownerName) const;
    // `control` is being deleted: it leaves every slot it holds, and the
    // layers are recounted. True when it was a client.
    bool forgetClient(const ZT_ViewControl* control);

    ZT_ViewControl* getClient(int32_t slot) const {
        return slot >= 0 && slot < kSlots ? m_clients[slot] : nullptr;
    }
    bool holds(const ZT_ViewControl* control) const;
    int32_t getHighestLayer() const { return m_highestLayer; }
    int32_t getSelectedLayer() const { return m_selectedLayer; }
    void setSelectedLayer(int32_t layer) { m_selectedLayer = layer; }

private:
    ZT_ViewControl* m_clients[kSlots] = {};
    int32_t m_highestLayer = 0;
    int32_t m_selectedLayer = 0;
};
