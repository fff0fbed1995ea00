#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// A file beside `path` that no one else has, opened for writing ("wb"), and its name; nullptr
// when the folder takes no new file. Its name begins with a dot, so a listing passes over it.
// `mode` is the access it is made with (less the umask), so that 0600 holds from its first byte.
std::FILE* openTemporaryBeside(const std::string& path, std::string& temporaryPath, unsigned mode = 0666);

// Writes a new version of a file so that the old one stays whole until the new one is: the bytes
// go to a temporary file in the same folder, which is flushed to the disk and then renamed over
// the target. Whatever fails before that, or a version given up or dropped unfinished, leaves the
// target as it was and takes the temporary file away again.
class ReplacingFile {
public:
    // Who may read the new version: `AsBefore` gives the access the old one gave (a link in the
    // way names the file meant); `OwnerOnly` gives the user alone access (0600), and a link in
    // the way is replaced, not followed, as a private file is never read through one.
    enum class Access { AsBefore, OwnerOnly };

    explicit ReplacingFile(std::string path, Access access = Access::AsBefore);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Whether the temporary file could be made; write() and commit() fail when it could not.
    bool isOpen() const { return file_ != nullptr; }
    bool write(std::string_view bytes);
    // Puts the new version in the target's place; false, and the target as it was, on failure.
    bool commit();
    // Drops what was written; the target stays as it was.
    void abandon();

private:
    std::string path_;
    std::string temporaryPath_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

} // namespace platform
