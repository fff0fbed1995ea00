#pragma once

#include "device/sessions/ftp/FtpReply.h"
#include "platform/net/TcpConnection.h"

#include <optional>
#include <string>

// What a data connection needs of the control connection it belongs to: the two ends' addresses,
// commands and their replies, the reply code it may overwrite with a status of its own, and the
// way to end a session whose replies are no longer in step. The client is the only real one;
// keeping the data side to these few calls keeps it from reaching into the session.
class FtpControlLink {
public:
    virtual ~FtpControlLink() = default;

    virtual std::optional<platform::StreamAddress> localAddress() const = 0;
    virtual std::optional<platform::StreamAddress> peerAddress() const = 0;
    virtual bool hasSession() const = 0;

    // False when nothing could be sent.
    virtual bool sendCommand(const std::string& command) = 0;
    // The next reply, waited for at most the reply bound; one that does not come whole ends the
    // session.
    virtual std::string readReply() = 0;
    // Sends, then reads the reply.
    virtual std::string command(const std::string& text) = 0;
    // Reads into `reader` until its reply is complete or `deadline`; false when it is not.
    // `broken` tells a closed or failed connection from a deadline.
    virtual bool readInto(FtpReplyReader& reader, platform::WaitClock::time_point deadline, bool& broken) = 0;
    // Takes the reader's reply as the last one.
    virtual void takeReply(const FtpReplyReader& reader) = 0;
    virtual platform::WaitClock::time_point replyDeadline() const = 0;
    // The reply did not come whole: the session ends.
    virtual void loseSession() = 0;

    virtual int replyCode() const = 0;
    virtual void setReplyCode(int code) = 0;
    // The user asked to end the running transfer.
    virtual bool transferCancelled() const = 0;
};
