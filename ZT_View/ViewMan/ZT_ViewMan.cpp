// ZT_ViewMan: construction, initialize, beforeDelete and destruction, the
// view manager's own messages, the instance records and the author text.
//
// Construction -> initialize -> ticks -> beforeDelete -> destruction, all
// on the main thread. The process-wide state here (live-instance count,
// instance records, author text) is shared by every editor of the process
// without a lock, like the editors themselves.
#include "ZT_View/ViewMan/ZT_ViewMan.h"

#include <boost/filesystem/operations.hpp>

#include "Platform/ZT_EditorKeys.h"
#include "ZT_View/Graphics/ZT_Colour.h"
#include "ZT_View/Graphics/ZT_Context.h"
#include "ZT_View/Graphics/ZT_Graphic.h"
#include "ZT_View/Presets/ZT_ArchiveReceiver.h"
#include "ZT_View/Graphics/ZT_ImageLoader.h"
#include "ZT_View/ZT_PreferencesView.h"
#include "ZT_View/ControlBase/ZT_ViewControl.h"
#include "ZT_View/Interface/ZT_ViewInstanceRecord.h"
#include "ZT_View/ViewMan/ZT_ViewMessages.h"
#include "ZT_View/ControlBase/ZT_View_ControlsRegistrar.h"
#include "ZT_View/ZT_View_IModalMessageBox.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/ZT_View_Pane.h"
#include "ZT_View/Presets/ZT_View_PresetEditor.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_ObjectHost.h"
#include "ZentrixFrame/ZT_StopWatch.h"
#include "ZentrixFrame/ZT_Strings.h"
#include "ZentrixFrame/ZT_ThreadContract.h"
#include "ZentrixFrame/ZT_parameter.h"
#include "Platform/ZT_FileChooser.h"
#include "Platform/ZT_HostTime.h"
#include "Platform/ZT_ProcessLifetime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int32_t ZT_ViewMan::s_numInstances = 0;
bool ZT_ViewMan::s_constructing = false;
bool ZT_ViewMan::s_destructing = false;
char ZT_ViewMan::s_authorName[128] = {};

namespace {

// One record per product short name; the last view manager of the process
// destroys them. A process-wide object (ZT_ProcessLifetime.h): a host that
// exits with an editor open tears the editor down after the module's static
// destructors, and the teardown still finds its record.
std::vector<std::unique_ptr<ZT_ViewInstanceRecord>>& instanceRecords() {
    static ZT_Platform::ProcessObject<std::vector<std::unique_ptr<ZT_ViewInstanceRecord>>> records;
    return *records;
}

ZT_ViewInstanceRecord* findRecord(const char* product) {
    for (auto& r : instanceRecords())
        if (std::strncmp(r->name, product, sizeof r->name) == 0) return r.get();
    return nullptr;
}

const char* const kGuiScaleNames[ZT_ViewMan::kNumGuiScales] = {
    "70%",  "80%",  "90%",  "100%", "110%", "120%", "130%",
    "140%", "150%", "160%", "170%", "180%", "190%", "200%"};
const char* const kGammaNames[ZT_ViewMan::kNumGammaLevels] = {"brighter", "bright", "neutral",
                                                              "dark", "darker"};

}  // namespace

float ZT_ViewMan::guiScaleForIndex(int32_t index) {
    // Entry i is 0.7 + 0.1 i, spelled out so that 1.0 is exactly 1.
    static const float kScales[kNumGuiScales] = {0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f,
                                                 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f};
    return index >= 0 && index < kNumGuiScales ? kScales[index] : 1.0f;
}

int32_t ZT_ViewMan::scaledPixels(float points, float scale) {
    // A thousandth of a pixel absorbs the scale's rounding; no real
    // fraction of a size comes that close below a whole pixel.
    return static_cast<int32_t>(std::floor(static_cast<double>(points) * scale + 1e-3));
}

const char* ZT_ViewMan::guiScaleName(int32_t index) {
    return index >= 0 && index < kNumGuiScales ? kGuiScaleNames[index] : nullptr;
}

