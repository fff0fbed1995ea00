#include "setup/uScramble.h"

#include "common/text/AsciiCase.h"
#include "setup/SetupError.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

// Any 242 printable characters would do; every file scrambled with this one loads wherever no
// vendor key is set, so it never changes.
constexpr std::string_view kBuiltInKey =
    "S>}E3>s<PV0kF}i8Ikcg6pD'i<)[YcAMI4r:M9-^|d/tY8c2!}eRdre;t4ZGw"
    "<!`mmPKWePNNZOZ4,R)wy6Q1i50<rRMhV4oM9>t5eAZ+{N7 @g}Yz zatJFR^"
    "'MfR2B@@BCPcSeVWk<3&<CzHTxq'Jh&B3SCH$cfN`4mt^[RUh_ig~5V_era*$"
    "#k4I/$N,}T.^sOuvg/[0PL2p4F;vK)3+8ZWo)oShCP@#*jl~JJdI&!`A85L";

constexpr bool isPrintableAscii(char c)
{
    return c >= 0x20 && c <= 0x7E;
}

constexpr bool isValidKey(std::string_view key)
{
    return key.size() == ScrambleKeyLength && std::all_of(key.begin(), key.end(), isPrintableAscii);
}

static_assert(isValidKey(kBuiltInKey));

std::string fileError(const char* what, const std::string& fileName, int error)
{
    return std::string(what) + " \"" + fileName + "\". " + std::strerror(error);
}

// Position k runs 1, 2, ... length-1 and back to 1 (counted from 1), so the last key character
// never takes part: the cycle is one shorter than the key. `sign` is +1 to scramble, -1 to undo.
void walkKey(const std::string& key, const unsigned char* in, unsigned char* out, std::size_t count, int sign)
{
    std::size_t k = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const int keyCode = static_cast<unsigned char>(key[k - 1]);
        out[i] = static_cast<unsigned char>(in[i] + sign * keyCode);
        k = (k + 1 < key.size()) ? k + 1 : 1;
    }
}

// A missing resource file reads as an empty one. An existing file is never opened for writing:
// setups are shipped on read-only media.
void createIfMissing(const std::string& fileName)
{
    std::error_code unknown;
    if (std::filesystem::exists(fileName, unknown) || unknown)
        return; // when existence cannot be told, opening the file reports why
    std::FILE* created = std::fopen(fileName.c_str(), "ab");
    if (created == nullptr)
        throw SetupError(fileError("Cannot create file", fileName, errno));
    std::fclose(created);
}

} // namespace

const std::string& BuiltInScrambleKey()
{
    static const std::string key(kBuiltInKey);
    return key;
}

std::string ScrambleKeyFrom(const char* settingValue)
{
    if (settingValue == nullptr || *settingValue == '\0')
        return BuiltInScrambleKey();
    if (!isValidKey(settingValue)) {
        throw SetupError(std::string("The scrambling key in ") + ScrambleKeyVariable
                         + " must be 242 printable ASCII characters.");
    }
    return settingValue;
}

std::string ScrambleKey()
{
    return ScrambleKeyFrom(std::getenv(ScrambleKeyVariable));
}

TEncodedStream::TEncodedStream(const std::string& fileName, StreamMode mode)
    : TEncodedStream(fileName, mode, ScrambleKey())
{
}

TEncodedStream::TEncodedStream(const std::string& fileName, StreamMode mode, std::string key)
    : fileName_(fileName), key_(std::move(key))
{
    if (!isValidKey(key_))
        throw SetupError("A scrambling key must be 242 printable ASCII characters.");
    if (mode == StreamMode::OpenRead) {
        file_ = std::fopen(fileName_.c_str(), "rb");
        if (file_ == nullptr)
            throw SetupError(fileError("Cannot open file", fileName_, errno));
    } else {
        file_ = std::fopen(fileName_.c_str(), "wb");
        if (file_ == nullptr)
            throw SetupError(fileError("Cannot create file", fileName_, errno));
    }
}

TEncodedStream::~TEncodedStream()
{
    std::fclose(file_);
}

std::size_t TEncodedStream::Read(void* buffer, std::size_t count)
{
    if (count == 0)
        return 0;
    std::vector<unsigned char> raw(count);
    const std::size_t got = std::fread(raw.data(), 1, count, file_);
    if (got < count && std::ferror(file_))
        throw SetupError(fileError("Cannot read file", fileName_, errno));
    walkKey(key_, raw.data(), static_cast<unsigned char*>(buffer), got, -1);
    return got;
}

std::size_t TEncodedStream::Write(const void* buffer, std::size_t count)
{
    if (count == 0)
        return 0;
    std::vector<unsigned char> scrambled(count);
    walkKey(key_, static_cast<const unsigned char*>(buffer), scrambled.data(), count, +1);
    const std::size_t written = std::fwrite(scrambled.data(), 1, count, file_);
    if (written < count || std::fflush(file_) != 0)
        throw SetupError(fileError("Cannot write file", fileName_, errno));
    return written;
}

std::size_t TEncodedStream::Size() const
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(fileName_, error);
    if (error)
        throw SetupError("Cannot read file \"" + fileName_ + "\". " + error.message());
    return static_cast<std::size_t>(size);
}

TScrambeledMemIniFile::TScrambeledMemIniFile(const std::string& fileName)
    : TScrambeledMemIniFile(fileName, ScrambleKey())
{
}

TScrambeledMemIniFile::TScrambeledMemIniFile(const std::string& fileName, const std::string& key)
    : fileName_(fileName)
{
    createIfMissing(fileName_);
    TEncodedStream stream(fileName_, StreamMode::OpenRead, key);
    std::string text(stream.Size(), '\0');
    text.resize(stream.Read(text.data(), text.size()));
    memIni_ = TMemIniFile(text);
}

std::string TScrambeledMemIniFile::ReadString(std::string_view section, std::string_view key,
                                              std::string_view defaultValue) const
{
    return ExpandPlaceholders(memIni_.ReadString(section, key, defaultValue));
}

int TScrambeledMemIniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    return memIni_.ReadInteger(section, key, defaultValue);
}

bool TScrambeledMemIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return memIni_.ReadBool(section, key, defaultValue);
}

void TScrambeledMemIniFile::ReadSections(std::vector<std::string>& list) const
{
    list = memIni_.SectionNames();
}

std::string TScrambeledMemIniFile::ExpandPlaceholders(std::string text) const
{
    if (!appName_.empty())
        text = replaceIgnoringCase(std::move(text), "%APPNAME%", appName_);
    if (!companyName_.empty())
        text = replaceIgnoringCase(std::move(text), "%COMPANYNAME%", companyName_);
    return text;
}
