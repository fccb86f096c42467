// ZT_ViewMan: the directory of one editor. Registration of controls,
// graphics, colours and value-to-text objects, lookups by name, control
// creation by type name, registered folders and files, GUI scale and
// graphics gamma, the highlighted name, display info, the edit mode, and
// forgetting a control that is being destroyed.
//
// Lookups are linear walks of the chains with exact name comparison.
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/ZT_LayoutClient.h"
#include "ZT_View/ZT_ValueToStringObject.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_NamedValueList.h"
#include "ZentrixFrame/ZT_ObjectHost.h"
#include "ZentrixFrame/ZT_Strings.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace fs = boost::filesystem;

namespace {

// The position of a name is its path id. There must be as many names as kNumGraphicPaths: a
// shorter list would leave null pointers at the end, which findGraphicPath would pass to strcmp.
const char* const kGraphicPathNames[ZT_ViewMan::kNumGraphicPaths] = {
    "no path", "Shapes", "Controls", "Panes", "Animations", "Icons", "Stickers", "Other", "Stacks"};

}  // namespace

// --- Registration ---

void ZT_ViewMan::addControl(ZT_ViewControl* control, bool hasParent) {
    if (control == nullptr) return;
    control->setHost(m_viewHost);
    // The first parentless control becomes the root and later ones are appended as its siblings.
    // Adding the root a second time is ignored, as linking it to itself would make a loop that
    // findViewNode could not leave.
    if (!hasParent) {
        if (m_rootControl == nullptr)
            m_rootControl = control;
        else if (control != m_rootControl)
            m_rootControl->addSibling(control);
    }
    // The latest key receiver added replaces the one before.
    if (control->isKeyReceiver()) m_keyReceiver = control;
    // The chains are brought up to date just for controls whose flags concern them, which spares
    // the work for the rest.
    if ((control->getFlags() & ZT_ViewControl::kFlagTimer) != 0) updateTimerChain();
    if ((control->getFlags() & ZT_ViewControl::kFlagDisplayChain) != 0) updateDisplayChain();
}

// m_lastGraphic remembers the tail so that appending does not start from the head. It must be
// valid whenever m_graphics is set, because the append goes through it unchecked.
void ZT_ViewMan::addGraphic(ZT_Graphic* graphic) {
    if (graphic == nullptr) return;
    graphic->setHost(m_viewHost);
    if (m_graphics == nullptr)
        m_graphics = graphic;
    else
        m_lastGraphic->addSibling(graphic);
    m_lastGraphic = graphic;
    // The added graphic may bring siblings of its own, so the tail moves on to the last of them.
    // Otherwise the next append would start in the middle of the chain.
    while (auto* next = dynamic_cast<ZT_Graphic*>(m_lastGraphic->getNextSibling()))
        m_lastGraphic = next;
}

void ZT_ViewMan::addColour(ZT_Colour* colour) {
    if (colour == nullptr) return;
    colour->setHost(m_viewHost);
    // No tail is kept for colours: new ones are added through the first colour.
    if (m_colours == nullptr)
        m_colours = colour;
    else
        m_colours->addSibling(colour);
}

void ZT_ViewMan::registerValueToStringObject(ZT_ValueToStringObject* object) {
    if (object == nullptr || m_registrar == nullptr) return;
    ZT_ValueToStringObject* first = m_registrar->getFirstValueToString();
    // Two objects count as the same when their class names match. The later one is deleted, so a
    // caller must not use its pointer after registering it.
    if (first != nullptr && first->findFormatter(object->getClassName()) != nullptr) {
        ZT_STD::printv(
            "warning: ValueToStringObject already registered (call will be ignored. This might be "
            "ok, if multiple ui instances are initialized)");
        delete object;  // ours since the call; the first registration stays
        return;
    }
    m_registrar->appendValueToString(object);
}

// --- Lookups ---

ZT_Graphic* ZT_ViewMan::getGraphic(const char* name) {
    // The current graphic path is tried first, then path 0, "no path". With path 3 current, a
    // graphic registered under "Panes" wins over one of the same name without a path.
    ZT_Graphic* found = findGraphic(name, m_currentGraphicPath);
    return found != nullptr ? found : findGraphic(name, 0);
}

