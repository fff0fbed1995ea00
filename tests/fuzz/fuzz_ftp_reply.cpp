// A server's control connection, cut into blocks where the input says, read reply after reply as
// the FTP client reads it. The reader takes no byte it was not given, stays within its bounds,
// ends a reply only with a last line, and reads the same replies however the stream is cut.
#include "FuzzInput.h"

#include "device/sessions/ftp/FtpCommands.h"
#include "device/sessions/ftp/FtpReply.h"

#include <cctype>
#include <string>

namespace {

struct Reading {
    std::vector<std::string> replies;
    bool tooLong = false;
};

bool startsWithCode(std::string_view line, char mark)
{
    return line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0]))
           && std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2]))
           && line[3] == mark;
}

// Every line of a complete reply ends in CR LF; the reply ends at its first line "ddd " when no
// "ddd-" line came before, else at the first later line with that code and a blank, and nowhere
// sooner; no line is longer than the reader allows.
void checkComplete(std::string_view reply, int code)
{
    fuzz::require(reply.size() <= FtpReplyReader::kMaxReply, "a reply stays within its bound");
    fuzz::require(reply.ends_with("\r\n"), "a complete reply ends with CR LF");
    std::string openCode;
    while (!reply.empty()) {
        const std::size_t length = reply.find("\r\n") + 2;
        fuzz::require(length <= FtpReplyReader::kMaxLine, "a line stays within its bound");
        const std::string_view line = reply.substr(0, length);
        const bool last = length == reply.size();
        bool ends = false;
        if (openCode.empty()) {
            if (startsWithCode(line, '-'))
                openCode = line.substr(0, 3);
            else
                ends = startsWithCode(line, ' ');
        } else {
            ends = line.starts_with(openCode) && line[3] == ' ';
        }
        fuzz::require(ends == last, "only the last line ends the reply");
        if (last)
            fuzz::require(code == std::stoi(std::string(line.substr(0, 3))), "the code is the last line's");
        reply.remove_prefix(length);
    }
}

Reading readInBlocks(const std::vector<std::string_view>& blocks)
{
    FtpReplyReader reader;
    Reading reading;
    std::string sinceReset; // every byte taken since the last reset
    for (std::string_view block : blocks) {
        while (!reading.tooLong) {
            const std::size_t taken = reader.feed(block.data(), block.size());
            fuzz::require(taken <= block.size(), "the reader takes no more than it is given");
            sinceReset += block.substr(0, taken);
            block.remove_prefix(taken);
            if (reader.state() == FtpReplyReader::State::Reading) {
                fuzz::require(block.empty(), "a reply still being read takes the whole block");
                fuzz::require(sinceReset.starts_with(reader.reply()), "the lines read are the bytes taken");
                break;
            }
            if (reader.state() == FtpReplyReader::State::TooLong) {
                fuzz::require(reader.reply().size() <= FtpReplyReader::kMaxReply, "a reply stays within its bound");
                reading.tooLong = true;
                break;
            }
            fuzz::require(reader.reply() == sinceReset, "a complete reply is exactly the bytes taken");
            checkComplete(reader.reply(), reader.code());
            const std::string path = ftpQuotedPath(reader.reply());
            fuzz::require(path.find('"') == std::string::npos && reader.reply().find(path) != std::string::npos,
                          "the quoted path is text of the reply without quotes");
            ftpReplyCode(reader.reply());
            reading.replies.push_back(reader.reply());
            reader.reset();
            sinceReset.clear();
        }
    }
    return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const fuzz::CutStream stream = fuzz::consumeCutStream(input);

    const Reading whole = readInBlocks({stream.whole});
    const Reading cut = readInBlocks(stream.blocks);
    fuzz::require(cut.replies == whole.replies, "cutting the stream keeps its replies");
    fuzz::require(cut.tooLong == whole.tooLong, "cutting the stream keeps where it breaks a bound");
    return 0;
}
