// ZT_View_WireIn ("Wire In"): a destination socket of the patch wires,
// bound to a source-selection parameter (port 0, "Wire Param") and owning
// the cable from its source socket (ZT_View_WireOut "Wire@<value text>") to
// itself. Plugging sets the parameter to the value the source socket
// stands for, unplugging sets it to 0. A cable may instead hang from
// another destination socket (its proxy): it carries the same value and is
// drawn from that socket.
//
// One destination socket per editor, the wire boss (port 1 "WireSeqText"
// bound, normally port 2 "WireColourText" too), keeps the registry of all
// destination sockets with their wire ids and stores which cable hangs from
// which (the sequence text) and each cable's colour (the colour map) in two
// text parameters saved with the patch. Its operations are in
// ZT_WireBoss.cpp; mouse, menus and messages in ZT_View_WireInInput.cpp;
// painting and the paint jobs in ZT_View_WireInPaint.cpp.
//
// References between sockets (sourceSocket, proxyWire, wireBoss, the
// registry, the last wire of a source menu) are cleared by the destructor
// of the socket they name, so a socket deleted in the GUI editor leaves
// none behind. The destructor also withdraws its paint jobs and waits for
// the paint thread to leave its image (ZT_WirePaintThread.h).
//
// Thread contract: main (GUI) thread, asserted in debug builds; the cached
// image and its pending flag are shared with the paint thread under the
// image's mutex.
#pragma once

#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Controls/Wires/ZT_WirePaintThread.h"
#include "ZT_View/Controls/Wires/ZT_WirePainting.h"
#include "ZT_View/ZT_KeyValueList.h"
#include "ZT_View/ZT_PreferenceDescriptor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZT_NamedValueList;
class ZT_View_WireOut;

class ZT_View_WireIn : public ZT_ViewControl {
public:
    static constexpr const char* kTypeName = "Wire In";
    enum Port : int32_t { kWirePort = 0, kSequencePort = 1, kColourMapPort = 2 };
    // Colour slots.
    enum Slot : int32_t { kRing = 0, kInner = 1, kOuter = 2, kWire = 3 };
    static constexpr int32_t kColourMapEntries = 128;
    static constexpr int32_t kOrphanEntries = 500;
    static constexpr size_t kSequenceRefusal = 10000;
    // Arguments of the menu's ZT_MenuCommand::Action entries (sources are
    // ZT_ContextCommand::Value entries).
    static constexpr int32_t kArgumentClones = 1;
    static constexpr int32_t kArgumentWeight = 50;
    static constexpr int32_t kArgumentTransparency = 60;

    struct RegistryEntry {
        char id[8] = {};
        ZT_View_WireIn* wire = nullptr;
    };

    static ZT_ViewControl* create(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ZT_View_WireIn(ZT_ViewMan* viewMan, const ZT_Rect* bounds);
    ~ZT_View_WireIn() override;

    // --- Own operations ---
    virtual void addSourceMenuItems(int32_t menu);
    virtual void storeWireSequence(ZT_View_WireIn* changed);
    virtual void storeWireColour(ZT_View_WireIn* wire);
    virtual void notifyBossAboutWireColourRemoval(ZT_View_WireIn* wire);
    virtual ZT_View_WireIn* findWireById(const char* id);
    virtual void reSequenceWires();
    virtual void setWireColour(ZT_Colour* colour) { setColour(colour, kWire); }
    virtual void nextWireColour();
    // The cable filled and shaded into `context` (the weight's width).
    virtual void paintWire(ZT_Context* context);
    virtual void queueWirePaintJob();
    virtual void updateWireGeometry(bool recompute);
    virtual void redrawWire();
    virtual const vec2* getWirePoints(int32_t* count) const {
        *count = m_count;
        return m_points;
    }
    virtual void setWireImagePending(bool pending);
    virtual bool isWireImagePending();

    // --- Overrides ---
    void receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) override;
    int getPropertyList(ZT_PropertyDescriptor* list) override;
    const char* getTypeName() const override { return kTypeName; }
    void connectParameterPort(int32_t n, ZT_parameter* parameter) override;
    void setParameterValue(int32_t n, void* value) override;
    void mouseDoubleClick(const vec2& point, uint32_t modifiers) override;
    bool mouseDown(const vec2& point, uint32_t modifiers) override;
    void mouseDrag(const vec2& point, uint32_t modifiers) override;
    void mouseUp(const vec2& point, uint32_t modifiers) override;
    // The pointer on the socket lights its cable and those hanging from it.
    bool mouseEnter(const vec2& previous, const vec2& point) override;
    void mouseExit() override;
    // The pointer on the cable lights it (the hover stays with the control
    // under it).
    void topLayerPointerMoved(const vec2& point) override;
    void timer() override;
    bool createMenu(const vec2& point, bool standalone) override;
    bool menuCommand(const vec2& point, int32_t value, int32_t index, ZT_MenuItem* item) override;
    void draw(ZT_Context* context) override;
    void paintTopLayer(ZT_Context* context, const ZT_Rect* dirty) override;
    void boundsChanged() override { updateWireGeometry(true); }
    void topLayerListChanged(ZT_ViewControl** controls, void** data, bool inserted,
                             bool notify) override;
    ZT_Rect getTopLayerBounds() override;
    void setProperty(const char* name, int32_t index, const char* value) override;
    // Writes the cable colour slot as the script named it (m_scriptWireColour).
    void outputControl(FILE* file) override;
    void getPreferenceDescriptors(std::vector<ZT_PreferenceDescriptor*>& descriptors) override;
    void notifyPreferenceChanged(const char* name, const char* value) override;
    bool wantsPreference(const char* name) override { return true; }

