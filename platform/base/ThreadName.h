#pragma once

#include <thread>

namespace platform {

// Names a thread (at most 15 characters are kept), so that the program's workers can be told apart
// from the toolkit's own threads in a debugger, in /proc and in tests. Called by the thread's
// creator right after the start, so the name is there before anyone can look.
void nameThread(std::thread& thread, const char* name);

} // namespace platform
