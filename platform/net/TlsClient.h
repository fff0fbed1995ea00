#pragma once

#include "platform/base/PollDeadline.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

// OpenSSL's own types, named here so that its headers stay in the one file that uses them.
struct ssl_st;
struct ssl_ctx_st;
struct ssl_session_st;

// TLS for the client side of stream connections, from OpenSSL: one TlsClientContext per session
// with a server (its settings and the TLS session that later connections resume), one TlsLink
// per protected connection. TcpConnection::startTls puts a link over its socket.
namespace platform {

// The server's certificate as the user is shown it.
struct TlsCertificate {
    std::string sha256;    // upper-case hexadecimal pairs joined by ":"
    std::string subject;   // one line, RFC 2253 order
    std::string issuer;
    std::string notBefore; // "Jan  1 00:00:00 2027 GMT"
    std::string notAfter;
};

// How the certificate chain and the name fared against the system's CAs.
enum class TlsVerification { Verified, SelfSigned, UnknownIssuer, WrongName, Expired, NotYetValid, Other };

struct TlsHandshake {
    bool ok = false;
    std::string failure;     // why the handshake did not complete (for the status line)
    TlsVerification verification = TlsVerification::Other;
    std::string verifyError; // OpenSSL's words for what the verification found
    bool hasCertificate = false;
    TlsCertificate certificate;
    std::string version;     // "TLSv1.3"
    bool resumed = false;    // the context's session was taken up again
};

class TlsClientContext {
public:
    // nullptr when OpenSSL cannot make a context (no memory, a broken installation).
    static std::unique_ptr<TlsClientContext> create();
    ~TlsClientContext();
    TlsClientContext(const TlsClientContext&) = delete;
    TlsClientContext& operator=(const TlsClientContext&) = delete;

    // Tests trust their own CA instead of the system's.
    bool trustOnlyForTests(const std::string& caFile);

private:
    friend class TlsLink;
    TlsClientContext() = default;
    static int keepSession(::ssl_st* ssl, ::ssl_session_st* session);

    ::ssl_ctx_st* context_ = nullptr;
    // The newest sessions the server gave on the connections of this context, each held with a
    // reference of its own. Under TLS 1.3 a session is taken up once only, and a server hands out
    // new ones on every connection, so several are kept and the newest that can still be resumed
    // is offered.
    std::deque<::ssl_session_st*> sessions_;
};

// TLS over one connected socket that the caller keeps open for the link's lifetime. The socket is
// switched to non-blocking use, so that every wait is a poll with a deadline that the thread's
// interrupt (Interrupt.h) and a shutdown from another thread end.
class TlsLink {
public:
    // How the link relates to the context's sessions: `Source` starts them (the control
    // connection); `Resume` offers the newest kept one (a data connection, whose end without
    // close_notify is an end, not a break). Both keep what the server gives.
    enum class Role { Source, Resume };

    // `context` must outlive the link: the sessions the server gives on it are kept there.
    TlsLink(TlsClientContext& context, int fd, Role role);
    ~TlsLink();
    TlsLink(const TlsLink&) = delete;
    TlsLink& operator=(const TlsLink&) = delete;

    // Handshake with the server named `host` (a DNS name or an address literal), whose
    // certificate is checked against that name. The result tells how verification went; a
    // certificate that fails it still completes the handshake, so that the caller can decide.
    TlsHandshake handshake(const std::string& host, WaitClock::time_point deadline);

    // The count written (all of `bytes`), or -1 with `error` set.
    bool write(std::string_view bytes, WaitClock::time_point deadline, int& error);
    // Like TcpConnection::receive: count, 0 at the end of the data, -1 with `error` set.
    long read(char* buffer, std::size_t capacity, WaitClock::time_point deadline, int& error);
    // Takes in what the server sent meanwhile (new sessions after the handshake), then tells it
    // that nothing more comes (close_notify), without waiting for its answer.
    void closeNotify();

private:
    // Waits for what OpenSSL asked for after `result`; false (with `error`) when that fails or
    // the call failed for good.
    bool waitAfter(int result, WaitClock::time_point deadline, int& error);

    ::ssl_st* ssl_ = nullptr;
    int fd_;
    bool closed_ = false;
};

} // namespace platform
