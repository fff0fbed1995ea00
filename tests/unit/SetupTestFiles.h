#pragma once

#include "setup/uScramble.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

// A folder of its own for each test, removed afterwards, so that tests running side by side
// never meet in the temporary folder.
class PrivateFolder {
public:
    PrivateFolder()
    {
        std::random_device random;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() / ("sondel-setup-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(path_))
                break;
        }
    }
    ~PrivateFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& fileName, std::string_view bytes)
{
    std::ofstream out(fileName, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Scrambles `plain` into the file with one Write, as the scramble tool does.
inline void writeScrambled(const std::string& fileName, std::string_view plain,
                           const std::string& key = BuiltInScrambleKey())
{
    TEncodedStream stream(fileName, StreamMode::Create, key);
    stream.Write(plain.data(), plain.size());
}
