#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Why a local file was not opened for sending.
enum class LocalFileRefusal { None, Missing, NotAFile, Unreadable };

// Opens `path` for reading when it names a regular file that this user may read; otherwise
// nothing is left open, `why` says what was found, and the result is nullptr. The test is made on
// the opened file itself, so what is checked is what is read; a FIFO or device never blocks the
// opening.
std::FILE* openRegularFileForReading(const std::string& path, LocalFileRefusal& why);

} // namespace platform
