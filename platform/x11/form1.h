// The window the program draws in on X and its picture: Form1 of the
// system's switches (a borderless window over everything, or the preview's
// child of its host), a window of its own, or a window a host gives to a
// hack. Its framebuffer, its mapping, its pointer and its keyboard grab.
// Xlib only.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <span>

#include "platform/x11/presenter.h"
#include "platform/x11/services.h"

namespace pomu::x11 {

class Form1Window {
public:
    Form1Window(Services& services, bool allow_shm) : services_(services), allow_shm_(allow_shm) {}
    ~Form1Window() { drop(); }
    Form1Window(const Form1Window&) = delete;
    Form1Window& operator=(const Form1Window&) = delete;

    // Draws in `window` from now on (created by the caller or given by a
    // host), whose visual and depth are these.
    void attach(Window window, Visual* visual, int depth);
    // Form1 itself: borderless, black, placed where it is told, named with
    // the saver window's caption; hidden.
    void load();
    bool exists() const { return window_ != 0; }
    Window window() const { return window_; }
    Visual* visual() const { return visual_; }
    int depth() const { return depth_; }

    void move(double left_twips, double top_twips, double width_twips, double height_twips);
    void show();
    void hide();
    void focus();
    void set_pointer_invisible(bool invisible);
    // Raised over every other window and shown, with the keyboard grabbed.
    void raise();
    // The keyboard grab, where it is still missing and the window shows.
    void try_keyboard_grab();
    void release_keyboard();
    // Makes the window a child of `host`; false (and no window left) when
    // the host is no window.
    bool reparent(Window host);

    // The framebuffer (platform/x11/presenter.h): the picture's size, and
    // its parts put on the window.
    void framebuffer_resize(std::int32_t width, std::int32_t height);
    void framebuffer_present(const FrameSource& picture, std::span<const Rect> changed);

    // Exposures and the mapping of this window; true when the event was one.
    bool handle(const XEvent& e);
    // Lets go of the window, which goes with the connection (or with its
    // host, which may have destroyed it already).
    void drop();

private:
    Services& services_;
    bool allow_shm_;
    Window window_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    std::unique_ptr<Presenter> presenter_;
    bool mapped_ = false;
    bool keyboard_grabbed_ = false;
};

}  // namespace pomu::x11
