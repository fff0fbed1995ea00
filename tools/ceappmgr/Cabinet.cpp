/*
 * Wraps libgcab's C interface in owning holders and exceptions to list, write and install cabinet
 * files. An installation runs in a fixed order: Check loads the cabinets and validates names and
 * declared sizes, Run compares their sum with the free space, then loads each cabinet anew and
 * unpacks it through the onMember callback into StagedFiles, whose Commit renames the results into
 * place. Failures travel as AppManagerError and a cancel as the internal CancelledError, which Run
 * turns into an outcome. The totals, the bound and the cancellable these steps share sit in
 * CabinetInstaller::State.
 */
#include "tools/ceappmgr/Cabinet.h"

#include "tools/ceappmgr/AppManagerIni.h"
#include "tools/ceappmgr/StagedFiles.h"

#include <libgcab.h>

#include <exception>
#include <string>
#include <utility>

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const
    {
        if (object != nullptr)
            g_object_unref(object);
    }
};
// Takes over the one reference a GLib constructor returns and adds none, so a pointer merely
// borrowed from gcab must not be put in a Ref.
template <typename T>
using Ref = std::unique_ptr<T, ObjectUnref>;

// A GError* to be filled by a call, freed with the holder.
struct ErrorSlot {
    // GLib wants the slot empty when a call starts. Several calls can share one slot here because
    // the code throws at the first failure.
    GError* error = nullptr;
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;
    ~ErrorSlot()
    {
        if (error != nullptr)
            g_error_free(error);
    }
    bool cancelled() const { return error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }
    // Returns a copy, so the text outlives the GError that is freed while the exception unwinds.
    std::string message() const { return error != nullptr ? error->message : "unknown error"; }
};

std::string quoted(const std::filesystem::path& path)
{
    return "\"" + path.string() + "\"";
}

// Keeps a cancel apart from a failure: it carries no text for the user, and Run catches it.
class CancelledError : public std::exception {};

// A loaded cabinet and the stream it reads its data from while members are unpacked.
struct LoadedCabinet {
    std::filesystem::path file;
    Ref<GFileInputStream> stream;
    Ref<GCabCabinet> cabinet;
};

// Both the opening and the reading test for a cancel first, so that it is not reported as an
// unreadable file. ListCabinet and Check pass a null cancellable, which makes their loads
// uninterruptible.
LoadedCabinet loadCabinet(const std::filesystem::path& file, GCancellable* cancellable)
{
    LoadedCabinet loaded{file, nullptr, nullptr};
    Ref<GFile> gfile(g_file_new_for_path(file.c_str()));
    ErrorSlot slot;
    loaded.stream.reset(g_file_read(gfile.get(), cancellable, &slot.error));
    if (!loaded.stream) {
        if (slot.cancelled())
            throw CancelledError();
        throw AppManagerError("Cannot open the cabinet file " + quoted(file) + ". " + slot.message());
    }
    loaded.cabinet.reset(gcab_cabinet_new());
    if (!gcab_cabinet_load(loaded.cabinet.get(), G_INPUT_STREAM(loaded.stream.get()), cancellable, &slot.error)) {
        if (slot.cancelled())
            throw CancelledError();
        throw AppManagerError("Cannot read the cabinet file " + quoted(file) + ". " + slot.message());
    }
    return loaded;
}

// Every member of the cabinet, folder by folder.
std::vector<GCabFile*> membersOf(GCabCabinet* cabinet)
{
    // The pointers are borrowed: no reference is taken, so they may be used only while the cabinet
    // lives.
    std::vector<GCabFile*> members;
    GPtrArray* folders = gcab_cabinet_get_folders(cabinet);
    for (guint i = 0; folders != nullptr && i < folders->len; ++i) {
        GSList* files = gcab_folder_get_files(GCAB_FOLDER(g_ptr_array_index(folders, i)));
        for (GSList* item = files; item != nullptr; item = item->next)
            members.push_back(GCAB_FILE(item->data));
        g_slist_free(files);
    }
    return members;
}

// Turns a name that MemberPathInDevice refuses into an error: "Windows\a.exe" comes back as
// Windows/a.exe, "..\a.exe" throws. The text can say that nothing was installed because the
// callers run before Commit.
std::filesystem::path checkedPlace(const LoadedCabinet& loaded, GCabFile* member)
{
    const char* name = gcab_file_get_name(member);
    std::optional<std::filesystem::path> place = MemberPathInDevice(name != nullptr ? name : "");
    if (!place)
        throw AppManagerError("The cabinet file " + quoted(loaded.file) + " holds \"" + (name != nullptr ? name : "") +
                              "\", a name outside the device folder. Nothing was installed.");
    return *place;
}

