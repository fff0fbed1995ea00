#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Cabinet files through libgcab: what the device receives from the application manager. Every
// failure throws AppManagerError (AppManagerIni.h) with the text the user is shown.

struct CabinetMember {
    std::string name; // as stored in the cabinet, folders separated by "\"
    std::uint32_t size = 0;
    bool executable = false;
};

// The members of a cabinet file, folder by folder in the cabinet's order.
std::vector<CabinetMember> ListCabinet(const std::filesystem::path& cabinet);

struct CabinetSource {
    std::string name;
    std::string bytes;
    bool executable = false;
};

// Writes a cabinet file of one MSZIP-compressed folder holding `members` in their order, each
// dated `date` (seconds since 1970, UTC), so the same members make the same cabinet.
void WriteCabinet(const std::filesystem::path& cabinet, const std::vector<CabinetSource>& members, std::int64_t date);

// The largest member a cabinet may hold. A handheld's programs and their files are a few
// megabytes, and its whole storage is of this order, so a larger member is no file for a device:
// a cabinet of a few kilobytes can declare gigabytes of zeros and would fill the desktop's disk.
inline constexpr std::uint64_t kMostMemberBytes = std::uint64_t{256} << 20;

// Installs cabinet files into the device folder, all or nothing: every member's name and
// declared size are checked first (MemberPathInDevice, the member bound) and so is their sum
// against the free space of the device folder, and a cabinet that fails a check is refused
// before anything is written; the cabinets are read one member at a time, each member unpacked
// by the library straight into a folder of the installer's own inside the device folder, never
// into memory, and made a temporary file of its own beside its place (StagedFiles.h); only once
// every member of every cabinet is written and every place checked are they renamed into place,
// so a failure or a cancel before that leaves the files of the device folder as they were. Of
// two members with one name the later one counts. Executable members get mode 0755, others 0644.
class CabinetInstaller {
public:
    struct Progress {
        std::size_t done = 0;  // members unpacked so far
        std::size_t total = 0; // members of all cabinets
        std::string member;    // the member being unpacked; empty at the end
    };
    enum class Outcome { Installed, Cancelled };

    CabinetInstaller(std::vector<std::filesystem::path> cabinets, std::filesystem::path deviceFolder);
    ~CabinetInstaller();
    CabinetInstaller(const CabinetInstaller&) = delete;
    CabinetInstaller& operator=(const CabinetInstaller&) = delete;

    // Reads every cabinet's members and checks their names and sizes; throws AppManagerError
    // naming the cabinet and the member that would leave the device folder or is larger than the
    // member bound. Run checks again, and the free space too.
    void Check();
    // Members of all cabinets, once Check has run.
    std::size_t MemberCount() const;

    // Installs; may run on a thread of its own. `progress` is called on that thread.
    Outcome Run(const std::function<void(const Progress&)>& progress);
    // Ends a Run at its next step with Cancelled; safe from any thread.
    void Cancel();

    // The names Run gives its temporary files (random ones unless set).
    void SetTemporaryNames(std::function<std::string()> names);
    // The largest member Check lets through (kMostMemberBytes unless set).
    void SetMemberBound(std::uint64_t bytes);
    // What Run takes as the free space of the device folder (its file system's unless set).
    void SetFreeSpace(std::function<std::uint64_t()> freeBytes);

private:
    struct State;
    std::unique_ptr<State> state_;
};
