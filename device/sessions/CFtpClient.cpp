#include "device/sessions/CFtpClient.h"

#include "device/sessions/FtpCommands.h"
#include "device/sessions/FtpSocketErrors.h"
#include "device/shell/net/HostResolution.h"
#include "platform/Resolver.h"
#include "platform/WinsockErrors.h"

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
// How often a wait for the server's data connection looks for a cancel.
constexpr auto kCancelCheck = std::chrono::milliseconds(100);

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

CFtpClient::~CFtpClient() = default;

bool CFtpClient::sendCommand(const std::string& command)
{
    if (!control_) {
        tell_(kSocketNotInitialized);
        return true;
    }
    if (!session_) {
        tell_(kNoSession);
        return true;
    }
    return control_->send(ftpCommandLine(command));
}

std::string CFtpClient::readReply()
{
    if (!control_) {
        tell_(kSocketNotInitialized);
        return kNoConnection;
    }
    if (!session_) {
        tell_(kNoSession);
        return kNoConnection;
    }
    FtpReplyReader reader;
    const auto deadline = replyDeadline();
    for (;;) {
        const std::size_t taken = reader.feed(received_.data(), received_.size());
        received_.erase(0, taken);
        if (reader.state() != FtpReplyReader::State::Reading)
            break;
        char piece[kControlPiece];
        const long count = control_->receive(piece, sizeof piece, deadline);
        if (count <= 0) {
            if (count < 0 && control_->lastError() == platform::wsa::kTimedOut)
                tell_(ftpSocketErrorText(platform::wsa::kTimedOut));
            break;
        }
        received_.append(piece, static_cast<std::size_t>(count));
    }
    lastReply_ = reader.reply();
    // A reply that did not come whole (closed, too long, timed out) matches no code.
    replyCode_ = reader.state() == FtpReplyReader::State::Complete ? ftpReplyCode(lastReply_) : 0;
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
    received_.clear();
    auto control = std::make_unique<platform::TcpConnection>();
    int error = 0;
    if (!control->create()) {
        replyCode_ = kStatusNoSocket;
        error = control->lastError();
    } else {
        const std::uint32_t address = resolveHost(host);
        if (address == kInvalidAddress)
            error = platform::wsa::kInvalidArgument;
        else if (control->connect(address, static_cast<std::uint16_t>(port), replyBound_))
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
    if (!loggedOn)
        tell_(kAccessNotAllowed);
    return loggedOn;
}

bool CFtpClient::quit()
{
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
        tell_(kCannotDisconnect);
        return false;
    }
    control_.reset();
    session_ = false;
    received_.clear();
    return true;
}

std::string CFtpClient::workingDirectory()
{
    const std::string reply = command("PWD");
    return replyCode_ == 257 ? ftpQuotedPath(reply) : std::string();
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
    const auto local = control_->localAddress();
    if (!local)
        return false;
    switch (listener.open(*local, kDataBacklog)) {
    case platform::DataListener::Failure::None:
        break;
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
    command(ftpTypeCommand(transferType_));
    if (!sendCommand(ftpPortCommand(platform::formatDotted(*local), listener.port()))) {
        replyCode_ = kStatusPortRefused;
        listener.close();
        return false;
    }
    readReply();
    if (replyCode_ != 200) {
        replyCode_ = kStatusPortRefused;
        listener.close();
        return false;
    }
    return true;
}

std::unique_ptr<platform::TcpConnection> CFtpClient::acceptData(platform::DataListener& listener)
{
    const auto peer = control_ ? control_->peerAddress() : std::nullopt;
    if (!peer)
        return nullptr;
    const auto deadline = replyDeadline();
    while (!cancelled() && platform::WaitClock::now() < deadline) {
        const auto slice = std::min(deadline, platform::WaitClock::now() + kCancelCheck);
        if (auto data = listener.acceptFrom(*peer, slice))
            return data;
        if (platform::interruptRaised())
            return nullptr;
    }
    return nullptr;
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

void CFtpClient::failDataConnection(platform::DataListener& listener)
{
    listener.close();
    // The server still answers for the transfer it announced; that answer is read here, so the
    // next command's reply is its own.
    readReply();
    replyCode_ = kStatusNoDataConnection;
}

bool CFtpClient::transferAnnounced(platform::DataListener& listener)
{
    if (replyCode_ == 150)
        return true;
    listener.close();
    // Another preliminary answer (125) still ends with a completion reply; it is read, so the
    // next command's reply is its own.
    if (replyCode_ >= 100 && replyCode_ < 200)
        readReply();
    return false;
}

std::unique_ptr<platform::TcpConnection> CFtpClient::openTransfer(platform::DataListener& listener,
                                                                  const std::string& text)
{
    transferred_ = 0;
    cancelRequested_ = false;
    if (!openDataListener(listener))
        return nullptr;
    command(text);
    if (!transferAnnounced(listener))
        return nullptr;
    auto data = acceptData(listener);
    if (!data)
        failDataConnection(listener);
    return data;
}

bool CFtpClient::moveData(std::unique_ptr<platform::TcpConnection>& data, platform::DataListener& listener,
                          const std::function<bool(platform::TcpConnection&)>& move)
{
    setActiveData(data.get());
    const bool whole = move(*data);
    setActiveData(nullptr);
    data.reset();
    listener.close();
    return whole;
}

std::string CFtpClient::list()
{
    platform::DataListener listener;
    auto data = openTransfer(listener, "LIST");
    if (!data)
        return {};
    listing_.clear();
    const bool whole = moveData(data, listener, [this](platform::TcpConnection& connection) {
        return receiveListing(connection, listing_);
    });
    readReply();
    return whole && replyCode_ == 226 ? listing_ : std::string();
}

bool CFtpClient::retrieve(const std::string& remotePath, const std::string& localPath)
{
    platform::DataListener listener;
    auto data = openTransfer(listener, "RETR " + remotePath);
    if (!data)
        return false;
    std::string temporaryPath;
    std::FILE* file = openTemporaryBeside(localPath, temporaryPath);
    if (!file) {
        data.reset();
        failDataConnection(listener);
        return false;
    }
    bool whole = moveData(data, listener, [this, file](platform::TcpConnection& connection) {
        return receiveIntoFile(connection, file);
    });
    whole = std::fclose(file) == 0 && whole;
    readReply();
    std::error_code ignored;
    if (!whole || replyCode_ != 226) {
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
    platform::DataListener listener;
    auto data = openTransfer(listener, "STOR " + remotePath);
    if (!data)
        return false;
    std::FILE* file = std::fopen(localPath.c_str(), "rb");
    if (!file) {
        data.reset();
        failDataConnection(listener);
        return false;
    }
    moveData(data, listener, [this, file](platform::TcpConnection& connection) {
        sendFile(connection, file);
        return true;
    });
    std::fclose(file);
    readReply();
    return replyCode_ == 226;
}
