#pragma once

#include "platform/base/PollDeadline.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// Reads exactly `size` bytes from a stream descriptor, waiting for each part at most until
// `deadline` (kNoDeadline: a blocking read). False at the end of the stream, on an error, when
// the deadline passes or the thread's interrupt is raised.
bool readExactly(int fd, std::uint8_t* into, std::size_t size, WaitClock::time_point deadline = kNoDeadline);

} // namespace platform
