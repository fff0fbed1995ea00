#include "tools/ceappmgr/StagedFiles.h"

#include "tools/ceappmgr/AppManagerIni.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

std::string quoted(const std::filesystem::path& path)
{
    return "\"" + path.string() + "\"";
}

std::string systemText(int error)
{
    return std::strerror(error);
}

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

constexpr int kMostTemporaryNameTries = 100;

} // namespace

std::string StagedFiles::RandomTemporaryName()
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    char name[40];
    std::snprintf(name, sizeof name, ".ceappmgr-%016llx", static_cast<unsigned long long>(generator()));
    return name;
}

StagedFiles::StagedFiles(std::filesystem::path deviceFolder, TemporaryNames names)
    : deviceFolder_(std::move(deviceFolder)), names_(std::move(names))
{
}

StagedFiles::~StagedFiles()
{
    if (!renaming_) {
        for (const Staged& staged : staged_)
            removeStaged(staged);
        // Newest first, so a folder is empty of the folders made in it when its turn comes.
        for (auto made = madeFolders_.rbegin(); made != madeFolders_.rend(); ++made)
            ::unlinkat(folders_.at(made->parent).fd, made->name.c_str(), AT_REMOVEDIR);
    }
    for (const auto& [key, folder] : folders_)
        closeQuietly(folder.fd);
}

void StagedFiles::removeStaged(const Staged& staged)
{
    if (!staged.temporary.empty())
        ::unlinkat(folders_.at(staged.folder).fd, staged.temporary.c_str(), 0);
}

int StagedFiles::openFolder(const std::filesystem::path& relative)
{
    const std::string key = relative.generic_string();
    if (const auto known = folders_.find(key); known != folders_.end())
        return known->second.fd;

    int fd = -1;
    if (relative.empty()) {
        // The device folder itself is the user's setting and may well be a link.
        std::error_code error;
        std::filesystem::create_directories(deviceFolder_, error);
        if (error)
            throw AppManagerError("Cannot create the device folder " + quoted(deviceFolder_) + ". " + error.message());
        fd = ::open(deviceFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            throw AppManagerError("Cannot open the device folder " + quoted(deviceFolder_) + ". " + systemText(errno));
    } else {
        const std::string parentKey = relative.parent_path().generic_string();
        const int parent = openFolder(relative.parent_path());
        const std::string name = relative.filename().string();
        const auto openChild = [&] { return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); };
        fd = openChild();
        if (fd < 0 && errno == ENOENT) {
            if (::mkdirat(parent, name.c_str(), 0755) == 0)
                madeFolders_.push_back({parentKey, name});
            else if (errno != EEXIST)
                throw AppManagerError("Cannot create the folder " + quoted(deviceFolder_ / relative) + ". " +
                                      systemText(errno));
            fd = openChild();
        }
        if (fd < 0) {
            // O_NOFOLLOW on a link gives ELOOP, a file in the way ENOTDIR: neither is a folder of ours.
            throw AppManagerError("Cannot create the folder " + quoted(deviceFolder_ / relative) + ". " +
                                  systemText(errno == ELOOP ? ENOTDIR : errno));
        }
    }
    folders_[key].fd = fd;
    return fd;
}

void StagedFiles::Add(const std::filesystem::path& place, std::string_view bytes, bool executable)
{
    Staged next{place, place.parent_path().generic_string(), place.filename().string(), {}};
    const int folder = openFolder(place.parent_path());

    int fd = -1;
    for (int tries = 0; fd < 0 && tries < kMostTemporaryNameTries; ++tries) {
        next.temporary = names_();
        fd = ::openat(folder, next.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        throw AppManagerError("Cannot write the file " + quoted(deviceFolder_ / place.parent_path() / next.temporary) +
                              ". " + systemText(error));
    }
    // Recorded at once, so that a failure below removes it as well.
    const auto same = std::find_if(staged_.begin(), staged_.end(),
                                   [&](const Staged& earlier) { return earlier.place == place; });
    Staged* entry = nullptr;
    if (same != staged_.end()) {
        removeStaged(*same);
        *same = next;
        entry = &*same;
    } else {
        entry = &staged_.emplace_back(next);
    }

    const mode_t mode = executable ? 0755 : 0644;
    const bool written = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0;
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed)
        throw AppManagerError("Cannot write the file " + quoted(deviceFolder_ / place.parent_path() / entry->temporary) +
                              ". " + systemText(written ? errno : error));
}

void StagedFiles::Commit()
{
    for (const Staged& staged : staged_) {
        struct stat existing {};
        if (::fstatat(folders_.at(staged.folder).fd, staged.leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(existing.st_mode))
            throw AppManagerError("Cannot put the file " + quoted(deviceFolder_ / staged.place) + " in place. " +
                                  systemText(EISDIR));
    }
    renaming_ = true;
    for (Staged& staged : staged_) {
        const int folder = folders_.at(staged.folder).fd;
        if (::renameat(folder, staged.temporary.c_str(), folder, staged.leaf.c_str()) != 0) {
            const int error = errno;
            // Those not renamed yet go; the ones already in place stay, there is no way back for them.
            for (const Staged& rest : staged_)
                removeStaged(rest);
            throw AppManagerError("Cannot put the file " + quoted(deviceFolder_ / staged.place) + " in place. " +
                                  systemText(error));
        }
        staged.temporary.clear();
    }
}
