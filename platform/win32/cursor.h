// The cursor trap, the cursor's moves and the cursor and caret readings on Windows; knows nothing of Form1.
#pragma once

#include <cstdint>

#include "platform/win32/system.h"
#include "seam/platform.h"

namespace pomu::win32 {

// The trap the saver confines the cursor to. It never outlives the saver:
// every way out lifts it, a crash and std::terminate included.
class CursorTrap {
public:
    // Confines the cursor to `rect` (screen pixels), or frees it when null.
    // From the first trap on, a crash or std::terminate frees it too.
    void set(const Rect32* rect);
    // Moves the cursor to (x, y); inside the trap, the place is kept, to be
    // taken again once by hold_again.
    void move_to(std::int32_t x, std::int32_t y);
    // Sets the trap again, should the system have dropped it (Wine drops a
    // clip rectangle whenever the foreground changes, and ignores a cursor
    // move made before): the cursor first goes back to where the last move
    // put it, once, so that the trap does not push it to its edge. Nothing
    // while no trap is set.
    void hold_again();

private:
    bool on_ = false;
    RECT rect_{};
    bool park_again_ = false;
    POINT park_{};
};

// Frees the cursor, whatever trap the program set: the backstop of the ways
// out that do not pass through the saver's own release.
void lift_cursor_trap();

// The readings the wake check samples; each leaves `point` as it was where
// the system gives none.
void read_cursor_pos(Point32& point);
void read_caret_pos(Point32& point);

}  // namespace pomu::win32