ZT_Graphic* ZT_ViewMan::findGraphic(const char* name, int32_t graphicPath) {
    return m_graphics != nullptr ? m_graphics->findGraphic(name, graphicPath) : nullptr;
}

void ZT_ViewMan::setGraphicsFrame(float position) {
    if (m_graphics != nullptr) m_graphics->setFrame(position);
}

ZT_Colour* ZT_ViewMan::getColour(const char* name) {
    // A null name yields the first colour, the head of the chain; findViewNode would answer null
    // instead.
    if (name == nullptr) return m_colours;
    // The cast gives null if the first node with that name is not a colour.
    return dynamic_cast<ZT_Colour*>(findViewNode(m_colours, name));
}

ZT_ValueToStringObject* ZT_ViewMan::getValueToStringObject(const char* name) {
    ZT_ValueToStringObject* first =
        m_registrar != nullptr ? m_registrar->getFirstValueToString() : nullptr;
    ZT_ValueToStringObject* found = first != nullptr ? first->findFormatter(name) : nullptr;
    // A miss is logged but still returned as null, so the caller has to check.
    if (found == nullptr)
        ZT_STD::printv("WARNING: NO SUCH VALUE TO STRING OBJECT KNOWN: %s",
                       name != nullptr ? name : "");
    return found;
}

// Finds the type in the registrar and leaves construction to its factory. Null comes back both for
// an unknown type and for a known one without a factory; the log tells them apart.
ZT_ViewControl* ZT_ViewMan::createControl(const char* typeName, const ZT_Rect* bounds) {
    const ZT_ControlTypeInfo* entry =
        m_registrar != nullptr ? m_registrar->findEntry(typeName) : nullptr;
    if (entry == nullptr) {
        ZT_STD::printv("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: %s",
                       typeName != nullptr ? typeName : "");
        return nullptr;
    }
    if (entry->factory == nullptr) {
        ZT_STD::printv("WARNING: control type %s has no factory yet, no control made", entry->name);
        return nullptr;
    }
    // Used when the caller gives no bounds: the type's default size at the origin. It is a local
    // variable, so the factory must copy the rectangle and not keep the pointer.
    const ZT_Rect defaultBounds = {0.0f, 0.0f, entry->defaultWidth, entry->defaultHeight};
    return entry->factory(this, bounds != nullptr ? bounds : &defaultBounds);
}

// Searches depth first: a node, then its children, then its next sibling, so with duplicate names
// the first in that order is found. Siblings after start are searched too, not just what lies
// below it. Recursion grows with the depth of the tree, not with the number of siblings.
ZT_Tree* ZT_ViewMan::findViewNode(ZT_Tree* start, const char* name) {
    if (name == nullptr) return nullptr;
    for (ZT_Tree* node = start; node != nullptr; node = node->getNextSibling()) {
        // Most names differ in their first character: compared first, it
        // spares the whole comparison for nearly every node of a search.
        const char* nodeName = node->getClassName();
        if (nodeName[0] == name[0] && std::strncmp(nodeName, name, 32) == 0) return node;
        if (ZT_Tree* found = findViewNode(node->getFirstChild(), name)) return found;
    }
    return nullptr;
}

const ZT_NamedValueList* ZT_ViewMan::getNamedValueList(const char* listName) {
    char product[32];
    // The precision stops the read after 31 characters, so a sub name without a terminator is not
    // read beyond that.
    std::snprintf(product, sizeof product, "%.31s", m_description.sub);
    return findNamedValueList(listName, product);
}

// The pointer is kept without ownership, so a client must be removed before it is destroyed.
// Adding it twice stores it twice.
void ZT_ViewMan::addLayoutClient(ZT_LayoutClient* client) {
    if (client != nullptr) m_layoutClients.push_back(client);
}

void ZT_ViewMan::removeLayoutClient(ZT_LayoutClient* client) {
    // Takes out every occurrence of the client, and changes nothing if it was not added.
    m_layoutClients.erase(std::remove(m_layoutClients.begin(), m_layoutClients.end(), client),
                          m_layoutClients.end());
}