const char* ZT_ViewMan::gammaLevelName(int32_t level) {
    return level >= 0 && level < kNumGammaLevels ? kGammaNames[level] : nullptr;
}

ZT_ViewMan::ZT_ViewMan(ZT_View_Interface* viewInterface, ZT_ViewHostCallback hostCallback,
                       void* hostUserData)
    : m_viewInterface(viewInterface),
      m_hostCallback(hostCallback),
      m_hostUserData(hostUserData),
      m_menuItems(new ZT_MenuItem[kMenuCapacity]),
      m_stopWatch(std::make_unique<ZT_StopWatch>(nullptr, "StopWatch")) {
    // The editor belongs to the thread that makes it (m_ownerThread); that
    // may be any thread that does not render.
    ZT_AssertNotInRender();
    if (s_constructing) ZT_STD::printv("ALERT: MultiThreaded UI constrcution");
    s_constructing = true;
    if (s_destructing) ZT_STD::printv("ALERT: MultiThreaded UI deconstrcution/constrcution");

    ++s_numInstances;
    m_typeMask = 0x200;

    m_viewHost = new ZT_ObjectHost(kViewHostEntries);
    m_viewHost->setName("ObjectHost");
    setHost(m_viewHost);
    m_viewHost->setName("ViewHost");

    m_registrar = ZT_View_ControlsRegistrar::getInstance();

    if (m_viewInterface != nullptr) m_viewInterface->initialize(this);
    m_modulatorUpdatePending = true;

    if (m_viewInterface != nullptr) {
        // Earlier openings: the patch's "UI_op" plus this door's editors.
        // Nothing is written back to the engine: opening an editor must not
        // change the saved state, or a host marks its session modified and
        // asks to save it on quit.
        m_uiOpenCount = m_viewInterface->countEditorOpening();
        if (ZT_parameter* uiOpen = m_viewInterface->findParameter("PCore", "UI_op"))
            if (auto* value =
                    static_cast<float*>(m_viewInterface->getParameterValue(uiOpen->ParamID)))
                m_uiOpenCount += static_cast<uint32_t>(std::max(*value, 0.0f));
        if (ZT_parameter* complex = m_viewInterface->findParameter("PCore", "updCplx"))
            m_complexUpdateParameterId = complex->ParamID;
    }
    char address[24];
    std::snprintf(address, sizeof address, "%lX",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
    ZT_STD::printv("create viewMan %s", address);

    s_constructing = false;
    setInputBlocked(false);
    m_firstPaintPending = true;
    ZT_STD::printv(m_viewInterface != nullptr && m_viewInterface->getAudioMan() != nullptr
                       ? "Running View with AudioMan access."
                       : "Running View w/o AudioMan.");
}

ZT_ViewMan::~ZT_ViewMan() {
    if (!m_tornDown) tearDown();
    if (s_destructing) ZT_STD::printv("ALERT: MultiThreaded UI deconstruction");
    if (m_inTimer) ZT_STD::printv("ALERT: UI deconstruction druing timer");
    s_destructing = true;
    if (s_constructing) ZT_STD::printv("ALERT: MultiThreaded UI constrcution/deconstruction");
    s_destructing = false;
    m_stopWatch.reset();  // logs "max CPU @ StopWatch: ..."
    endMenu();
    closeDialog();
}

ZT_PresetEditor* ZT_ViewMan::getPresetEditor() {
    if (!m_presetEditor) m_presetEditor = std::make_unique<ZT_View_PresetEditor>(*this);
    return m_presetEditor.get();
}

void ZT_ViewMan::tearDown() {
    // The platform's view calls beforeDelete while it still exists; a view
    // manager destroyed without it (a tool, a test) is torn down here.
    beforeDelete();
}

void ZT_ViewMan::receiveMessage(ZT_Object* sender, int32_t id, int32_t argument, void* data) {
    switch (id) {
        case ZT_ViewMessage_RefreshAll:
            requestParameterRefresh();
            break;
        case ZT_ViewMessage_TypeKey: {
            const char* text = static_cast<const char*>(data);
            if (text == nullptr) break;
            uint32_t modifiers = 0;
            for (; *text == '^' || *text == '@'; ++text)
                modifiers |= *text == '^' ? ZT_Modifier::Shift : ZT_Modifier::Command;
            if (*text == '\0') break;
            m_eventBusy = false;
            handleKeyEvent(static_cast<unsigned char>(*text), modifiers);
            break;
        }
        case ZT_ViewMessage_AnswerOne:
            if (data != nullptr) *static_cast<int32_t*>(data) = 1;
            break;
        case ZT_ViewMessage_HostGone:
        case ZT_ViewMessage_Reply:
            ZT_Object::receiveMessage(sender, id, argument, data);
            break;
        default:
            break;
    }
}

void ZT_ViewMan::setProcessDescription(const ZT_ProcessDescription* description) {
    if (description == nullptr) return;
    std::memcpy(&m_description, description, sizeof m_description);
    m_instanceRecord = nullptr;  // the product may be another
}

const char* ZT_ViewMan::getAuthorName() {
    return s_authorName;
}

void ZT_ViewMan::setAuthorName(const char* author) {
    std::snprintf(s_authorName, sizeof s_authorName - 1, "%s", author != nullptr ? author : "");
}

ZT_ViewInstanceRecord* ZT_ViewMan::getInstanceRecord() {
    // Every frame tick asks (the preferences' change count, a save due):
    // the look-up by name (a formatted copy and a walk) ran once per ask.
    if (m_instanceRecord != nullptr) return m_instanceRecord;
    char product[32];
    std::snprintf(product, sizeof product, "%.31s", m_description.sub);
    m_instanceRecord = findRecord(product);
    if (m_instanceRecord != nullptr) return m_instanceRecord;
    auto record = std::make_unique<ZT_ViewInstanceRecord>();
    ZT_STD::copyName(record->name, product);
    record->view = ZT_PreferencesView::obtain(product, [] { s_authorName[0] = '\0'; });
    instanceRecords().push_back(std::move(record));
    m_instanceRecord = instanceRecords().back().get();
    return m_instanceRecord;
}

int32_t ZT_ViewMan::getNumProductEditors() {
    ZT_ViewInstanceRecord* record = findRecord(m_description.sub);
    return record != nullptr ? record->userCount : 0;
}

double ZT_ViewMan::millisecondsSinceStart() const {
    return static_cast<double>(ZT_Platform::hostTimeNow() - m_stopWatch->getStartTime()) / 1e6;
}

void ZT_ViewMan::initialize(ZT_Rect* hostRect) {
    ZT_AssertOwnerThread(m_ownerThread);
    ZT_Rect fallback = {0, 0, 0, 0};
    if (hostRect == nullptr) hostRect = &fallback;
    ZT_STD::printv("ZT_ViewMan::initialize");
    ZT_ViewInstanceRecord* record = getInstanceRecord();
    if (!m_holdsInstanceRecord) {
        ++record->userCount;
        m_holdsInstanceRecord = true;
    }
    ZT_STD::printv("numInstances %d", record->userCount);

    registerBuiltIns();
    applyPreferences();
    if (record->userCount == 1) loadPreferences();

    if (m_viewInterface != nullptr)
        if (ZT_parameter* file = m_viewInterface->findParameter("PCore", "GFile"))
            m_viewInterface->addModulePresetList("Presets", "main", 0,
                                                 static_cast<int32_t>(file->maxValue));

    const char* gamma = getOrCreatePreference("AllViews", "Graphics Gamma", 0, "neutral", 1);
    for (int32_t level = 0; level < kNumGammaLevels && gamma != nullptr; ++level)
        if (std::strcmp(gamma, kGammaNames[level]) == 0) setGraphicsGamma(level);

    applyInitialGuiScale();

    const std::string images = getPath(kPathImages);
    if (images.empty())
        ZT_STD::printv("ERROR(ZT_ViewMan::initialize): image path not set.");
    else
        loadImageFolder(images, 0);
    scanThemeFolders();

    auto* pane = new ZT_View_Pane(this, hostRect);
    pane->setName("editRootControl");
    pane->setEditFlags(0);
    pane->setColour(nullptr, 0);
    addControl(pane, false);
    m_editRootControl = pane;

    if (isEditorEnabled()) {
        m_editorActive = true;
        m_editModeOn = true;
        registerScriptPath(kPathEditorSetup, "EditorSetup.txt");
        const std::string setup = getPath(kPathEditorSetup);
        if (!setup.empty()) loadSetup(setup, 0, nullptr);
        m_rootControl->setVisible(true, ZT_ViewControl::kAllLayers, true);
        if (ZT_ViewControl* first = m_rootControl->getFirstChildControl())
            first->setVisible(false, ZT_ViewControl::kAllLayers, false);
    }
    registerScriptPath(kPathPreferencesMenu, "PreferencesMenu.txt");
    registerScriptPath(kPathInject, "Inject.txt");
    char mainScript[48];
    std::snprintf(mainScript, sizeof mainScript, "%.31s.txt", m_description.sub);
    registerScriptPath(kPathMainScript, mainScript);

    createEditorRoot();

    if (!m_editorActive) {
        ZT_STD::printv("ZT_ViewMan::initialize before loadSetup %f", millisecondsSinceStart());
        const std::string main = getPath(kPathMainScript);
        if (main.empty())
            showInstallationErrorPane("Installation Issue: No GUI resources", 0);
        else
            loadSetup(main, 0, nullptr);
        // The preferences menu's configuration follows the skin: its lines
        // address the menu the skin made. (Not in the GUI editor, whose save
        // of the skin would take the lines into the skin.)
        const std::string preferencesMenu = getPath(kPathPreferencesMenu);
        boost::system::error_code missing;
        if (!preferencesMenu.empty() &&
            boost::filesystem::is_regular_file(preferencesMenu, missing))
            loadSetup(preferencesMenu, 0, nullptr);
        fitToScript(hostRect);
        ZT_STD::printv("ZT_ViewMan::initialize after loadSetup %f", millisecondsSinceStart());
        m_rootControl->setVisible(true, ZT_ViewControl::kAllLayers, true);
        clearEditFlags(m_rootControl);
    } else {
        const std::string main = getPath(kPathMainScript);
        if (!main.empty()) loadSetup(main, 1, nullptr);
    }

    if (s_numInstances == 1) loadPreferences();
    ZT_STD::printv("ZT_ViewMan::initialize after loadPreferences %f", millisecondsSinceStart());
    applyPreferences();

    ZT_STD::printv("ZT_ViewMan::initialize before collectPreferencesFromControls %f",
                   millisecondsSinceStart());
    std::vector<ZT_PreferenceDescriptor*> registered;
    m_rootControl->registerPreferences(true, registered);

    ZT_STD::printv("ZT_ViewMan::initialize before ZT_Message_ViewInitialized %f",
                   millisecondsSinceStart());
    sendMessage(ZT_ViewMask_All, ZT_ViewMessage_ViewInitialized, 0, &m_uiOpenCount);
    if (m_viewInterface != nullptr)
        m_viewInterface->sendInterComMessage("AudioMan", "COM_VIEW_INITIALIZED", "");
    ZT_STD::printv("ZT_ViewMan::initialize after ZT_Message_ViewInitialized %f",
                   millisecondsSinceStart());

    updateUndoButtons();
    int32_t typeSizes = 0;
    sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_AddTypeSize, 0, &typeSizes);
    scheduleModulatorActivityUpdate(true);
    ZT_STD::printv("ZT_ViewMan::initialize after scheduleModulatorActivityUpdate %f",
                   millisecondsSinceStart());

    if (s_numInstances == 1) m_imageLoadRequested = m_imageLoadRequestedDefault;
    if (m_viewInterface != nullptr) m_viewInterface->checkAutomatableConnections();
    ZT_STD::printv("ZT_ViewMan::initialize ended %f", millisecondsSinceStart());
    setEditMode(isEditorEnabled());
}

