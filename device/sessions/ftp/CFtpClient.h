#pragma once

#include "device/sessions/ftp/FtpControlLink.h"
#include "device/sessions/ftp/FtpDataChannel.h"
#include "device/sessions/ftp/FtpReply.h"
#include "device/sessions/ftp/FtpResume.h"
#include "device/sessions/ftp/FtpStatusCodes.h"
#include "device/sessions/ftp/FtpTrust.h"
#include "platform/system/LocalFile.h"
#include "platform/net/TcpConnection.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The FTP protocol side of the FTP tool: the session on one control connection, its commands,
// and the listings and transfers, each over a data connection that FtpDataChannel opens in active
// mode (PORT: the client listens, the server connects) or passive mode (EPSV, else PASV: the
// client connects to the port the server names, always at the address of the server it already
// talks to). The channel reaches the control connection only through FtpControlLink.
//
// Every operation waits for its answer, so the browser calls them on its worker only. Problems
// are told to the user through `tell` at the moment they happen; the operation then returns its
// failure value. Every wait is bounded: a reply and a data connection are waited for at most
// kReplyBound, and a data connection that stays silent that long ends its transfer. A reply that
// does not come whole within its bound ends the session (connectionLost()): what the server sends
// after it could no longer be told from the answer to the next command.
//
// In active mode a PORT the server refuses, a 425 instead of the data connection, or a data
// connection that has not come within kActiveDataBound, or one that comes from an address other
// than the server's, turns the session passive for the rest of it, and the listing or transfer
// is tried once more that way. Where the server's answer to the failed attempt is still
// outstanding, the session is renewed first (connected and logged on again, back in the same
// directory), so that no late answer is read for another command.
//
// With TLS (RFC 4217) the session asks AUTH TLS right after the greeting, before anything else is
// sent; the certificate is judged (FtpTrust.h) before the user's name goes out; after the logon
// PBSZ 0 and PROT P protect every listing and file, each data connection taking up the control
// connection's TLS session and having to show the same certificate. Under Required a server that
// does not take AUTH TLS, or PROT P, gets nothing more.
//
// A binary download keeps its partial file beside the target when it breaks, with what it was
// started for (FtpResume.h); the same download later takes it up with REST.
class CFtpClient : private FtpControlLink {
public:
    // Written to replyCode instead of a reply's code; they make later reply-code tests fail.
    static constexpr int kStatusNoLocalPort = FtpStatus::kNoLocalPort;
    static constexpr int kStatusNoSocket = FtpStatus::kNoSocket;
    static constexpr int kStatusNoListen = FtpStatus::kNoListen;
    static constexpr int kStatusPortRefused = FtpStatus::kPortRefused;
    static constexpr int kStatusNoDataConnection = FtpStatus::kNoDataConnection;
    // A command argument held CR, LF or NUL; nothing was sent.
    static constexpr int kStatusUnsafeArgument = FtpStatus::kUnsafeArgument;
    // Neither EPSV nor PASV gave a port to connect to.
    static constexpr int kStatusPassiveRefused = FtpStatus::kPassiveRefused;
    static constexpr std::chrono::seconds kReplyBound{30};
    static constexpr std::chrono::seconds kActiveDataBound = FtpDataChannel::kConnectBound;
    // A listing larger than this is not read to its end.
    static constexpr std::size_t kMaxListing = 64 * 1024 * 1024;

    static constexpr int kStatusDataTlsFailed = FtpStatus::kDataTlsFailed;
    static constexpr int kStatusSizeMismatch = FtpStatus::kSizeMismatch;

    enum class DataMode { Active, Passive };
    enum class TlsMode { Plain, WhenOffered, Required };
    // Asks the user about a certificate that does not verify, and returns the answer.
    using AskTrust = std::function<FtpTrustAnswer(const std::string& question)>;

    // Shows a message to the user and returns once it has been seen.
    using Tell = std::function<void(const std::string& text)>;
    explicit CFtpClient(Tell tell);
    ~CFtpClient() override;
    CFtpClient(const CFtpClient&) = delete;
    CFtpClient& operator=(const CFtpClient&) = delete;

    // The mode the next sessions start in; active unless set.
    void setDataMode(DataMode mode)
    {
        configuredMode_ = mode;
        if (!session_)
            mode_ = mode;
    }
    // The mode of the current session: the one set, or passive after a fallback.
    DataMode dataMode() const { return mode_; }