// --- Paths and files ---

void ZT_ViewMan::setPath(int32_t id, const std::string& path) {
    // An id out of range is ignored here and reads as an empty path in getPath, the same answer as
    // for a path that was not set.
    if (id >= 0 && id < kNumPaths) m_paths[id] = path;
}

void ZT_ViewMan::clearPath(int32_t id) {
    if (id >= 0 && id < kNumPaths) m_paths[id].clear();
}

std::string ZT_ViewMan::getPath(int32_t id) {
    return id >= 0 && id < kNumPaths ? m_paths[id] : std::string();
}

// Registers the folder base/name under id, creating it with its missing parents if needed. On
// failure the id is cleared, so that an earlier path is not used by mistake and openFile reports
// it as not defined.
void ZT_ViewMan::createFolder(const std::string& base, const char* name, int32_t id) {
    const fs::path path = fs::path(base) / (name != nullptr ? name : "");
    boost::system::error_code ec;
    if (fs::exists(path, ec)) {
        setPath(id, path.string());
        return;
    }
    if (!fs::create_directories(path, ec) || ec) {
        ZT_STD::printv("ERROR: could not create %s folder at %s\n", name, path.string().c_str());
        clearPath(id);
        return;
    }
    ZT_STD::printv("created %s folder at %s\n", name, path.string().c_str());
    setPath(id, path.string());
}

// The caller closes the returned file. Null means the path is not defined or fopen failed. Writing
// uses "wb+", which empties an existing file at once.
FILE* ZT_ViewMan::openFile(int32_t id, bool forWriting) {
    const std::string path = getPath(id);
    if (path.empty()) {
        ZT_STD::printv("ERROR(ZT_ViewMan::openFile): path(%d) not defined.", id);
        return nullptr;
    }
    ZT_STD::printv("(ZT_ViewMan::openFile) path is '%s'.", path.c_str());
    return std::fopen(path.c_str(), forWriting ? "wb+" : "rb");
}

// --- Graphic paths ---

int32_t ZT_ViewMan::findGraphicPath(const char* name) {
    // An unknown or null name gives 0, the same as "no path", so the caller can't tell the two
    // apart.
    for (int32_t i = 0; name != nullptr && i < kNumGraphicPaths; ++i)
        if (std::strcmp(kGraphicPathNames[i], name) == 0) return i;
    return 0;
}

const char* ZT_ViewMan::getGraphicPathName(int32_t index) {
    // An index out of range is answered with "no path", so the result is never null.
    return index >= 0 && index < kNumGraphicPaths ? kGraphicPathNames[index] : kGraphicPathNames[0];
}

void ZT_ViewMan::addGraphicsMenu(int32_t subMenu, int32_t command) {
    // Starts at 1 because path 0 gets no submenu; its graphics go into subMenu itself. The ids
    // used below rely on the submenus being numbered in this order from subMenu + 1.
    for (int32_t path = 1; path < kNumGraphicPaths; ++path)
        addSubMenu(subMenu, kGraphicPathNames[path], nullptr, false);
    for (ZT_Graphic* g = m_graphics; g != nullptr; g = g->getNextGraphic()) {
        if (!g->isBuiltIn()) continue;
        const int32_t path = g->getPathId();
        // A graphic with children passes its first child as the item's data, one without passes
        // itself.
        ZT_Graphic* data = g->getFirstChildGraphic() != nullptr ? g->getFirstChildGraphic() : g;
        // For example, a graphic with path 5 goes into subMenu + 5, "Icons". Ids outside the table
        // fall back to subMenu.
        addMenuItem(path > 0 && path < kNumGraphicPaths ? subMenu + path : subMenu, command,
                    g->getName(), g, 0, data);
    }
}

// --- GUI scale and gamma ---

void ZT_ViewMan::registerDataFolders(const std::string& dataFolder) {
    // Stops before any folder is made: with an empty base the names would be relative to the
    // current directory.
    if (dataFolder.empty()) {
        ZT_STD::printv("ERROR(setUpGUI): could not create pathes.");
        return;
    }
    createFolder(dataFolder, "Scripts", kPathScripts);
    createFolder(dataFolder, "Images", kPathImages);
    createFolder(dataFolder, "Fonts", kPathFonts);
}

