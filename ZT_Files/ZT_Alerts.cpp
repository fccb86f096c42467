/*
 * Passes an alert to the presenter installed at that moment and hands back the clicked title, or
 * logs a note when there is none. The convenience functions all end in runAlert, which takes its
 * own reference to the shared presenter under a mutex and shows the alert after releasing it.
 */
#include "ZT_Files/ZT_Alerts.h"

#include "Platform/ZT_ProcessLifetime.h"
#include "ZentrixFrame/ZT_Log.h"

#include <fmt/format.h>
#include <mutex>

namespace ZT_Alert {
namespace {
std::mutex g_mutex;

// A process-wide object (ZT_ProcessLifetime.h): an editor that a host
// closes after the module's static destructors (a host exiting with the
// editor open) takes its presenter out of here.
std::shared_ptr<Presenter>& installedAlertPresenter() {
    // Built on the first call; callers hold g_mutex while they use the returned reference.
    static ZT_Platform::ProcessObject<std::shared_ptr<Presenter>> presenter;
    return *presenter;
}

// Returns a copy, so the presenter stays alive through a running alert even if another thread
// replaces it meanwhile.
std::shared_ptr<Presenter> currentPresenter() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return installedAlertPresenter();
}
}  // namespace

std::shared_ptr<Presenter> setPresenter(std::shared_ptr<Presenter> presenter) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // After the swap the parameter holds the former presenter, so it is not destroyed under the
    // lock.
    std::swap(installedAlertPresenter(), presenter);
    return presenter;
}

}  // namespace ZT_Alert

void runAlert(std::string& clicked, const std::string& message, const std::string& informative,
              const std::vector<std::string>& buttons, int style) {
    clicked.clear();
    if (const std::shared_ptr<ZT_Alert::Presenter> presenter = ZT_Alert::currentPresenter()) {
        clicked = presenter->run(message, informative, buttons, style);
        return;
    }
    // The text goes through "%s" because a percent sign in the message would otherwise be read as
    // a format.
    ZT_STD::printv("%s",
                   fmt::format("NOTE: no alert presenter, alert '{}' not shown.", message).c_str());
}

void showAlertWithButtons(std::string& chosenTitle, const std::string& message,
                          const std::string& informative, const std::vector<std::string>& buttons,
                          int style) {
    runAlert(chosenTitle, message, informative, buttons, style);
}

void showAlertOK(const std::string& message, const std::string& informative) {
    std::string clicked;
    runAlert(clicked, message, informative, {"OK"}, ZT_Alert::kInformational);
}

void showAlert(const std::string& message, const std::string& informative) {
    showAlertOK(message, informative);
}
