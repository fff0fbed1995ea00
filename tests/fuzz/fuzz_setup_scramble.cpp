// The setup's scrambled resource file. Any bytes load as a resource file without harm, with the
// placeholders of every value expanded; scrambling a text and unscrambling it gives the text
// back, and so does unscrambling bytes and scrambling them again.
#include "FuzzInput.h"

#include "setup/uScramble.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// The stream and the resource file read files only, so each run has one file of its own to reuse.
class ScratchFile {
public:
    ScratchFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "sondel-fuzz-scramble-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        fuzz::require(fd >= 0, "a scratch file can be made");
        ::close(fd);
        path_ = pattern;
    }
    ~ScratchFile() { std::filesystem::remove(path_); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Each write makes the file anew: emptying a file and writing it again makes some file systems
    // wait for the disk at its close, which would slow the fuzzing to a crawl.
    const std::string& pathToWrite() const
    {
        std::filesystem::remove(path_);
        return path_;
    }
    const std::string& path() const { return path_; }

    void write(std::string_view bytes) const
    {
        std::FILE* file = std::fopen(pathToWrite().c_str(), "wb");
        fuzz::require(file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(),
                      "the scratch file can be written");
        std::fclose(file);
    }

    std::string read() const
    {
        std::string bytes(std::filesystem::file_size(path_), '\0');
        std::FILE* file = std::fopen(path_.c_str(), "rb");
        fuzz::require(file != nullptr && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size(),
                      "the scratch file can be read");
        std::fclose(file);
        return bytes;
    }

private:
    std::string path_;
};

std::string readWhole(const ScratchFile& scratch)
{
    TEncodedStream stream(scratch.path(), StreamMode::OpenRead, BuiltInScrambleKey());
    std::string text(stream.Size(), '\0');
    text.resize(stream.Read(text.data(), text.size()));
    return text;
}

void writeWhole(const ScratchFile& scratch, std::string_view text)
{
    TEncodedStream stream(scratch.pathToWrite(), StreamMode::Create, BuiltInScrambleKey());
    stream.Write(text.data(), text.size());
}

// The resource file reads what its unscrambled text says, every value with its placeholders expanded.
void loadAsResourceFile(const ScratchFile& scratch, std::string_view plain)
{
    TScrambeledMemIniFile resources(scratch.path(), BuiltInScrambleKey());
    // A company placeholder brought in by the application's name is expanded too.
    resources.SetAppName("Sondel %CompanyName%");
    resources.SetCompanyName("Lab");
    std::vector<std::string> sections;
    resources.ReadSections(sections);
    const TMemIniFile ini(plain);
    fuzz::require(sections == ini.SectionNames(), "the resource file has the sections of its text");
    for (const std::string& section : sections) {
        for (const std::string& key : ini.KeyNames(section))
            resources.ReadString(section, key, "");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ScratchFile scratch;
    const std::string_view bytes = fuzz::asText(data, size);

    scratch.write(bytes);
    const std::string plain = readWhole(scratch);
    loadAsResourceFile(scratch, plain);
    writeWhole(scratch, plain);
    fuzz::require(scratch.read() == bytes, "unscrambling and scrambling again gives the bytes back");

    writeWhole(scratch, bytes);
    fuzz::require(readWhole(scratch) == bytes, "scrambling and unscrambling gives the text back");
    return 0;
}
