// scramble: writes the setup's scrambled resource file from a readable INI file, or turns a
// scrambled file back into readable text (--decode) so that it can be checked and edited.

#include "setup/SetupError.h"
#include "setup/uScramble.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Exit statuses: 1 when the work throws, 2 when the arguments do not fit; help that was asked for
// ends with 0.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

void printUsage(std::ostream& out)
{
    out << "Usage: scramble [--decode] <input> <output>\n"
           "\n"
           "Scrambles the readable INI file <input> into the resource file <output> that the\n"
           "setup reads. With --decode, turns the scrambled <input> back into readable text.\n"
           "\n"
           "The key is the value of "
        << ScrambleKeyVariable
        << " (242 printable ASCII characters) when it is set\n"
           "and not empty, otherwise the built-in key.\n";
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Returns the whole file, gathered in pieces of up to 4096 bytes: 10000 bytes arrive as 4096, 4096
// and 1808. An empty file gives an empty vector, not an error.
std::vector<char> readPlainFile(const std::string& name)
{
    File file(std::fopen(name.c_str(), "rb"), &std::fclose);
    if (!file)
        throw SetupError("Cannot open file \"" + name + "\". " + std::strerror(errno));
    std::vector<char> bytes;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // so a failed read is not taken for a short file.
    if (std::ferror(file.get()))
        throw SetupError("Cannot read file \"" + name + "\". " + std::strerror(errno));
    return bytes;
}

void writePlainFile(const std::string& name, const std::vector<char>& bytes)
{
    // "wb" empties an existing file at once, so a write that fails later does not bring back its
    // old content.
    File file(std::fopen(name.c_str(), "wb"), &std::fclose);
    if (!file)
        throw SetupError("Cannot create file \"" + name + "\". " + std::strerror(errno));
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // Flushing here brings out errors such as a full disk while they can still be thrown; the
    // result of the deleter's fclose is dropped.
    if (!written || std::fflush(file.get()) != 0)
        throw SetupError("Cannot write file \"" + name + "\". " + std::strerror(errno));
}

// One Write and one Read for the whole file: the key walk starts afresh with every call.
void scramble(const std::string& input, const std::string& output, const std::string& key)
{
    // Read in full before the output is opened, so an input that cannot be read throws with the
    // output untouched.
    const std::vector<char> plain = readPlainFile(input);
    TEncodedStream stream(output, StreamMode::Create, key);
    stream.Write(plain.data(), plain.size());
}

void decode(const std::string& input, const std::string& output, const std::string& key)
{
    // Declared outside the block so that the bytes outlive the stream, which is destroyed before
    // the output is opened.
    std::vector<char> plain;
    {
        TEncodedStream stream(input, StreamMode::OpenRead, key);
        plain.resize(stream.Size());
        // Cuts the buffer to the count Read returned, so no zero padding reaches the output after
        // a short read.
        plain.resize(stream.Read(plain.data(), plain.size()));
    }
    writePlainFile(output, plain);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        printUsage(std::cout);
        return 0;
    }
    const bool decoding = !args.empty() && args[0] == "--decode";
    if (decoding)
        args.erase(args.begin());
    // With --decode taken off the front, exactly two names must remain. A leading dash is refused,
    // which also catches unknown options and a misplaced --decode; a file named "-x" has to be
    // given as "./-x".
    if (args.size() != 2 || args[0].starts_with("-") || args[1].starts_with("-")) {
        printUsage(std::cerr);
        return kUsage;
    }
    const std::string input(args[0]);
    const std::string output(args[1]);
    try {
        const std::string key = ScrambleKey();
        if (decoding)
            decode(input, output, key);
        else
            scramble(input, output, key);
    } catch (const std::exception& error) {
        std::cerr << "scramble: " << error.what() << '\n';
        return kFailed;
    }
    return 0;
}
