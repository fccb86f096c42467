#include "ZT_View/Controls/Containers/LayerSelectionExtension.h"

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZentrixFrame/ZT_GuiScriptTokenizer.h"
#include "ZentrixFrame/ZT_Log.h"

#include <algorithm>
#include <string>

bool LayerSelectionExtension::holds(const ZT_ViewControl* control) const {
    return control != nullptr &&
           std::find(m_clients, m_clients + kSlots, control) != m_clients + kSlots;
}

bool LayerSelectionExtension::setClientPane(ZT_ViewControl* pane, int32_t index) {
    if (index >= 1 && index < kSlots && m_clients[0] != nullptr) {
        m_clients[index] = pane;
        return false;
    }
    if (pane == nullptr) {
        std::fill(m_clients, m_clients + kSlots, nullptr);
    } else if (holds(pane)) {
        for (ZT_ViewControl*& c : m_clients)
            if (c == pane) c = nullptr;
    } else {
        ZT_ViewControl** empty = std::find(m_clients, m_clients + kSlots, nullptr);
        if (empty == m_clients + kSlots) return false;
        *empty = pane;
    }
    updateLayerCount();
    return true;
}

void LayerSelectionExtension::updateLayerCount() {
    const int32_t before = m_selectedLayer;
    int32_t minimum = kMaxLayers;
    bool any = false;
    for (ZT_ViewControl* c : m_clients) {
        if (c == nullptr) continue;
        any = true;
        minimum = std::min(minimum, std::max<int32_t>(1, c->getNumLayers()));
    }
    m_highestLayer = any ? minimum - 1 : 0;
    if (m_selectedLayer > m_highestLayer) m_selectedLayer = m_highestLayer;
    if (m_selectedLayer != before) applyLayer();
}

void LayerSelectionExtension::applyLayer() {
    for (ZT_ViewControl* c : m_clients) {
        if (c == nullptr) continue;
        if (m_selectedLayer >= 0 && m_selectedLayer < c->getNumLayers())
            c->setLayer(m_selectedLayer);
        else
            ZT_STD::printv("LayerSelectionExtension layer > numLayers,... check your code!");
    }
}

void LayerSelectionExtension::outputProperties(FILE* file, const char* ownerName) const {
    if (file == nullptr) return;
    const std::string owner = escapeScriptValue(ownerName != nullptr ? ownerName : "");
    for (int32_t n = 0; n < kSlots; ++n)
        if (m_clients[n] != nullptr)
            std::fprintf(file, "\nPROPERTY control='%s' name='clientpane' id='%d' value='%s'",
                         owner.c_str(), n, escapeScriptValue(m_clients[n]->getName()).c_str());
}

bool LayerSelectionExtension::forgetClient(const ZT_ViewControl* control) {
    if (!holds(control)) return false;
    for (ZT_ViewControl*& c : m_clients)
        if (c == control) c = nullptr;
    updateLayerCount();
    return true;
}
