// The ICMP helper as its parent meets it, inside the lab: requests it must refuse without sending
// anything, echoes of both families it sends, how it ends, and the Ping window of an unprivileged
// user going through it.
#include "platform/net/IcmpHelper.h"
#include "platform/icmp/IcmpHelperProtocol.h"
#include "platform/helper/EchoEngine.h"
#include "platform/base/WinsockErrors.h"
#include "tests/lab/EchoLabSupport.h"
#include "tests/lab/LabGuard.h"
#include "tests/support/LabCommand.h"
#include "tests/support/LabTopology.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

using namespace platform;
using namespace platform::icmp_helper;
using namespace std::chrono_literals;
using echo_lab::address;
using echo_lab::address6;

namespace {

constexpr const char* kHelperProgram = SONDEL_ICMP_HELPER_PROGRAM;

// Echo requests this namespace has sent, as its kernel counts them.
std::uint64_t echoRequestsSent()
{
    std::ifstream snmp("/proc/net/snmp");
    std::string names, values;
    while (std::getline(snmp, names)) {
        if (names.rfind("Icmp: ", 0) == 0 && std::getline(snmp, values))
            break;
    }
    std::istringstream nameWords(names), valueWords(values);
    std::string name, value;
    while (nameWords >> name && valueWords >> value) {
        if (name == "OutEchos")
            return std::stoull(value);
    }
    return 0;
}

// ICMPv6 echo requests this namespace has sent (a line "Icmp6OutEchos <count>" of its own).
std::uint64_t echo6RequestsSent()
{
    std::ifstream snmp6("/proc/net/snmp6");
    std::string name;
    std::uint64_t value = 0;
    while (snmp6 >> name >> value) {
        if (name == "Icmp6OutEchos")
            return value;
    }
    return 0;
}

// Waits at most `bound` for `pid` (a child, or an orphan this process reaps) to end.
std::optional<int> waitStatus(pid_t pid, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

// The helper on one end of a socket pair, started as the program would start it, or through a
// shell that stands between it and this process.
class HelperOnSocket {
public:
    // `shellLine`, when given, is run by /bin/sh with the helper's path as $0 and the socket as
    // its standard input and output; it prints the helper's process id on standard error.
    explicit HelperOnSocket(const char* shellLine = nullptr, const std::string& program = kHelperProgram)
    {
        int ends[2];
        int errors[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 || ::pipe2(errors, O_CLOEXEC) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::dup2(ends[1], STDIN_FILENO);
            ::dup2(ends[1], STDOUT_FILENO);
            ::dup2(errors[1], STDERR_FILENO);
            if (shellLine)
                ::execl("/bin/sh", "sh", "-c", shellLine, program.c_str(), static_cast<char*>(nullptr));
            else
                ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ends[1]);
        ::close(errors[1]);
        socket_ = ends[0];
        helper_ = child_;
        if (shellLine) {
            char text[32] = {};
            const ssize_t got = ::read(errors[0], text, sizeof text - 1);
            helper_ = got > 0 ? std::atoi(text) : -1;
        }
        ::close(errors[0]);
    }
    ~HelperOnSocket()
    {
        closeInput();
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }
    HelperOnSocket(const HelperOnSocket&) = delete;
    HelperOnSocket& operator=(const HelperOnSocket&) = delete;

    pid_t child() const { return child_; }
    pid_t helper() const { return helper_; }
    void forgetChild() { child_ = -1; }
    void closeInput()
    {
        if (socket_ >= 0)
            ::close(socket_);
        socket_ = -1;
    }

    void send(const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_EQ(::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

    struct Answer {
        AnswerHeader header;
        std::vector<std::uint8_t> data;
    };
    // The next answer, or nothing when none comes within `bound` or the helper has gone.
    std::optional<Answer> answer(std::chrono::milliseconds bound = 5s)
    {
        std::array<std::uint8_t, kHeaderSize> bytes{};
        Answer next;
        if (!receive(bytes.data(), bytes.size(), bound) ||
            !readAnswerHeader(std::span<const std::uint8_t, kHeaderSize>(bytes), next.header))
            return std::nullopt;
        next.data.resize(next.header.dataBytes);
        if (!receive(next.data.data(), next.data.size(), bound))
            return std::nullopt;
        return next;
    }
    // Sends the request and expects it refused for `refusal`, with the refusal's error.
    void expectRefused(const std::vector<std::uint8_t>& bytes, std::uint32_t identifier, Refusal refusal)
    {
        send(bytes);
        const auto refused = answer();
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->header.kind, kAnswerRefused);
        EXPECT_EQ(refused->header.identifier, identifier);
        EXPECT_EQ(refused->header.outcome.code, static_cast<std::uint8_t>(refusal));
        EXPECT_EQ(refused->header.outcome.error, refusalError(refusal));
    }
    bool greetedReady()
    {
        const auto greeting = answer();
        return greeting && greeting->header.kind == kAnswerReady && greeting->header.identifier == 0;
    }

private:
    bool receive(std::uint8_t* into, std::size_t size, std::chrono::milliseconds bound)
    {
        while (size > 0) {
            pollfd ready{socket_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(bound.count())) <= 0)
                return false;
            const ssize_t got = ::recv(socket_, into, size, 0);
            if (got <= 0)
                return false;
            into += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    int socket_ = -1;
    pid_t child_ = -1;
    pid_t helper_ = -1;
};

IcmpProbe echoTo(const char* dotted, std::size_t dataBytes = 32)
{
    IcmpProbe probe;
    probe.destination = address(dotted);
    probe.timeoutMs = 1000;
    probe.data.assign(dataBytes, 0x45);
    return probe;
}

IcmpProbe echo6To(const char* text, std::size_t dataBytes = 32)
{
    IcmpProbe probe;
    probe.destination = address6(text);
    probe.timeoutMs = 1000;
    probe.data.assign(dataBytes, 0x45);
    return probe;
}

class IcmpHelperLab : public ::testing::Test {
protected:
    void SetUp() override { SONDEL_REQUIRE_LAB(); }
};

TEST_F(IcmpHelperLab, RefusesEveryMalformedRequestWithoutSendingAndStaysInStep)
{
    struct Case {
        const char* what;
        std::function<void(IcmpProbe&, std::uint32_t& identifier)> change;
        std::function<void(std::vector<std::uint8_t>&)> changeBytes;
        Refusal refusal;
    };
    const std::vector<Case> cases = {
        {"first reserved field set", {}, [](auto& bytes) { bytes[3] = 1; }, Refusal::ReservedNotZero},
        {"last reserved field set", {}, [](auto& bytes) { bytes[39] = 0x80; }, Refusal::ReservedNotZero},
        {"a family of neither kind", {}, [](auto& bytes) { bytes[2] = 5; }, Refusal::UnknownFamily},
        {"identifier 0", [](auto&, auto& identifier) { identifier = 0; }, {}, Refusal::NoIdentifier},
        {"destination 0.0.0.0", [](auto& probe, auto&) { probe.destination = 0; }, {}, Refusal::NoDestination},
        {"time-out 0", [](auto& probe, auto&) { probe.timeoutMs = 0; }, {}, Refusal::TimeoutOutOfRange},
        {"time-out past a minute", [](auto& probe, auto&) { probe.timeoutMs = kMaxTimeoutMs + 1; }, {},
         Refusal::TimeoutOutOfRange},
        {"flag bit beyond the IP header's three", [](auto& probe, auto&) { probe.flags = 0x08; }, {},
         Refusal::UnknownFlags},
        {"41 option bytes", [](auto& probe, auto&) { probe.options.assign(41, 1); }, {}, Refusal::OptionsTooLong},
        {"more data than a datagram holds", [](auto& probe, auto&) { probe.data.assign(kMaxPacketBytes + 1, 0); },
         {}, Refusal::DataTooLong},
        {"data that fits only without the options",
         [](auto& probe, auto&) {
             probe.options.assign(4, 1);
             probe.data.assign(kMaxPacketBytes - 3, 0);
         },
         {}, Refusal::DataTooLong},
        {"loose source route",
         [](auto& probe, auto&) { probe.options = {131, 7, 4, 192, 0, 2, 1, 0}; }, {}, Refusal::OptionNotAllowed},
        {"security label", [](auto& probe, auto&) { probe.options = {130, 4, 0, 0}; }, {},
         Refusal::OptionNotAllowed},
        {"record route running past the options",
         [](auto& probe, auto&) { probe.options = {7, 9, 4, 0, 0, 0, 0, 0}; }, {}, Refusal::OptionNotAllowed},
        {"timestamp shorter than its header", [](auto& probe, auto&) { probe.options = {68, 3, 5, 0}; }, {},
         Refusal::OptionNotAllowed},
    };

    HelperOnSocket helper;
    ASSERT_TRUE(helper.greetedReady());
    const std::uint64_t sentBefore = echoRequestsSent();
    std::uint32_t nextIdentifier = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IcmpProbe probe = echoTo(lab::kHost1Address);
        std::uint32_t identifier = nextIdentifier++;
        if (c.change)
            c.change(probe, identifier);
        std::vector<std::uint8_t> bytes = encodeRequest(identifier, probe);
        if (c.changeBytes)
            c.changeBytes(bytes);
        helper.expectRefused(bytes, identifier, c.refusal);
    }
    EXPECT_EQ(echoRequestsSent(), sentBefore) << "a refused request went out";

    // Still in step after all of them: a good request is answered by its host.
    helper.send(encodeRequest(7, echoTo(lab::kHost1Address)));
    const auto reply = helper.answer();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->header.identifier, 7u);
    EXPECT_EQ(reply->header.outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(reply->header.outcome.from, address(lab::kHost1Address));
    EXPECT_EQ(reply->data, std::vector<std::uint8_t>(32, 0x45));
    EXPECT_EQ(echoRequestsSent(), sentBefore + 1);
}

TEST_F(IcmpHelperLab, AcceptsTheLimitsAndTheTraceRoutesFlags)
{
    HelperOnSocket helper;
    ASSERT_TRUE(helper.greetedReady());

    IcmpProbe largest = echoTo(lab::kHost1Address, kMaxPacketBytes);
    largest.timeoutMs = kMaxTimeoutMs;
    IcmpProbe firstHop = echoTo(lab::kFarAddress);
    firstHop.ttl = 1;
    firstHop.flags = 7;
    IcmpProbe recordRoute = echoTo(lab::kFarAddress);
    recordRoute.options = {1, 7, 11, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    // Sent together: the answers come back by identifier, whatever their order.
    helper.send(encodeRequest(1, largest));
    helper.send(encodeRequest(2, firstHop));
    helper.send(encodeRequest(3, recordRoute));
    std::map<std::uint32_t, HelperOnSocket::Answer> answers;
    for (int i = 0; i < 3; ++i) {
        auto answer = helper.answer();
        ASSERT_TRUE(answer.has_value());
        answers[answer->header.identifier] = std::move(*answer);
    }
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1].header.outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(answers[1].data.size(), kMaxPacketBytes);
    EXPECT_EQ(answers[2].header.outcome.kind, IcmpOutcome::Kind::TimeExceeded);
    EXPECT_EQ(answers[2].header.outcome.from, address(lab::kGatewayAddress));
    EXPECT_EQ(answers[3].header.outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(answers[3].header.outcome.from, address(lab::kFarAddress));
}

// IPv6 echoes in flight beside an IPv4 one, each answered from the socket of its own family: the
// largest IPv6 echo, a hop limit of 1 to the far host (its first router answers), the far host
// through both routers.
TEST_F(IcmpHelperLab, Ipv6EchoesTravelBesideIpv4Ones)
{
    HelperOnSocket helper;
    ASSERT_TRUE(helper.greetedReady());

    IcmpProbe largest = echo6To(lab::kHost1Address6, kMaxPacket6Bytes);
    IcmpProbe firstHop = echo6To(lab::kFarAddress6);
    firstHop.ttl = 1;
    firstHop.flags = kDontFragment;
    firstHop.tos = 0x20;
    helper.send(encodeRequest(1, largest));
    helper.send(encodeRequest(2, firstHop));
    helper.send(encodeRequest(3, echo6To(lab::kFarAddress6)));
    helper.send(encodeRequest(4, echoTo(lab::kHost2Address)));
    std::map<std::uint32_t, HelperOnSocket::Answer> answers;
    for (int i = 0; i < 4; ++i) {
        auto answer = helper.answer();
        ASSERT_TRUE(answer.has_value()) << answers.size() << " answered";
        answers[answer->header.identifier] = std::move(*answer);
    }
    ASSERT_EQ(answers.size(), 4u);
    const struct {
        std::uint32_t identifier;
        IcmpOutcome::Kind kind;
        const char* from;
    } expected[] = {
        {1, IcmpOutcome::Kind::Reply, lab::kHost1Address6},
        {2, IcmpOutcome::Kind::TimeExceeded, lab::kGatewayAddress6},
        {3, IcmpOutcome::Kind::Reply, lab::kFarAddress6},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.identifier);
        const AnswerHeader& header = answers[e.identifier].header;
        EXPECT_EQ(header.family, Family::Ipv6);
        EXPECT_EQ(header.outcome.kind, e.kind);
        EXPECT_EQ(header.outcome.from, address6(e.from));
    }
    EXPECT_EQ(answers[1].data, largest.data);
    EXPECT_EQ(answers[3].header.outcome.ttl, 62) << "the far host's hop limit after both routers";
    EXPECT_EQ(answers[4].header.family, Family::Ipv4);
    EXPECT_EQ(answers[4].header.outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(answers[4].header.outcome.from, address(lab::kHost2Address));
}

// What the helper refuses of an IPv6 request, it refuses without sending, as for IPv4: among it
// what an IPv6 header cannot carry (options, flags other than "don't fragment").
TEST_F(IcmpHelperLab, RefusesMalformedIpv6RequestsWithoutSending)
{
    const struct {
        const char* what;
        std::function<void(IcmpProbe&)> change;
        std::function<void(std::vector<std::uint8_t>&)> changeBytes;
        Refusal refusal;
    } cases[] = {
        {"the unspecified address", [](auto& probe) { probe.destination = platform::Ipv6Address{}; }, {}, Refusal::NoDestination},
        {"time-out past a minute", [](auto& probe) { probe.timeoutMs = kMaxTimeoutMs + 1; }, {},
         Refusal::TimeoutOutOfRange},
        {"more data than an IPv6 packet holds", [](auto& probe) { probe.data.assign(kMaxPacket6Bytes + 1, 0); }, {},
         Refusal::DataTooLong},
        {"the more-fragments flag", {}, [](auto& bytes) { bytes[34] = 0x01; }, Refusal::UnknownFlags},
        {"a router alert option", {},
         [](auto& bytes) {
             bytes[35] = 4;
             bytes.insert(bytes.begin() + kHeaderSize, {148, 4, 0, 0});
         },
         Refusal::OptionNotAllowed},
    };
    HelperOnSocket helper;
    ASSERT_TRUE(helper.greetedReady());
    const std::uint64_t sentBefore = echo6RequestsSent();
    std::uint32_t identifier = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IcmpProbe probe = echo6To(lab::kHost1Address6);
        if (c.change)
            c.change(probe);
        std::vector<std::uint8_t> bytes = encodeRequest(++identifier, probe);
        if (c.changeBytes)
            c.changeBytes(bytes);
        helper.expectRefused(bytes, identifier, c.refusal);
    }
    EXPECT_EQ(echo6RequestsSent(), sentBefore) << "a refused request went out";

    helper.send(encodeRequest(7, echo6To(lab::kHost1Address6)));
    const auto reply = helper.answer();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->header.identifier, 7u);
    EXPECT_EQ(reply->header.outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(echo6RequestsSent(), sentBefore + 1);
}

TEST_F(IcmpHelperLab, AnUnreadableHeaderEndsTheHelper)
{
    HelperOnSocket helper;
    ASSERT_TRUE(helper.greetedReady());
    std::vector<std::uint8_t> bytes = encodeRequest(9, echoTo(lab::kHost1Address));
    bytes[0] = 1; // the version before IPv6
    helper.send(bytes);
    const auto answer = helper.answer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->header.kind, kAnswerRefused);
    EXPECT_EQ(answer->header.outcome.code, static_cast<std::uint8_t>(Refusal::WrongVersion));
    const auto status = waitStatus(helper.child(), 5s);
    ASSERT_TRUE(status.has_value());
    helper.forgetChild();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2);
}

TEST_F(IcmpHelperLab, EndsWhenItsInputEnds)
{
    HelperOnSocket helper;
    ASSERT_TRUE(helper.greetedReady());
    // Echoes still waiting for their answers do not keep it.
    for (std::uint32_t identifier = 1; identifier <= 1000; ++identifier)
        helper.send(encodeRequest(identifier, echoTo("192.0.2.99")));
    helper.closeInput();
    const auto status = waitStatus(helper.child(), 1s);
    ASSERT_TRUE(status.has_value()) << "the helper outlived its input";
    helper.forgetChild();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST_F(IcmpHelperLab, EndsWhenItsParentEndsEvenWithItsInputStillOpen)
{
    // The orphaned helper comes to this process, so that its end can be waited for.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
    {
        // A command the shell runs in the background would read /dev/null in place of its
        // standard input; the helper is handed the connection again, through descriptor 3, so
        // that its input stays open and only its parent's end can end it.
        HelperOnSocket helper("exec 3<&0; \"$0\" <&3 3<&- & echo $! >&2; exec sleep 60 3<&-");
        ASSERT_GT(helper.helper(), 0);
        ASSERT_TRUE(helper.greetedReady());
        ::kill(helper.child(), SIGKILL);
        ::waitpid(helper.child(), nullptr, 0);
        helper.forgetChild();
        EXPECT_TRUE(waitStatus(helper.helper(), 3s).has_value()) << "the helper outlived its parent";
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
}

TEST_F(IcmpHelperLab, ProgramStartsOneHelperAndItsEchoesTravelSideBySide)
{
    int error = 0;
    const auto helper = IcmpHelper::start(kHelperProgram, &error);
    ASSERT_TRUE(helper) << "error " << error;
    std::vector<IcmpOutcome> outcomes(8);
    std::vector<std::thread> threads;
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        threads.emplace_back([&, i] {
            // Half of them to an address nobody holds: they must not hold up the others.
            outcomes[i] = helper->echo(echoTo(i % 2 ? "192.0.2.99" : lab::kHost2Address));
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcomes[i].kind, i % 2 ? IcmpOutcome::Kind::TimedOut : IcmpOutcome::Kind::Reply);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << "the echoes waited one after another";

    // A refused request reaches the caller as a failure with its reason.
    IcmpProbe refused = echoTo(lab::kHost2Address);
    refused.timeoutMs = 0;
    const IcmpOutcome outcome = helper->echo(refused);
    EXPECT_EQ(outcome.kind, IcmpOutcome::Kind::Failed);
    EXPECT_EQ(outcome.error, wsa::kInvalidArgument);
}

// The raw sockets of both families a process holds, and the bytes waiting in their queues.
echo_lab::SocketUse rawSocketsOf(pid_t pid)
{
    return echo_lab::socketsIn(std::to_string(pid), {"raw", "raw6"});
}

// The helper as an unprivileged user meets it: a copy holding cap_net_raw, run under a user of
// its own (no other process of the machine counts against its limits).
class HelperAsAnotherUser : public IcmpHelperLab {
protected:
    static constexpr const char* kUser = "64999";

    void SetUp() override
    {
        IcmpHelperLab::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::filesystem::permissions(folder_.path(), std::filesystem::perms(0755));
        std::filesystem::copy_file(kHelperProgram, helperCopy());
        std::filesystem::permissions(helperCopy(), std::filesystem::perms(0755));
        ASSERT_EQ(lab::runCommand("setcap cap_net_raw+ep " + helperCopy()).status, 0);
    }
    std::string helperCopy() const { return folder_.file("sondel-icmp-helper"); }
    // A shell line for HelperOnSocket that runs the copy as the user, after `limits`.
    std::string asUser(const std::string& limits = {}) const
    {
        return std::string("echo $$ >&2; exec ") + limits + " setpriv --reuid=" + kUser + " --regid=" + kUser +
               " --clear-groups \"$0\"";
    }

    TempFolder folder_;
};

TEST_F(HelperAsAnotherUser, AThousandEchoesAndAnotherProgramsFloodLeaveItAFewSmallQueues)
{
    const std::string line = asUser();
    HelperOnSocket helper(line.c_str(), helperCopy());
    ASSERT_GT(helper.helper(), 0);
    ASSERT_TRUE(helper.greetedReady());
    // Half of them over IPv6, to an address of the client link that nobody holds either.
    constexpr std::uint32_t kEchoes = 1000;
    for (std::uint32_t identifier = 1; identifier <= kEchoes; ++identifier) {
        IcmpProbe probe = echoTo("192.0.2.99");
        IcmpProbe probe6 = echo6To("2001:db8:1::99");
        probe.timeoutMs = probe6.timeoutMs = 4000;
        helper.send(identifier % 2 ? encodeRequest(identifier, probe6) : encodeRequest(identifier, probe));
    }
    // Another program's echoes of both families and their replies pass through the namespace
    // meanwhile.
    for (const std::string& flood : {std::string("ping -f -q -c 3000 -s 1000 ") + lab::kHost1Address,
                                    std::string("ping -6 -f -q -c 3000 -s 1000 ") + lab::kHost1Address6}) {
        const lab::CommandResult run = lab::runCommand(flood);
        ASSERT_EQ(run.status, 0) << flood << ": " << run.output;
    }

    const echo_lab::SocketUse use = rawSocketsOf(helper.helper());
    EXPECT_EQ(use.sockets, 2u) << "one socket of each family while echoes are in flight";
    EXPECT_LT(use.queuedBytes, 1024u * 1024u);

    // Every one of the thousand is answered: unanswered, or unreachable once the neighbour
    // lookup for the address has given up.
    std::set<std::uint32_t> answered;
    for (std::uint32_t i = 0; i < kEchoes; ++i) {
        const auto answer = helper.answer(6s);
        ASSERT_TRUE(answer.has_value()) << answered.size() << " answered";
        const auto kind = answer->header.outcome.kind;
        EXPECT_TRUE(kind == IcmpOutcome::Kind::TimedOut || kind == IcmpOutcome::Kind::Unreachable)
            << static_cast<int>(kind);
        answered.insert(answer->header.identifier);
    }
    EXPECT_EQ(answered.size(), kEchoes);
    // With nothing in flight it keeps no socket open.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (rawSocketsOf(helper.helper()).sockets != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(rawSocketsOf(helper.helper()).sockets, 0u);
}

TEST_F(HelperAsAnotherUser, FourHelpersOfOneUserShareOneSendBudget)
{
    // Four helpers of the user, all started and ready before the first request, then as many
    // echoes to a host of the link as four times what one may send at once and more. Together
    // they may send the whole burst at once and the rate after it, and not four times that: the
    // last answer cannot come before the budget lets the last echo go. (A slow machine only
    // makes it later.)
    constexpr std::size_t kHelpers = 4;
    constexpr std::uint32_t kEchoesEach = 3000;
    const std::string line = asUser();
    std::vector<std::unique_ptr<HelperOnSocket>> helpers;
    for (std::size_t i = 0; i < kHelpers; ++i) {
        helpers.push_back(std::make_unique<HelperOnSocket>(line.c_str(), helperCopy()));
        ASSERT_GT(helpers.back()->helper(), 0);
        ASSERT_TRUE(helpers.back()->greetedReady());
    }
    const std::uint64_t sentBefore = echoRequestsSent();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::size_t> replied(kHelpers, 0);
    std::vector<std::thread> runs;
    for (std::size_t i = 0; i < kHelpers; ++i) {
        runs.emplace_back([&, i] {
            HelperOnSocket& helper = *helpers[i];
            for (std::uint32_t identifier = 1; identifier <= kEchoesEach; ++identifier) {
                IcmpProbe probe = echoTo(lab::kHost1Address);
                probe.timeoutMs = 4000;
                helper.send(encodeRequest(identifier, probe));
            }
            for (std::uint32_t n = 0; n < kEchoesEach; ++n) {
                const auto answer = helper.answer(10s);
                if (!answer)
                    return;
                if (answer->header.outcome.kind == IcmpOutcome::Kind::Reply)
                    ++replied[i];
            }
        });
    }
    for (std::thread& run : runs)
        run.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    for (std::size_t i = 0; i < kHelpers; ++i)
        EXPECT_EQ(replied[i], kEchoesEach) << "helper " << i;
    const double echoes = static_cast<double>(kHelpers * kEchoesEach);
    EXPECT_GE(echoRequestsSent() - sentBefore, kHelpers * kEchoesEach);
    // A tenth to spare. Each helper counts the four at its first echo, as all of them are running
    // by then, and counts again once a second.
    const double soonest = (echoes - static_cast<double>(EchoEngine::kSendBurst)) / EchoEngine::kSendsPerSecond;
    EXPECT_GE(seconds, 0.9 * soonest) << echoes / seconds << " echoes a second from the user's helpers together";
}

TEST_F(HelperAsAnotherUser, OutOfThreadsItFailsTheRequestsAndLivesOn)
{
    // The user may have one process: the helper itself, and no thread besides its first.
    const std::string line = asUser("prlimit --nproc=1:1");
    HelperOnSocket helper(line.c_str(), helperCopy());
    ASSERT_GT(helper.helper(), 0);
    ASSERT_TRUE(helper.greetedReady());
    for (std::uint32_t identifier = 1; identifier <= 2; ++identifier) {
        SCOPED_TRACE(identifier);
        helper.send(encodeRequest(identifier, echoTo(lab::kHost1Address)));
        const auto answer = helper.answer();
        ASSERT_TRUE(answer.has_value()) << "the helper went away";
        EXPECT_EQ(answer->header.identifier, identifier);
        EXPECT_EQ(answer->header.outcome.kind, IcmpOutcome::Kind::Failed);
        EXPECT_EQ(answer->header.outcome.error, wsa::kNoBuffers);
    }
    EXPECT_EQ(::kill(helper.helper(), 0), 0);
}

TEST_F(IcmpHelperLab, OutlivesTheThreadThatStartedIt)
{
    std::shared_ptr<IcmpHelper> helper;
    int error = 0;
    std::thread([&] { helper = IcmpHelper::start(kHelperProgram, &error); }).join();
    ASSERT_TRUE(helper) << "error " << error;
    std::this_thread::sleep_for(200ms); // time for a parent-death signal to arrive, were one coming
    const IcmpOutcome outcome = helper->echo(echoTo(lab::kHost2Address));
    EXPECT_EQ(outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_TRUE(helper->alive());
}

// Ping through the real window as user 65534, whom the client namespace allows no datagram ICMP
// socket, with no capability of its own.
class PingAsUnprivilegedUser : public IcmpHelperLab {
protected:
    void SetUp() override
    {
        IcmpHelperLab::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Everything the user runs must be within its reach.
        std::filesystem::permissions(folder_.path(), std::filesystem::perms(0755));
        for (const auto& [from, to] : {std::pair{std::string(kHelperProgram), helper()},
                                      std::pair{std::string(SONDEL_PING_THROUGH_HELPER), pinger()}}) {
            std::filesystem::copy_file(from, to);
            std::filesystem::permissions(to, std::filesystem::perms(0755));
        }
    }
    std::string helper() const { return folder_.file("sondel-icmp-helper"); }
    std::string pinger() const { return folder_.file("ping_through_helper"); }
    lab::CommandResult pingAsUser(const char* host = lab::kHost1Address)
    {
        return lab::runCommand("setpriv --reuid=65534 --regid=65534 --clear-groups " + pinger() + " " + helper() +
                               " " + host);
    }

    TempFolder folder_;
    echo_lab::PingGroupRange noDatagramSockets{echo_lab::PingGroupRange::kNobody};
};

// Of both families: the user may open no ICMPv6 datagram socket either, since the same range
// governs both.
TEST_F(PingAsUnprivilegedUser, RepliesComeThroughTheHelperThatHoldsTheCapability)
{
    ASSERT_EQ(lab::runCommand("setcap cap_net_raw+ep " + helper()).status, 0);
    for (const char* host : {lab::kHost1Address, lab::kHost1Address6, lab::kFarAddress6}) {
        SCOPED_TRACE(host);
        const lab::CommandResult run = pingAsUser(host);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(std::string("row: 1 | ") + host + " | "), std::string::npos) << run.output;
    }
}

TEST_F(PingAsUnprivilegedUser, WithoutTheHelpersCapabilityThePingCannotCreateItsHandle)
{
    for (const char* host : {lab::kHost1Address, lab::kHost1Address6}) {
        SCOPED_TRACE(host);
        const lab::CommandResult run = pingAsUser(host);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("message: Ping Error: / Could not create ICMP handle"), std::string::npos)
            << run.output;
    }
}

} // namespace
