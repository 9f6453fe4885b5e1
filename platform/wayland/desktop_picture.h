// The desktop picture on Wayland: what every output shows, taken once
// before the saver's own surfaces map, for the background modes that draw
// over the desktop. Through the compositor's screen copy where it offers
// one (wlroots), else through KWin's screenshot service on the session bus
// where the installed desktop entry authorises it. Kept in memory only.
// Linux only; no X.
#pragma once

#include <cstdint>
#include <vector>

#include "pixels/surface.h"
#include "seam/result.h"

namespace pomu::wayland {

// One output's picture: its logical rectangle in the compositor's layout and its pixels (the output's
// physical pixels, 0x00RRGGBB, without the cursor).
struct OutputPicture {
    std::int32_t x = 0, y = 0, width = 0, height = 0;  // logical (xdg-output)
    Surface pixels;                                    // physical
};
// Takes a picture of every output, once: wlr-screencopy where the compositor offers it, KWin's
// ScreenShot2 over D-Bus where authorised, else fails. Opens and closes a connection of its own to the
// compositor named by the environment; blocks until done or failed (a few seconds at most). Kept in
// memory only, never written anywhere.
Result take_desktop_picture(std::vector<OutputPicture>& pictures);

}  // namespace pomu::wayland
