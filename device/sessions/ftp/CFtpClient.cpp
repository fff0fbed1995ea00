/*
 * Carries an FTP session over one control connection and a data connection per transfer. command()
 * sends a line and reads its answer, leaving the outcome in lastReply_ and replyCode_ for callers
 * to test; codes made by the client itself go into the same field. connect() comes first, then
 * logIn(), which also settles data protection; transfers run through openTransfer(), moveData()
 * and a closing readReply(). Losing the control connection clears session_ and sets
 * connectionLost_, which keeps later calls from telling the user again. cancelTransfer() reaches
 * the running transfer through activeData_ under a mutex.
 */
#include "device/sessions/ftp/CFtpClient.h"

#include "device/sessions/ftp/FtpCommands.h"
#include "device/sessions/ftp/FtpSocketErrors.h"
#include "device/sessions/ftp/FtpStatusTexts.h"
#include "device/shell/net/HostResolution.h"
#include "platform/net/InterfaceZone.h"
#include "platform/base/WinsockErrors.h"
#include "platform/system/PrivateFile.h"
#include "platform/system/ReplacingFile.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

constexpr char kSocketNotInitialized[] = "\nCode Message - Socket not initialized";
constexpr char kNoSession[] = "\nCode Message - No Session Established";
constexpr char kNoControlSocket[] = "\nCode Message - Control socket has not been created ! \r\n";
constexpr char kAccessNotAllowed[] = "\nServer Message - User access not allowed. \r\n";
constexpr char kCannotDisconnect[] = "\nServer Message - Could not disconnect session from server \r\n";
// Stands in for a reply when there is no connection to read from. It is not empty and holds no
// digits, so it matches no reply code.
constexpr char kNoConnection[] = "\x01";
constexpr char kTlsNotOffered[] = "\nCode Message - The server does not offer TLS: nothing more is sent. \r\n";
constexpr char kPlainAfterAuth[] =
    "\nCode Message - The server sent plain text after agreeing to TLS: nothing more is sent. \r\n";
constexpr char kDataNotProtected[] =
    "\nCode Message - The server does not protect listings and files (PROT P): nothing more is sent. \r\n";
constexpr char kTrustNotSaved[] = "\nCode Message - The trusted certificate could not be saved. \r\n";
constexpr char kTrustFileName[] = "ftp-trusted-certificates";

// Transfers move data in large pieces; the control connection is read in pieces too, the bytes
// beyond one reply kept for the next.
constexpr std::size_t kTransferPiece = 64 * 1024;
constexpr std::size_t kControlPiece = 4096;

