#include "tests/support/ScriptedFtpServer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr int kPollMs = 20;

// Sends while the server is not stopping: a client that no longer reads must not keep the
// server from ending.
bool sendAll(int fd, const std::string& bytes, const std::atomic<bool>& stopping)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (stopping)
            return false;
        pollfd wait{fd, POLLOUT, 0};
        if (::poll(&wait, 1, kPollMs) <= 0)
            continue;
        const ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// Waits for `fd` to be readable while the server is not stopping.
bool readable(int fd, const std::atomic<bool>& stopping)
{
    while (!stopping) {
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, kPollMs);
        if (ready > 0)
            return true;
        if (ready < 0)
            return false;
    }
    return false;
}

// A TCP socket from the placement's maker, or one of this process's own network namespace.
int makeSocket(const std::function<int()>& maker)
{
    return maker ? maker() : ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// Waits on TLS sockets are bounded by the socket's own time-outs, so that a client that stops
// in the middle of a record cannot hold the server.
void boundWaits(int fd)
{
    timeval bound{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
}

} // namespace

// A connection as the server reads and writes it: plain, or through TLS once that started.
struct ScriptedFtpServer::Stream {
    int fd;
    SSL* ssl = nullptr;

    ~Stream()
    {
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
    }
    bool send(const std::string& bytes, const std::atomic<bool>& stopping) const
    {
        if (!ssl)
            return sendAll(fd, bytes, stopping);
        return bytes.empty() || SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
    }
    bool readable(const std::atomic<bool>& stopping) const
    {
        return (ssl && SSL_pending(ssl) > 0) || ::readable(fd, stopping);
    }
    long receive(char* buffer, std::size_t capacity) const
    {
        if (!ssl)
            return ::recv(fd, buffer, capacity, 0);
        const int count = SSL_read(ssl, buffer, static_cast<int>(capacity));
        return count > 0 ? count : (SSL_get_error(ssl, count) == SSL_ERROR_ZERO_RETURN ? 0 : -1);
    }
};

ScriptedFtpServer::ScriptedFtpServer(Script script, std::string greeting)
    : ScriptedFtpServer(std::move(script), std::move(greeting), Placement())
{
}

ScriptedFtpServer::ScriptedFtpServer(Script script, std::string greeting, Placement placement, TlsSetup tls)
    : script_(std::move(script)), greeting_(std::move(greeting)), placement_(std::move(placement))
{
    useTls(tls);
    start();
}

void ScriptedFtpServer::useTls(const TlsSetup& tls)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context && SSL_CTX_use_certificate_chain_file(context, tls.certificateFile.c_str()) == 1
        && SSL_CTX_use_PrivateKey_file(context, tls.keyFile.c_str(), SSL_FILETYPE_PEM) == 1) {
        static const unsigned char kSessionContext[] = "sondel-scripted-ftp";
        SSL_CTX_set_session_id_context(context, kSessionContext, sizeof kSessionContext - 1);
    } else {
        SSL_CTX_free(context);
        context = nullptr;
    }
    std::lock_guard lock(mutex_);
    SSL_CTX_free(static_cast<SSL_CTX*>(tlsContext_));
    tlsContext_ = context;
}

ScriptedFtpServer::ScriptedFtpServer(Script script, std::string greeting, Placement placement)
    : script_(std::move(script)), greeting_(std::move(greeting)), placement_(std::move(placement))
{
    start();
}

void ScriptedFtpServer::start()
{
    listener_ = makeSocket(placement_.listenerSocket);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = ::inet_addr(placement_.address.c_str());
    socklen_t length = sizeof local;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return;
    port_ = ntohs(local.sin_port);
    thread_ = std::thread([this] { serve(); });
}

ScriptedFtpServer::~ScriptedFtpServer()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (passiveListener_ >= 0)
        ::close(passiveListener_);
    if (listener_ >= 0)
        ::close(listener_);
    SSL_CTX_free(static_cast<SSL_CTX*>(tlsContext_));
}