    // TLS for the next sessions; plain unless set.
    void setTlsMode(TlsMode mode) { tlsMode_ = mode; }
    TlsMode tlsMode() const { return tlsMode_; }
    // Without a question every certificate that does not verify is refused.
    void setTrustQuestion(AskTrust ask) { askTrust_ = std::move(ask); }
    // The file of the certificates the user trusts always; unless set, the user's own in the
    // configuration folder.
    void setTrustStoreFile(std::string path) { trustStoreFile_ = std::move(path); }
    // Tests vouch for their servers with a CA of their own instead of the system's.
    void setTrustedCaFileForTests(std::string caFile) { caFileForTests_ = std::move(caFile); }
    // The TLS version protecting the control connection ("TLSv1.3"), or empty.
    const std::string& tlsVersion() const { return tlsVersion_; }
    // Listings and files go over TLS too (PROT P was taken).
    bool dataProtected() const { return dataProtected_; }
    // What the last retrieve() says of its partial file: resumed, or why it started from zero.
    const std::string& transferNote() const { return transferNote_; }

    // A session: connected and greeted with 220. A control connection that is still open is
    // closed first.
    bool connect(const std::string& host, int port);
    // USER, then PASS when asked for it; a server that needs no password answers USER with 230.
    // The credentials are kept while the session lasts, so that it can be renewed.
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
    // The LIST text of the current remote directory, or empty. LIST always runs under TYPE A.
    std::string list();
    // RETR into `localPath` under the transfer type. The data goes to a temporary file beside it
    // as it arrives, which takes the name only when the server reports the transfer complete: a
    // failed or cancelled download leaves no partial file under the name.
    bool retrieve(const std::string& remotePath, const std::string& localPath);
    // STOR of `localPath` under the transfer type. The local file is opened, and must be a
    // regular file this user may read, before anything is sent; otherwise nothing is sent and
    // uploadRefusal() says why.
    bool store(const std::string& localPath, const std::string& remotePath);
    void setAscii() { transferType_ = 'A'; }
    void setBinary() { transferType_ = 'I'; }

    const std::string& lastReply() const { return lastReply_; }
    // The server's greeting (220), whatever the TLS negotiation after it answered.
    const std::string& greeting() const { return greeting_; }
    // The server's answer to the logon (230), before any command that protects the data.
    const std::string& logonReply() const { return logonReply_; }
    int replyCode() const override { return replyCode_; }
    char transferType() const { return transferType_; }
    bool hasControlSocket() const { return control_ != nullptr; }
    bool hasSession() const override { return session_; }
    // The last session ended because a reply broke off or did not come; set until connect().
    bool connectionLost() const { return connectionLost_; }
    // Why the last store() sent nothing; None when it did.
    platform::LocalFileRefusal uploadRefusal() const { return uploadRefusal_; }
    // The session turned passive because a data connection came from an address other than the
    // server's (and was refused).
    bool fellBackOnStranger() const { return strangerRefused_; }
    // The last list(), retrieve() or store() ended with the server's completion reply.
    bool transferSucceeded() const { return transferSucceeded_; }
    // The last list() stopped at kMaxListing.
    bool listingTooLarge() const { return listingTooLarge_; }

    // Tests wait less than a user would.
    void setReplyBoundForTests(std::chrono::milliseconds bound) { replyBound_ = bound; }
    void setActiveDataBoundForTests(std::chrono::milliseconds bound) { dataChannel_.setConnectBound(bound); }
    void setMaxListingForTests(std::size_t bytes) { maxListing_ = bytes; }

    // Any thread: the bytes the running transfer has moved so far.
    std::uint64_t transferredBytes() const { return transferred_.load(); }
    // Any thread: ends the running transfer as soon as it can. The control connection stays
    // usable: the server's answer to the broken transfer is still read.
    void cancelTransfer();

private:
    // The control connection, as the data channel sees it.
    std::optional<platform::StreamAddress> localAddress() const override;
    std::optional<platform::StreamAddress> peerAddress() const override;
    // False when nothing could be sent; a command with CR, LF or NUL inside is never sent.
    bool sendCommand(const std::string& command) override;
    // The reply, or the text "\x01" when there is no connection to read it from.
    std::string readReply() override;
    std::string command(const std::string& text) override; // send, then read the reply
    bool readInto(FtpReplyReader& reader, platform::WaitClock::time_point deadline, bool& broken) override;
    void takeReply(const FtpReplyReader& reader) override;
    platform::WaitClock::time_point replyDeadline() const override { return platform::WaitClock::now() + replyBound_; }
    void loseSession() override;
    void setReplyCode(int code) override { replyCode_ = code; }
    bool transferCancelled() const override { return cancelRequested_.load(); }

