#include "device/sessions/ftp/CFtpClient.h"

#include "device/sessions/ftp/FtpCommands.h"
#include "device/sessions/ftp/FtpSocketErrors.h"
#include "device/shell/net/HostResolution.h"
#include "platform/net/InterfaceZone.h"
#include "platform/net/Resolver.h"
#include "platform/base/WinsockErrors.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

namespace {

constexpr char kSocketNotInitialized[] = "\nCode Message - Socket not initialized";
constexpr char kNoSession[] = "\nCode Message - No Session Established";
constexpr char kNoControlSocket[] = "\nCode Message - Control socket has not been created ! \r\n";
constexpr char kAccessNotAllowed[] = "\nServer Message - User access not allowed. \r\n";
constexpr char kCannotDisconnect[] = "\nServer Message - Could not disconnect session from server \r\n";
constexpr char kNoConnection[] = "\x01";

constexpr int kDataBacklog = 5;
// Transfers move data in large pieces; the control connection is read in pieces too, the bytes
// beyond one reply kept for the next.
constexpr std::size_t kTransferPiece = 64 * 1024;
constexpr std::size_t kControlPiece = 4096;
// How often a wait for the server's data connection looks for a cancel and for the server's reply.
constexpr auto kCancelCheck = std::chrono::milliseconds(50);

// A file beside `path` that no one else has, opened for writing, and its name.
std::FILE* openTemporaryBeside(const std::string& path, std::string& temporaryPath)
{
    const std::filesystem::path target(path);
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto suffix = std::to_string(random() % 1000000);
        const std::filesystem::path candidate =
            target.parent_path() / ("." + target.filename().string() + ".part-" + suffix);
        temporaryPath = candidate.string();
        // "x": the name must not exist yet, so nothing of anyone else's is overwritten.
        if (std::FILE* file = std::fopen(temporaryPath.c_str(), "wbx"))
            return file;
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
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
            broken = count == 0 || control_->lastError() != platform::wsa::kTimedOut;
            return false;
        }
        received_.append(piece, static_cast<std::size_t>(count));
    }
}

void CFtpClient::takeReply(const FtpReplyReader& reader)
{
    lastReply_ = reader.reply();
    replyCode_ = reader.state() == FtpReplyReader::State::Complete ? reader.code() : 0;
}

void CFtpClient::loseSession()
{
    control_.reset();
    session_ = false;
    received_.clear();
    connectionLost_ = true;
    forgetSession();
}

