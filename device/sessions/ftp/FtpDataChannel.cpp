#include "device/sessions/ftp/FtpDataChannel.h"

#include "device/sessions/ftp/FtpCommands.h"
#include "device/sessions/ftp/FtpStatusCodes.h"
#include "device/shell/net/HostAddress.h"
#include "platform/net/Resolver.h"

#include <algorithm>

namespace {

constexpr int kDataBacklog = 5;
// How often a wait for the server's data connection looks for a cancel and for the server's reply.
constexpr auto kCancelCheck = std::chrono::milliseconds(50);

} // namespace

void FtpDataChannel::close()
{
    listener_.close();
    connection_.reset();
}

bool FtpDataChannel::openListener()
{
    const auto local = control_.localAddress();
    if (!local)
        return false;
    switch (listener_.open(*local, kDataBacklog)) {
    case platform::DataListener::Failure::None:
        return true;
    case platform::DataListener::Failure::Socket:
        control_.setReplyCode(FtpStatus::kNoSocket);
        return false;
    case platform::DataListener::Failure::Listen:
        control_.setReplyCode(FtpStatus::kNoListen);
        return false;
    case platform::DataListener::Failure::LocalPort:
        control_.setReplyCode(FtpStatus::kNoLocalPort);
        return false;
    }
    return false;
}

bool FtpDataChannel::transferAnnounced()
{
    const int code = control_.replyCode();
    if (code == 125 || code == 150)
        return true;
    // Another preliminary answer still ends with a completion reply; it is read, so the next
    // command's reply is its own.
    if (code >= 100 && code < 200)
        control_.readReply();
    return false;
}

FtpDataChannel::Announcement FtpDataChannel::readAnnouncement(FtpReplyReader& reader, Wait wait)
{
    const auto deadline = wait == Wait::Whole ? control_.replyDeadline() : platform::WaitClock::now();
    bool broken = false;
    if (control_.readInto(reader, deadline, broken)) {
        control_.takeReply(reader);
        return transferAnnounced() ? Announcement::Announced : Announcement::Refused;
    }
    if (wait == Wait::NoLonger && !broken)
        return Announcement::Pending;
    // A reply that did not come whole could not be told from the next one: the session ends.
    control_.takeReply(reader);
    control_.loseSession();
    return Announcement::Lost;
}

FtpDataChannel::Outcome FtpDataChannel::openActive(const std::string& text)
{
    strangerRefused_ = false;
    const auto local = control_.localAddress();
    const auto peer = control_.peerAddress();
    if (!local || !peer || !openListener())
        return Outcome::Failed;
    if (const Outcome portAnswer = announcePort(*local); portAnswer != Outcome::Open)
        return portAnswer;
    if (!control_.sendCommand(text))
        return Outcome::Failed;
    // The server may connect before or after it announces the transfer; both are waited for
    // together.
    FtpReplyReader reader;
    bool announced = false;
    if (const Outcome accepted = acceptServerConnection(*peer, reader, announced); accepted != Outcome::Open)
        return accepted;
    return announced ? Outcome::Open : announcementAfterConnect(reader);
}

FtpDataChannel::Outcome FtpDataChannel::announcePort(const platform::StreamAddress& local)
{
    // Over IPv6 the data port is announced with EPRT, which PORT's four octets cannot carry.
    const std::string announcement = local.ipv6 ? ftpEprtCommand(formatIPv6(local.ipv6Bytes), listener_.port())
                                                : ftpPortCommand(platform::formatDotted(local.ipv4), listener_.port());
    if (!control_.sendCommand(announcement)) {
        control_.setReplyCode(FtpStatus::kPortRefused);
        return Outcome::Failed;
    }
    control_.readReply();
    if (control_.replyCode() == 200)
        return Outcome::Open;
    // A server that allows no PORT (5xx) may still serve passive connections.
    const bool refused = control_.replyCode() >= 500 && control_.replyCode() < 600;
    control_.setReplyCode(FtpStatus::kPortRefused);
    return refused ? Outcome::FallBack : Outcome::Failed;
}

FtpDataChannel::Outcome FtpDataChannel::acceptServerConnection(const platform::StreamAddress& peer,
                                                               FtpReplyReader& reader, bool& announced)
{
    // The connection is waited for at most the connect bound, so that a server that cannot reach
    // this side is found out soon.
    const auto dataDeadline = platform::WaitClock::now() + connectBound_;
    while (!connection_) {
        if (platform::interruptRaised()) {
            control_.loseSession();
            return Outcome::Failed;
        }
        if (control_.transferCancelled())
            return abandonAfterCancel(reader, announced);
        if (!announced) {
            switch (readAnnouncement(reader, Wait::NoLonger)) {
            case Announcement::Announced:
                announced = true;
                break;
            case Announcement::Refused:
                // 425: the server could not connect; anything else refuses the transfer.
                return control_.replyCode() == 425 ? Outcome::FallBack : Outcome::Failed;
            case Announcement::Lost:
                return Outcome::Failed;
            case Announcement::Pending:
                break;
            }
        }
        const auto now = platform::WaitClock::now();
        if (now >= dataDeadline) {
            // The server's answer to the transfer is still to come, at a time of its choosing.
            listener_.close();
            control_.setReplyCode(FtpStatus::kNoDataConnection);
            return Outcome::FallBackRenewed;
        }
        platform::DataListener::Accepted accepted = listener_.acceptFrom(peer, std::min(dataDeadline, now + kCancelCheck));
        if (accepted.strangerRefused)
            return fallBackAfterStranger(reader, announced);
        connection_ = std::move(accepted.connection);
    }
    return Outcome::Open;
}