// A host as the trust store and the partial files' records name it: DNS names match in any case.
std::string toLowerAscii(std::string text)
{
    // Changes A to Z alone and leaves other bytes as they are, so the result does not depend on
    // the locale.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

CFtpClient::CFtpClient(Tell tell) : tell_(std::move(tell)) {}

CFtpClient::~CFtpClient()
{
    forgetSession();
}

void CFtpClient::forgetSession()
{
    // The password leaves memory with the session.
    password_.assign(password_.size(), '\0');
    password_.clear();
    user_.clear();
    directory_.clear();
}

std::optional<platform::StreamAddress> CFtpClient::localAddress() const
{
    return control_ ? control_->localStreamAddress() : std::nullopt;
}

std::optional<platform::StreamAddress> CFtpClient::peerAddress() const
{
    return control_ ? control_->peerStreamAddress() : std::nullopt;
}

// True tells command() to go on to readReply(); it does not prove that bytes went out. Without a
// socket or a session the user gets a message and the result is still true, unless the loss of the
// connection is already known.
bool CFtpClient::sendCommand(const std::string& command)
{
    if (!control_) {
        if (!connectionLost_)
            tell_(kSocketNotInitialized);
        return !connectionLost_;
    }
    if (!session_) {
        tell_(kNoSession);
        return true;
    }
    // A command that cannot be made into one line is not sent at all. The client's own status
    // replaces the reply code, so the caller's comparison with a server code fails.
    const std::optional<std::string> line = ftpCommandLine(command);
    if (!line) {
        replyCode_ = kStatusUnsafeArgument;
        return false;
    }
    return control_->send(*line);
}

bool CFtpClient::readInto(FtpReplyReader& reader, platform::WaitClock::time_point deadline, bool& broken)
{
    broken = false;
    for (;;) {
        // Bytes left from the last read are fed first, so a reply already here needs no receive.
        // If "220 a" and "331 b" arrive together, each with CR LF, the first call takes 7 bytes
        // and leaves 7 for the next. The deadline is a fixed point in time: it bounds the whole
        // reply, however many pieces it comes in.
        const std::size_t taken = reader.feed(received_.data(), received_.size());
        received_.erase(0, taken);
        if (reader.state() == FtpReplyReader::State::Complete)
            return true;
        if (reader.state() == FtpReplyReader::State::TooLong) {
            broken = true;
            return false;
        }
        char piece[kControlPiece];
        const long count = control_->receive(piece, sizeof piece, deadline);
        if (count <= 0) {
            // A count of 0 means the server closed the connection. A negative count is a failure
            // too, but a timeout is kept apart from a broken connection.
            broken = count == 0 || control_->lastError() != platform::wsa::kTimedOut;
            return false;
        }
        received_.append(piece, static_cast<std::size_t>(count));
    }
}

void CFtpClient::takeReply(const FtpReplyReader& reader)
{
    lastReply_ = reader.reply();
    // An incomplete reply gets code 0, which equals no code that callers compare with, while the
    // lines that did arrive stay readable in lastReply_.
    replyCode_ = reader.state() == FtpReplyReader::State::Complete ? reader.code() : 0;
}

void CFtpClient::loseSession()
{
    control_.reset();
    session_ = false;
    received_.clear();
    // Set so that later commands fail quietly: sendCommand(), readReply(), logIn() and quit() look
    // at it before they tell the user anything.
    connectionLost_ = true;
    forgetSession();
}

std::string CFtpClient::readReply()
{
    if (!control_) {
        if (!connectionLost_)
            tell_(kSocketNotInitialized);
        // This return leaves lastReply_ and replyCode_ as the last reply set them.
        return kNoConnection;
    }
    if (!session_) {
        tell_(kNoSession);
        return kNoConnection;
    }
    FtpReplyReader reader;
    bool broken = false;
    const bool complete = readInto(reader, replyDeadline(), broken);
    // A reply that did not come whole (closed, too long, timed out) matches no code, and what
    // comes after it could not be told from the next reply: the session ends.
    takeReply(reader);
    if (!complete)
        loseSession();
    return lastReply_;
}

std::string CFtpClient::command(const std::string& text)
{
    if (!sendCommand(text))
        return {};
    return readReply();
}

bool CFtpClient::connect(const std::string& host, int port)
{
    // The old session is taken down completely before the new one starts, including its TLS state,
    // leftover bytes and password. Bytes left in received_ would otherwise be read as the new
    // server's greeting.
    control_.reset();
    dataChannel_.close();
    tlsContext_.reset();
    tlsVersion_.clear();
    controlFingerprint_.clear();
    dataProtected_ = false;
    session_ = false;
    connectionLost_ = false;
    strangerRefused_ = false;
    received_.clear();
    forgetSession();
    // Undoes a fallback to passive mode that an earlier session made in openTransfer();
    // renewSession() relies on this copy to start in passive mode.
    mode_ = configuredMode_;
    dataChannel_.beginSession();
    auto control = std::make_unique<platform::TcpConnection>();
    int error = 0;
    if (!control->create()) {
        replyCode_ = kStatusNoSocket;
        error = control->lastError();
    } else {
        const std::optional<HostAddress> address = resolveHostAddress(host);
        // No zone means scope 0. A zone, as in fe80::1%eth0, must name a known interface;
        // otherwise scope stays empty and the connect ends as an invalid argument.
        const auto scope = !address || address->zone().empty() ? std::optional<std::uint32_t>(0)
                                                               : platform::scopeIdOfZone(address->zone());
        if (!address)
            error = platform::wsa::kHostNotFound;
        else if (!scope)
            error = platform::wsa::kInvalidArgument;
        else if (address->isIPv4() && control->connect(address->ipv4Value(), static_cast<std::uint16_t>(port), replyBound_))
            session_ = true;
        else if (address->isIPv6() && control->createIPv6()
                 && control->connect6(address->ipv6Bytes(), *scope, static_cast<std::uint16_t>(port), replyBound_))
            session_ = true;
        else
            error = control->lastError();
    }
    // The connection must be in place before readReply(), which reads the greeting through
    // control_. It is stored after a failed attempt as well; session_ is false then and nothing is
    // read.
    control_ = std::move(control);
    if (const std::string text = ftpSocketErrorText(error); !text.empty())
        tell_(text);
    readReply();
    greeting_ = lastReply_;
    // A session starts with 220 and nothing else: a 421 greeting, for example, ends it here
    // although the TCP connection stands.
    if (replyCode_ != 220)
        session_ = false;
    // A greeting that never came is a connect that failed, not a session that was lost.
    connectionLost_ = false;
    if (session_ && tlsMode_ != TlsMode::Plain && !startTls(host, port)) {
        control_.reset();
        session_ = false;
        connectionLost_ = false;
    }
    if (session_) {
        // Host and port are kept only for a session that stands. renewSession() connects to them
        // again, and the data connection's handshake uses the host.
        host_ = host;
        port_ = port;
    }
    return session_;
}

bool CFtpClient::startTls(const std::string& host, int port)
{
    tlsContext_ = platform::TlsClientContext::create();
    if (!tlsContext_ || (!caFileForTests_.empty() && !tlsContext_->trustOnlyForTests(caFileForTests_))) {
        tell_("\nCode Message - TLS could not be set up. \r\n");
        return false;
    }
    command("AUTH TLS");
    if (!session_)
        return false;
    // 234 is the server's agreement to start TLS. Any other answer leaves the connection plain,
    // which is accepted in the WhenOffered mode alone.
    if (replyCode_ != 234) {
        if (tlsMode_ == TlsMode::WhenOffered) {
            tlsContext_.reset();
            return true; // plain, as the user allowed
        }
        tell_(kTlsNotOffered);
        return false;
    }
    // Nothing may come between the 234 and the handshake: bytes there were sent in the clear and
    // would be read as if protected.
    if (!received_.empty()) {
        tell_(kPlainAfterAuth);
        return false;
    }
    const platform::TlsHandshake handshake =
        control_->startTls(*tlsContext_, host, platform::TlsLink::Role::Source, replyDeadline());
    if (!handshake.ok) {
        tell_("\nCode Message - TLS failed: " + handshake.failure + ". \r\n");
        return false;
    }
    if (!trustServer(host, port, handshake))
        return false;
    tlsVersion_ = handshake.version;
    // Kept for protectDataConnection(), which compares the certificate of a data connection with
    // this one.
    controlFingerprint_ = handshake.certificate.sha256;
    return true;
}

bool CFtpClient::trustServer(const std::string& typedHost, int port, const platform::TlsHandshake& handshake)
{
    const std::string host = toLowerAscii(typedHost);
    const std::string fingerprint = handshake.certificate.sha256;
    const std::string storeFile = trustStoreFile_.empty() ? platform::sondelConfigFile(kTrustFileName) : trustStoreFile_;
    FtpTrustStore store = FtpTrustStore::parse(platform::readPrivateFile(storeFile).value_or(""));
    // Host, port and fingerprint together make the key, so a yes given for one port or certificate
    // does not count for another.
    const std::string once = host + " " + std::to_string(port) + " " + fingerprint;
    switch (decideFtpTrust(handshake.verification, fingerprint, store.fingerprintFor(host, port))) {
    case FtpTrustVerdict::Accept:
    case FtpTrustVerdict::AcceptTrusted:
        return true;
    case FtpTrustVerdict::RefuseChanged:
        tell_(ftpCertificateChangedWarning(host, port, store.fingerprintFor(host, port).value_or(""), fingerprint));
        return false;
    case FtpTrustVerdict::Ask:
        break;
    }
    // Asked once for this host and this certificate: a renewed session does not ask again.
    if (!fingerprint.empty() && once == acceptedOnce_)
        return true;
    // With nobody to ask, or no certificate to show, the answer is Cancel and the connection is
    // refused.
    const FtpTrustAnswer answer = askTrust_ && handshake.hasCertificate
                                      ? askTrust_(ftpTrustQuestion(host, port, handshake))
                                      : FtpTrustAnswer::Cancel;
    if (answer == FtpTrustAnswer::Cancel)
        return false;
    acceptedOnce_ = once;
    if (answer == FtpTrustAnswer::AlwaysTrust) {
        store.trust(host, port, fingerprint);
        // A failed save costs the user a message, not the connection: acceptedOnce_ already holds
        // the answer for as long as this client lives.
        if (storeFile.empty() || !platform::writePrivateFile(storeFile, store.format()))
            tell_(kTrustNotSaved);
    }
    return true;
}

bool CFtpClient::protectData()
{
    dataProtected_ = false;
    if (!control_ || !control_->isProtected())
        return true;
    command("PBSZ 0");
    // PROT is sent only after PBSZ was accepted. If PBSZ is refused, its own code is still in
    // replyCode_, so the test for 200 below fails and data counts as unprotected.
    if (session_ && replyCode_ == 200)
        command("PROT P");
    if (!session_)
        return false;
    dataProtected_ = replyCode_ == 200;
    // Unprotected data ends the session in the Required mode; in the other modes transfers go on
    // in plain form.
    if (dataProtected_ || tlsMode_ != TlsMode::Required)
        return true;
    tell_(kDataNotProtected);
    control_.reset();
    session_ = false;
    return false;
}

bool CFtpClient::protectDataConnection()
{
    platform::TcpConnection* data = dataChannel_.connection();
    // Reachable by a cancel while the handshake waits.
    setActiveData(data);
    const platform::TlsHandshake handshake =
        data->startTls(*tlsContext_, host_, platform::TlsLink::Role::Resume, replyDeadline());
    setActiveData(nullptr);
    // A data connection from anyone else would show another certificate, or none it could resume.
    if (handshake.ok && handshake.hasCertificate && handshake.certificate.sha256 == controlFingerprint_)
        return true;
    dataChannel_.close();
    // The server still answers for the transfer it announced; that answer is read.
    if (session_)
        readReply();
    // Replaces the server's closing code with the real cause. If the session was lost while
    // reading, the 0 from takeReply() stays.
    if (session_)
        replyCode_ = kStatusDataTlsFailed;
    return false;
}

bool CFtpClient::logIn(const std::string& user, const std::string& password)
{
    command("USER " + user);
    // 230 at once: the server lets this user in without a password.
    bool loggedOn = replyCode_ == 230;
    // 331 asks for a password; after any other code but 230 the logon has failed and PASS is not
    // sent.
    if (replyCode_ == 331) {
        command("PASS " + password);
        loggedOn = replyCode_ == 230;
    }
    if (!loggedOn) {
        if (!connectionLost_)
            tell_(kAccessNotAllowed);
        return false;
    }
    user_ = user;
    password_ = password;
    // Taken before protectData(), whose commands overwrite lastReply_.
    logonReply_ = lastReply_;
    return protectData();
}

bool CFtpClient::quit()
{
    if (!control_ && connectionLost_)
        return true; // nothing is left to end
    if (!control_) {
        tell_(kNoControlSocket);
        return false;
    }
    if (!session_) {
        tell_(kNoSession);
        return true;
    }
    command("QUIT");
    if (replyCode_ != 221) {
        if (!connectionLost_)
            tell_(kCannotDisconnect);
        return false;
    }
    // The connection is dropped only after 221. With another answer the session stays as it is,
    // and a loss during QUIT has already been handled by readReply().
    control_.reset();
    session_ = false;
    received_.clear();
    forgetSession();
    return true;
}

std::string CFtpClient::workingDirectory()
{
    const std::string reply = command("PWD");
    if (replyCode_ != 257)
        return {};
    std::string path = ftpQuotedPath(reply);
    // The last path the server gave is remembered, so that renewSession() can go back to it; an
    // unreadable answer leaves the earlier one.
    if (!path.empty())
        directory_ = path;
    return path;
}

bool CFtpClient::changeDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    command("CWD " + path);
    return replyCode_ == 250;
}