std::string CFtpClient::readReply()
{
    if (!control_) {
        if (!connectionLost_)
            tell_(kSocketNotInitialized);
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
    control_.reset();
    session_ = false;
    connectionLost_ = false;
    received_.clear();
    forgetSession();
    mode_ = configuredMode_;
    epsvRefused_ = false;
    auto control = std::make_unique<platform::TcpConnection>();
    int error = 0;
    if (!control->create()) {
        replyCode_ = kStatusNoSocket;
        error = control->lastError();
    } else {
        const std::optional<HostAddress> address = resolveHostAddress(host);
        const auto scope = !address || address->zone().empty() ? std::optional<std::uint32_t>(0)
                                                               : platform::scopeIdOfZone(address->zone());
        if (!address || !scope)
            error = platform::wsa::kInvalidArgument;
        else if (address->isIPv4() && control->connect(address->ipv4Value(), static_cast<std::uint16_t>(port), replyBound_))
            session_ = true;
        else if (address->isIPv6() && control->createIPv6()
                 && control->connect6(address->ipv6Bytes(), *scope, static_cast<std::uint16_t>(port), replyBound_))
            session_ = true;
        else
            error = control->lastError();
    }
    control_ = std::move(control);
    if (const std::string text = ftpSocketErrorText(error); !text.empty())
        tell_(text);
    readReply();
    if (replyCode_ != 220)
        session_ = false;
    // A greeting that never came is a connect that failed, not a session that was lost.
    connectionLost_ = false;
    if (session_) {
        host_ = host;
        port_ = port;
    }
    return session_;
}

bool CFtpClient::logIn(const std::string& user, const std::string& password)
{
    command("USER " + user);
    // 230 at once: the server lets this user in without a password.
    bool loggedOn = replyCode_ == 230;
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
    return true;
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

bool CFtpClient::openDataListener(platform::DataListener& listener)
{
    if (!control_)
        return false;
    const auto local = control_->localStreamAddress();
    if (!local)
        return false;
    switch (listener.open(*local, kDataBacklog)) {
    case platform::DataListener::Failure::None:
        return true;
    case platform::DataListener::Failure::Socket:
        replyCode_ = kStatusNoSocket;
        return false;
    case platform::DataListener::Failure::Listen:
        replyCode_ = kStatusNoListen;
        return false;
    case platform::DataListener::Failure::LocalPort:
        replyCode_ = kStatusNoLocalPort;
        return false;
    }
    return false;
}

bool CFtpClient::transferAnnounced()
{
    if (replyCode_ == 125 || replyCode_ == 150)
        return true;
    // Another preliminary answer still ends with a completion reply; it is read, so the next
    // command's reply is its own.
    if (replyCode_ >= 100 && replyCode_ < 200)
        readReply();
    return false;
}

CFtpClient::DataFailure CFtpClient::openActive(DataChannel& channel, const std::string& text)
{
    const auto local = control_ ? control_->localStreamAddress() : std::nullopt;
    const auto peer = control_ ? control_->peerStreamAddress() : std::nullopt;
    if (!local || !peer || !openDataListener(channel.listener))
        return DataFailure::Failed;
    // Over IPv6 the data port is announced with EPRT, which PORT's four octets cannot carry.
    const std::string announcement = local->ipv6
        ? ftpEprtCommand(formatIPv6(local->ipv6Bytes), channel.listener.port())
        : ftpPortCommand(platform::formatDotted(local->ipv4), channel.listener.port());
    if (!sendCommand(announcement)) {
        replyCode_ = kStatusPortRefused;
        return DataFailure::Failed;
    }
    readReply();
    if (replyCode_ != 200) {
        // A server that allows no PORT (5xx) may still serve passive connections.
        const bool refused = replyCode_ >= 500 && replyCode_ < 600;
        replyCode_ = kStatusPortRefused;
        return refused ? DataFailure::FallBack : DataFailure::Failed;
    }
    if (!sendCommand(text))
        return DataFailure::Failed;

    // The server may connect before or after it announces the transfer; both are waited for
    // together, the connection at most the active bound, so that a server that cannot reach
    // this client is found out soon.
    FtpReplyReader reader;
    bool announced = false;
    const auto dataDeadline = platform::WaitClock::now() + activeDataBound_;
    while (!channel.connection) {
        if (platform::interruptRaised()) {
            loseSession();
            return DataFailure::Failed;
        }
        if (cancelled()) {
            // With the listener gone the server's connect fails at once; its answers to the
            // transfer are read, so the control connection stays in step.
            channel.listener.close();
            if (!announced) {
                bool broken = false;
                const bool complete = readInto(reader, replyDeadline(), broken);
                takeReply(reader);
                if (!complete) {
                    loseSession();
                    return DataFailure::Failed;
                }
                announced = transferAnnounced();
            }
            if (announced)
                readReply();
            replyCode_ = kStatusNoDataConnection;
            return DataFailure::Failed;
        }
        if (!announced) {
            bool broken = false;
            if (readInto(reader, platform::WaitClock::now(), broken)) {
                takeReply(reader);
                if (!transferAnnounced()) {
                    // 425: the server could not connect; anything else refuses the transfer.
                    return replyCode_ == 425 ? DataFailure::FallBack : DataFailure::Failed;
                }
                announced = true;
            } else if (broken) {
                takeReply(reader);
                loseSession();
                return DataFailure::Failed;
            }
        }
        const auto now = platform::WaitClock::now();
        if (now >= dataDeadline) {
            // The server's answer to the transfer is still to come, at a time of its choosing.
            channel.listener.close();
            replyCode_ = kStatusNoDataConnection;
            return DataFailure::FallBackRenewed;
        }
        channel.connection = channel.listener.acceptFrom(*peer, std::min(dataDeadline, now + kCancelCheck));
    }
    if (announced)
        return DataFailure::None;
    // Connected first (as servers do that connect at PORT time): the announcement follows.
    bool broken = false;
    const bool complete = readInto(reader, replyDeadline(), broken);
    takeReply(reader);
    if (!complete) {
        loseSession();
        return DataFailure::Failed;
    }
    if (!transferAnnounced()) {
        channel.connection.reset();
        return DataFailure::Failed;
    }
    return DataFailure::None;
}

CFtpClient::DataFailure CFtpClient::openPassive(DataChannel& channel, const std::string& text)
{
    const auto peer = control_ ? control_->peerStreamAddress() : std::nullopt;
    if (!peer)
        return DataFailure::Failed;
    std::optional<std::uint16_t> port;
    if (!epsvRefused_) {
        const std::string reply = command("EPSV");
        if (!session_)
            return DataFailure::Failed;
        if (replyCode_ == 229)
            port = ftpEpsvPort(reply);
        else
            epsvRefused_ = true;
    }
    if (!port) {
        const std::string reply = command("PASV");
        if (!session_)
            return DataFailure::Failed;
        if (replyCode_ == 227)
            port = ftpPasvPort(reply);
    }
    if (!port) {
        replyCode_ = kStatusPassiveRefused;
        return DataFailure::Failed;
    }
    // The server's own address, whatever the reply named: no reply sends this client elsewhere.
    auto data = std::make_unique<platform::TcpConnection>();
    if (!(peer->ipv6 ? data->createIPv6() : data->create())) {
        replyCode_ = kStatusNoSocket;
        return DataFailure::Failed;
    }
    const bool connected = peer->ipv6 ? data->connect6(peer->ipv6Bytes, peer->scopeId, *port, activeDataBound_)
                                      : data->connect(peer->ipv4, *port, activeDataBound_);
    if (!connected) {
        // Nothing was asked of the server yet: the control connection is in step.
        replyCode_ = kStatusNoDataConnection;
        return DataFailure::Failed;
    }
    if (!sendCommand(text))
        return DataFailure::Failed;
    readReply();
    if (!transferAnnounced())
        return DataFailure::Failed;
    channel.connection = std::move(data);
    return DataFailure::None;
}

bool CFtpClient::renewSession()
{
    const std::string host = host_;
    const int port = port_;
    const std::string user = user_;
    std::string password = password_;
    const std::string directory = directory_;
    const DataMode configured = configuredMode_;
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

bool CFtpClient::openTransfer(DataChannel& channel, const std::string& text, char type)
{
    transferred_ = 0;
    cancelRequested_ = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!session_)
            return false;
        command(ftpTypeCommand(type));
        if (!session_)
            return false;
        const DataFailure failure =
            mode_ == DataMode::Passive ? openPassive(channel, text) : openActive(channel, text);
        if (failure == DataFailure::None)
            return true;
        channel.listener.close();
        channel.connection.reset();
        if (failure == DataFailure::Failed || mode_ == DataMode::Passive || cancelled())
            return false;
        // Active mode does not work with this server from here: passive for the rest of the session.
        const int code = replyCode_;
        mode_ = DataMode::Passive;
        if (failure == DataFailure::FallBackRenewed && !renewSession()) {
            replyCode_ = code;
            return false;
        }
    }
    return false;
}

void CFtpClient::setActiveData(platform::TcpConnection* connection)
{
    std::lock_guard lock(activeDataMutex_);
    activeData_ = connection;
    // A cancel that came before the connection was there still ends it.
    if (connection && cancelled())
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
        if (count <= 0)
            return count == 0 && !cancelled();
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
            return count == 0 && !cancelled();
        if (std::fwrite(piece.data(), 1, static_cast<std::size_t>(count), file) != static_cast<std::size_t>(count))
            return false;
        transferred_ += static_cast<std::uint64_t>(count);
    }
}

