/*
 * Runs the client side of TLS over a non-blocking socket through OpenSSL. Handshake, write and
 * read share one pattern: try the OpenSSL call, let waitAfter poll for the direction it asked for,
 * then try again until it succeeds, fails, times out or is interrupted. Bytes reach the socket
 * through a small BIO of its own, whose retry flags are what turn a full or empty socket into such
 * a wait. Links of one context share its deque of sessions: OpenSSL's callback fills it during
 * their calls, and a link with the Resume role offers the newest usable one before its handshake.
 */
#include "platform/net/TlsClient.h"

#include "platform/base/WinsockErrors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace platform {

namespace {

// What OpenSSL's error queue says about the last failure, in its own words; the queue is emptied.
std::string takeOpenSslError()
{
    std::string text;
    // The queue gives its oldest entry first, so the text comes from the first error recorded;
    // later entries are only drained.
    while (const unsigned long code = ERR_get_error()) {
        if (text.empty()) {
            char buffer[256];
            ERR_error_string_n(code, buffer, sizeof buffer);
            // "error:0A00010B:SSL routines::wrong version number": the reason is what a user reads.
            text = buffer;
            // Cuts after the last colon, so the example above becomes "wrong version number"; a
            // text with no colon is kept whole.
            if (const std::size_t colon = text.rfind(':'); colon != std::string::npos)
                text.erase(0, colon + 1);
        }
    }
    return text;
}

// Runs one of OpenSSL's print functions against a memory BIO and returns what it wrote; empty when
// no BIO can be made.
std::string printed(const std::function<void(BIO*)>& print)
{
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio)
        return {};
    print(bio);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The pointer leads into the BIO's own memory, so the text must be copied before the BIO is
    // freed.
    std::string text(data, length > 0 ? static_cast<std::size_t>(length) : 0);
    BIO_free(bio);
    return text;
}

TlsCertificate describe(X509* certificate)
{
    TlsCertificate shown;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // When the digest fails, the fingerprint stays empty and the other fields are still filled.
    if (X509_digest(certificate, EVP_sha256(), digest.data(), &length) == 1) {
        char pair[4];
        for (unsigned int i = 0; i < length; ++i) {
            // Two digits and the terminator fit in the buffer; the bytes 0x0A, 0xFF come out as
            // "0A:FF".
            std::snprintf(pair, sizeof pair, "%02X", digest[i]);
            if (i > 0)
                shown.sha256 += ':';
            shown.sha256 += pair;
        }
    }
    shown.subject = printed([&](BIO* bio) { X509_NAME_print_ex(bio, X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253); });
    shown.issuer = printed([&](BIO* bio) { X509_NAME_print_ex(bio, X509_get_issuer_name(certificate), 0, XN_FLAG_RFC2253); });
    shown.notBefore = printed([&](BIO* bio) { ASN1_TIME_print(bio, X509_get0_notBefore(certificate)); });
    shown.notAfter = printed([&](BIO* bio) { ASN1_TIME_print(bio, X509_get0_notAfter(certificate)); });
    return shown;
}

// Folds OpenSSL's verification codes into the few cases a user is told apart; a code not listed
// becomes Other, never Verified.
TlsVerification verificationOf(long result)
{
    switch (result) {
    case X509_V_OK:
        return TlsVerification::Verified;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return TlsVerification::SelfSigned;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return TlsVerification::UnknownIssuer;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return TlsVerification::WrongName;
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return TlsVerification::Expired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return TlsVerification::NotYetValid;
    default:
        return TlsVerification::Other;
    }
}

