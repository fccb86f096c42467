// The init preset: the routine of the info display that hands the engine
// the fixed init patch as the state of "Presets", the two button actions
// that run it ("init plugin state", and "init plugin state confirm", which
// asks first), and the patch text itself.
#include "ZT_View/Controls/Displays/ZT_View_InfoDisplay.h"

#include "ZT_View/ZT_UndoObject.h"
#include "ZT_View/ZT_View_BaseModalMessageBox.h"
#include "ZT_View/ViewMan/ZT_ViewMan.h"
#include "ZT_View/Interface/ZT_View_Interface.h"
#include "ZT_View/Presets/ZT_View_PresetListModel.h"
#include "ZentrixFrame/ZT_Log.h"
#include "ZentrixFrame/ZT_parameter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kInitAction = "init plugin state";
constexpr const char* kInitConfirmAction = "init plugin state confirm";
// The author name as the preferences keep it.
constexpr size_t kAuthorLimit = 126;
constexpr size_t kPatchBytes = 1024;
constexpr size_t kPathBytes = 256;

class InitPluginStateAction : public View_ButtonAction {
public:
    InitPluginStateAction(ZT_View_InfoDisplay* display, const char* name)
        : View_ButtonAction(display, name, true), m_display(display) {}
    void perform() override { m_display->initPluginState(); }

protected:
    ZT_View_InfoDisplay* m_display;
};

// Whether `wanted` is still a control of the tree from `first` on (its
// pointer compared only: it may be gone).
bool controlInTree(ZT_ViewControl* first, const ZT_ViewControl* wanted) {
    for (ZT_ViewControl* c = first; c != nullptr; c = c->getNextControl()) {
        if (c == wanted) return true;
        if (ZT_ViewControl* child = c->getFirstChildControl();
            child != nullptr && controlInTree(child, wanted))
            return true;
    }
    return false;
}

// "Load Init Preset?" with Cancel and OK: OK runs the init routine,
// Cancel changes nothing (no undo step either).
class ZT_View_InitPlugiStateMessageBox : public ZT_View_BaseModalMessageBox {
public:
    ZT_View_InitPlugiStateMessageBox(ZT_ViewMan* viewMan, ZT_View_InfoDisplay* display)
        : ZT_View_BaseModalMessageBox("Load Init Preset?", "Beware, current setting will be lost!",
                                      "OK", &modalBoxOptionsCancelOk, viewMan),
          m_display(display) {}
    // The display the box was opened for may have gone with a script
    // reload while the box waited: then there is nothing to initialise.
    void onConfirmButtonClicked() override {
        m_done = true;
        if (controlInTree(m_viewMan->getRootControl(), m_display))
            m_display->initPluginState();
        else
            ZT_STD::printv("Load Init Preset: the info display is gone");
    }
    void onAbortButtonClicked() override {
        m_done = true;
        ZT_STD::printv("onAbortButtonClicked");
    }
    void onDisagreeButtonClicked() override {
        m_done = true;
        ZT_STD::printv("onDisagreeButtonClicked");
    }

private:
    ZT_View_InfoDisplay* m_display;
};

class InitPluginStateActionWithConfirm : public InitPluginStateAction {
public:
    using InitPluginStateAction::InitPluginStateAction;
    void perform() override {
        ZT_ViewMan* vm = m_display->getViewMan();
        if (vm != nullptr)
            vm->showModalMessageBox(new ZT_View_InitPlugiStateMessageBox(vm, m_display));
    }
};

// A text parameter of "PCore" set to `text` in a zeroed block at least as
// large as the parameter's own, so the door never reads past it.
void setCoreText(ZT_View_Interface* door, ZT_parameter* p, const char* text) {
    const size_t block = std::max(kPathBytes, static_cast<size_t>(std::max(p->maxValue, 0.0f)));
    std::vector<char> buffer(std::min<size_t>(block, 1 << 20), 0);
    std::strncpy(buffer.data(), text, std::min(buffer.size(), kPathBytes) - 1);
    door->view_setParameter(p->ParamID, buffer.data());
}

}  // namespace

