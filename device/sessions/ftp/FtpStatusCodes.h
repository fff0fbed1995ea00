#pragma once

// Written to the client's reply code instead of a server's code when a step failed on this side.
// They lie above every code a server can send, so a later test for a reply code fails on them.
struct FtpStatus {
    static constexpr int kNoLocalPort = 5000;
    static constexpr int kNoSocket = 5001;
    static constexpr int kNoListen = 5002;
    static constexpr int kPortRefused = 5003;
    static constexpr int kNoDataConnection = 5004;
    // A command argument held CR, LF or NUL; nothing was sent.
    static constexpr int kUnsafeArgument = 5005;
    // Neither EPSV nor PASV gave a port to connect to.
    static constexpr int kPassiveRefused = 5006;
    // The data connection's TLS handshake failed, or it showed another certificate than the
    // control connection's.
    static constexpr int kDataTlsFailed = 5007;
    // The downloaded file's size is not the size the server gave for it.
    static constexpr int kSizeMismatch = 5008;
};
