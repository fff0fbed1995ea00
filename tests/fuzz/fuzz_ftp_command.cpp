// Any text, as a name from a server's listing or from the user's typing would give it, made into
// an FTP command line. No CR, LF or NUL ever leaves the builder except the line's own CR LF at its
// end, and a command is refused exactly when its text holds one of them elsewhere. The passive
// replies' ports come from the same bytes and are never 0.
#include "FuzzInput.h"

#include "device/sessions/ftp/FtpCommands.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::asText(data, size);
    for (const std::string_view verb : {"", "CWD ", "RETR ", "STOR "}) {
        const std::string command = std::string(verb) + std::string(text);
        const std::optional<std::string> line = ftpCommandLine(command);
        std::string_view body = command;
        if (body.ends_with("\r\n"))
            body.remove_suffix(2);
        const bool forbidden = body.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
        fuzz::require(line.has_value() != forbidden, "refused exactly when CR, LF or NUL is inside");
        fuzz::require(isSafeFtpArgument(body) != forbidden, "the argument test agrees with the builder");
        if (!line)
            continue;
        fuzz::require(line->ends_with("\r\n"), "a command line ends with CR LF");
        const std::string_view inside = std::string_view(*line).substr(0, line->size() - 2);
        fuzz::require(inside.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos,
                      "no CR, LF or NUL before the line's end");
        std::string doubled;
        for (const char byte : body)
            doubled.append(byte == '\xff' ? 2u : 1u, byte);
        fuzz::require(inside == doubled, "the command goes out unchanged but for every 0xFF doubled");
    }
    if (const auto port = ftpEpsvPort(text))
        fuzz::require(*port != 0, "an EPSV port is never 0");
    if (const auto port = ftpPasvPort(text))
        fuzz::require(*port != 0, "a PASV port is never 0");
    return 0;
}
