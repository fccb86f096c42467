// The wire boss: the registry of the editor's destination sockets with
// their wire ids, the boss election, the sequence text ("WireSequence":
// which cable hangs from which) and the colour map ("WireColorMap"),
// re-sequencing after a load, and the removal of orphaned cables after a
// user's cable operation.
//
// The sequence text the boss writes never outgrows the bound parameter: an
// entry that would not fit before the terminator is left out (logged), so
// the engine never receives a block it cannot hold.
#include "ZT_View/Controls/Wires/ZT_View_WireIn.h"

#include "ZT_View/Controls/Wires/ZT_View_WireOut.h"
#include "ZT_View/Controls/Wires/ZT_WireState.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

char wireIdDigit(uint32_t v) {
    if (v < 10) return static_cast<char>('0' + v);
    if (v < 36) return static_cast<char>('a' + (v - 10));
    return static_cast<char>('A' + (v - 36));
}

uint32_t wireIdHash(const char* text, uint32_t h) {
    for (const char* c = text; c != nullptr && *c != '\0'; ++c)
        h = h * 37u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
    return h;
}

}  // namespace

std::string ZT_View_WireIn::makeWireId(const char* parameterName, const char* moduleName,
                                       uint32_t bump) {
    uint32_t h = wireIdHash(moduleName, wireIdHash(parameterName, 0)) + bump;
    return {wireIdDigit(h % 62), wireIdDigit((h / 62) % 62), wireIdDigit((h / 3844) % 62)};
}

ZT_View_WireIn* ZT_View_WireIn::findWireById(const char* id) {
    if (id == nullptr) return nullptr;
    for (const RegistryEntry& entry : m_registry)
        if (entry.wire != nullptr && std::strcmp(entry.id, id) == 0) return entry.wire;
    return nullptr;
}

// --- Registry ---

void ZT_View_WireIn::buildRegistry() {
    int32_t count = 1;
    sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_CountWires, 99, &count);
    m_registry.assign(static_cast<size_t>(std::max(count, 1)), RegistryEntry{});
    receiveMessage(this, ZT_ViewMessage_RegisterWire, count, &m_registry);
    sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_RegisterWire, count, &m_registry);
}

void ZT_View_WireIn::registerWith(ZT_View_WireIn* boss, std::vector<RegistryEntry>& registry) {
    if (boss == nullptr) return;
    // The boss's own broadcast reaches it a second time.
    for (const RegistryEntry& entry : registry)
        if (entry.wire == this) return;
    m_wireBoss = boss;
    const ZT_ViewControl_PortInstance* port = getPort(kWirePort);
    const ZT_parameter* p = port != nullptr ? port->parameter : nullptr;
    const char* parameterName = p != nullptr ? p->longName : "";
    const char* moduleName = "";
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    if (p != nullptr && door != nullptr)
        if (const ZT_parameterModuleInfo* module = door->getModuleInfo(p->moduleIndex))
            moduleName = module->longName;
    std::string id;
    for (uint32_t bump = 0;; ++bump) {
        // An unbound socket hashes nothing (h = 0).
        id = p != nullptr ? makeWireId(parameterName, moduleName, bump) : makeWireId("", "", bump);
        const bool taken = std::any_of(registry.begin(), registry.end(),
                                       [&](const RegistryEntry& e) { return id == e.id; });
        if (!taken) break;
    }
    std::snprintf(m_wireId, sizeof m_wireId, "%s", id.c_str());
    for (RegistryEntry& entry : registry) {
        if (entry.id[0] != '\0') continue;
        std::snprintf(entry.id, sizeof entry.id, "%s", m_wireId);
        entry.wire = this;
        return;
    }
}

void ZT_View_WireIn::electBoss() {
    ZT_STD::printv("no wire boss found!!!");
    sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_FindWireBoss, 0, &m_wireBoss);
    if (m_wireBoss != nullptr) {
        ZT_STD::printv("ALERT! Wireboss was not propagated!");
        return;
    }
    ZT_STD::printv("nope, none here");
    ZT_View_Interface* door = m_viewMan != nullptr ? m_viewMan->getViewInterface() : nullptr;
    ZT_parameter* sequence = nullptr;
    ZT_parameter* colourMap = nullptr;
    for (int32_t i = 0, n = door != nullptr ? door->getNumParameters() : 0; i < n; ++i) {
        ZT_parameter* p = door->getParamInfo(i, false);
        if (p == nullptr) continue;
        if (sequence == nullptr && std::strcmp(p->longName, "WireSequence") == 0) sequence = p;
        if (colourMap == nullptr && std::strcmp(p->longName, "WireColorMap") == 0) colourMap = p;
    }
    if (sequence == nullptr || colourMap == nullptr) {
        ZT_STD::printv("can't find wire parameters...");
        return;
    }
    connectParameterPort(kSequencePort, sequence);
    connectParameterPort(kColourMapPort, colourMap);
    receiveMessage(this, ZT_ViewMessage_ViewInitialized, 0, nullptr);
    sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_FindWireBoss, 0, &m_wireBoss);
    if (m_wireBoss != nullptr)
        ZT_STD::printv("You, %s Wireboss is %s", m_name, m_wireBoss->getName());
    else
        ZT_STD::printv("still no boss :-(");
}