FtpDataChannel::Outcome FtpDataChannel::fallBackAfterStranger(FtpReplyReader& reader, bool announced)
{
    // A server that connects from another of its addresses does so every time: waiting out the
    // bound would change nothing. With the listener gone, a second try of its fails at once.
    strangerRefused_ = true;
    listener_.close();
    control_.setReplyCode(FtpStatus::kNoDataConnection);
    if (announced)
        return Outcome::FallBackRenewed; // its completion reply comes at a time of its choosing
    switch (readAnnouncement(reader, Wait::NoLonger)) {
    case Announcement::Refused:
        // Its answer is in: the session is in step. A server that did not call its refusal a
        // missing data connection refused the transfer itself.
        return control_.replyCode() == 425 ? Outcome::FallBack : Outcome::Failed;
    case Announcement::Lost:
        return Outcome::Failed;
    case Announcement::Announced:
    case Announcement::Pending:
        break;
    }
    control_.setReplyCode(FtpStatus::kNoDataConnection);
    return Outcome::FallBackRenewed;
}

FtpDataChannel::Outcome FtpDataChannel::abandonAfterCancel(FtpReplyReader& reader, bool announced)
{
    // With the listener gone the server's connect fails at once; its answers to the transfer are
    // read, so the control connection stays in step.
    listener_.close();
    if (!announced) {
        const Announcement announcement = readAnnouncement(reader, Wait::Whole);
        if (announcement == Announcement::Lost)
            return Outcome::Failed;
        announced = announcement == Announcement::Announced;
    }
    if (announced)
        control_.readReply();
    control_.setReplyCode(FtpStatus::kNoDataConnection);
    return Outcome::Failed;
}

FtpDataChannel::Outcome FtpDataChannel::announcementAfterConnect(FtpReplyReader& reader)
{
    // Connected first, as servers do that connect at PORT time: the announcement follows.
    switch (readAnnouncement(reader, Wait::Whole)) {
    case Announcement::Announced:
        return Outcome::Open;
    case Announcement::Refused:
        connection_.reset();
        return Outcome::Failed;
    case Announcement::Lost:
    case Announcement::Pending:
        break;
    }
    return Outcome::Failed;
}

std::optional<std::uint16_t> FtpDataChannel::passivePort()
{
    std::optional<std::uint16_t> port;
    if (!epsvRefused_) {
        if (!askForPort("EPSV", 229, ftpEpsvPort, port))
            return std::nullopt;
        epsvRefused_ = control_.replyCode() != 229;
    }
    if (!port) {
        if (!askForPort("PASV", 227, ftpPasvPort, port))
            return std::nullopt;
        if (!port)
            control_.setReplyCode(FtpStatus::kPassiveRefused);
    }
    return port;
}

bool FtpDataChannel::askForPort(const char* command, int code, PortOfReply portOf, std::optional<std::uint16_t>& port)
{
    const std::string reply = control_.command(command);
    if (!control_.hasSession())
        return false;
    if (control_.replyCode() == code)
        port = portOf(reply);
    return true;
}

FtpDataChannel::Outcome FtpDataChannel::openPassive(const std::string& text)
{
    const auto peer = control_.peerAddress();
    if (!peer)
        return Outcome::Failed;
    const std::optional<std::uint16_t> port = passivePort();
    if (!port)
        return Outcome::Failed;
    return connectPassive(*peer, *port, text);
}

FtpDataChannel::Outcome FtpDataChannel::connectPassive(const platform::StreamAddress& peer, std::uint16_t port,
                                                       const std::string& text)
{
    // The server's own address, whatever the reply named: no reply sends this client elsewhere.
    auto data = std::make_unique<platform::TcpConnection>();
    if (!(peer.ipv6 ? data->createIPv6() : data->create())) {
        control_.setReplyCode(FtpStatus::kNoSocket);
        return Outcome::Failed;
    }
    const bool connected = peer.ipv6 ? data->connect6(peer.ipv6Bytes, peer.scopeId, port, connectBound_)
                                     : data->connect(peer.ipv4, port, connectBound_);
    if (!connected) {
        // Nothing was asked of the server yet: the control connection is in step.
        control_.setReplyCode(FtpStatus::kNoDataConnection);
        return Outcome::Failed;
    }
    if (!control_.sendCommand(text))
        return Outcome::Failed;
    control_.readReply();
    if (!transferAnnounced())
        return Outcome::Failed;
    connection_ = std::move(data);
    return Outcome::Open;
}
