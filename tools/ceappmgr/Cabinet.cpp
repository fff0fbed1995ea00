#include "tools/ceappmgr/Cabinet.h"

#include "tools/ceappmgr/AppManagerIni.h"

#include <libgcab.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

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

// A member written under a temporary name beside its place, waiting to be renamed into it.
struct Pending {
    std::filesystem::path temporary;
    std::filesystem::path place;
};

// Removes what a failed or cancelled run wrote.
struct PendingFiles {
    std::vector<Pending> files;
    bool kept = false;
    ~PendingFiles()
    {
        if (kept)
            return;
        std::error_code ignored;
        for (const Pending& file : files)
            std::filesystem::remove(file.temporary, ignored);
    }
};

struct UnpackCall {
    const std::function<void(const CabinetInstaller::Progress&)>* progress;
    std::size_t* done;
    std::size_t total;
};

gboolean onMember(GCabFile* file, gpointer data)
{
    auto* call = static_cast<UnpackCall*>(data);
    const char* name = gcab_file_get_name(file);
    (*call->progress)({*call->done, call->total, name != nullptr ? name : ""});
    ++*call->done;
    return TRUE;
}

void writeMember(const Pending& pending, GCabFile* member)
{
    GBytes* bytes = gcab_file_get_bytes(member);
    gsize size = 0;
    const void* data = bytes != nullptr ? g_bytes_get_data(bytes, &size) : nullptr;
    std::ofstream out(pending.temporary, std::ios::binary | std::ios::trunc);
    if (out && size > 0)
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out)
        throw AppManagerError("Cannot write the file " + quoted(pending.temporary) + ". " + std::strerror(errno));
    const bool executable = (gcab_file_get_attributes(member) & GCAB_FILE_ATTRIBUTE_EXEC) != 0;
    using std::filesystem::perms;
    std::error_code error;
    std::filesystem::permissions(pending.temporary,
                                 executable ? perms::owner_all | perms::group_read | perms::group_exec |
                                                  perms::others_read | perms::others_exec
                                            : perms::owner_read | perms::owner_write | perms::group_read |
                                                  perms::others_read,
                                 error);
}

} // namespace

CabinetInstaller::Outcome CabinetInstaller::Run(const std::function<void(const Progress&)>& progress)
{
    Check();
    GCancellable* cancellable = state_->cancellable.get();
    PendingFiles pending;
    std::size_t done = 0;
    try {
        std::error_code error;
        std::filesystem::create_directories(state_->deviceFolder, error);
        if (error)
            throw AppManagerError("Cannot create the device folder " + quoted(state_->deviceFolder) + ". " +
                                  error.message());
        for (const std::filesystem::path& file : state_->cabinets) {
            const LoadedCabinet loaded = loadCabinet(file, cancellable);
            // Into memory, not into a folder: the names are placed by us, checked, never by the library.
            UnpackCall call{&progress, &done, state_->memberCount};
            ErrorSlot slot;
            if (!gcab_cabinet_extract(loaded.cabinet.get(), nullptr, &onMember, nullptr, &call, cancellable,
                                      &slot.error)) {
                if (slot.cancelled())
                    throw CancelledError();
                throw AppManagerError("Cannot unpack the cabinet file " + quoted(file) + ". " + slot.message());
            }
            for (GCabFile* member : membersOf(loaded.cabinet.get())) {
                if (g_cancellable_is_cancelled(cancellable))
                    throw CancelledError();
                const std::filesystem::path place = state_->deviceFolder / checkedPlace(loaded, member);
                std::filesystem::create_directories(place.parent_path(), error);
                if (error)
                    throw AppManagerError("Cannot create the folder " + quoted(place.parent_path()) + ". " +
                                          error.message());
                Pending next{place, place};
                next.temporary += ".ceappmgr-new";
                // Of two members with one name the later one counts, as it would on the device.
                const bool seen = std::any_of(pending.files.begin(), pending.files.end(),
                                              [&](const Pending& earlier) { return earlier.place == place; });
                if (!seen)
                    pending.files.push_back(next);
                writeMember(next, member);
            }
        }
        if (g_cancellable_is_cancelled(cancellable))
            throw CancelledError();
        for (const Pending& file : pending.files) {
            std::filesystem::rename(file.temporary, file.place, error);
            if (error)
                throw AppManagerError("Cannot put the file " + quoted(file.place) + " in place. " + error.message());
        }
        pending.kept = true;
    } catch (const CancelledError&) {
        return Outcome::Cancelled;
    }
    progress({state_->memberCount, state_->memberCount, ""});
    return Outcome::Installed;
}
