// The cursor trap, moves and readings on Windows; knows nothing of Form1.
#include "platform/win32/cursor.h"

#include <cstdlib>
#include <exception>

namespace pomu::win32 {
namespace {

LONG WINAPI lift_trap_on_crash(EXCEPTION_POINTERS*) {
    lift_cursor_trap();
    return EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void lift_trap_on_terminate() {
    lift_cursor_trap();
    std::abort();
}

}  // namespace

// The cursor trap must never outlive the saver: every way out lifts it.
void lift_cursor_trap() { ClipCursor(nullptr); }

void CursorTrap::set(const Rect32* rect) {
    if (!rect) {
        *this = {};
        ClipCursor(nullptr);
        return;
    }
    // Whatever ends the saver from here on must free the cursor again.
    SetUnhandledExceptionFilter(lift_trap_on_crash);
    std::set_terminate(lift_trap_on_terminate);
    on_ = true;
    rect_ = {rect->left, rect->top, rect->right, rect->bottom};
    ClipCursor(&rect_);
}

void CursorTrap::move_to(std::int32_t x, std::int32_t y) {
    // Wine moves the pointer only when the place differs from the last one
    // it knew, which may be stale (the pointer moved on outside any program
    // of its own): a move to the place it wrongly believes would not happen.
    // A step to the neighbouring pixel first makes the move real; inside the
    // trap, where the cursor is parked, that step cannot be seen.
    RECT clip{};
    GetClipCursor(&clip);
    const int step_x = x + 1 < clip.right ? x + 1 : x - 1;
    SetCursorPos(step_x, y);
    SetCursorPos(x, y);
    if (on_) {
        park_ = {x, y};
        park_again_ = true;
    }
}

void CursorTrap::hold_again() {
    if (!on_) return;
    // The move first, so that the trap does not push the cursor to its edge.
    if (park_again_) {
        SetCursorPos(park_.x, park_.y);
        park_again_ = false;
    }
    ClipCursor(&rect_);
}

void read_cursor_pos(Point32& point) {
    POINT p{point.x, point.y};
    GetCursorPos(&p);
    point = {p.x, p.y};
}

void read_caret_pos(Point32& point) {
    POINT p{point.x, point.y};
    GetCaretPos(&p);
    point = {p.x, p.y};
}

}  // namespace pomu::win32