// A size equal to the bound passes: with the default of 268435456 bytes, one byte more is refused.
// This is the size the cabinet declares; AddUnpacked later compares it with what was really
// unpacked.
void checkSize(const LoadedCabinet& loaded, GCabFile* member, std::uint64_t bound)
{
    const std::uint64_t size = gcab_file_get_size(member);
    if (size > bound) {
        const char* name = gcab_file_get_name(member);
        throw AppManagerError("The cabinet file " + quoted(loaded.file) + " holds \"" + (name != nullptr ? name : "") +
                              "\" of " + std::to_string(size) + " bytes, more than the " + std::to_string(bound) +
                              " bytes a file on the device may have. Nothing was installed.");
    }
}

} // namespace

std::vector<CabinetMember> ListCabinet(const std::filesystem::path& cabinet)
{
    const LoadedCabinet loaded = loadCabinet(cabinet, nullptr);
    std::vector<CabinetMember> members;
    for (GCabFile* file : membersOf(loaded.cabinet.get())) {
        const char* name = gcab_file_get_name(file);
        members.push_back({name != nullptr ? name : "", gcab_file_get_size(file),
                           (gcab_file_get_attributes(file) & GCAB_FILE_ATTRIBUTE_EXEC) != 0});
    }
    return members;
}

void WriteCabinet(const std::filesystem::path& cabinet, const std::vector<CabinetSource>& members, std::int64_t date)
{
    Ref<GCabCabinet> cab(gcab_cabinet_new());
    Ref<GCabFolder> folder(gcab_folder_new(GCAB_COMPRESSION_MSZIP));
    GDateTime* when = g_date_time_new_from_unix_utc(date);
    ErrorSlot slot;
    for (const CabinetSource& source : members) {
        GBytes* bytes = g_bytes_new(source.bytes.data(), source.bytes.size());
        Ref<GCabFile> file(gcab_file_new_with_bytes(source.name.c_str(), bytes));
        g_bytes_unref(bytes);
        gcab_file_set_date_time(file.get(), when);
        guint32 attributes = GCAB_FILE_ATTRIBUTE_ARCH;
        if (source.executable)
            attributes |= GCAB_FILE_ATTRIBUTE_EXEC;
        gcab_file_set_attributes(file.get(), attributes);
        if (!gcab_folder_add_file(folder.get(), file.get(), FALSE, nullptr, &slot.error)) {
            // The date is not held by a Ref, so this early exit has to release it by hand.
            g_date_time_unref(when);
            throw AppManagerError("Cannot add \"" + source.name + "\" to the cabinet. " + slot.message());
        }
    }
    g_date_time_unref(when);
    if (!gcab_cabinet_add_folder(cab.get(), folder.get(), &slot.error))
        throw AppManagerError("Cannot make the cabinet. " + slot.message());
    Ref<GFile> gfile(g_file_new_for_path(cabinet.c_str()));
    Ref<GFileOutputStream> out(
        g_file_replace(gfile.get(), nullptr, FALSE, G_FILE_CREATE_REPLACE_DESTINATION, nullptr, &slot.error));
    if (!out)
        throw AppManagerError("Cannot create the cabinet file " + quoted(cabinet) + ". " + slot.message());
    // The close is tested as well, since data may fail to reach the disk only then. A failed write
    // skips it, so the slot is filled at most once.
    if (!gcab_cabinet_write_simple(cab.get(), G_OUTPUT_STREAM(out.get()), nullptr, nullptr, nullptr, &slot.error) ||
        !g_output_stream_close(G_OUTPUT_STREAM(out.get()), nullptr, &slot.error))
        throw AppManagerError("Cannot write the cabinet file " + quoted(cabinet) + ". " + slot.message());
}

struct CabinetInstaller::State {
    std::vector<std::filesystem::path> cabinets;
    std::filesystem::path deviceFolder;
    // Made once and never reset, so a Cancel that comes before Run opens its first cabinet still
    // takes effect.
    Ref<GCancellable> cancellable{g_cancellable_new()};
    std::size_t memberCount = 0;
    std::uint64_t memberBytes = 0; // declared, of all members
    std::uint64_t memberBound = kMostMemberBytes;
    StagedFiles::TemporaryNames temporaryNames = &StagedFiles::RandomTemporaryName;
    std::function<std::uint64_t()> freeSpace; // the device folder's file system's when empty
};