// OpenSSL's own socket BIO writes with write(2), which ends the program with SIGPIPE when the
// server has gone; this one sends with MSG_NOSIGNAL and is otherwise the same.
int descriptorOf(BIO* bio)
{
    // The descriptor itself is stored in the data pointer, not the address of one, so there is
    // nothing to allocate or free.
    return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

// Must be asked right after the failed socket call, before anything else can change errno. An
// interrupted call counts as one to repeat.
bool wouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

int socketWrite(BIO* bio, const char* data, int length)
{
    BIO_clear_retry_flags(bio);
    const ssize_t sent = ::send(descriptorOf(bio), data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
    // Without the retry flag SSL_get_error would report a broken connection instead of
    // SSL_ERROR_WANT_WRITE, and waitAfter would give up rather than poll.
    if (sent < 0 && wouldBlock())
        BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

int socketRead(BIO* bio, char* data, int length)
{
    BIO_clear_retry_flags(bio);
    const ssize_t received = ::recv(descriptorOf(bio), data, static_cast<std::size_t>(length), 0);
    // A result of 0, the peer's end of the stream, sets no flag, so OpenSSL takes it as the end
    // and not as a reason to wait.
    if (received < 0 && wouldBlock())
        BIO_set_retry_read(bio);
    return static_cast<int>(received);
}

long socketControl(BIO*, int command, long, void*)
{
    // Nothing is buffered here, so a flush has already happened; OpenSSL flushes during the
    // handshake and would take 0 for a failure.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int socketCreate(BIO* bio)
{
    // OpenSSL refuses to read or write through a BIO that is not marked as initialised.
    BIO_set_init(bio, 1);
    return 1;
}

BIO* socketBio(int fd)
{
    // The method table is made once, on first use, and shared by every link for the life of the
    // program. If making it fails, the null stays and each later call returns nullptr.
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "sondel socket");
        if (made) {
            BIO_meth_set_write(made, socketWrite);
            BIO_meth_set_read(made, socketRead);
            BIO_meth_set_ctrl(made, socketControl);
            BIO_meth_set_create(made, socketCreate);
        }
        return made;
    }();
    BIO* bio = method ? BIO_new(method) : nullptr;
    if (bio)
        BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
    return bio;
}

bool isAddressLiteral(const std::string& host)
{
    unsigned char bytes[16];
    return ::inet_pton(AF_INET, host.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

} // namespace

std::unique_ptr<TlsClientContext> TlsClientContext::create()
{
    std::unique_ptr<TlsClientContext> made(new TlsClientContext());
    made->context_ = SSL_CTX_new(TLS_client_method());
    if (!made->context_)
        return nullptr;
    SSL_CTX* context = made->context_;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(context);
    // The chain and the name are checked in the handshake, but its result is judged by the
    // caller, who may ask the user; a handshake is never ended by OpenSSL for it.
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    // Client caching must be on for the new-session callback to run; the internal store is off
    // because sessions_ keeps them instead.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(context, &TlsClientContext::keepSession);
    // keepSession is static and finds its object through this pointer, which stays valid because
    // the object lives on the heap and is never moved.
    SSL_CTX_set_app_data(context, made.get());
    return made;
}

namespace {

// The most sessions a context holds; when a ninth arrives, the oldest is released.
constexpr std::size_t kKeptSessions = 8;

} // namespace

TlsClientContext::~TlsClientContext()
{
    // Each entry holds the reference keepSession took over. The context may still be null here,
    // when create() failed, and SSL_CTX_free accepts that.
    for (SSL_SESSION* session : sessions_)
        SSL_SESSION_free(session);
    SSL_CTX_free(context_);
}

bool TlsClientContext::trustOnlyForTests(const std::string& caFile)
{
    X509_STORE* store = X509_STORE_new();
    if (!store)
        return false;
    // The context takes ownership of the new store and drops the one with the system's CAs, so the
    // store is not freed here, even when loading the file fails.
    SSL_CTX_set_cert_store(context_, store);
    return SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr) == 1;
}

// OpenSSL calls this from within a link's handshake, read or closing whenever the server gives a
// session. Returning 1 keeps the reference passed in; 0 leaves it to OpenSSL to release.
int TlsClientContext::keepSession(SSL* ssl, SSL_SESSION* session)
{
    auto* self = static_cast<TlsClientContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (!self)
        return 0;
    self->sessions_.push_back(session);
    if (self->sessions_.size() > kKeptSessions) {
        SSL_SESSION_free(self->sessions_.front());
        self->sessions_.pop_front();
    }
    return 1; // the reference is ours now
}

TlsLink::TlsLink(TlsClientContext& context, int fd, Role role) : fd_(fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ssl_ = SSL_new(context.context_);
    BIO* bio = ssl_ ? socketBio(fd) : nullptr;
    // A null ssl_ marks a link that could not be set up; handshake() reports it and closeNotify()
    // does nothing.
    if (!bio) {
        SSL_free(ssl_);
        ssl_ = nullptr;
        return;
    }
    // One BIO serves both directions, and the link's SSL object now owns it. Freeing it leaves the
    // descriptor open, since the BIO has no destroy step.
    SSL_set_bio(ssl_, bio, bio);
    if (role == Role::Resume) {
        // A data connection that ends without close_notify still ends: its completeness is the
        // protected control connection's completion reply, and the size check's. The control
        // connection itself keeps treating a bare end as a break.
        SSL_set_options(ssl_, SSL_OP_IGNORE_UNEXPECTED_EOF);
        // Sessions already taken up (TLS 1.3) are passed over and let go.
        auto& kept = context.sessions_;
        // The newest session is at the back. With A, B, C kept and C already used, C is released
        // and B is offered; B stays in the deque, as SSL_set_session takes a reference of its own.
        while (!kept.empty() && SSL_SESSION_is_resumable(kept.back()) != 1) {
            SSL_SESSION_free(kept.back());
            kept.pop_back();
        }
        if (!kept.empty())
            SSL_set_session(ssl_, kept.back());
    }
}

TlsLink::~TlsLink()
{
    SSL_free(ssl_);
}

// `result` must come from the OpenSSL call just made on this link, with errno set to 0 before it.
// True means the same call should be tried again, not that it succeeded.
bool TlsLink::waitAfter(int result, WaitClock::time_point deadline, int& error)
{
    short events = 0;
    // The direction is OpenSSL's choice, not the caller's: a read may have to wait for room to
    // send, and a write for incoming data.
    switch (SSL_get_error(ssl_, result)) {
    case SSL_ERROR_WANT_READ:
        events = POLLIN;
        break;
    case SSL_ERROR_WANT_WRITE:
        events = POLLOUT;
        break;
    case SSL_ERROR_SYSCALL:
        // An errno still at 0 means that no system call failed and the peer simply ended the
        // stream, which is reported as a reset.
        error = errno != 0 ? winsockErrorFromErrno(errno) : wsa::kConnectionReset;
        return false;
    default:
        error = wsa::kConnectionAborted;
        return false;
    }
    for (;;) {
        switch (waitForEvents(fd_, events, deadline)) {
        case WaitResult::Ready:
            return true;
        case WaitResult::TimedOut:
            // With no deadline a time-out is only the end of one poll, so the wait starts over.
            if (deadline == kNoDeadline)
                continue;
            error = wsa::kTimedOut;
            return false;
        case WaitResult::Interrupted:
            error = wsa::kInterrupted;
            return false;
        case WaitResult::Failed:
            error = winsockErrorFromErrno(errno);
            return false;
        }
    }
}

TlsHandshake TlsLink::handshake(const std::string& host, WaitClock::time_point deadline)
{
    TlsHandshake result;
    if (!ssl_) {
        result.failure = "TLS could not be set up";
        return result;
    }
    // SSL_get_error also looks at this thread's error queue, so an entry left by earlier work
    // would make a mere wait look like a failure.
    ERR_clear_error();
    // Without the name to check, a certificate for any other name would verify.
    const bool named = isAddressLiteral(host)
                           ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str()) == 1
                           : SSL_set_tlsext_host_name(ssl_, host.c_str()) == 1 && SSL_set1_host(ssl_, host.c_str()) == 1;
    if (!named) {
        ERR_clear_error();
        result.failure = "TLS could not be set up";
        return result;
    }
    for (;;) {
        errno = 0;
        const int done = SSL_connect(ssl_);
        if (done == 1)
            break;
        int error = 0;
        if (!waitAfter(done, deadline, error)) {
            // Taken for every failure, so the queue is empty afterwards even when a time-out or
            // interrupt decides the text.
            const std::string why = takeOpenSslError();
            if (error == wsa::kTimedOut)
                result.failure = "the TLS handshake did not complete in time";
            else if (error == wsa::kInterrupted)
                result.failure = "stopped";
            else if (!why.empty())
                result.failure = "the TLS handshake failed: " + why;
            else
                result.failure = "the server broke off the TLS handshake";
            return result;
        }
    }
    result.ok = true;
    result.version = SSL_get_version(ssl_);
    result.resumed = SSL_session_reused(ssl_) == 1;
    // For a resumed session the result and the certificate are those remembered from the original
    // handshake.
    const long verified = SSL_get_verify_result(ssl_);
    result.verification = verificationOf(verified);
    result.verifyError = X509_verify_cert_error_string(verified);
    if (X509* certificate = SSL_get1_peer_certificate(ssl_)) {
        result.hasCertificate = true;
        result.certificate = describe(certificate);
        X509_free(certificate);
    } else {
        // OpenSSL reports X509_V_OK when there was no certificate to check, so the Verified set
        // above has to be replaced.
        result.verification = TlsVerification::Other;
        result.verifyError = "the server sent no certificate";
    }
    return result;
}

// Needs a completed handshake. Empty input succeeds without a call to OpenSSL.
bool TlsLink::write(std::string_view bytes, WaitClock::time_point deadline, int& error)
{
    while (!bytes.empty()) {
        errno = 0;
        // SSL_write takes an int length, so at most 1 GiB goes in per call; 3 GiB takes three
        // rounds. After a wait the call must be repeated with the same data, which holds because
        // `bytes` moves on only after a success.
        const int written = SSL_write(ssl_, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30)));
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (!waitAfter(written, deadline, error)) {
            // The text is dropped; the call is there to empty the queue for the thread's next
            // OpenSSL call.
            takeOpenSslError();
            return false;
        }
    }
    return true;
}