bool CFtpClient::makeDirectory(const std::string& name)
{
    command("MKD " + (name.empty() ? std::string("New Folder") : name));
    return replyCode_ == 257;
}

bool CFtpClient::removeDirectory(const std::string& name)
{
    if (name.empty())
        return false;
    command("RMD " + name);
    return replyCode_ == 250;
}

std::string CFtpClient::help()
{
    helpText_ = command("HELP");
    return helpText_;
}

bool CFtpClient::rename(const std::string& oldName, const std::string& newName)
{
    if (oldName.empty() || newName.empty())
        return false;
    command("RNFR " + oldName);
    // 350 says that the server holds the old name and waits for the new one; without it RNTO would
    // have nothing to act on.
    if (replyCode_ != 350)
        return false;
    command("RNTO " + newName);
    return true;
}

bool CFtpClient::siteChmod(const std::string& argument, const std::string& second)
{
    if (argument.empty() || second.empty())
        return false;
    return sendCommand("SITE CHMOD " + argument);
}

bool CFtpClient::renewSession()
{
    // These are copies because connect() calls forgetSession(), which wipes the user, password and
    // directory that the new logon needs.
    const std::string host = host_;
    const int port = port_;
    const std::string user = user_;
    std::string password = password_;
    const std::string directory = directory_;
    const DataMode configured = configuredMode_;
    // connect() copies configuredMode_ into mode_, so the setting is switched for the length of
    // the call and then put back: the user's choice is unchanged and the renewed session is
    // passive.
    configuredMode_ = DataMode::Passive;
    const bool renewed = connect(host, port) && logIn(user, password)
                         && (directory.empty() || changeDirectory(directory));
    configuredMode_ = configured;
    password.assign(password.size(), '\0');
    if (renewed)
        directory_ = directory;
    else if (!session_)
        connectionLost_ = true;
    return renewed;
}

