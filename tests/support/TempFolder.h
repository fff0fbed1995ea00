#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// A fresh folder of its own for each test, removed with everything in it afterwards, so that
// tests running side by side never meet in the temporary folder.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The path of `name` in the folder.
    std::string file(std::string_view name) const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A whole file as bytes; empty when it cannot be read.
std::string readBytes(const std::string& fileName);
void writeBytes(const std::string& fileName, std::string_view bytes);
// `count` bytes of every value, the same for the same count: file contents for transfers.
std::string randomBytes(std::size_t count);
