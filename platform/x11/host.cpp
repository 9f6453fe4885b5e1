// The host services on X: each call handed to the part that carries it.
#include "platform/x11/host.h"

#include "platform/posix/report.h"

namespace pomu::x11 {

// form1_ keeps a reference to services_, so services_ must stay declared before it in the class.
template <class Base>
HostServices<Base>::HostServices(Display* display, const OptionOverrides& overrides, bool allow_shm)
    : services_(display, overrides), form1_(services_, allow_shm) {}

// Dropped here rather than left to the member's destructor, so that the XSync follows the requests
// the teardown sends and waits until the server has handled them.
template <class Base>
HostServices<Base>::~HostServices() {
    form1_.drop();
    XSync(services_.display(), False);
}

template <class Base>
void HostServices<Base>::report(std::string_view line) {
    posix::report(line);
}

template <class Base>
std::string HostServices<Base>::read_setting(std::string_view application, std::string_view section,
                                             std::string_view key, std::string_view default_text) {
    return services_.read_setting(application, section, key, default_text);
}

template <class Base>
std::uint64_t HostServices<Base>::clock_reading() {
    return services_.clock_reading();
}

// An empty desktop_ tests false, so without a set source the copy comes from the root window.
template <class Base>
void HostServices<Base>::capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) {
    if (desktop_)
        desktop_(dst, src_x, src_y);
    else
        services_.copy_root(dst, src_x, src_y);
}

template <class Base>
void HostServices<Base>::framebuffer_resize(std::int32_t width, std::int32_t height) {
    form1_.framebuffer_resize(width, height);
}

template <class Base>
void HostServices<Base>::framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) {
    form1_.framebuffer_present(picture, changed);
}

// The member definitions are visible only in this source file, so each Base in use needs its
// instantiation here; another one without it would fail to link.
template class HostServices<Host>;
template class HostServices<Platform>;

}  // namespace pomu::x11
