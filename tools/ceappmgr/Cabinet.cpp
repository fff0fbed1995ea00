#include "tools/ceappmgr/Cabinet.h"

#include "tools/ceappmgr/AppManagerIni.h"
#include "tools/ceappmgr/StagedFiles.h"

#include <libgcab.h>

#include <exception>
#include <utility>

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const
    {
        if (object != nullptr)
            g_object_unref(object);
    }
};
template <typename T>
using Ref = std::unique_ptr<T, ObjectUnref>;

// A GError* to be filled by a call, freed with the holder.
struct ErrorSlot {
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
    std::string message() const { return error != nullptr ? error->message : "unknown error"; }
};

std::string quoted(const std::filesystem::path& path)
{
    return "\"" + path.string() + "\"";
}

class CancelledError : public std::exception {};

// A loaded cabinet and the stream it reads its data from while members are unpacked.
struct LoadedCabinet {
    std::filesystem::path file;
    Ref<GFileInputStream> stream;
    Ref<GCabCabinet> cabinet;
};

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

std::filesystem::path checkedPlace(const LoadedCabinet& loaded, GCabFile* member)
{
    const char* name = gcab_file_get_name(member);
    std::optional<std::filesystem::path> place = MemberPathInDevice(name != nullptr ? name : "");
    if (!place)
        throw AppManagerError("The cabinet file " + quoted(loaded.file) + " holds \"" + (name != nullptr ? name : "") +
                              "\", a name outside the device folder. Nothing was installed.");
    return *place;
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
    if (!gcab_cabinet_write_simple(cab.get(), G_OUTPUT_STREAM(out.get()), nullptr, nullptr, nullptr, &slot.error) ||
        !g_output_stream_close(G_OUTPUT_STREAM(out.get()), nullptr, &slot.error))
        throw AppManagerError("Cannot write the cabinet file " + quoted(cabinet) + ". " + slot.message());
}

struct CabinetInstaller::State {
    std::vector<std::filesystem::path> cabinets;
    std::filesystem::path deviceFolder;
    Ref<GCancellable> cancellable{g_cancellable_new()};
    std::size_t memberCount = 0;
    StagedFiles::TemporaryNames temporaryNames = &StagedFiles::RandomTemporaryName;
};

CabinetInstaller::CabinetInstaller(std::vector<std::filesystem::path> cabinets, std::filesystem::path deviceFolder)
    : state_(std::make_unique<State>())
{
    state_->cabinets = std::move(cabinets);
    state_->deviceFolder = std::move(deviceFolder);
}

CabinetInstaller::~CabinetInstaller() = default;

void CabinetInstaller::Check()
{
    std::size_t count = 0;
    for (const std::filesystem::path& file : state_->cabinets) {
        const LoadedCabinet loaded = loadCabinet(file, nullptr);
        for (GCabFile* member : membersOf(loaded.cabinet.get())) {
            checkedPlace(loaded, member);
            ++count;
        }
    }
    state_->memberCount = count;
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

// Members are written while gcab unpacks: it calls onMember before each member, so the member
// before it is complete then and goes to its temporary file at once, and its bytes are dropped.
// One member is held in memory at a time, never the cabinet.
struct UnpackCall {
    const LoadedCabinet* loaded;
    StagedFiles* staged;
    const std::function<void(const CabinetInstaller::Progress&)>* progress;
    std::size_t* done;
    std::size_t total;
    GCabFile* unpacked = nullptr; // the member being unpacked, to be written at the next call
    std::exception_ptr failure;   // what went wrong inside gcab's call, thrown once it returns
};

void stageUnpacked(UnpackCall& call)
{
    GCabFile* member = std::exchange(call.unpacked, nullptr);
    if (member == nullptr)
        return;
    const std::filesystem::path place = checkedPlace(*call.loaded, member);
    GBytes* bytes = gcab_file_get_bytes(member);
    gsize size = 0;
    const void* data = bytes != nullptr ? g_bytes_get_data(bytes, &size) : nullptr;
    if (bytes == nullptr || size != gcab_file_get_size(member))
        throw AppManagerError("Cannot unpack \"" + std::string(gcab_file_get_name(member)) + "\" from the cabinet file " +
                              quoted(call.loaded->file) + ". Its size does not match.");
    const bool executable = (gcab_file_get_attributes(member) & GCAB_FILE_ATTRIBUTE_EXEC) != 0;
    call.staged->Add(place, std::string_view(static_cast<const char*>(data), size), executable);
    GBytes* none = g_bytes_new(nullptr, 0);
    gcab_file_set_bytes(member, none);
    g_bytes_unref(none);
}

gboolean onMember(GCabFile* file, gpointer data)
{
    auto* call = static_cast<UnpackCall*>(data);
    if (call->failure)
        return FALSE; // skips the rest of the cabinet
    try {
        stageUnpacked(*call);
        const char* name = gcab_file_get_name(file);
        (*call->progress)({*call->done, call->total, name != nullptr ? name : ""});
    } catch (...) {
        call->failure = std::current_exception();
        return FALSE;
    }
    ++*call->done;
    call->unpacked = file;
    return TRUE;
}

} // namespace

CabinetInstaller::Outcome CabinetInstaller::Run(const std::function<void(const Progress&)>& progress)
{
    Check();
    GCancellable* cancellable = state_->cancellable.get();
    StagedFiles staged(state_->deviceFolder, state_->temporaryNames);
    std::size_t done = 0;
    try {
        for (const std::filesystem::path& file : state_->cabinets) {
            const LoadedCabinet loaded = loadCabinet(file, cancellable);
            // Into memory, not into a folder: the names are placed by us, checked, never by the library.
            UnpackCall call{&loaded, &staged, &progress, &done, state_->memberCount, nullptr, nullptr};
            ErrorSlot slot;
            const bool unpacked = gcab_cabinet_extract(loaded.cabinet.get(), nullptr, &onMember, nullptr, &call,
                                                       cancellable, &slot.error);
            if (call.failure)
                std::rethrow_exception(call.failure);
            if (!unpacked) {
                if (slot.cancelled())
                    throw CancelledError();
                throw AppManagerError("Cannot unpack the cabinet file " + quoted(file) + ". " + slot.message());
            }
            stageUnpacked(call);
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

void CabinetInstaller::SetTemporaryNames(std::function<std::string()> names)
{
    state_->temporaryNames = std::move(names);
}
