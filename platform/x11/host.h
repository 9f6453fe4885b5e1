// The host services on X, which every way of running on a display gives the
// scene: the run's settings, the clock, reports, the desktop's picture and
// the framebuffer of the window drawn in. X11Host is the host of a hack and
// of a window of its own; the toolkit of the system's switches
// (platform/x11/platform.h) adds to the same services. Xlib only.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>

#include "platform/posix/command_line.h"
#include "platform/x11/form1.h"
#include "platform/x11/services.h"
#include "seam/platform.h"

namespace pomu::x11 {

template <class Base>
class HostServices : public Base {
public:
    HostServices(Display* display, const OptionOverrides& overrides, bool allow_shm);
    ~HostServices() override;

    Services& services() { return services_; }
    Form1Window& form1() { return form1_; }
    // Where capture_desktop reads from; unset, the root window as it was at
    // the first capture.
    using DesktopSource = std::function<void(Surface& dst, std::int32_t src_x, std::int32_t src_y)>;
    void set_desktop_source(DesktopSource source) { desktop_ = std::move(source); }

    void report(std::string_view line) override;
    std::string read_setting(std::string_view application, std::string_view section, std::string_view key,
                             std::string_view default_text) override;
    std::uint64_t clock_reading() override;
    void capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) override;
    void framebuffer_resize(std::int32_t width, std::int32_t height) override;
    void framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) override;

protected:
    Services services_;
    Form1Window form1_;
    DesktopSource desktop_;
};

// A hack in its host's window, and a window of its own.
class X11Host final : public HostServices<Host> {
public:
    using HostServices<Host>::HostServices;
};

}  // namespace pomu::x11
