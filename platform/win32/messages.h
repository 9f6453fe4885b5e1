// The user-interface thread's message loop on Windows. Depends on nothing of the program.
#pragma once

namespace pomu::win32 {

// Runs the message loop until WM_QUIT; returns its exit code (0 where the
// loop ended otherwise).
int run_message_loop();
// Delivers every message already waiting, then returns. A WM_QUIT among them
// is posted again, for the loop that runs afterwards to end on.
void deliver_waiting_messages();

}  // namespace pomu::win32