bool CFtpClient::openTransfer(const std::string& text, char type, const RestAt& restAt)
{
    using Outcome = FtpDataChannel::Outcome;
    transferred_ = 0;
    // A cancel meant for an earlier transfer must not end this one.
    cancelRequested_ = false;
    // Two rounds are enough: the first may try active mode and switch mode_ to passive, and a
    // failure in passive mode returns at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!session_)
            return false;
        command(ftpTypeCommand(type));
        if (!session_)
            return false;
        restOffset_ = 0;
        if (restAt) {
            // Asked after TYPE in each round, since a renewed session may find other facts on the
            // server. No value means that the transfer is to stop; 0 means from the start, and no
            // REST is sent.
            const std::optional<std::uint64_t> offset = restAt();
            if (!offset || !session_)
                return false;
            restOffset_ = *offset;
        }
        if (restOffset_ != 0) {
            command("REST " + std::to_string(restOffset_));
            if (!session_)
                return false;
            if (replyCode_ != 350) {
                // Marks this failure as a refused resume, so that retrieveResuming() can try again
                // from zero.
                restRefused_ = true;
                return false;
            }
        }
        const Outcome outcome =
            mode_ == DataMode::Passive ? dataChannel_.openPassive(text) : dataChannel_.openActive(text);
        if (outcome == Outcome::Open)
            return !dataProtected_ || protectDataConnection();
        dataChannel_.close();
        if (outcome == Outcome::Failed || mode_ == DataMode::Passive || transferCancelled())
            return false;
        // Active mode does not work with this server from here: passive for the rest of the session.
        const int code = replyCode_;
        const bool stranger = dataChannel_.strangerRefused();
        mode_ = DataMode::Passive;
        if (outcome == Outcome::FallBackRenewed && !renewSession()) {
            replyCode_ = code;
            return false;
        }
        strangerRefused_ = stranger;
    }
    return false;
}

