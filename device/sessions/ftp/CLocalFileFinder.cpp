/*
 * Lists a folder, or looks up one name, behind a find/next/close interface. find() reads
 * everything into entries_ at once; next() then steps through that snapshot, and the getters
 * describe the entry it made current. Before the first next() and after close() they return empty
 * values.
 */
#include "device/sessions/ftp/CLocalFileFinder.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::uint32_t attributesOf(const fs::directory_entry& entry, const std::string& name)
{
    std::error_code error;
    std::uint32_t attributes = 0;
    if (entry.is_directory(error))
        attributes |= CLocalFileFinder::kDirectory;
    else
        attributes |= CLocalFileFinder::kNormal;
    // Only the owner's write bit counts, not whether this process may write. If the status cannot
    // be read, the permissions are unknown with every bit set, so the entry is not marked
    // read-only.
    const auto permissions = entry.status(error).permissions();
    if ((permissions & fs::perms::owner_write) == fs::perms::none)
        attributes |= CLocalFileFinder::kReadOnly;
    // ".profile" is hidden; "." and ".." are not.
    if (name.size() > 1 && name.front() == '.' && name != "..")
        attributes |= CLocalFileFinder::kHidden;
    return attributes;
}

std::time_t lastWriteOf(const fs::directory_entry& entry)
{
    std::error_code error;
    const auto written = entry.last_write_time(error);
    if (error)
        return 0;
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::system_clock::to_time_t(system);
}

} // namespace

bool CLocalFileFinder::find(const std::string& pattern)
{
    close();
    const std::string wanted = pattern.empty() ? std::string("/*.*") : pattern;
    const std::size_t slash = wanted.rfind('/');
    root_ = slash == std::string::npos || slash == 0 ? std::string("/") : wanted.substr(0, slash);
    const std::string namePart = slash == std::string::npos ? wanted : wanted.substr(slash + 1);

    std::error_code error;
    // Only these two patterns list a folder; "*.txt" would be looked up as a literal name. The
    // iterator leaves out "." and "..".
    if (namePart == "*.*" || namePart == "*") {
        for (fs::directory_iterator it(root_, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            std::error_code sizeError;
            const std::uint64_t size = it->is_regular_file(sizeError) ? it->file_size(sizeError) : 0;
            entries_.push_back({name, sizeError ? 0 : size, lastWriteOf(*it), attributesOf(*it, name)});
        }
    } else {
        const fs::directory_entry entry(fs::path(root_) / namePart, error);
        if (!error && entry.exists(error)) {
            std::error_code sizeError;
            const std::uint64_t size = entry.is_regular_file(sizeError) ? entry.file_size(sizeError) : 0;
            entries_.push_back({namePart, sizeError ? 0 : size, lastWriteOf(entry), attributesOf(entry, namePart)});
        }
    }
    lookAhead_ = 0;
    return !entries_.empty();
}

// Returns whether more entries follow, not whether this step succeeded: the last entry becomes
// current with a result of false.
bool CLocalFileFinder::next()
{
    if (lookAhead_ >= entries_.size()) {
        current_.reset();
        return false;
    }
    current_ = entries_[lookAhead_++];
    return lookAhead_ < entries_.size();
}

void CLocalFileFinder::close()
{
    entries_.clear();
    current_.reset();
    lookAhead_ = 0;
}

std::string CLocalFileFinder::fileName() const
{
    return current_ ? current_->name : std::string();
}

std::string CLocalFileFinder::filePath() const
{
    if (!current_)
        return {};
    // The root already ends in a slash, so "/" and "a.txt" give "/a.txt", not "//a.txt".
    return root_.back() == '/' ? root_ + current_->name : root_ + "/" + current_->name;
}

std::uint64_t CLocalFileFinder::length() const
{
    return current_ ? current_->size : 0;
}

std::time_t CLocalFileFinder::lastWriteTime() const
{
    return current_ ? current_->lastWrite : 0;
}

std::uint32_t CLocalFileFinder::attributes() const
{
    return current_ ? current_->attributes : 0;
}

bool CLocalFileFinder::isDots() const
{
    return current_ && hasDirectoryBit() && (current_->name == "." || current_->name == "..");
}