void ZT_ViewMan::applyInitialGuiScale() {
    float value = 0.0f;
    ZT_parameter* scale =
        m_viewInterface != nullptr ? m_viewInterface->findParameter("PCore", "GScale") : nullptr;
    if (scale == nullptr) {
        ZT_STD::printv("NO GUIScale on init");
    } else if (auto* v = static_cast<float*>(m_viewInterface->getParameterValue(scale->ParamID))) {
        value = *v;
    }
    m_guiScaleStep = static_cast<int32_t>(std::floor(value + 0.5f));
    int32_t index = -1;
    if (value != 0.0f) {
        index = static_cast<int32_t>(value + 3.0f);
        if (index < 0 || index >= kNumGuiScales) {
            // Outside -3..10 the parameter names no scale: keep 100 %.
            ZT_STD::printv("GUIScale on init %d out of range, kept 1.0", index);
            return;
        }
        ZT_STD::printv("GUIScale on init %d -> %f", index,
                       static_cast<double>(guiScaleForIndex(index)));
    } else {
        ZT_STD::printv("NO INITIAL SCALE, try to load default scale");
        const char* size = getPreference("AllViews", "DefaultUISize");
        for (int32_t i = 0; i < kNumGuiScales && size != nullptr && index < 0; ++i)
            if (std::strcmp(size, kGuiScaleNames[i]) == 0) index = i;
        if (index < 0) return;
        ZT_STD::printv("GUIScale on init by default ui scalse from prefs %d -> %f", index,
                       static_cast<double>(guiScaleForIndex(index)));
    }
    m_guiScale = guiScaleForIndex(index);
    m_inverseGuiScale = 1.0f / m_guiScale;
    if (ZT_Context* context = getGraphicsContext()) context->setScaleFactor(m_guiScale, 0, 0);
}