void ZT_ViewMan::setGuiScale(float scale) {
    // Written as a negation so that NaN is refused along with zero and negative values, which
    // protects the division below.
    if (!(scale > 0.0f)) return;
    m_guiScale = scale;
    m_inverseGuiScale = 1.0f / scale;
    // Without a root control the size counts as 0 by 0; the scale is still stored and announced.
    const float w = m_rootControl != nullptr ? m_rootControl->getBounds().w : 0.0f;
    const float h = m_rootControl != nullptr ? m_rootControl->getBounds().h : 0.0f;
    const int pixelWidth = scaledPixels(w, scale);
    const int pixelHeight = scaledPixels(h, scale);
    // The context gets the new scale and pixel size first, then the window is resized, and after
    // that the controls are told and redrawn. A control reacting to the message thus finds the new
    // scale in place.
    if (ZT_Context* context = getGraphicsContext())
        context->setScaleFactor(scale, pixelWidth, pixelHeight);
    if (m_viewInterface != nullptr) m_viewInterface->setSize(pixelWidth, pixelHeight);
    sendMessage(ZT_ViewMask_All, ZT_ViewMessage_GuiScaleChanged, 0, nullptr);
    redrawAll();
}

void ZT_ViewMan::setGraphicsGamma(int32_t level) {
    if (level < 0 || level >= kNumGammaLevels) {
        ZT_STD::printv("inGamma %d", level);
        // A level out of range becomes 2, the value getGraphicsGamma also falls back to.
        level = 2;
    }
    const char* stored = getPreference("AllViews", "Graphics Gamma");
    // Compared as text against the store. An unchanged level ends here, which avoids reloading the
    // graphics for nothing.
    if (stored != nullptr && std::strcmp(stored, gammaLevelName(level)) == 0) {
        ZT_STD::printv("inGamma == graphicsGamma - %d", level);
        return;
    }
    // Stored before the reload, so that code asking for the gamma while graphics are loading gets
    // the new level.
    setPreference("AllViews", "Graphics Gamma", gammaLevelName(level), 0, 1, 1);
    ZT_STD::printv("graphics Gamma %s", gammaLevelName(level));
    if (m_graphics != nullptr) {
        ZT_STD::printv("RELOAD INITIATED");
        m_graphics->reload(true);
    }
}

int32_t ZT_ViewMan::getGraphicsGamma() {
    const char* stored = getPreference("AllViews", "Graphics Gamma");
    if (stored == nullptr) {
        ZT_STD::printv("ALERT! int\tZT_ViewMan::getGraphicsGamma() value undefined");
        return 2;
    }
    for (int32_t level = 0; level < kNumGammaLevels; ++level)
        if (std::strcmp(stored, gammaLevelName(level)) == 0) return level;
    char* end = nullptr;
    // The stored text may also be a plain number. "3" gives 3 if that is below kNumGammaLevels;
    // "3x" is refused because end stops at the x, and an empty text because end does not move.
    const long number = std::strtol(stored, &end, 10);
    if (end != stored && *end == '\0' && number >= 0 && number < kNumGammaLevels)
        return static_cast<int32_t>(number);
    ZT_STD::printv("ALERT! int\tZT_ViewMan::getGraphicsGamma() undefined value");
    return 2;
}

// --- Other services ---

void ZT_ViewMan::setHighlightedName(const char* name) {
    char text[32];
    // Shortened to the size of the stored name before the comparison, so an overlong name given
    // twice counts as unchanged. The copy also allows name to point at m_highlightedName itself.
    ZT_STD::copyName(text, name != nullptr ? name : "");
    if (std::strcmp(text, m_highlightedName) != 0) {
        // The message carries a pointer to m_highlightedName, so the old name has to be switched
        // off before it is overwritten.
        if (m_highlightedName[0] != '\0' && m_rootControl != nullptr)
            m_rootControl->sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ShowNamed, 0,
                                       m_highlightedName);
        ZT_STD::copyName(m_highlightedName, text);
    }
    // Sent even when the name is the same, so controls that appeared since can show it too.
    if (m_rootControl != nullptr)
        m_rootControl->sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_ShowNamed, 1,
                                   m_highlightedName);
}