long TlsLink::read(char* buffer, std::size_t capacity, WaitClock::time_point deadline, int& error)
{
    for (;;) {
        errno = 0;
        const int count = SSL_read(ssl_, buffer, static_cast<int>(std::min<std::size_t>(capacity, 1 << 30)));
        if (count > 0)
            return count;
        // The peer's orderly end has to be caught before waitAfter, which would report it as an
        // aborted connection. Under the Resume role a bare end of the stream arrives here too.
        if (SSL_get_error(ssl_, count) == SSL_ERROR_ZERO_RETURN)
            return 0;
        if (!waitAfter(count, deadline, error)) {
            takeOpenSslError();
            return -1;
        }
    }
}

void TlsLink::closeNotify()
{
    if (closed_ || !ssl_)
        return;
    // Set before the work, so a second call sends nothing more.
    closed_ = true;
    // A link that only wrote (an upload) has not read the sessions the server sent after the
    // handshake: what is there is taken in, nothing is waited for.
    char ignored[256];
    // Reading is what makes OpenSSL process those messages and call keepSession. Application data
    // still coming in is thrown away; the loop stops once the non-blocking socket has nothing
    // more.
    while (SSL_read(ssl_, ignored, sizeof ignored) > 0) {
    }
    ERR_clear_error();
    // One try: a server that is gone or slow is not waited for.
    SSL_shutdown(ssl_);
    // The queue belongs to the thread, not the link, so a failed goodbye must not be left for
    // another link to find.
    ERR_clear_error();
}

} // namespace platform