void ZT_ViewMan::guiScaleParameterChanged(float value) {
    if (!(value == value)) return;  // not a number: no step
    const int32_t step = static_cast<int32_t>(std::floor(value + 0.5f));
    if (step == m_guiScaleStep) return;
    m_guiScaleStep = step;
    const int32_t index = step + 3;
    if (index < 0 || index >= kNumGuiScales) {
        ZT_STD::printv("GUIScale %d names no size, kept %f", step, static_cast<double>(m_guiScale));
        return;
    }
    requestGuiScale(guiScaleForIndex(index));
}

void ZT_ViewMan::requestGuiScale(float scale) {
    if (!(scale > 0.0f)) return;
    m_requestedGuiScale = scale;
    m_guiScaleCountdown = 1;
}

void ZT_ViewMan::fitToScript(ZT_Rect* hostRect) {
    ZT_Rect b;
    if (!fitRootsToScript(hostRect->x, hostRect->y, &b)) return;
    hostRect->w = b.w * m_guiScale;
    hostRect->h = b.h * m_guiScale;
}

bool ZT_ViewMan::fitRootsToScript(float x, float y, ZT_Rect* extent) {
    ZT_ViewControl* first =
        m_editorRoot != nullptr ? m_editorRoot->getFirstChildControl() : nullptr;
    if (first == nullptr) return false;
    ZT_Rect b = first->getBounds();
    first->getExtent(&b, true);
    first->moveBy(true, false, x - b.x, y - b.y);
    for (ZT_ViewControl* c : {m_editRootControl, m_editorRoot, m_rootControl}) {
        if (c == nullptr) continue;
        ZT_Rect r = c->getBounds();
        r.w = b.w;
        r.h = b.h;
        c->setBounds(r);
    }
    for (ZT_Rect& slot : m_dirtyRects) slot = {0, 0, 0, 0};
    *extent = b;
    return true;
}

