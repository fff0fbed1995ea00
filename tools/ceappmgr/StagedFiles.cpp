/*
 * Puts files into the device folder in two phases: each is first written or moved to a temporary
 * name in its final folder, and Commit then renames them all to their real names. Folders are
 * opened one by one and addressed through descriptors kept in folders_, which the staging, the
 * renaming and the cleaning up share. UnpackFolder has to be called before AddUnpacked, which
 * takes a finished file out of it. If Commit never starts renaming, the destructor removes the
 * temporary files and the folders made on the way.
 */
#include "tools/ceappmgr/StagedFiles.h"

#include "tools/ceappmgr/AppManagerIni.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

// write may take fewer bytes than offered: if it takes 60 of 100, the remaining 40 go in the next
// round. An interrupting signal only repeats the call; another error leaves errno for the caller.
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

// Copies what is left of `from` to `to` a piece at a time.
bool copyAll(int from, int to)
{
    char piece[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(from, piece, sizeof piece);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!writeAll(to, std::string_view(piece, static_cast<std::size_t>(got))))
            return false;
    }
}

constexpr int kMostTemporaryNameTries = 100;

} // namespace

std::string StagedFiles::RandomTemporaryName()
{
    // Each thread has a generator of its own, seeded once, so no lock is needed. A value of 255
    // gives ".ceappmgr-00000000000000ff", 26 characters.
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
    // The descriptors are closed last because the removals go through them. AT_REMOVEDIR takes
    // only empty folders, so one that has meanwhile received another file stays.
    removeUnpackFolder();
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

void StagedFiles::removeUnpackFolder()
{
    if (unpackFolder_ < 0)
        return;
    // Only the unpacking library writes here, and only files: a member cut short by a failure
    // or a cancel is what may be left.
    const int listing = ::dup(unpackFolder_);
    // closedir closes the descriptor given to fdopendir, so it gets a duplicate and unpackFolder_
    // stays usable for the removals.
    if (DIR* folder = listing >= 0 ? ::fdopendir(listing) : nullptr) {
        // The names are collected first so that the folder does not change while it is being read.
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(folder);
        for (const std::string& name : names)
            ::unlinkat(unpackFolder_, name.c_str(), 0);
    } else {
        closeQuietly(listing);
    }
    ::unlinkat(folders_.at("").fd, unpackFolderName_.c_str(), AT_REMOVEDIR);
    closeQuietly(unpackFolder_);
    unpackFolder_ = -1;
}

void StagedFiles::removeStaged(const Staged& staged)
{
    if (!staged.temporary.empty())
        ::unlinkat(folders_.at(staged.folder).fd, staged.temporary.c_str(), 0);
}

// Opens one level at a time, each from its parent's descriptor and without following a link, so
// that no link inside the device folder can lead a file out of it. "a/b" opens the device folder,
// then "a", then "b", and each descriptor is kept under its path for later calls. The destructor
// closes them; callers must not.
int StagedFiles::openFolder(const std::filesystem::path& relative)
{
    const std::string key = relative.generic_string();
    if (const auto known = folders_.find(key); known != folders_.end())
        return known->second.fd;

    int fd = -1;
    if (relative.empty()) {
        // The device folder itself is the user's setting and may well be a link.
        std::error_code error;
        // Not recorded in madeFolders_, so a device folder created here stays even when the
        // installation is undone.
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
        // Only a folder that mkdirat really made is recorded for removal. EEXIST means it appeared
        // since the first try; it is then opened like any other and not taken back.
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

// Returns the entry and a descriptor the caller has to close. The file starts empty with mode
// 0600, so other users cannot read it before the caller sets the final mode.
std::pair<int, StagedFiles::Staged*> StagedFiles::createTemporary(const std::filesystem::path& place)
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
    // A later member for the same place takes over the earlier entry, so Commit renames one file
    // per place. The earlier temporary file goes only now, when its successor exists.
    const auto same = std::find_if(staged_.begin(), staged_.end(),
                                   [&](const Staged& earlier) { return earlier.place == place; });
    if (same != staged_.end()) {
        removeStaged(*same);
        *same = next;
        return {fd, &*same};
    }
    return {fd, &staged_.emplace_back(next)};
}

void StagedFiles::Add(const std::filesystem::path& place, std::string_view bytes, bool executable)
{
    const auto [fd, entry] = createTemporary(place);
    const mode_t mode = executable ? 0755 : 0644;
    const bool written = writeAll(fd, bytes) && ::fchmod(fd, mode) == 0;
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed)
        throw AppManagerError("Cannot write the file " + quoted(deviceFolder_ / place.parent_path() / entry->temporary) +
                              ". " + systemText(written ? errno : error));
}

// Once the folder is open the loop is skipped, so a second call gives the same folder. Lying
// inside the device folder, it usually lets AddUnpacked move a file instead of copying it.
std::filesystem::path StagedFiles::UnpackFolder()
{
    const int device = openFolder({});
    for (int tries = 0; unpackFolder_ < 0 && tries < kMostTemporaryNameTries; ++tries) {
        const std::string name = ".ceappmgr-unpack-" + RandomTemporaryName().substr(std::strlen(".ceappmgr-"));
        if (::mkdirat(device, name.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        unpackFolderName_ = name;
        unpackFolder_ = ::openat(device, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (unpackFolder_ < 0) {
            const int error = errno;
            ::unlinkat(device, name.c_str(), AT_REMOVEDIR);
            throw AppManagerError("Cannot create the folder " + quoted(deviceFolder_ / name) + ". " + systemText(error));
        }
    }
    if (unpackFolder_ < 0)
        throw AppManagerError("Cannot create a folder in the device folder " + quoted(deviceFolder_) + ". " +
                              systemText(errno));
    // This path leads to the folder that is open, even if its name in the device folder changes
    // meanwhile. Comparing device and inode shows whether /proc really leads there; if not, the
    // plain path is used.
    const std::filesystem::path pinned = "/proc/self/fd/" + std::to_string(unpackFolder_);
    struct stat viaProc {};
    struct stat opened {};
    if (::stat(pinned.c_str(), &viaProc) == 0 && ::fstat(unpackFolder_, &opened) == 0 &&
        viaProc.st_dev == opened.st_dev && viaProc.st_ino == opened.st_ino)
        return pinned;
    return deviceFolder_ / unpackFolderName_;
}

bool StagedFiles::AddUnpacked(const std::filesystem::path& place, const std::string& name, std::uint64_t size,
                              bool executable)
{
    // The checks, the mode change and a copy all go through this one descriptor, so they concern
    // the same file.
    const int unpacked = ::openat(unpackFolder_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    // The size must match exactly: a member declared as 500 bytes but unpacked as 499 is refused
    // and its file removed.
    if (unpacked < 0 || ::fstat(unpacked, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) != size) {
        closeQuietly(unpacked);
        ::unlinkat(unpackFolder_, name.c_str(), 0);
        return false;
    }
    const auto [fd, entry] = createTemporary(place);
    const int folder = folders_.at(entry->folder).fd;
    const mode_t mode = executable ? 0755 : 0644;
    // Over the empty file just made for it: its name was taken exclusively, so nothing but ours
    // is replaced.
    bool placed = ::fchmod(unpacked, mode) == 0 &&
                  ::renameat(unpackFolder_, name.c_str(), folder, entry->temporary.c_str()) == 0;
    // A rename cannot cross file systems, for instance when a subfolder is a mount of its own. The
    // bytes then go into the empty temporary file still open as fd, which needs the mode as well.
    if (!placed && errno == EXDEV)
        placed = copyAll(unpacked, fd) && ::fchmod(fd, mode) == 0;
    int error = errno;
    const bool closed = ::close(fd) == 0;
    if (placed && !closed)
        error = errno;
    closeQuietly(unpacked);
    ::unlinkat(unpackFolder_, name.c_str(), 0); // gone already once moved
    if (!placed || !closed)
        throw AppManagerError("Cannot write the file " + quoted(deviceFolder_ / place.parent_path() / entry->temporary) +
                              ". " + systemText(error));
    return true;
}

std::uint64_t StagedFiles::FreeSpace()
{
    struct statvfs space {};
    if (::fstatvfs(openFolder({}), &space) != 0)
        throw AppManagerError("Cannot read the free space of the device folder " + quoted(deviceFolder_) + ". " +
                              systemText(errno));
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000.
    return static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
}

void StagedFiles::Commit()
{
    // Every place is tested before the first rename, because a rename is not undone. A missing
    // file passes; a link is looked at itself, so even one to a folder passes and is replaced.
    for (const Staged& staged : staged_) {
        struct stat existing {};
        if (::fstatat(folders_.at(staged.folder).fd, staged.leaf.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(existing.st_mode))
            throw AppManagerError("Cannot put the file " + quoted(deviceFolder_ / staged.place) + " in place. " +
                                  systemText(EISDIR));
    }
    // From here on the destructor leaves temporary files and made folders alone, since the folders
    // may hold installed files.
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
        // An empty name marks the entry as in place, so removeStaged skips it if a later rename
        // fails.
        staged.temporary.clear();
    }
}
