// The ICMP transport of both families on the real lab network, once over a datagram ("ping")
// socket and once over a raw socket (tests/lab/EchoTransportFixture.h): what both families do
// alike, then what IPv4 alone is tried for here (Echo6TransportLabTest.cpp has IPv6's own).
#include "platform/net/KernelIcmp.h"

#include "tests/lab/EchoTransportFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

using echo_lab::address;
using echo_lab::dotted;
using echo_lab::PingGroupRange;
using echo_lab::runCommand;
using echo_lab::since;
using IcmpEchoSocket = platform::IcmpEchoSocket<platform::Ipv4Echo>;
using platform::IcmpOutcome;
using platform::IcmpSocketKind;
using namespace std::chrono_literals;

// An address on the client link that nobody holds.
constexpr char kSilentAddress[] = "192.0.2.99";
// An address on the far link that the gateway refuses to forward to.
constexpr char kRefusedAddress[] = "203.0.113.77";

// Stands in for a host whose answers come late: in the host's namespace the kernel stops
// answering echo requests, and a child process answers each one itself after a delay, one at a
// time. It answers two requests, then ends.
class SlowEchoResponder {
public:
    SlowEchoResponder(const char* ns, std::chrono::milliseconds delay) : ns_(ns)
    {
        setKernelAnswers(false);
        const std::string nsPath = std::string("/run/netns/") + ns;
        int readiness[2];
        if (::pipe(readiness) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(readiness[0]);
            ::_exit(respond(nsPath.c_str(), readiness[1], delay));
        }
        ::close(readiness[1]);
        char ready = 0;
        ready_ = pid_ > 0 && ::read(readiness[0], &ready, 1) == 1 && ready == 'r';
        ::close(readiness[0]);
    }
    ~SlowEchoResponder()
    {
        if (pid_ > 0 && !finished_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        setKernelAnswers(true);
    }
    bool ready() const { return ready_; }
    // Waits for the responder to end; the number of requests it answered.
    int finish()
    {
        int status = 0;
        finished_ = true;
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_ || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

private:
    void setKernelAnswers(bool on)
    {
        runCommand(std::string("ip netns exec ") + ns_ + " sh -c 'echo " + (on ? "0" : "1") +
                   " > /proc/sys/net/ipv4/icmp_echo_ignore_all'");
    }

    // The child: system calls only, no allocation.
    static int respond(const char* nsPath, int readiness, std::chrono::milliseconds delay)
    {
        const int ns = ::open(nsPath, O_RDONLY | O_CLOEXEC);
        if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0)
            return 100;
        const int fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        if (fd < 0 || ::write(readiness, "r", 1) != 1)
            return 101;
        int answered = 0;
        while (answered < 2) {
            pollfd poller{fd, POLLIN, 0};
            if (::poll(&poller, 1, 5000) <= 0)
                break;
            std::uint8_t packet[2048];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got = ::recvfrom(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got < 28)
                continue;
            const std::size_t header = (packet[0] & 0x0F) * 4u;
            std::uint8_t* icmp = packet + header;
            const std::size_t icmpLength = static_cast<std::size_t>(got) - header;
            if (icmp[0] != 8)
                continue; // our own replies pass this socket too
            std::this_thread::sleep_for(delay);
            icmp[0] = 0;
            icmp[2] = icmp[3] = 0;
            std::uint32_t sum = 0;
            for (std::size_t i = 0; i + 1 < icmpLength; i += 2)
                sum += static_cast<std::uint32_t>(icmp[i] << 8 | icmp[i + 1]);
            if (icmpLength % 2)
                sum += static_cast<std::uint32_t>(icmp[icmpLength - 1] << 8);
            while (sum >> 16)
                sum = (sum & 0xFFFF) + (sum >> 16);
            icmp[2] = static_cast<std::uint8_t>(~sum >> 8);
            icmp[3] = static_cast<std::uint8_t>(~sum);
            ::sendto(fd, icmp, icmpLength, 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
            ++answered;
        }
        return answered;
    }

    std::string ns_;
    pid_t pid_ = -1;
    bool ready_ = false;
    bool finished_ = false;
};

using echo_lab::EchoTransport;

TYPED_TEST_SUITE(EchoTransport, echo_lab::EverySocket, echo_lab::EchoSocketNames);

TYPED_TEST(EchoTransport, OnLinkHostEchoesTheData)
{
    const auto outcome = this->socket_->echo(TypeParam::probeTo(TypeParam::onLinkHost(), 64));
    ASSERT_EQ(outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(TypeParam::textOf(outcome.from), TypeParam::onLinkHost());
    EXPECT_EQ(outcome.data, std::vector<std::uint8_t>(64, 0x45));
    EXPECT_EQ(outcome.ttl, 64);
    EXPECT_LT(outcome.roundTripUs, 100'000u);
}

TYPED_TEST(EchoTransport, FarHostAnswersThroughBothRouters)
{
    const auto outcome = this->socket_->echo(TypeParam::probeTo(TypeParam::farHost(), 32));
    ASSERT_EQ(outcome.kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(TypeParam::textOf(outcome.from), TypeParam::farHost());
    EXPECT_EQ(outcome.data.size(), 32u);
    EXPECT_EQ(outcome.ttl, 62) << "two routers lie on the way back";
}

TYPED_TEST(EchoTransport, ExpiringTtlOrHopLimitIsAnsweredByEachRouterInTurn)
{
    struct Hop {
        std::uint8_t ttl;
        const char* router;
    };
    for (const Hop hop : {Hop{1, TypeParam::gateway()}, Hop{2, TypeParam::secondRouter()}}) {
        auto probe = TypeParam::probeTo(TypeParam::farHost(), 32, 3000);
        probe.ttl = hop.ttl;
        const auto outcome = this->socket_->echo(probe);
        EXPECT_EQ(outcome.kind, IcmpOutcome::Kind::TimeExceeded) << int(hop.ttl);
        EXPECT_EQ(TypeParam::textOf(outcome.from), hop.router) << int(hop.ttl);
    }
    // The TTL (hop limit) goes back to the default for the next echo on the same socket.
    EXPECT_EQ(this->socket_->echo(TypeParam::probeTo(TypeParam::farHost())).kind, IcmpOutcome::Kind::Reply);
}

// What only IPv4 is tried for here.
template <class Socket>
class Echo4Transport : public EchoTransport<Socket> {};

TYPED_TEST_SUITE(Echo4Transport, echo_lab::Ipv4Sockets, echo_lab::EchoSocketNames);

TYPED_TEST(Echo4Transport, RefusingRouterMakesTheDestinationUnreachableAtOnce)
{
    echo_lab::GatewayRefuses refusal(kRefusedAddress);
    ASSERT_TRUE(refusal.ok()) << refusal.why();
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = this->socket_->echo(TypeParam::probeTo(kRefusedAddress));
    const auto elapsed = since(start);
    EXPECT_EQ(outcome.kind, IcmpOutcome::Kind::Unreachable);
    EXPECT_EQ(dotted(outcome.from.ipv4Value()), lab::kGatewayAddress);
    EXPECT_EQ(outcome.code, 1) << "host unreachable";
    EXPECT_LT(elapsed, 400ms);
}

TYPED_TEST(Echo4Transport, SilentAddressTimesOutWhenTheTimeIsUp)
{
    echo_lab::forgetNeighbour(kSilentAddress);
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = this->socket_->echo(TypeParam::probeTo(kSilentAddress));
    const auto elapsed = since(start);
    EXPECT_EQ(outcome.kind, IcmpOutcome::Kind::TimedOut);
    EXPECT_GE(elapsed, 495ms);
    EXPECT_LT(elapsed, 650ms);
}

TYPED_TEST(Echo4Transport, AnotherProgramsPingNeverAnswersOurRequests)
{
    // iputils ping floods host 1 with its own requests meanwhile; over a raw socket every one of
    // its replies passes our socket too. Echoes to a silent address wait long enough to see
    // dozens of them and must still time out; echoes to host 1 must get their own size back.
    FILE* foreign =
        ::popen((std::string("ping -n -q -i 0.002 -c 300 -s 56 ") + lab::kHost1Address + " 2>&1").c_str(), "r");
    ASSERT_NE(foreign, nullptr);
    echo_lab::forgetNeighbour(kSilentAddress);
    std::this_thread::sleep_for(50ms);
    for (int i = 0; i < 10; ++i) {
        const auto silent = this->socket_->echo(TypeParam::probeTo(kSilentAddress, 64, 50));
        EXPECT_NE(silent.kind, IcmpOutcome::Kind::Reply) << "echo " << i << " took an answer from "
                                                         << dotted(silent.from.ipv4Value());
        const auto live = this->socket_->echo(TypeParam::probeTo(lab::kHost1Address, 100));
        EXPECT_EQ(live.kind, IcmpOutcome::Kind::Reply) << "echo " << i;
        EXPECT_EQ(live.data.size(), 100u) << "echo " << i;
    }
    std::string report;
    char buffer[256];
    while (size_t read = std::fread(buffer, 1, sizeof buffer, foreign))
        report.append(buffer, read);
    ::pclose(foreign);
    EXPECT_NE(report.find("300 received"), std::string::npos) << "the other program lost answers: " << report;
}

TYPED_TEST(Echo4Transport, LateReplyToAnEarlierRequestIsPassedOver)
{
    // Host 2 answers each request 300 ms late, and echoes wait 200 ms: the first answer comes in
    // the middle of the second echo's wait, the second's own answer after that wait has ended.
    SlowEchoResponder slow("sdl-host2", 300ms);
    ASSERT_TRUE(slow.ready());
    const auto first = this->socket_->echo(TypeParam::probeTo(lab::kHost2Address, 64, 200));
    const auto second = this->socket_->echo(TypeParam::probeTo(lab::kHost2Address, 64, 200));
    EXPECT_EQ(first.kind, IcmpOutcome::Kind::TimedOut);
    EXPECT_EQ(second.kind, IcmpOutcome::Kind::TimedOut) << "took the late answer to the first request";
    EXPECT_EQ(slow.finish(), 2) << "the responder answered a different number of requests";
}

TEST(EchoTransportChoice, EachKindCanBeAskedForOnItsOwn)
{
    SONDEL_REQUIRE_LAB();
    PingGroupRange nobody(PingGroupRange::kNobody);
    EXPECT_EQ(IcmpEchoSocket::open(platform::IcmpSocketChoice::DatagramOnly), nullptr)
        << "the sysctl allows no group to open a datagram socket";
    const auto raw = IcmpEchoSocket::open(platform::IcmpSocketChoice::RawOnly);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->kind(), IcmpSocketKind::Raw);
}

// ICMP sockets this process holds open right now (/proc/net/icmp lists the datagram ones).
int icmpSocketCount()
{
    return static_cast<int>(echo_lab::socketsIn("self", {"icmp"}).sockets);
}

TEST(KernelIcmpThreads, ARunsThreadKeepsOneSocketForAllItsEchoesUntilItEnds)
{
    SONDEL_REQUIRE_LAB();
    PingGroupRange everyone(PingGroupRange::kEveryone);
    platform::KernelIcmp kernel;
    platform::IcmpProbe probe;
    probe.destination = address(lab::kHost1Address);
    probe.data.assign(32, 0x45);
    const int before = icmpSocketCount();
    int duringRun = -1;
    std::thread run([&] {
        kernel.keepSocketOnThisThread();
        for (int echo = 0; echo < 5; ++echo) {
            ASSERT_TRUE(kernel.openEcho(platform::IcmpFamily::Ipv4));
            EXPECT_EQ(kernel.echo(probe).kind, IcmpOutcome::Kind::Reply) << echo;
            kernel.closeEcho();
        }
        duringRun = icmpSocketCount();
    });
    run.join();
    EXPECT_EQ(duringRun, before + 1) << "one socket served every echo of the thread";
    EXPECT_EQ(icmpSocketCount(), before) << "the socket went with the thread";

    // Any other thread closes its socket with closeEcho, as before.
    ASSERT_TRUE(kernel.openEcho(platform::IcmpFamily::Ipv4));
    EXPECT_EQ(kernel.echo(probe).kind, IcmpOutcome::Kind::Reply);
    EXPECT_EQ(icmpSocketCount(), before + 1);
    kernel.closeEcho();
    EXPECT_EQ(icmpSocketCount(), before);
}

} // namespace