    // --- State (the wires and tests) ---
    ZT_View_WireOut* sourceSocket() const { return m_sourceSocket; }
    ZT_View_WireIn* proxyWire() const { return m_proxyWire; }
    ZT_View_WireIn* wireBoss() const { return m_wireBoss; }
    const char* wireId() const { return m_wireId; }
    int32_t colourIndex() const { return m_colourIndex; }
    int32_t currentValue() const { return m_currentValue; }
    bool isSequenced() const { return m_sequenced; }
    bool isSourcePending() const { return m_sourcePending; }
    bool isDragging() const { return m_dragging; }
    // Painted solid: dragged, or the pointer on the cable, on this socket,
    // on its source socket or on the socket it hangs from.
    bool isPointed() const;
    // The point lies on the painted cable (within half its width and a few
    // units more).
    bool cableHits(const vec2& point) const;
    // The transparency the cable is painted with now.
    int32_t shownTransparency() const;
    const std::vector<RegistryEntry>& registry() const { return m_registry; }
    const ZT_KeyValueList* colourMap() const { return m_colourMap.get(); }
    std::string sequenceText() const {
        return m_sequenceBuffer.empty() ? std::string() : std::string(m_sequenceBuffer.data());
    }
    ZT_WireImage& wireImage() { return *m_image; }
    // The id of a wire parameter: the hash of its long name and its module's
    // long name plus `bump`, as three base-62 digits.
    static std::string makeWireId(const char* parameterName, const char* moduleName, uint32_t bump);
    // Forgets every reference to a socket that is being destroyed.
    void dropReferencesTo(const void* dying);
    // The texts of the wire parameter's values, when the source menus may
    // list them (port 0 bound, no "ModulationMenu" list).
    void collectSourceNames(std::vector<std::string>& names) const;
    // A cable of "natural" is shown from its cached image (sequenced, not
    // dragged, the image valid, of the cable as it is now at the GUI scale,
    // and no job pending).
    bool showsCachedImage();

private:
    bool isBoss() const { return m_hasSequenceBuffer; }
    float guiScale() const;
    // The cached image is done and shows the cable as it is now, at `scale`.
    bool cachedImageFits(float scale);
    // What a job would paint now at `scale`; false without a colour or a
    // source socket (no job is made then).
    bool lookAt(float scale, ZT_WireLook& look);
    // queueWirePaintJob for a window of `scale` pixels per unit.
    void queueWirePaintJobAt(float scale);
    bool portIsWire() const;
    // The control named "Wire@<entry>" for value `v` under the root.
    ZT_View_WireOut* findSourceFor(int32_t v, std::string* name = nullptr);
    // A "Change Parameter" undo step for port 0 (when bound).
    void recordWireUndo();
    void setWireValue(float v);
    void unplug(bool withUndo);
    ZT_Colour* wireColour(int32_t index);
    void applyColourIndex(int32_t index);
    void setWireColourText(int32_t index);
    void readPreferences();
    void afterPreferencesChanged();
    void onViewInitialized();
    void onSourceMoved(ZT_Object* sender, const char* name);
    void onProxyMoved(ZT_View_WireIn* sender, ZT_View_WireIn* target);
    void buildRegistry();
    void registerWith(ZT_View_WireIn* boss, std::vector<RegistryEntry>& registry);
    void electBoss();
    void removeOrphans();
    void createSourceClones();
    ZT_View_WireIn* wireInAt(const vec2& point);
    ZT_ViewControl* controlAt(const vec2& point);

    // The wire parameter.
    std::vector<std::string> m_valueNames;
    bool m_hasValueNames = false;
    const ZT_NamedValueList* m_sourceMenuList = nullptr;
    int32_t m_minimum = 0, m_maximum = 0, m_default = 0;
    int32_t m_currentValue = 0;
    bool m_sourcePending = false;
    char m_wireId[4] = {};
    int32_t m_colourIndex = 0;
    // The cable colour slot as the script named it. The slot itself shows
    // the cable's colour, which the patch or the process-wide colour counter
    // gives: a saved script keeps the design, not what this cable showed.
    ZT_Colour* m_scriptWireColour = nullptr;

    ZT_View_WireOut* m_sourceSocket = nullptr;
    ZT_View_WireIn* m_proxyWire = nullptr;
    ZT_View_WireIn* m_wireBoss = nullptr;

    vec2 m_startPoint = {0, 0};
    vec2 m_endPoint = {0, 0};
    vec2 m_points[ZT_Wires::kWireInPoints] = {};
    int32_t m_count = 0;
    int64_t m_pressTime = INT64_MIN;  // not a time
    bool m_dragDetached = false;
    bool m_dragging = false;
    bool m_sequenced = false;
    int32_t m_tickedSourceItem = 0;  // the wire menu's item of the current value

    // The boss's fields.
    bool m_hasSequenceBuffer = false;
    bool m_hasColourMapBuffer = false;
    size_t m_sequenceCapacity = 0, m_colourMapCapacity = 0;
    // Blocks of the bound parameters' capacity (the engine reads them whole).
    std::vector<char> m_sequenceBuffer, m_colourMapBuffer;
    std::unique_ptr<ZT_KeyValueList> m_colourMap;
    std::vector<RegistryEntry> m_registry;
    bool m_sequenceDirty = false;
    // Set while the boss replays the texts: the colours it hands out then
    // join its map but are not written to the engine, so that opening an
    // editor never changes the patch (the next cable operation stores them).
    bool m_replaying = false;

    // Shared with the paint thread (ZT_WirePaintThread.h).
    std::unique_ptr<ZT_WireImage> m_image;
};