void CFtpClient::setActiveData(platform::TcpConnection* connection)
{
    // With the lock, a cancel and the registration cannot miss each other: a cancel that comes
    // first is seen in the test below, and one that comes later finds activeData_ set and shuts it
    // down.
    std::lock_guard lock(activeDataMutex_);
    activeData_ = connection;
    // A cancel that came before the connection was there still ends it.
    if (connection && transferCancelled())
        connection->shutdown();
}

void CFtpClient::cancelTransfer()
{
    std::lock_guard lock(activeDataMutex_);
    cancelRequested_ = true;
    if (activeData_)
        activeData_->shutdown();
}

bool CFtpClient::receiveListing(platform::TcpConnection& data, std::string& listing)
{
    std::vector<char> piece(kTransferPiece);
    for (;;) {
        const long count = data.receive(piece.data(), piece.size(), replyDeadline());
        // 0 normally means that the server has sent everything, but a cancel's shutdown can end
        // the receive in the same way, so the flag is tested too. The deadline is asked for anew
        // for each piece: it bounds one wait, not the whole transfer.
        if (count <= 0)
            return count == 0 && !transferCancelled();
        // Tested before the append, so the listing never grows past maxListing_.
        if (listing.size() + static_cast<std::size_t>(count) > maxListing_) {
            listingTooLarge_ = true;
            return false;
        }
        listing.append(piece.data(), static_cast<std::size_t>(count));
        transferred_ += static_cast<std::uint64_t>(count);
    }
}

