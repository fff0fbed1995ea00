#pragma once

#include "device/sessions/FtpReply.h"
#include "platform/TcpConnection.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The FTP protocol side of the FTP tool: one control connection and, for every listing and
// transfer, a data connection in active mode (the client listens, the server connects).
//
// Every operation waits for its answer, so the browser calls them on its worker only. Problems
// are told to the user through `tell` at the moment they happen; the operation then returns its
// failure value. Every wait is bounded: a reply and the server's data connection are waited for
// at most kReplyBound, and a data connection that stays silent that long ends its transfer.
class CFtpClient {
public:
    // Written to replyCode instead of a reply's code; they make later reply-code tests fail.
    static constexpr int kStatusNoLocalPort = 5000;
    static constexpr int kStatusNoSocket = 5001;
    static constexpr int kStatusNoListen = 5002;
    static constexpr int kStatusPortRefused = 5003;
    static constexpr int kStatusNoDataConnection = 5004;
    static constexpr std::chrono::seconds kReplyBound{30};

    // Shows a message to the user and returns once it has been seen.
    using Tell = std::function<void(const std::string& text)>;
    explicit CFtpClient(Tell tell);
    ~CFtpClient();
    CFtpClient(const CFtpClient&) = delete;
    CFtpClient& operator=(const CFtpClient&) = delete;

    // A session: connected and greeted with 220. A control connection that is still open is
    // closed first.
    bool connect(const std::string& host, int port);
    // USER, then PASS when asked for it; a server that needs no password answers USER with 230.
    bool logIn(const std::string& user, const std::string& password);
    bool quit();
    // The path PWD names, or empty.
    std::string workingDirectory();
    bool changeDirectory(const std::string& path);
    bool makeDirectory(const std::string& name);
    bool removeDirectory(const std::string& name);
    std::string help();
    bool rename(const std::string& oldName, const std::string& newName);
    bool siteChmod(const std::string& argument, const std::string& second);
    // The LIST text of the current remote directory, or empty.
    std::string list();
    // RETR into `localPath`. The data goes to a temporary file beside it as it arrives, which
    // takes the name only when the server reports the transfer complete: a failed or cancelled
    // download leaves no partial file under the name.
    bool retrieve(const std::string& remotePath, const std::string& localPath);
    bool store(const std::string& localPath, const std::string& remotePath);
    void setAscii() { transferType_ = 'A'; }
    void setBinary() { transferType_ = 'I'; }

    const std::string& lastReply() const { return lastReply_; }
    int replyCode() const { return replyCode_; }
    char transferType() const { return transferType_; }
    bool hasControlSocket() const { return control_ != nullptr; }
    bool hasSession() const { return session_; }

    // Tests wait less than a user would.
    void setReplyBoundForTests(std::chrono::milliseconds bound) { replyBound_ = bound; }

    // Any thread: the bytes the running transfer has moved so far.
    std::uint64_t transferredBytes() const { return transferred_.load(); }
    // Any thread: ends the running transfer as soon as it can. The control connection stays
    // usable: the server's answer to the broken transfer is still read.
    void cancelTransfer();

private:
    bool sendCommand(const std::string& command);
    // The reply, or the text "\x01" when there is no connection to read it from.
    std::string readReply();
    std::string command(const std::string& text); // send, then read the reply
    bool openDataListener(platform::DataListener& listener);
    std::unique_ptr<platform::TcpConnection> acceptData(platform::DataListener& listener);
    // Whether the server answered the transfer command with 150; any other answer fails it.
    bool transferAnnounced(platform::DataListener& listener);
    // No data connection after the server announced one: status 5004, the server's answer read.
    void failDataConnection(platform::DataListener& listener);
    // A transfer's data connection: listener, TYPE and PORT, the command announced with 150 and
    // the server connected; nullptr when any of it failed (the failure already handled).
    std::unique_ptr<platform::TcpConnection> openTransfer(platform::DataListener& listener, const std::string& text);
    // Runs `move` over the data connection, reachable by cancelTransfer() meanwhile, then closes
    // the connection and the listener; the completion reply is the caller's to read.
    bool moveData(std::unique_ptr<platform::TcpConnection>& data, platform::DataListener& listener,
                  const std::function<bool(platform::TcpConnection&)>& move);
    // The transfer's data connection, reachable by cancelTransfer() while it lives.
    void setActiveData(platform::TcpConnection* connection);
    bool cancelled() const { return cancelRequested_.load(); }
    bool receiveListing(platform::TcpConnection& data, std::string& listing);
    bool receiveIntoFile(platform::TcpConnection& data, std::FILE* file);
    void sendFile(platform::TcpConnection& data, std::FILE* file);

    platform::WaitClock::time_point replyDeadline() const { return platform::WaitClock::now() + replyBound_; }

    Tell tell_;
    std::chrono::milliseconds replyBound_ = kReplyBound;
    std::string lastReply_;
    std::string listing_;
    char transferType_ = 'A';
    std::unique_ptr<platform::TcpConnection> control_;
    bool session_ = false;
    int replyCode_ = 0;
    std::string helpText_;
    std::string received_; // control bytes read beyond the last reply

    std::atomic<std::uint64_t> transferred_{0};
    std::atomic<bool> cancelRequested_{false};
    std::mutex activeDataMutex_;
    platform::TcpConnection* activeData_ = nullptr;
};