void ZT_ViewMan::registerScriptPath(int32_t id, const char* fileName) {
    if (!getPath(id).empty()) return;
    const std::string scripts = getPath(kPathScripts);
    if (scripts.empty()) return;
    setPath(id, scripts + "/" + fileName);
}

void ZT_ViewMan::clearEditFlags(ZT_ViewControl* start) {
    if (start == nullptr) return;
    for (ZT_ViewControl* c = start; c != nullptr; c = c->getNextControl()) {
        c->setEditFlags(c->getEditFlags() & ~uint32_t{ZT_ViewControl::kEditMode});
        if (c->isInEditMode()) ZT_STD::printv("EDITABLE: %s", c->getName());
        clearEditFlags(c->getFirstChildControl());
    }
}

void ZT_ViewMan::prepareForWindowRemoval() {
    if (m_rootControl != nullptr)
        m_rootControl->sendMessage(ZT_ViewMask_Controls, ZT_ViewMessage_StopWirePainting, 0,
                                   nullptr);
    releaseInstanceRecord();
    if (m_viewInterface != nullptr) m_viewInterface->editorWillClose();
}

void ZT_ViewMan::releaseInstanceRecord() {
    // Only the editor that counted itself in may count itself out: an
    // editor closed before initialize, or twice (window removal, then
    // deletion), must not take another editor's share.
    if (!m_holdsInstanceRecord) return;
    m_holdsInstanceRecord = false;
    ZT_ViewInstanceRecord* record = findRecord(m_description.sub);
    if (record == nullptr) {
        ZT_STD::printv("NO RECORD");
        return;
    }
    if (--record->userCount > 0) {
        ZT_STD::printv("Records Still existing: %d", record->userCount);
        return;
    }
    if (record->view != nullptr) record->view->save(m_description, s_authorName);
}