bool CFtpClient::receiveIntoFile(platform::TcpConnection& data, std::FILE* file)
{
    std::vector<char> piece(kTransferPiece);
    for (;;) {
        const long count = data.receive(piece.data(), piece.size(), replyDeadline());
        if (count <= 0)
            return count == 0 && !transferCancelled();
        // A short write, as on a full disk, ends the download as incomplete.
        if (std::fwrite(piece.data(), 1, static_cast<std::size_t>(count), file) != static_cast<std::size_t>(count))
            return false;
        transferred_ += static_cast<std::uint64_t>(count);
    }
}

void CFtpClient::sendFile(platform::TcpConnection& data, std::FILE* file)
{
    std::vector<char> piece(kTransferPiece);
    while (!transferCancelled()) {
        // The last piece is usually shorter: 150000 bytes go out as 65536, 65536 and 18928.
        const std::size_t count = std::fread(piece.data(), 1, piece.size(), file);
        if (count == 0)
            return;
        if (!data.send(std::string_view(piece.data(), count)))
            return;
        transferred_ += count;
    }
}

bool CFtpClient::moveData(const std::function<bool(platform::TcpConnection&)>& move)
{
    setActiveData(dataChannel_.connection());
    const bool whole = move(*dataChannel_.connection());
    // The pointer is withdrawn before the close, so a cancel cannot reach a connection that is
    // being closed. The close must come before the caller's readReply(): in an upload it is what
    // tells the server that the file has ended.
    setActiveData(nullptr);
    dataChannel_.close();
    return whole;
}

