#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace platform {

// Why a local file was not opened for sending.
enum class LocalFileRefusal { None, Missing, NotAFile, Unreadable };

// Opens `path` for reading when it names a regular file that this user may read; otherwise
// nothing is left open, `why` says what was found, and the result is nullptr. The test is made on
// the opened file itself, so what is checked is what is read; a FIFO or device never blocks the
// opening.
std::FILE* openRegularFileForReading(const std::string& path, LocalFileRefusal& why);

// A partial download's file, opened for writing: made when missing, else emptied or (`append`)
// continued at its end. A link or anything but a regular file in its place is not opened, so a
// download never writes through a name someone else put there. nullptr when it cannot be opened.
std::FILE* openPartialFileForWriting(const std::string& path, bool append);
// The size of the regular file at `path` (not followed if a link); nothing for anything else.
std::optional<std::uint64_t> regularFileSize(const std::string& path);

} // namespace platform