bool ZT_ViewMan::showPreferencesPane() {
    auto* pane = dynamic_cast<ZT_ViewControl*>(findViewNode(m_rootControl, "preferencesPane"));
    // The pane's setup is loaded the first time it is needed; later calls find it in the tree. It
    // goes into "MainPane" if there is one, otherwise into the root control.
    if (pane == nullptr && m_rootControl != nullptr) {
        ZT_STD::printv("rootControl.name %s", m_rootControl->getName());
        const std::string path = getPath(kPathPreferencesMenu);
        if (!path.empty())
            loadSetup(path, 0,
                      findViewNode(m_rootControl, "MainPane") != nullptr
                          ? "MainPane"
                          : m_rootControl->getName());
        // Searched again because success is judged by the pane being in the tree, not by what
        // loadSetup returns.
        pane = dynamic_cast<ZT_ViewControl*>(findViewNode(m_rootControl, "preferencesPane"));
    }
    if (pane == nullptr) {
        ZT_STD::printv("preferencesPane still not loaded!!");
        return false;
    }
    pane->setVisible(true, 1, false);
    return true;
}

// The pointer leads to a member of this object and is valid as long as it lives. Indices other
// than 0 and 1 give null.
ZT_displayInfo* ZT_ViewMan::getDisplayInfo(int32_t index) {
    return index >= 0 && index < 2 ? &m_displayInfo[index] : nullptr;
}

void ZT_ViewMan::displayInfoChanged(int32_t index, bool changed) {
    if (index < 0 || index >= 2) return;
    m_displayInfo[index].flag = changed;
    // A false flag is announced as well. The next link is read after the control has handled the
    // message, so a control must not be destroyed while handling it.
    for (ZT_ViewControl* c = m_displayChain; c != nullptr; c = c->getNextInDisplayChain())
        c->receiveMessage(this, ZT_ViewMessage_DisplayInfo, index, &m_displayInfo[index]);
}

bool ZT_ViewMan::isKeyControlEnabled() {
    // Every control asks as it paints (a full repaint of the product's
    // editor asked about 1,400 times): read again only when the
    // preferences changed.
    const uint64_t changes = getPreferenceChangeCount();
    if (changes != m_keyControlReadAt) {
        const char* value = getPreference("AllViews", "KeyControl");
        // Anything but exactly "YES", a missing preference included, counts as off.
        m_keyControl = value != nullptr && std::strcmp(value, "YES") == 0;
        m_keyControlReadAt = changes;
    }
    return m_keyControl;
}

void ZT_ViewMan::setKeyControlEnabled(bool on) {
    // Writes the store and leaves the cached m_keyControl alone; isKeyControlEnabled reads the new
    // value once the change count has moved.
    setPreference("AllViews", "KeyControl", on ? "YES" : "NO", 0, 1, 1);
}

bool ZT_ViewMan::hasMultipleSelection() {
    // The selection is a linked list, so a second element is enough to know and nothing has to be
    // counted.
    return m_editSelection != nullptr && m_editSelection->getNextSelected() != nullptr;
}

bool ZT_ViewMan::shouldBroadcastEdits() {
    return m_broadcastEdits && !hasMultipleSelection();
}

void ZT_ViewMan::setEditMode(bool on) {
    if (m_editorRoot == nullptr) return;
    // The first child stands for the whole editor: its current mode decides whether there is
    // anything to switch. m_editModeOn is set before the controls are told, so code they call sees
    // the new mode.
    if (ZT_ViewControl* first = m_editorRoot->getFirstChildControl()) {
        if (first->isInEditMode() && !on) {
            m_editModeOn = false;
            first->setEditMode(false);
        } else if (!first->isInEditMode() && on) {
            m_editModeOn = true;
            first->setEditMode(true);
        }
    }
    // Done even when the mode did not change.
    updateTimerChain();
    m_editorRoot->redraw();
}