void ZT_View_InfoDisplay::createButtonActions() {
    addButtonAction(std::make_unique<InitPluginStateAction>(this, kInitAction));
    addButtonAction(std::make_unique<InitPluginStateActionWithConfirm>(this, kInitConfirmAction));
}

std::string ZT_View_InfoDisplay::initPatchText(const std::string& author) {
    if (author.empty()) return "\n#cm=main\nCcOp=100.00\n \n";
    // The name sits between single quotes inside a comment: a quote would
    // end the name, "*/" the comment, and what followed would be read as
    // patch lines. Both are left out.
    std::string name;
    for (char c : author.substr(0, kAuthorLimit)) {
        if (c == '\'') continue;
        if (c == '/' && !name.empty() && name.back() == '*') continue;
        name += c;
    }
    std::string text = "\n/*@meta\nAuthor:\n'" + name + "'\n*/\n#cm=main\nCcOp=100.00\n \n";
    if (text.size() >= kPatchBytes) text.resize(kPatchBytes - 1);
    return text;
}

void ZT_View_InfoDisplay::initPluginState() {
    ZT_ViewMan* vm = m_viewMan;
    ZT_View_Interface* door = vm != nullptr ? vm->getViewInterface() : nullptr;
    if (door == nullptr) return;
    // 1 to 3: the folder to select afterwards and the display root to keep.
    ZT_View_PresetListModel* model = presets();
    PresetFolder* selected = nullptr;
    PresetFolder* displayRoot = nullptr;
    std::string rootPath;
    if (model != nullptr) {
        const std::string selectedPath = model->getSelectedFolderPath();
        if (!selectedPath.empty()) {
            selected = model->findFolder(selectedPath, false);
            if (selected != nullptr && model->isFileFolder(selected) &&
                !model->fileFolderExists(selected))
                selected = nullptr;
        }
        rootPath = model->getDisplayRootPath();
        if (!rootPath.empty()) {
            PresetFolder* root = model->getRootFolder();
            displayRoot = root != nullptr && model->getFolderPath(root) == rootPath
                              ? root
                              : model->findFolder(rootPath, false);
        }
    }
    // 4 to 8: one undo step; the preset named "...", no folder.
    ZT_parameter* file = door->findParameter("PCore", "PFile");
    vm->addUndoObject(new ZT_ViewControl_StateUndo(vm, "preset", vm->getRootControl()));
    if (file != nullptr) {
        setCoreText(door, file, "....vpt");
        door->presentPresetChanged();
    }
    if (ZT_parameter* folder = door->findParameter("PCore", "PFold"))
        setCoreText(door, folder, "/");
    door->presentPresetChanged();
    // 9 to 12: the init patch.
    const char* authorName = vm->getAuthorName();
    const std::string author = authorName != nullptr ? authorName : "";
    const std::string text = initPatchText(author);
    door->setStateInfo(text.c_str(), static_cast<int32_t>(text.size() + 1), "Presets");
    door->updateAllControls();
    door->sendInterComMessage("AudioMan", "SET_PLUGIN_INIT_STATE", author.c_str());
    // 13 to 15: the folder selection back in order, no preset selected.
    if (model != nullptr) {
        model->setSelectedFolder(selected);
        model->sendSelectedFolderToAudioMan();
        model->setDisplayRootFolder(displayRoot);
        if (ZT_parameter* dfold = door->findParameter("PCore", "DFold");
            dfold != nullptr && !rootPath.empty())
            ZT_View_Interface::setComplexParameterText(door, dfold, rootPath.c_str());
        model->clearSelectedPresetPaths();
        if (ZT_ViewControl* root = vm->getRootControl())
            root->sendMessage(0, kSelectionChanged, 0, model->getList());
    }
    // 16.
    vm->closeUndoGroup();
}
