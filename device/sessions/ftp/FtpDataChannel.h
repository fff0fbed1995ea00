#pragma once

#include "device/sessions/ftp/FtpControlLink.h"
#include "device/sessions/ftp/FtpReply.h"
#include "platform/net/TcpConnection.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <memory>
#include <string>
#include <string_view>

// The data connection of one listing or transfer, opened for the command `text` that the server
// answers with 125 or 150:
// - active (PORT, or EPRT over IPv6): this side listens on the control connection's local address
//   and accepts a connection only from the server's address;
// - passive (EPSV, else PASV): this side connects, always to the address of the server it
//   already talks to, whatever address the reply names.
// Every failure leaves the reply code saying why (FtpStatusCodes.h or the server's code) and the
// control connection in step, or the session ended through the link.
class FtpDataChannel {
public:
    static constexpr std::chrono::seconds kConnectBound{10};

    // How an attempt ended when it gave no connection. FallBack: the server cannot reach this side
    // in active mode, and passive may work; FallBackRenewed: the same, with the server's answer to
    // the attempt still outstanding, so the session must be renewed before passive is tried.
    enum class Outcome { Open, Failed, FallBack, FallBackRenewed };

    explicit FtpDataChannel(FtpControlLink& control) : control_(control) {}
    FtpDataChannel(const FtpDataChannel&) = delete;
    FtpDataChannel& operator=(const FtpDataChannel&) = delete;

    // A new session may know EPSV again.
    void beginSession() { epsvRefused_ = false; }
    // The last active attempt ended on a data connection from an address other than the
    // server's, which was closed.
    bool strangerRefused() const { return strangerRefused_; }
    // How long the data connection is waited for, in either mode.
    void setConnectBound(std::chrono::milliseconds bound) { connectBound_ = bound; }

    Outcome openActive(const std::string& text);
    Outcome openPassive(const std::string& text);
    // The open connection, or nullptr.
    platform::TcpConnection* connection() const { return connection_.get(); }
    void close();

private:
    // Where the server's answer to the transfer command stands.
    enum class Announcement { Announced, Refused, Pending, Lost };
    // How long an announcement is waited for: the bytes already there, or the whole reply.
    enum class Wait { NoLonger, Whole };

    bool openListener();
    Outcome announcePort(const platform::StreamAddress& local);
    Outcome acceptServerConnection(const platform::StreamAddress& peer, FtpReplyReader& reader, bool& announced);
    Outcome abandonAfterCancel(FtpReplyReader& reader, bool announced);
    // A connection from another address than the server's was refused: active mode has failed.
    Outcome fallBackAfterStranger(FtpReplyReader& reader, bool announced);
    Outcome announcementAfterConnect(FtpReplyReader& reader);
    Announcement readAnnouncement(FtpReplyReader& reader, Wait wait);
    // Whether the server's reply announces the transfer (125 or 150); another preliminary
    // reply's completion is read, so the control connection stays in step.
    bool transferAnnounced();
    // The port EPSV names, else the one PASV names; an EPSV refused once is not asked again.
    std::optional<std::uint16_t> passivePort();
    using PortOfReply = std::optional<std::uint16_t> (*)(std::string_view reply);
    // Sends `command`; a reply with `code` names the port, which `portOf` reads from it. False:
    // the session ended.
    bool askForPort(const char* command, int code, PortOfReply portOf, std::optional<std::uint16_t>& port);
    Outcome connectPassive(const platform::StreamAddress& peer, std::uint16_t port, const std::string& text);

    FtpControlLink& control_;
    std::chrono::milliseconds connectBound_ = kConnectBound;
    bool epsvRefused_ = false;
    bool strangerRefused_ = false;
    platform::DataListener listener_;
    std::unique_ptr<platform::TcpConnection> connection_;
};