    void forgetSession();
    // Asked after TYPE where a transfer may start: nothing ends the attempt (the session is
    // gone), an offset other than 0 is sent as REST.
    using RestAt = std::function<std::optional<std::uint64_t>()>;
    // AUTH TLS, the handshake and the trust decision. False: the control connection is closed,
    // and the user has been told why.
    bool startTls(const std::string& host, int port);
    bool trustServer(const std::string& host, int port, const platform::TlsHandshake& handshake);
    // PBSZ 0 and PROT P after the logon; false when Required and refused.
    bool protectData();
    // TLS over the data connection just opened, resuming the control connection's session.
    bool protectDataConnection();
    // SIZE and MDTM of `remotePath`, under TYPE I.
    FtpRemoteFacts remoteFacts(const std::string& remotePath);
    bool retrieveResuming(const std::string& remotePath, const std::string& localPath);
    // RETR into the partial file, continued when `restAt` gave an offset.
    bool receiveInto(const std::string& remotePath, const std::string& partialPath, const RestAt& restAt);
    // After RETR was announced: the data into `file` (nullptr: it could not be opened), closed,
    // and the completion reply read. True when all came and the server says so.
    bool receiveRetrieved(std::FILE* file);

    // TYPE, then a data connection for `text` in the session's mode, announced with 125 or 150;
    // in active mode with the fallback to passive. False: failed (handled), the channel closed.
    // A REST refused ends the attempt with its reply and restRefused_.
    bool openTransfer(const std::string& text, char type, const RestAt& restAt = {});
    // Connects, logs on and returns to the working directory again, in passive mode.
    bool renewSession();
    // Runs `move` over the data connection, reachable by cancelTransfer() meanwhile, then closes
    // the connection and the listener; the completion reply is the caller's to read.
    bool moveData(const std::function<bool(platform::TcpConnection&)>& move);
    void setActiveData(platform::TcpConnection* connection);
    bool receiveListing(platform::TcpConnection& data, std::string& listing);
    bool receiveIntoFile(platform::TcpConnection& data, std::FILE* file);
    void sendFile(platform::TcpConnection& data, std::FILE* file);
    // 226 or 250 after the data connection.
    bool transferCompleted() const { return replyCode_ == 226 || replyCode_ == 250; }

    Tell tell_;
    std::chrono::milliseconds replyBound_ = kReplyBound;
    std::size_t maxListing_ = kMaxListing;
    std::string lastReply_;
    std::string logonReply_;
    std::string greeting_;
    std::string listing_;
    char transferType_ = 'A';
    // Before every connection that holds a link into it.
    std::unique_ptr<platform::TlsClientContext> tlsContext_;
    std::unique_ptr<platform::TcpConnection> control_;
    bool session_ = false;
    bool connectionLost_ = false;
    int replyCode_ = 0;
    std::string helpText_;
    std::string received_; // control bytes read beyond the last reply
    DataMode configuredMode_ = DataMode::Active;
    DataMode mode_ = DataMode::Active;
    platform::LocalFileRefusal uploadRefusal_ = platform::LocalFileRefusal::None;
    bool listingTooLarge_ = false;
    bool strangerRefused_ = false;
    bool transferSucceeded_ = false;
    std::string transferNote_;
    bool restRefused_ = false;
    std::uint64_t restOffset_ = 0;

    TlsMode tlsMode_ = TlsMode::Plain;
    AskTrust askTrust_;
    std::string trustStoreFile_;
    std::string caFileForTests_;
    std::string tlsVersion_;
    std::string controlFingerprint_;
    std::string acceptedOnce_; // "host port fingerprint" the user let through for this window's life
    bool dataProtected_ = false;

    // What renewing the session needs: where it went, who logged on, where it was.
    std::string host_;
    int port_ = 0;
    std::string user_;
    std::string password_;
    std::string directory_;

    // Declared after what it reads through the link.
    FtpDataChannel dataChannel_{*this};

    std::atomic<std::uint64_t> transferred_{0};
    std::atomic<bool> cancelRequested_{false};
    std::mutex activeDataMutex_;
    platform::TcpConnection* activeData_ = nullptr;
};