void CFtpClient::sendFile(platform::TcpConnection& data, std::FILE* file)
{
    std::vector<char> piece(kTransferPiece);
    while (!cancelled()) {
        const std::size_t count = std::fread(piece.data(), 1, piece.size(), file);
        if (count == 0)
            return;
        if (!data.send(std::string_view(piece.data(), count)))
            return;
        transferred_ += count;
    }
}

bool CFtpClient::moveData(DataChannel& channel, const std::function<bool(platform::TcpConnection&)>& move)
{
    setActiveData(channel.connection.get());
    const bool whole = move(*channel.connection);
    setActiveData(nullptr);
    channel.connection.reset();
    channel.listener.close();
    return whole;
}

std::string CFtpClient::list()
{
    listingTooLarge_ = false;
    DataChannel channel;
    if (!openTransfer(channel, "LIST", 'A'))
        return {};
    listing_.clear();
    const bool whole = moveData(channel, [this](platform::TcpConnection& connection) {
        return receiveListing(connection, listing_);
    });
    readReply();
    if (!whole || !transferCompleted()) {
        listing_.clear();
        return {};
    }
    return listing_;
}

bool CFtpClient::retrieve(const std::string& remotePath, const std::string& localPath)
{
    if (!isSafeFtpArgument(remotePath)) {
        replyCode_ = kStatusUnsafeArgument;
        return false;
    }
    DataChannel channel;
    if (!openTransfer(channel, "RETR " + remotePath, transferType_))
        return false;
    std::string temporaryPath;
    std::FILE* file = openTemporaryBeside(localPath, temporaryPath);
    if (!file) {
        // The server still answers for the transfer it began; that answer is read here.
        channel.connection.reset();
        channel.listener.close();
        readReply();
        replyCode_ = kStatusNoDataConnection;
        return false;
    }
    bool whole = moveData(channel, [this, file](platform::TcpConnection& connection) {
        return receiveIntoFile(connection, file);
    });
    whole = std::fclose(file) == 0 && whole;
    readReply();
    std::error_code ignored;
    if (!whole || !transferCompleted()) {
        std::filesystem::remove(temporaryPath, ignored);
        return false;
    }
    std::filesystem::rename(temporaryPath, localPath, ignored);
    if (ignored) {
        std::filesystem::remove(temporaryPath, ignored);
        return false;
    }
    return true;
}

bool CFtpClient::store(const std::string& localPath, const std::string& remotePath)
{
    uploadRefusal_ = platform::LocalFileRefusal::None;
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
    DataChannel channel;
    if (!openTransfer(channel, "STOR " + remotePath, transferType_)) {
        std::fclose(file);
        return false;
    }
    moveData(channel, [this, file](platform::TcpConnection& connection) {
        sendFile(connection, file);
        return true;
    });
    std::fclose(file);
    readReply();
    return transferCompleted();
}
