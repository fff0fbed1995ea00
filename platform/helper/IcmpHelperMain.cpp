// The ICMP helper: the one program of the toolkit that may hold CAP_NET_RAW. It reads echo
// requests from its parent on standard input, checks each of them, sends the accepted ones from
// a raw socket and writes the answers to standard output, as fast as its share of the budget of
// all the user's helpers allows. It runs nothing, keeps no other capability and ends when its
// parent ends or closes the connection.
//   sondel-icmp-helper [<process id of the parent>]
#include "platform/icmp/IcmpEchoFamily.h"
#include "platform/icmp/IcmpEchoSocket.h"
#include "platform/icmp/IcmpHelperProtocol.h"
#include "platform/base/ReadExactly.h"
#include "platform/base/WinsockErrors.h"
#include "platform/helper/EchoEngine.h"
#include "platform/helper/HelperPrivileges.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <span>
#include <vector>

using namespace platform;
using namespace platform::icmp_helper;

namespace {

std::mutex answerMutex;

// Answers go out whole, one at a time; a parent that no longer reads ends the helper.
void answer(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard lock(answerMutex);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            ::_exit(0);
        done += static_cast<std::size_t>(put);
    }
}

pid_t processId(const char* text)
{
    pid_t id = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, id);
    return error == std::errc() && stop == end && id > 0 ? id : -1;
}

} // namespace

// Every way out is _exit: the engine's thread may be in the middle of an answer, and nothing
// the helper holds needs tidying that the kernel does not do.
int main(int argc, char** argv)
{
    const pid_t startedBy = argc > 1 ? processId(argv[1]) : 0;
    if (startedBy < 0 || !endWithParent(startedBy))
        ::_exit(0);
    shutOutTheRest();
    ::signal(SIGPIPE, SIG_IGN);
    if (!keepOnlyRawSocketCapability()) {
        answer(encodeGreeting(winsockErrorFromErrno(errno)));
        ::_exit(1);
    }
    // Whether echoes can be sent at all is known before the first request; the socket is not
    // kept, the engine opens its own while echoes are in flight.
    int openError = 0;
    if (!IcmpEchoSocket<Ipv4Echo>::open(IcmpSocketChoice::RawOnly, &openError)) {
        answer(encodeGreeting(openError));
        ::_exit(1);
    }
    // The send budget is shared with the user's other helpers, counted in /proc: a helper that
    // cannot find itself there could not tell its share, and sends nothing.
    if (EchoEngine::helpersOfThisUser() == 0) {
        answer(encodeGreeting(winsockErrorFromErrno(EACCES)));
        ::_exit(1);
    }
    answer(encodeGreeting(0));

    EchoEngine engine(answer);
    std::array<std::uint8_t, kHeaderSize> headerBytes{};
    std::vector<std::uint8_t> payload;
    for (;;) {
        if (!readExactly(STDIN_FILENO, headerBytes.data(), headerBytes.size()))
            ::_exit(0);
        RequestHeader request;
        const auto refused = readRequestHeader(std::span<const std::uint8_t, kHeaderSize>(headerBytes), request);
        if (refused == Refusal::WrongVersion) {
            // Without a header to go by, the rest of the input cannot be read in step.
            answer(encodeRefusal(request.identifier, *refused));
            ::_exit(2);
        }
        // The sizes come from fields of one and two bytes, so the payload is read even for a
        // refused request, to keep the next header in step.
        payload.resize(request.payloadBytes());
        if (!readExactly(STDIN_FILENO, payload.data(), payload.size()))
            ::_exit(0);
        if (refused) {
            answer(encodeRefusal(request.identifier, *refused));
            continue;
        }
        if (const auto badPayload = takeRequestPayload(payload, request)) {
            answer(encodeRefusal(request.identifier, *badPayload));
            continue;
        }
        engine.submit(std::move(request));
    }
}