std::string CFtpClient::list()
{
    listingTooLarge_ = false;
    transferSucceeded_ = false;
    if (!openTransfer("LIST", 'A'))
        return {};
    listing_.clear();
    const bool whole = moveData([this](platform::TcpConnection& connection) {
        return receiveListing(connection, listing_);
    });
    // Read even when the data broke off, because the server still answers for the LIST; left
    // unread, that answer would be taken for the next command's.
    readReply();
    if (!whole || !transferCompleted()) {
        listing_.clear();
        return {};
    }
    transferSucceeded_ = true;
    return listing_;
}

FtpRemoteFacts CFtpClient::remoteFacts(const std::string& remotePath)
{
    // Asked under TYPE I: some servers give no SIZE in ASCII, where it would not be the bytes moved.
    FtpRemoteFacts facts;
    const std::string size = command("SIZE " + remotePath);
    if (!session_)
        return facts;
    // 213 is the answer that carries the value. A server without SIZE or MDTM leaves that field
    // empty, and the download is then not kept for resuming.
    if (replyCode_ == 213)
        facts.size = ftpSizeOfReply(size);
    const std::string modified = command("MDTM " + remotePath);
    if (session_ && replyCode_ == 213)
        facts.modified = ftpTimeOfReply(modified);
    return facts;
}

bool CFtpClient::receiveInto(const std::string& remotePath, const std::string& partialPath, const RestAt& restAt)
{
    restRefused_ = false;
    if (!openTransfer("RETR " + remotePath, 'I', restAt))
        return false;
    // A start other than 0 opens the partial file to continue it; with 0 it is written from the
    // beginning.
    return receiveRetrieved(platform::openPartialFileForWriting(partialPath, restOffset_ != 0));
}

bool CFtpClient::receiveRetrieved(std::FILE* file)
{
    if (!file) {
        // The server still answers for the transfer it began; that answer is read here.
        dataChannel_.close();
        readReply();
        replyCode_ = kStatusNoDataConnection;
        return false;
    }
    bool whole = moveData([this, file](platform::TcpConnection& connection) {
        return receiveIntoFile(connection, file);
    });
    // fclose() stands first so that it runs even after a failed transfer. Its result counts,
    // because buffered bytes may fail to reach the disk only then.
    whole = std::fclose(file) == 0 && whole;
    readReply();
    return whole && transferCompleted();
}

bool CFtpClient::retrieveResuming(const std::string& remotePath, const std::string& localPath)
{
    const std::filesystem::path target(localPath);
    // For /home/u/a.bin the bytes go to /home/u/.a.bin.part and the record to
    // /home/u/.a.bin.part-info. Being in the target's directory, the partial file can take the
    // final name by a rename.
    const std::string partial = (target.parent_path() / ("." + target.filename().string() + ".part")).string();
    const std::string recordFile = partial + "-info";
    const std::string source = ftpResumeSource(toLowerAscii(host_), port_, remotePath);
    FtpRemoteFacts facts;
    bool keepable = false;
    std::error_code ignored;
    // Asked after TYPE I, on every attempt: what the server says then decides where RETR starts.
    const auto plan = [&]() -> std::optional<std::uint64_t> {
        facts = remoteFacts(remotePath);
        if (!session_)
            return std::nullopt;
        const auto recordText = platform::readPrivateFile(recordFile);
        const auto record = recordText ? parseFtpPartialRecord(*recordText) : std::nullopt;
        // The decision uses the record of the earlier attempt, so that record must be read before
        // the new one is written over it below.
        const FtpResumePlan decided = decideFtpResume(platform::regularFileSize(partial), record, source, facts);
        transferNote_ = ftpResumeStatus(decided);
        // Only what can be checked later is worth keeping when the download breaks; the record
        // goes first, so that a download that breaks from here on knows what it was for.
        keepable = facts.size && facts.modified
                   && platform::writePrivateFile(recordFile, formatFtpPartialRecord({source, facts}));
        if (!keepable)
            std::filesystem::remove(recordFile, ignored);
        return decided.offset;
    };
    bool whole = receiveInto(remotePath, partial, plan);
    if (!whole && restRefused_ && session_) {
        // The note quotes the refusal, so it is made before the second attempt replaces lastReply_
        // and replyCode_.
        transferNote_ =
            "Started from zero: the server does not resume (" + ftpTransferFailedStatus(lastReply_, replyCode_) + ")";
        whole = receiveInto(remotePath, partial, [] { return std::optional<std::uint64_t>(0); });
    }
    if (!whole) {
        // Kept only what can be taken up: bytes, and what they were for.
        if (!keepable || platform::regularFileSize(partial).value_or(0) == 0) {
            std::filesystem::remove(partial, ignored);
            std::filesystem::remove(recordFile, ignored);
        }
        return false;
    }
    // What arrived is what the server said the file holds, or it does not take the name.
    if (facts.size && platform::regularFileSize(partial) != facts.size) {
        std::filesystem::remove(partial, ignored);
        std::filesystem::remove(recordFile, ignored);
        replyCode_ = kStatusSizeMismatch;
        return false;
    }
    // When the name cannot be taken, the bytes and their record stay, so that a later try can
    // take them up again.
    std::error_code notRenamed;
    std::filesystem::rename(partial, localPath, notRenamed);
    if (notRenamed)
        return false;
    // The record goes last: until the rename has succeeded it is what makes the partial file
    // usable again.
    std::filesystem::remove(recordFile, ignored);
    transferSucceeded_ = true;
    return true;
}