void* ScriptedFtpServer::acceptTls(int fd)
{
    SSL* ssl = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (!tlsContext_)
            return nullptr;
        ssl = SSL_new(static_cast<SSL_CTX*>(tlsContext_)); // holds the context while it lives
    }
    boundWaits(fd);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
        ERR_clear_error();
        SSL_free(ssl);
        return nullptr;
    }
    return ssl;
}

bool ScriptedFtpServer::hasTls() const
{
    std::lock_guard lock(mutex_);
    return tlsContext_ != nullptr;
}

std::vector<std::string> ScriptedFtpServer::commandsInClear() const
{
    std::lock_guard lock(mutex_);
    return commandsInClear_;
}

std::vector<bool> ScriptedFtpServer::dataResumed() const
{
    std::lock_guard lock(mutex_);
    return dataResumed_;
}

std::vector<std::string> ScriptedFtpServer::commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

std::string ScriptedFtpServer::stored() const
{
    std::lock_guard lock(mutex_);
    return stored_;
}

void ScriptedFtpServer::serve()
{
    // OpenSSL writes with write(2): a client that has gone must not end the test program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (readable(listener_, stopping_)) {
        const int control = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (control < 0)
            continue;
        serveConnection(control);
        ::close(control);
    }
}

void ScriptedFtpServer::serveConnection(int control)
{
    Stream stream{control};
    protectData_ = false;
    if (!sendAll(control, greeting_, stopping_))
        return;
    std::string pending;
    for (;;) {
        const std::size_t end = pending.find("\r\n");
        if (end == std::string::npos) {
            if (!stream.readable(stopping_))
                return;
            char piece[512];
            const long count = stream.receive(piece, sizeof piece);
            if (count <= 0)
                return;
            pending.append(piece, static_cast<std::size_t>(count));
            continue;
        }
        const std::string command = pending.substr(0, end);
        pending.erase(0, end + 2);
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(command);
            if (!stream.ssl)
                commandsInClear_.push_back(command);
        }
        if (command.rfind("PORT ", 0) == 0) {
            unsigned a = 0, b = 0, c = 0, d = 0, p1 = 0, p2 = 0;
            if (std::sscanf(command.c_str() + 5, "%u,%u,%u,%u,%u,%u", &a, &b, &c, &d, &p1, &p2) == 6) {
                dataAddress_ = htonl((a << 24) | (b << 16) | (c << 8) | d);
                dataPort_ = static_cast<std::uint16_t>(p1 * 256 + p2);
            }
        }
        Answer answer = script_(command);
        if (answer.passive)
            answer.reply = openPassive(answer);
        if (!answer.reply.empty() && !stream.send(answer.reply, stopping_))
            return;
        if (answer.hangUp)
            return;
        if (!stream.ssl && command == "AUTH TLS" && answer.reply.rfind("234", 0) == 0 && hasTls()) {
            // Bytes the client sent in the clear after AUTH would be taken as protected: none may be.
            if (!pending.empty())
                return;
            stream.ssl = static_cast<SSL*>(acceptTls(control));
            if (!stream.ssl)
                return;
        }
        if (stream.ssl && command.rfind("PROT ", 0) == 0 && answer.reply.rfind("200", 0) == 0)
            protectData_ = command == "PROT P" && !answer.dataInClear;
        if (answer.data != Answer::Data::None) {
            runData(answer);
            if (!answer.afterData.empty() && !stream.send(answer.afterData, stopping_))
                return;
        }
    }
}

