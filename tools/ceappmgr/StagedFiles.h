#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Files for the device folder, put in place all or nothing. Each file is first written to a
// temporary file of its own beside its place: a fresh name, created exclusively and never through
// a link (O_CREAT | O_EXCL | O_NOFOLLOW), its mode set on the open file. Folders on the way are
// opened without following links and made when missing, so a link planted in the device folder
// sends nothing elsewhere. Commit checks every place first and only then renames the files into
// place; until Commit has renamed the first one, a failure (or the end of the object) removes
// every temporary file and every folder it made, and the device folder is as it was.
//
// Every failure throws AppManagerError (AppManagerIni.h) with the text the user is shown.
class StagedFiles {
public:
    // Names for temporary files; a name that is taken is skipped for the next one.
    using TemporaryNames = std::function<std::string()>;
    static std::string RandomTemporaryName();

    explicit StagedFiles(std::filesystem::path deviceFolder, TemporaryNames names = &RandomTemporaryName);
    ~StagedFiles();
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Writes `bytes` to a temporary file for `place` (relative to the device folder, already
    // checked to stay inside it); executable files get mode 0755, others 0644. A later file for
    // the same place replaces the earlier one, as it would on the device.
    void Add(const std::filesystem::path& place, std::string_view bytes, bool executable);

    // A folder of the object's own inside the device folder, for a library to unpack files into
    // by name: made on first use under a fresh name, open to the user alone (0700), and removed
    // with whatever it still holds at the end of the object. The path names the open folder
    // itself (/proc/self/fd/N where /proc is there), so a link later put at its name sends
    // nothing elsewhere.
    std::filesystem::path UnpackFolder();
    // Makes the file `name` of the unpack folder the temporary file for `place`, as Add would
    // write it: moved when both lie on one file system, copied a piece at a time otherwise, never
    // read whole. False, and the file removed, when it is no regular file of `size` bytes.
    bool AddUnpacked(const std::filesystem::path& place, const std::string& name, std::uint64_t size, bool executable);

    // Bytes the user may still write on the device folder's file system.
    std::uint64_t FreeSpace();

    // Checks that every place can take its file (no folder stands there), then renames the
    // temporary files into place.
    void Commit();

private:
    struct Folder {
        int fd = -1;
    };
    struct Staged {
        std::filesystem::path place; // relative to the device folder
        std::string folder;          // key of folders_
        std::string leaf;
        std::string temporary; // name in the folder; empty once renamed
    };
    struct MadeFolder {
        std::string parent; // key of folders_
        std::string name;
    };

    int openFolder(const std::filesystem::path& relative);
    // A fresh temporary file for `place`, recorded at once so that a failure removes it; its
    // descriptor and its record.
    std::pair<int, Staged*> createTemporary(const std::filesystem::path& place);
    void removeStaged(const Staged& staged);
    void removeUnpackFolder();

    std::filesystem::path deviceFolder_;
    TemporaryNames names_;
    std::map<std::string, Folder> folders_; // by their path relative to the device folder ("" for it)
    std::vector<MadeFolder> madeFolders_;
    std::vector<Staged> staged_;
    bool renaming_ = false;
    int unpackFolder_ = -1;
    std::string unpackFolderName_; // in the device folder
};
