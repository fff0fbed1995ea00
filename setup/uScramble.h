#pragma once

#include "setup/MemIniFile.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The resource file is INI text stored scrambled: byte j of the file is the plain byte plus key
// character j mod 241, modulo 256. Only the first 241 of the key's 242 characters take part.

// A vendor ships its own key in this environment variable; unset or empty means the built-in key.
inline constexpr const char* ScrambleKeyVariable = "SONDEL_SCRAMBLE_KEY";
inline constexpr std::size_t ScrambleKeyLength = 242;

const std::string& BuiltInScrambleKey();
// The key a setting names: the built-in key for an unset (null) or empty value, otherwise the
// value itself, which must be 242 printable ASCII characters (SetupError if not).
std::string ScrambleKeyFrom(const char* settingValue);
// The key in use: ScrambleKeyFrom the environment variable.
std::string ScrambleKey();

enum class StreamMode {
    OpenRead, // an existing file, read-only
    Create,   // a new or emptied file, for writing
};

// A file stream that unscrambles what it reads and scrambles what it writes. The walk over the
// key starts afresh with every call, so a file must be read in one call as it was written in one.
class TEncodedStream {
public:
    // Throws SetupError naming the file when it cannot be opened or created.
    TEncodedStream(const std::string& fileName, StreamMode mode);
    TEncodedStream(const std::string& fileName, StreamMode mode, std::string key);
    ~TEncodedStream();
    TEncodedStream(const TEncodedStream&) = delete;
    TEncodedStream& operator=(const TEncodedStream&) = delete;

    // Reads up to count bytes and unscrambles them into buffer; the number read.
    std::size_t Read(void* buffer, std::size_t count);
    // Scrambles count bytes of buffer and writes them in one piece; the number written.
    std::size_t Write(const void* buffer, std::size_t count);
    // Bytes in the file.
    std::size_t Size() const;

    const std::string& Key() const { return key_; }
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    std::string key_;
    std::FILE* file_ = nullptr;
};

// The resource file, loaded into memory once and read-only from then on. The unscrambled text is
// parsed where it lies and never written to disk, so concurrent setups cannot disturb each other.
// Texts that ReadString returns have "%APPNAME%" and "%COMPANYNAME%" (any case) replaced.
class TScrambeledMemIniFile {
public:
    // A missing file is created empty and reads as an empty INI. Throws SetupError when the file
    // cannot be created or read.
    explicit TScrambeledMemIniFile(const std::string& fileName);
    TScrambeledMemIniFile(const std::string& fileName, const std::string& key);

    std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // Decimal, or hexadecimal after "$", "0x" or "0X"; the default when missing or not a number.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // Replaces list with the section names in file order.
    void ReadSections(std::vector<std::string>& list) const;

    void SetAppName(std::string name) { appName_ = std::move(name); }
    void SetCompanyName(std::string name) { companyName_ = std::move(name); }
    const std::string& AppName() const { return appName_; }
    const std::string& CompanyName() const { return companyName_; }
    const std::string& FileName() const { return fileName_; }

    // AppName for every "%APPNAME%", then CompanyName for every "%COMPANYNAME%", matched without
    // regard to case; an empty name leaves its placeholder. Inserted text is not searched again,
    // except that a company placeholder brought in by AppName is met by the second pass.
    std::string ExpandPlaceholders(std::string text) const;

private:
    std::string fileName_;
    TMemIniFile memIni_;
    std::string appName_;
    std::string companyName_;
};
