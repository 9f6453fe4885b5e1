// The settings dialog's window on Windows; knows nothing of Form1 or the platform's other services.
#pragma once

#include <memory>
#include <string_view>

#include "platform/win32/system.h"
#include "seam/host.h"
#include "seam/result.h"

namespace pomu {
class frmSet;
}

namespace pomu::win32 {

struct SettingsWindow;
void destroy_settings(SettingsWindow*);

class SettingsDialog {
public:
    // `host` takes the lines the dialog reports on its way (an icon that
    // could not be made).
    SettingsDialog(HINSTANCE instance, Host& host) : instance_(instance), host_(host) {}

    // Creates and shows the dialog for `dialog` (modeless) and returns; at
    // most once a process (a second open does nothing). Fails, with no
    // dialog shown, where its window cannot be made.
    Result open(frmSet& dialog);
    // The dialog was opened (it may have closed since).
    bool opened() const { return settings_ != nullptr; }

private:
    HINSTANCE instance() const { return instance_; }
    void report(std::string_view line) { host_.report(line); }

    HINSTANCE instance_;
    Host& host_;
    std::unique_ptr<SettingsWindow, void (*)(SettingsWindow*)> settings_{nullptr, &destroy_settings};
};

}  // namespace pomu::win32