// Returns the position in the target list, not a truth value: 0 is a hit and -1 means no target.
// At most 8 entries are looked at.
int32_t ZT_ViewMan::isMidiLearnTarget(int32_t parameterIndex) {
    for (int32_t i = 0; i < m_midiLearnTargetCount && i < 8; ++i)
        if (m_midiLearnTargets[i] == parameterIndex) return i;
    return -1;
}

// --- A control is being destroyed ---

ZT_ViewControl* ZT_ViewMan::unlinkFromChain(ZT_ViewControl* head, ZT_ViewControl* control,
                                            ChainLink chain) {
    auto next = [chain](ZT_ViewControl* c) {
        switch (chain) {
            case ChainLink::Timer:
                return c->getNextInTimerChain();
            case ChainLink::EveryTick:
                return c->getNextInEveryTickChain();
            default:
                return c->getNextInDisplayChain();
        }
    };
    auto setNext = [chain](ZT_ViewControl* c, ZT_ViewControl* n) {
        if (chain == ChainLink::Timer)
            c->setNextInTimerChain(n);
        else if (chain == ChainLink::EveryTick)
            c->setNextInEveryTickChain(n);
        else
            c->setNextInDisplayChain(n);
    };
    if (head == control) return next(control);
    // Bounded by the number of links seen: a chain that loops (a broken
    // link) is not walked for ever.
    int32_t steps = 0;
    for (ZT_ViewControl* c = head; c != nullptr && steps < 1000000; c = next(c), ++steps)
        if (next(c) == control) {
            setNext(c, next(control));
            break;
        }
    return head;
}

// Clears this object's pointers to a control that is going away. It has to be called while the
// control's links can still be read, because the selection, the cursor and the chains are repaired
// from them.
void ZT_ViewMan::forgetControl(ZT_ViewControl* control) {
    if (control == nullptr) return;
    if (m_focusControl == control) m_focusControl = nullptr;
    if (m_navigationAnchor == control) m_navigationAnchor = nullptr;
    if (m_wheelTarget == control) m_wheelTarget = nullptr;
    if (m_keyReceiver == control) m_keyReceiver = nullptr;
    if (m_hover.control == control) m_hover.control = nullptr;
    if (m_menuControl == control) m_menuControl = nullptr;
    if (m_pressAwaitingMenu == control) m_pressAwaitingMenu = nullptr;
    if (m_dropControl == control) m_dropControl = nullptr;
    // The buffer and user data belong to the client, so the three are cleared together.
    if (m_textInputClient == control) {
        m_textInputClient = nullptr;
        m_textInputBuffer = nullptr;
        m_textInputUserData = nullptr;
    }
    // The selection is not dropped with its head: the next selected control takes over.
    if (m_editSelection == control) m_editSelection = control->getNextSelected();
    for (ZT_displayInfo& info : m_displayInfo)
        if (info.object == control) info.object = nullptr;
    // A root-level control dies with every root-level control after it.
    if (m_rootControl == control) m_rootControl = nullptr;
    if (m_editRootControl == control) m_editRootControl = nullptr;
    if (m_editorRoot == control) m_editorRoot = nullptr;
    if (m_deleting) return;  // the chains and the top layer are already gone
    removeTopLayerControl(control);
    // A control may be destroyed while a chain is being run. The cursor then moves to the
    // successor in the chain that is running, so with A, B, C and the cursor on B, the run goes on
    // at C.
    if (m_timerChainCursor == control)
        m_timerChainCursor = m_runningEveryTickChain ? control->getNextInEveryTickChain()
                                                     : control->getNextInTimerChain();
    // The control may be in none, some or all of the three chains, so each is tried; the returned
    // head has to be stored in case the control was first.
    m_timerChain = unlinkFromChain(m_timerChain, control, ChainLink::Timer);
    m_everyTickChain = unlinkFromChain(m_everyTickChain, control, ChainLink::EveryTick);
    m_displayChain = unlinkFromChain(m_displayChain, control, ChainLink::Display);
}