bool CFtpClient::retrieve(const std::string& remotePath, const std::string& localPath)
{
    transferSucceeded_ = false;
    transferNote_.clear();
    if (!isSafeFtpArgument(remotePath)) {
        replyCode_ = kStatusUnsafeArgument;
        return false;
    }
    // A binary download can be taken up again; an ASCII one's bytes are not the server's.
    if (transferType_ == 'I')
        return retrieveResuming(remotePath, localPath);
    if (!openTransfer("RETR " + remotePath, transferType_))
        return false;
    std::string temporaryPath;
    // Opened only once the transfer has begun, so a refused RETR leaves no temporary file. A null
    // file still goes to receiveRetrieved(), which then closes the channel and reads the server's
    // answer.
    std::FILE* file = platform::openTemporaryBeside(localPath, temporaryPath);
    const bool whole = receiveRetrieved(file);
    if (!file)
        return false;
    std::error_code ignored;
    if (!whole) {
        std::filesystem::remove(temporaryPath, ignored);
        return false;
    }
    // The target is touched by this rename alone, so a download that breaks leaves an existing
    // file as it was.
    std::filesystem::rename(temporaryPath, localPath, ignored);
    if (ignored) {
        std::filesystem::remove(temporaryPath, ignored);
        return false;
    }
    transferSucceeded_ = true;
    return true;
}

bool CFtpClient::store(const std::string& localPath, const std::string& remotePath)
{
    uploadRefusal_ = platform::LocalFileRefusal::None;
    transferSucceeded_ = false;
    if (!isSafeFtpArgument(remotePath)) {
        replyCode_ = kStatusUnsafeArgument;
        return false;
    }
    // The file is there and readable before the server is asked to replace anything.
    std::FILE* file = platform::openRegularFileForReading(localPath, uploadRefusal_);
    if (!file) {
        replyCode_ = kStatusNoDataConnection;
        return false;
    }
    if (!openTransfer("STOR " + remotePath, transferType_)) {
        // From here on the file belongs to this method, which closes it on both ways out.
        std::fclose(file);
        return false;
    }
    moveData([this, file](platform::TcpConnection& connection) {
        sendFile(connection, file);
        return true;
    });
    std::fclose(file);
    // The server's closing reply comes after the data connection is closed, and transferSucceeded_
    // is set from it.
    readReply();
    transferSucceeded_ = transferCompleted();
    return transferSucceeded_;
}