CabinetInstaller::CabinetInstaller(std::vector<std::filesystem::path> cabinets, std::filesystem::path deviceFolder)
    : state_(std::make_unique<State>())
{
    state_->cabinets = std::move(cabinets);
    state_->deviceFolder = std::move(deviceFolder);
}

CabinetInstaller::~CabinetInstaller() = default;

// Adds up in locals and stores them only after the last cabinet, so a Check that throws leaves the
// earlier totals alone. A name that occurs twice counts twice in both totals, which matches the
// way onMember counts progress.
void CabinetInstaller::Check()
{
    std::size_t count = 0;
    std::uint64_t bytes = 0;
    for (const std::filesystem::path& file : state_->cabinets) {
        const LoadedCabinet loaded = loadCabinet(file, nullptr);
        for (GCabFile* member : membersOf(loaded.cabinet.get())) {
            checkedPlace(loaded, member);
            checkSize(loaded, member, state_->memberBound);
            bytes += gcab_file_get_size(member);
            ++count;
        }
    }
    state_->memberCount = count;
    state_->memberBytes = bytes;
}

std::size_t CabinetInstaller::MemberCount() const
{
    return state_->memberCount;
}

void CabinetInstaller::Cancel()
{
    g_cancellable_cancel(state_->cancellable.get());
}

namespace {

// Members are unpacked by gcab into the unpack folder (StagedFiles::UnpackFolder), each under a
// name of ours, never the cabinet's: gcab calls onMember before each member, which checks its
// name and size once more (the cabinet is read anew) and names its file; the member before it is
// complete then and becomes its temporary file at once. Nothing of a member is held in memory
// beyond gcab's block buffers.
struct UnpackCall {
    const LoadedCabinet* loaded;
    StagedFiles* staged;
    const std::function<void(const CabinetInstaller::Progress&)>* progress;
    // Counts across all cabinets, so the unpack names run on too: after a cabinet of two members,
    // member-0 and member-1, the next one starts at member-2.
    std::size_t* done;
    std::size_t total;
    std::uint64_t bound;
    GCabFile* unpacked = nullptr; // the member being unpacked, to be staged at the next call
    std::exception_ptr failure;   // what went wrong inside gcab's call, thrown once it returns
    GCancellable* extraction = nullptr; // cancelled on failure: gcab would unpack the rest anyway
};

void stageUnpacked(UnpackCall& call)
{
    // Cleared before anything can throw, so a member is staged at most once.
    GCabFile* member = std::exchange(call.unpacked, nullptr);
    if (member == nullptr)
        return;
    const std::filesystem::path place = checkedPlace(*call.loaded, member);
    const bool executable = (gcab_file_get_attributes(member) & GCAB_FILE_ATTRIBUTE_EXEC) != 0;
    if (!call.staged->AddUnpacked(place, gcab_file_get_extract_name(member), gcab_file_get_size(member), executable))
        throw AppManagerError("Cannot unpack \"" + std::string(gcab_file_get_name(member)) + "\" from the cabinet file " +
                              quoted(call.loaded->file) + ". Its size does not match.");
}

// gcab calls this from C code, through which no exception may pass, so each is stored in failure
// for Run to rethrow. The count is reported before it is raised: the first of three members shows
// 0 of 3, the last 2 of 3.
gboolean onMember(GCabFile* file, gpointer data)
{
    auto* call = static_cast<UnpackCall*>(data);
    if (call->failure)
        return FALSE; // skips whatever gcab still reaches before it sees the cancel
    try {
        stageUnpacked(*call);
        checkedPlace(*call->loaded, file);
        checkSize(*call->loaded, file, call->bound);
        // Replaces the cabinet's path for the extraction; without it gcab would build the output
        // path from the member's own name.
        gcab_file_set_extract_name(file, ("member-" + std::to_string(*call->done)).c_str());
        const char* name = gcab_file_get_name(file);
        (*call->progress)({*call->done, call->total, name != nullptr ? name : ""});
    } catch (...) {
        call->failure = std::current_exception();
        // A FALSE only skips this member: the cancel stops gcab before it decompresses the rest.
        g_cancellable_cancel(call->extraction);
        return FALSE;
    }
    ++*call->done;
    // Its data is not written yet at this point, so staging waits for the next call or, for a
    // cabinet's last member, for Run.
    call->unpacked = file;
    return TRUE;
}

// The cancellable of one Run's extraction, cancelled too when the installer's is: a failure
// inside gcab's call cancels it and so ends that call without leaving the installer cancelled.
class ExtractionCancel {
public:
    explicit ExtractionCancel(GCancellable* installer)
        : installer_(installer),
          handler_(g_cancellable_connect(installer, G_CALLBACK(&ExtractionCancel::follow), own_.get(), nullptr))
    {
    }
    // Disconnecting waits for a follow that is running on another thread, so own_ is not released
    // under it.
    ~ExtractionCancel() { g_cancellable_disconnect(installer_, handler_); }
    ExtractionCancel(const ExtractionCancel&) = delete;
    ExtractionCancel& operator=(const ExtractionCancel&) = delete;

