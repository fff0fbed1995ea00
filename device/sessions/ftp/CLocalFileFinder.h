#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// Walks the entries of one local folder with one entry of look-ahead, the way the handheld's
// find-first and find-next calls do: after find(), every next() that returns true has made
// the following entry current. Paths use "/" and the root folder is "/".
class CLocalFileFinder {
public:
    // The attribute word of an entry.
    static constexpr std::uint32_t kReadOnly = 0x1;
    static constexpr std::uint32_t kHidden = 0x2;
    static constexpr std::uint32_t kSystem = 0x4;
    static constexpr std::uint32_t kDirectory = 0x10;
    static constexpr std::uint32_t kArchive = 0x20;
    static constexpr std::uint32_t kNormal = 0x80;
    static constexpr std::uint32_t kTemporary = 0x100;
    static constexpr std::uint32_t kCompressed = 0x800;

    // Starts a search; `pattern` is a folder followed by "/*.*" (every entry) or by one name.
    // An empty pattern searches the root folder. False when nothing matches.
    bool find(const std::string& pattern = {});
    bool next();
    void close();

    std::string fileName() const;
    std::string filePath() const;
    std::uint64_t length() const; // the whole size, however large
    std::time_t lastWriteTime() const;
    std::uint32_t attributes() const;

    // Each compares the whole attribute word with the one attribute, as the handheld's do.
    bool isDirectory() const { return attributes() == kDirectory; }
    bool isArchived() const { return attributes() == kArchive; }
    bool isHidden() const { return attributes() == kHidden; }
    bool isReadOnly() const { return attributes() == kReadOnly; }
    bool isSystem() const { return attributes() == kSystem; }
    bool isNormal() const { return attributes() == kNormal; }
    bool isTemporary() const { return attributes() == kTemporary; }
    bool isCompressed() const { return attributes() == kCompressed; }
    // A directory named "." or "..".
    bool isDots() const;
    // Whether the directory bit is set, whatever else is.
    bool hasDirectoryBit() const { return (attributes() & kDirectory) != 0; }

private:
    struct Entry {
        std::string name;
        std::uint64_t size = 0;
        std::time_t lastWrite = 0;
        std::uint32_t attributes = 0;
    };
    std::string root_;
    std::vector<Entry> entries_;
    std::size_t lookAhead_ = 0; // index of the look-ahead entry
    std::optional<Entry> current_;
};
