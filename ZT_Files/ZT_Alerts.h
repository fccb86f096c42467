// Modal alerts that the file layer shows to ask the user something (the
// overwrite questions of the soundset jobs) or to tell them something.
//
// The file layer cannot reach the editor's window system, so the alert is
// shown by a presenter that the editor's native layer installs; tests
// install a scripted one. With no presenter installed nothing is shown, a
// note is logged and the answer is an empty title, which every question
// takes as its most careful choice ("Stop").
//
// Thread contract: runAlert on the main thread (it returns when the user
// has clicked a button). setPresenter on any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ZT_Alert {

// Alert styles: 4 critical, 3 the platform's default, any other value
// informational (the soundset questions pass 2).
inline constexpr int kInformational = 2;
inline constexpr int kPlatformDefault = 3;
inline constexpr int kCritical = 4;

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the alert with the buttons in list order and returns the title
    // of the button the user clicked.
    virtual std::string run(const std::string& message, const std::string& informative,
                            const std::vector<std::string>& buttons, int style) = 0;
};

// Installs `presenter` (null: none) and returns the one installed before.
std::shared_ptr<Presenter> setPresenter(std::shared_ptr<Presenter> presenter);

}  // namespace ZT_Alert

// Shows a modal alert and puts the clicked button's title into `clicked`
// (empty when no presenter is installed).
void runAlert(std::string& clicked, const std::string& message, const std::string& informative,
              const std::vector<std::string>& buttons, int style);
// The same (the name other layers call).
void showAlertWithButtons(std::string& chosenTitle, const std::string& message,
                          const std::string& informative, const std::vector<std::string>& buttons,
                          int style);

// Shows a modal alert with one "OK" button and returns when it is closed.
void showAlertOK(const std::string& message, const std::string& informative);
void showAlert(const std::string& message, const std::string& informative);