void ZT_ViewMan::beforeDelete() {
    ZT_AssertOwnerThread(m_ownerThread);
    if (m_tornDown) return;
    m_tornDown = true;
    ZT_STD::printv("ZT_ViewMan::beforeDelete()");
    m_deleting = true;

    stopImageLoader();
    // Soundset jobs end on their own; their receivers go while the preset
    // lists they hold a database of still exist.
    releaseArchiveReceivers();
    // The door's preset lists were made for this editor: they leave its
    // timer and preferences while both still exist.
    if (m_viewInterface != nullptr) m_viewInterface->clearModulePresetLists();

    unregisterViewsPreferenceListeners();
    std::vector<ZT_PreferenceDescriptor*> registered;
    if (m_rootControl != nullptr) m_rootControl->unregisterPreferences(true, registered);

    releaseInstanceRecord();

    if (m_viewInterface != nullptr) m_viewInterface->editorWillClose();
    flushUndoHistory();

    // The chains and lists point into the tree: empty them first, so that
    // the controls' farewells find nothing to unlink.
    m_timerChain = nullptr;
    m_everyTickChain = nullptr;
    m_displayChain = nullptr;
    m_timerChainCursor = nullptr;
    delete m_rootControl;
    m_rootControl = nullptr;
    m_editRootControl = nullptr;
    m_editorRoot = nullptr;
    delete m_graphics;
    m_graphics = nullptr;
    m_lastGraphic = nullptr;
    delete m_colours;
    m_colours = nullptr;

    delete[] m_topLayerControls;
    delete[] m_topLayerData;
    m_topLayerControls = nullptr;
    m_topLayerData = nullptr;
    for (ZT_Rect& slot : m_dirtyRects) slot = {0, 0, 0, 0};
    for (ZT_View_IModalMessageBox* box : m_modalBoxes) delete box;
    m_modalBoxes.clear();
    delete m_currentModalBox;
    m_currentModalBox = nullptr;

    --s_numInstances;
    m_instanceRecord = nullptr;  // the last view manager destroys the records below
    setHost(nullptr);
    delete m_viewHost;
    m_viewHost = nullptr;

    if (s_numInstances == 0) {
        ZT_View_ControlsRegistrar::deleteInstance();
        for (auto& record : instanceRecords())
            ZT_STD::printv("~ZT_ViewInstanceRecord for %s", record->name);
        instanceRecords().clear();
        ZT_PreferencesView::destroyAll();
        ZT_STD::printv("ZT_PreferencesView::destroy instance destroyed");
    }
    m_registrar = nullptr;
}