std::string ScriptedFtpServer::openPassive(const Answer& answer)
{
    if (passiveListener_ >= 0)
        ::close(passiveListener_);
    passiveListener_ = makeSocket(placement_.dataSocket);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = ::inet_addr(placement_.address.c_str());
    socklen_t length = sizeof local;
    if (passiveListener_ < 0 || ::bind(passiveListener_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || ::listen(passiveListener_, 1) != 0
        || ::getsockname(passiveListener_, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return "425 no passive listener\r\n";
    const unsigned port = ntohs(local.sin_port);
    std::string address = answer.passiveAddress.empty() ? placement_.address : answer.passiveAddress;
    for (char& c : address) {
        if (c == '.')
            c = ',';
    }
    const std::string pasv = address + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
    std::string reply = answer.reply;
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{port}", std::to_string(port)},
                                     std::pair<std::string, std::string>{"{pasv}", pasv}}) {
        for (std::size_t at = reply.find(key); at != std::string::npos; at = reply.find(key))
            reply.replace(at, key.size(), value);
    }
    return reply;
}

// The data connection: the client's on the passive listener, else one made to the PORT address.
int ScriptedFtpServer::connectData(const Answer& answer)
{
    if (passiveListener_ >= 0) {
        const int listener = passiveListener_;
        passiveListener_ = -1;
        int data = -1;
        pollfd wait{listener, POLLIN, 0};
        for (int round = 0; round < 5000 / kPollMs && !stopping_ && data < 0; ++round) {
            if (::poll(&wait, 1, kPollMs) > 0)
                data = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
        ::close(listener);
        return data;
    }
    const int data = makeSocket(placement_.dataSocket);
    if (data >= 0 && !answer.dataFrom.empty()) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = ::inet_addr(answer.dataFrom.c_str());
        ::bind(data, reinterpret_cast<const sockaddr*>(&source), sizeof source);
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = dataAddress_;
    target.sin_port = htons(dataPort_);
    if (data < 0 || ::connect(data, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        if (data >= 0)
            ::close(data);
        return -1;
    }
    return data;
}

bool ScriptedFtpServer::runData(const Answer& answer)
{
    const int data = connectData(answer);
    if (data < 0)
        return false;
    bool whole = true;
    {
        Stream stream{data};
        if (protectData_) {
            stream.ssl = static_cast<SSL*>(acceptTls(data));
            std::lock_guard lock(mutex_);
            dataResumed_.push_back(stream.ssl && SSL_session_reused(stream.ssl) == 1);
        }
        if (protectData_ && !stream.ssl) {
            whole = false;
        } else if (answer.data == Answer::Data::Send) {
            const std::string bytes = answer.bytes.substr(0, answer.stopAfter);
            whole = stream.send(bytes, stopping_);
            // Silent until the client gives up on the transfer.
            char ignored[256];
            while (answer.stall && stream.readable(stopping_) && stream.receive(ignored, sizeof ignored) > 0) {
            }
        } else {
            std::string received;
            char piece[65536];
            while (stream.readable(stopping_)) {
                const long count = stream.receive(piece, sizeof piece);
                if (count <= 0)
                    break;
                received.append(piece, static_cast<std::size_t>(count));
            }
            std::lock_guard lock(mutex_);
            stored_ = received;
        }
    }
    ::close(data);
    return whole;
}

std::string FtpTestFiles::listingLine(const std::string& name, std::size_t size, bool folder)
{
    char line[128];
    std::snprintf(line, sizeof line, "%s    1 ftp      ftp      %8zu Mar 14 09:26 ", folder ? "drwxr-xr-x" : "-rw-r--r--",
                  size);
    // The name as bytes: a NUL in it is sent as the server would.
    return line + name + "\r\n";
}

ScriptedFtpServer::Answer FtpTestFiles::anyLogon(const std::string& command, bool tls)
{
    if (command == "PWD")
        return {"257 \"/\"\r\n"};
    if (command.rfind("USER", 0) == 0)
        return {"230 in\r\n"};
    if (command == "AUTH TLS")
        return {tls ? "234 go ahead\r\n" : "502 no TLS here\r\n"};
    return {"200 ok\r\n"};
}

ScriptedFtpServer::Script FtpTestFiles::script()
{
    return [this](const std::string& command) -> ScriptedFtpServer::Answer {
        using Answer = ScriptedFtpServer::Answer;
        const std::size_t blank = command.find(' ');
        const std::string verb = command.substr(0, blank);
        const std::string argument = blank == std::string::npos ? std::string() : command.substr(blank + 1);
        const auto pathOf = [this](const std::string& name) {
            if (!name.empty() && name.front() == '/')
                return name;
            return current == "/" ? "/" + name : current + "/" + name;
        };
        if (verb == "USER")
            return {"331 password please\r\n"};
        if (verb == "PASS")
            return {"230 logged on\r\n"};
        if (verb == "PWD")
            return {"257 \"" + current + "\" is the current folder\r\n"};
        if (verb == "CWD") {
            const std::string path = argument == ".." ? "/" : pathOf(argument);
            if (!folders.contains(path))
                return {"550 no such folder\r\n"};
            current = path;
            return {"250 ok\r\n"};
        }
        if (verb == "TYPE")
            return {"200 ok\r\n"};
        if (verb == "PORT")
            return {portAllowed ? "200 ok\r\n" : "500 PORT not allowed\r\n"};
        if (verb == "EPSV" || verb == "PASV") {
            if (!(verb == "EPSV" ? epsvAllowed : pasvAllowed))
                return {"500 unknown command\r\n"};
            Answer passive(verb == "EPSV" ? "229 Entering Extended Passive Mode (|||{port}|)\r\n"
                                          : "227 Entering Passive Mode ({pasv})\r\n");
            passive.passive = true;
            return passive;
        }
        if (verb == "LIST") {
            std::string listing;
            const std::string prefix = current == "/" ? "/" : current + "/";
            for (const std::string& folder : folders) {
                if (folder.size() > prefix.size() && folder.rfind(prefix, 0) == 0
                    && folder.find('/', prefix.size()) == std::string::npos)
                    listing += listingLine(folder.substr(prefix.size()), 512, true);
            }
            for (const auto& [path, content] : files) {
                if (path.rfind(prefix, 0) == 0 && path.find('/', prefix.size()) == std::string::npos)
                    listing += listingLine(path.substr(prefix.size()), content.size(), false);
            }
            return {announce, Answer::Data::Send, listing, SIZE_MAX, complete};
        }
        if (verb == "RETR") {
            const auto found = files.find(pathOf(argument));
            const std::uint64_t from = std::exchange(restAt, 0);
            if (found == files.end())
                return {"550 no such file\r\n"};
            const std::string bytes = from < found->second.size() ? found->second.substr(from) : std::string();
            if (cutAfter < bytes.size())
                return {announce, Answer::Data::Send, bytes, cutAfter, "426 Connection closed; transfer aborted\r\n"};
            return {announce, Answer::Data::Send, bytes, SIZE_MAX, complete};
        }
        if (tls && verb == "AUTH")
            return {argument == "TLS" ? "234 Proceed with negotiation.\r\n" : "504 unknown\r\n"};
        if (tls && (verb == "PBSZ" || verb == "PROT"))
            return {"200 ok\r\n"};
        if (sizeAndTime && (verb == "SIZE" || verb == "MDTM")) {
            const auto found = files.find(pathOf(argument));
            if (found == files.end())
                return {"550 no such file\r\n"};
            return {"213 " + (verb == "SIZE" ? std::to_string(found->second.size()) : modified) + "\r\n"};
        }
        if (verb == "REST") {
            if (restReply.rfind("350", 0) == 0)
                restAt = std::stoull(argument);
            return {restReply};
        }
        if (verb == "STOR")
            return {announce, Answer::Data::Receive, {}, SIZE_MAX, complete};
        if (verb == "QUIT")
            return {"221 bye\r\n"};
        return {"502 not here\r\n"};
    };
}