    GCancellable* get() const { return own_.get(); }

private:
    static void follow(GCancellable*, gpointer own) { g_cancellable_cancel(G_CANCELLABLE(own)); }

    GCancellable* installer_;
    // Must stay declared before handler_: members are initialised in this order, and connecting
    // hands own_ to follow, which runs at once if the installer is already cancelled.
    Ref<GCancellable> own_{g_cancellable_new()};
    gulong handler_;
};

} // namespace

// An exit before Commit leaves the cleaning up to the destructor of staged, which takes back the
// temporary files and the folders made for them.
CabinetInstaller::Outcome CabinetInstaller::Run(const std::function<void(const Progress&)>& progress)
{
    Check();
    GCancellable* cancellable = state_->cancellable.get();
    StagedFiles staged(state_->deviceFolder, state_->temporaryNames);
    const std::uint64_t freeBytes = state_->freeSpace ? state_->freeSpace() : staged.FreeSpace();
    if (state_->memberBytes > freeBytes)
        throw AppManagerError("The cabinet files need " + std::to_string(state_->memberBytes) +
                              " bytes in the device folder " + quoted(state_->deviceFolder) + ", which has " +
                              std::to_string(freeBytes) + " bytes free. Nothing was installed.");
    std::size_t done = 0;
    const ExtractionCancel extraction(cancellable);
    try {
        // gcab writes only into the unpack folder, under the names onMember gives; the members'
        // own names are placed by us, checked, never by the library.
        const Ref<GFile> unpackFolder(g_file_new_for_path(staged.UnpackFolder().c_str()));
        for (const std::filesystem::path& file : state_->cabinets) {
            const LoadedCabinet loaded = loadCabinet(file, cancellable);
            UnpackCall call{&loaded,  &staged, &progress,        &done, state_->memberCount, state_->memberBound,
                            nullptr,  nullptr, extraction.get()};
            ErrorSlot slot;
            const bool unpacked = gcab_cabinet_extract(loaded.cabinet.get(), unpackFolder.get(), &onMember, nullptr,
                                                       &call, extraction.get(), &slot.error);
            // Looked at before the library's own result: onMember cancels the extraction when it
            // fails, so gcab may report a cancel, and testing that first would turn a failure into
            // Cancelled.
            if (call.failure)
                std::rethrow_exception(call.failure);
            if (!unpacked) {
                if (slot.cancelled())
                    throw CancelledError();
                throw AppManagerError("Cannot unpack the cabinet file " + quoted(file) + ". " + slot.message());
            }
            // No onMember call follows a cabinet's last member, so it is staged here. A cabinet
            // without members leaves nothing to stage.
            stageUnpacked(call);
            // For the last cabinet this is the final point at which a cancel counts; Commit takes
            // no cancellable and runs to its end.
            if (g_cancellable_is_cancelled(cancellable))
                throw CancelledError();
        }
        staged.Commit();
    } catch (const CancelledError&) {
        return Outcome::Cancelled;
    }
    progress({state_->memberCount, state_->memberCount, ""});
    return Outcome::Installed;
}

// Run hands this function to its StagedFiles at the start, so it has to be set beforehand. The
// unpack folder's name does not come from it.
void CabinetInstaller::SetTemporaryNames(std::function<std::string()> names)
{
    state_->temporaryNames = std::move(names);
}

void CabinetInstaller::SetMemberBound(std::uint64_t bytes)
{
    state_->memberBound = bytes;
}

void CabinetInstaller::SetFreeSpace(std::function<std::uint64_t()> freeBytes)
{
    state_->freeSpace = std::move(freeBytes);
}