// --- Storing ---

void ZT_View_WireIn::storeWireSequence(ZT_View_WireIn* changed) {
    for (const RegistryEntry& entry : m_registry)
        if (entry.wire != nullptr && entry.wire != changed && entry.wire->m_proxyWire == changed &&
            changed != nullptr)
            entry.wire->receiveMessage(changed, ZT_ViewMessage_WireProxyMoved, 0, changed);
    if (m_registry.empty() || !m_hasSequenceBuffer) return;
    std::fill(m_sequenceBuffer.begin(), m_sequenceBuffer.end(), '\0');
    if (m_hasColourMapBuffer) std::fill(m_colourMapBuffer.begin(), m_colourMapBuffer.end(), '\0');
    size_t used = 0;
    for (const RegistryEntry& entry : m_registry) {
        ZT_View_WireIn* w = entry.wire;
        if (w == nullptr || w->m_proxyWire == nullptr) continue;
        char piece[16];
        const int n =
            std::snprintf(piece, sizeof piece, "%s>%s:", w->m_wireId, w->m_proxyWire->m_wireId);
        if (used + static_cast<size_t>(n) + 1 > m_sequenceCapacity) {
            ZT_STD::printv("wire sequence full: %s left out", piece);
        } else {
            std::memcpy(m_sequenceBuffer.data() + used, piece, static_cast<size_t>(n));
            used += static_cast<size_t>(n);
        }
        if (m_colourMap != nullptr) m_colourMap->add(w->m_wireId, std::to_string(w->m_colourIndex));
    }
    ZT_STD::printv("%s", m_sequenceBuffer.data());
    if (m_colourMap != nullptr && m_hasColourMapBuffer) {
        const std::string text = m_colourMap->toString();
        const size_t n = std::min(text.size(), m_colourMapCapacity - 1);
        std::memcpy(m_colourMapBuffer.data(), text.data(), n);
        changeParameterValue(kColourMapPort, m_colourMapBuffer.data());
    }
    changeParameterValue(kSequencePort, m_sequenceBuffer.data());
}

void ZT_View_WireIn::storeWireColour(ZT_View_WireIn* wire) {
    if (m_colourMap == nullptr || wire == nullptr) return;
    const int32_t counter = ZT_WireState::get().colourCounter;
    for (const RegistryEntry& entry : m_registry) {
        ZT_View_WireIn* p = entry.wire;
        if (p == nullptr || p == wire || p->m_proxyWire != wire) continue;
        m_colourMap->add(p->m_wireId, std::to_string(wire->m_colourIndex));
        p->applyColourIndex(counter % 6);
    }
    m_colourMap->add(wire->m_wireId, std::to_string(wire->m_colourIndex));
    if (!m_hasColourMapBuffer || m_replaying) return;
    const std::string text = m_colourMap->toString();
    std::fill(m_colourMapBuffer.begin(), m_colourMapBuffer.end(), '\0');
    std::memcpy(m_colourMapBuffer.data(), text.data(),
                std::min(text.size(), m_colourMapCapacity - 1));
    changeParameterValue(kColourMapPort, m_colourMapBuffer.data());
}

void ZT_View_WireIn::notifyBossAboutWireColourRemoval(ZT_View_WireIn* wire) {
    ZT_STD::printv("ZT_View_WireIn::notifyBossAboutWireColourRemoval");
    if (m_colourMap == nullptr || wire == nullptr) return;
    m_colourMap->remove(wire->m_wireId);
    if (!m_hasColourMapBuffer || m_replaying) return;
    const std::string text = m_colourMap->toString();
    std::fill(m_colourMapBuffer.begin(), m_colourMapBuffer.end(), '\0');
    std::memcpy(m_colourMapBuffer.data(), text.data(),
                std::min(text.size(), m_colourMapCapacity - 1));
    changeParameterValue(kColourMapPort, m_colourMapBuffer.data());
}

// --- Replaying ---

void ZT_View_WireIn::reSequenceWires() {
    if (!m_hasSequenceBuffer) return;
    struct Replaying {
        bool& flag;
        explicit Replaying(bool& f) : flag(f) { flag = true; }
        ~Replaying() { flag = false; }
    } replaying(m_replaying);
    const ZT_WireState& state = ZT_WireState::get();
    for (const RegistryEntry& entry : m_registry) {
        ZT_View_WireIn* w = entry.wire;
        if (w == nullptr) continue;
        if (m_colourMap != nullptr && !m_colourMap->lookup(w->m_wireId).empty())
            w->setWireColourText(std::atoi(m_colourMap->lookup(w->m_wireId).c_str()));
        w->m_sequenced = true;
        if (w->m_proxyWire != nullptr) {
            w->redrawWire();
            w->m_proxyWire = nullptr;
            w->updateWireGeometry(true);
            if (state.natural() && m_sequenced) w->queueWirePaintJob();
            w->redrawWire();
        }
    }
    const std::string text(m_sequenceBuffer.data());
    if (text.size() >= kSequenceRefusal) {
        ZT_STD::printv("ZT_View_WireIn::reSequenceWires exceeds max length of 10kB");
    } else {
        std::string token;
        ZT_View_WireIn* hanging = nullptr;
        bool haveHanging = false;
        for (char c : text) {
            if (c != '>' && c != ':') {
                token += c;
                continue;
            }
            if (c == '>') {
                hanging = findWireById(token.c_str());
                haveHanging = true;
            } else if (haveHanging) {
                ZT_View_WireIn* proxy = findWireById(token.c_str());
                if (hanging != nullptr && proxy != nullptr && hanging != proxy &&
                    hanging->m_currentValue == proxy->m_currentValue) {
                    hanging->m_proxyWire = proxy;
                    hanging->updateWireGeometry(true);
                    hanging->redrawWire();
                    if (state.natural() && hanging->m_sequenced) hanging->queueWirePaintJob();
                }
                haveHanging = false;
                hanging = nullptr;
            }
            token.clear();
        }
    }
    for (const RegistryEntry& entry : m_registry) {
        ZT_View_WireIn* w = entry.wire;
        if (w == nullptr || (m_colourMap != nullptr && !m_colourMap->lookup(w->m_wireId).empty()))
            continue;
        w->setWireColourText(w->m_colourIndex);
    }
}

void ZT_View_WireIn::removeOrphans() {
    ZT_KeyValueList links(kOrphanEntries);
    for (const RegistryEntry& entry : m_registry)
        if (entry.wire != nullptr && entry.wire->m_proxyWire != nullptr)
            links.add(entry.wire->m_wireId, entry.wire->m_proxyWire->m_wireId);
    // Takes out, recursively, every link whose chain ends at `id`. The list
    // is bounded (500 entries), and each step removes one, so this ends.
    std::function<void(const std::string&)> takeOut = [&](const std::string& id) {
        for (;;) {
            std::string key;
            for (const auto& [k, v] : links.entries())
                if (v == id) {
                    key = k;
                    break;
                }
            if (key.empty()) return;
            links.remove(key);
            takeOut(key);
        }
    };
    for (const RegistryEntry& entry : m_registry) {
        ZT_View_WireIn* r = entry.wire;
        if (r != nullptr && r->m_sourceSocket != nullptr && r->m_proxyWire == nullptr)
            takeOut(r->m_wireId);
    }
    if (links.size() == 0) return;
    ZT_STD::printv("orphan wires:\n");
    std::vector<std::string> orphans;
    for (const auto& [k, v] : links.entries()) orphans.push_back(k);
    for (const std::string& id : orphans) {
        ZT_STD::printv("will remove orphan wire: %s\n", id.c_str());
        ZT_View_WireIn* w = findWireById(id.c_str());
        if (w == nullptr) continue;
        // Every step joins the open undo group: one undo for the whole chain.
        w->recordWireUndo();
        w->setWireValue(0.0f);
        w->setProperty("WireColor", 0, nullptr);
    }
    // The stored text still names the removed hangers: write it again, so a
    // reload does not hang them back (its echo finds no orphan).
    storeWireSequence(nullptr);
}

// --- Timer (the boss only) ---

void ZT_View_WireIn::timer() {
    if (m_sequenceDirty) reSequenceWires();
    m_sequenceDirty = false;
    if (!ZT_WireState::get().natural() || m_viewMan == nullptr) return;
    for (const RegistryEntry& entry : m_registry) {
        ZT_View_WireIn* w = entry.wire;
        if (w == nullptr || w->m_sourceSocket == nullptr || !w->isVisible(true) ||
            !w->m_sourceSocket->isVisible(true) || !w->m_sequenced || w->m_dragging)
            continue;
        bool fresh = false;
        {
            std::lock_guard<std::mutex> lock(w->m_image->mutex);
            fresh = w->m_image->image.isComplete() && !w->m_image->image.getSecondFlag() &&
                    !w->m_image->pending;
        }
        if (!fresh) continue;
        const ZT_Rect r = w->getTopLayerBounds();
        m_viewMan->redrawRect(&r);
    }
}
