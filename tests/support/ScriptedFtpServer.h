#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// An FTP server on loopback that answers each command from a script, for tests of the client and
// the browser: the real protocol on real sockets, with answers no real server would give. Data
// connections go to the address and port of the last PORT command, as in active mode, unless the
// script answered the last EPSV or PASV with `passive`: then the server listens and the client
// connects.
class ScriptedFtpServer {
public:
    // Where the server sits: loopback unless a lab test puts its listener and its data
    // connections on lab hosts, each socket made by the test in that host's network namespace.
    struct Placement {
        std::string address = "127.0.0.1"; // the control listener's
        std::function<int()> listenerSocket; // unset: a socket of this process's namespace
        std::function<int()> dataSocket;     // unset: a socket of this process's namespace
    };
    struct Answer {
        enum class Data { None, Send, Receive };
        Answer() = default;
        Answer(std::string reply) : reply(std::move(reply)) {} // NOLINT: a reply alone is an answer
        Answer(std::string reply, Data data, std::string bytes, std::size_t stopAfter, std::string afterData,
               std::string dataFrom = {})
            : reply(std::move(reply)), data(data), bytes(std::move(bytes)), stopAfter(stopAfter),
              afterData(std::move(afterData)), dataFrom(std::move(dataFrom))
        {
        }

        std::string reply; // sent at once, CR LF included; empty sends nothing
        Data data = Data::None;
        std::string bytes;               // Send: what the data connection carries
        std::size_t stopAfter = SIZE_MAX; // Send: hang up the data connection after this many bytes
        std::string afterData;           // sent once the data connection is closed
        std::string dataFrom;            // the data connection's own address ("127.0.0.2"); empty: any
        bool stall = false;              // Send: keep the data connection open after the bytes, silent
        bool hangUp = false;             // close the control connection after the reply
        bool dataInClear = false;        // to PROT P: agree, yet keep the data connections plain
        // Listen for the next data connection; "{port}" in the reply becomes its port and
        // "{pasv}" the address and port as PASV writes them (h1,h2,h3,h4,p1,p2).
        bool passive = false;
        std::string passiveAddress; // the address "{pasv}" names; empty: the listener's own
    };
    using Script = std::function<Answer(const std::string& command)>;
    // With a certificate the server speaks TLS: a reply to AUTH TLS that begins with 234 starts
    // it on the control connection, and a 200 to PROT P on every data connection after it.
    struct TlsSetup {
        std::string certificateFile;
        std::string keyFile;
    };

    explicit ScriptedFtpServer(Script script, std::string greeting = "220 sondel test server\r\n");
    ScriptedFtpServer(Script script, std::string greeting, Placement placement);
    ScriptedFtpServer(Script script, std::string greeting, Placement placement, TlsSetup tls);
    ~ScriptedFtpServer();
    ScriptedFtpServer(const ScriptedFtpServer&) = delete;
    ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // The certificate of the next TLS connections: the same server, on the same port, shows
    // another one from now on.
    void useTls(const TlsSetup& tls);
    // The command lines received so far, without their CR LF.
    std::vector<std::string> commands() const;
    // The bytes of the last upload.
    std::string stored() const;
    // The commands that came before TLS protected the control connection.
    std::vector<std::string> commandsInClear() const;
    // For each protected data connection, whether it took up a TLS session of the control
    // connection's.
    std::vector<bool> dataResumed() const;

private:
    struct Stream;
    void start();
    void serve();
    void serveConnection(int control);
    bool runData(const Answer& answer);
    // TLS as the server on `fd`; nullptr when the handshake fails.
    void* acceptTls(int fd);
    bool hasTls() const;
    int connectData(const Answer& answer);
    std::string openPassive(const Answer& answer);

    Script script_;
    std::string greeting_;
    Placement placement_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::vector<std::string> commandsInClear_;
    std::vector<bool> dataResumed_;
    std::string stored_;
    void* tlsContext_ = nullptr; // SSL_CTX
    bool protectData_ = false;
    std::uint32_t dataAddress_ = 0; // network byte order
    std::uint16_t dataPort_ = 0;
    int passiveListener_ = -1; // open from a passive answer until the data connection came
    std::thread thread_;
};

// A small well-behaved server over files kept in memory: any user with any password, PWD, CWD,
// TYPE, PORT, LIST, RETR, STOR and QUIT. Paths are "/" and "/<folder>".
struct FtpTestFiles {
    std::set<std::string> folders{"/"};
    std::map<std::string, std::string> files; // full path -> content
    std::string current = "/";
    bool portAllowed = true; // false: PORT is refused with 500
    bool epsvAllowed = true; // false: EPSV is unknown (500)
    bool pasvAllowed = true; // false: PASV is unknown (500)
    std::string announce = "150 here it comes\r\n"; // what opens every transfer
    std::string complete = "226 done\r\n";          // what ends every transfer
    bool tls = false;        // AUTH TLS, PBSZ and PROT are taken (the server needs a TlsSetup)
    bool sizeAndTime = false; // SIZE and MDTM answer; else they are unknown (502)
    std::string modified = "20270104120000"; // what MDTM says of every file
    std::string restReply = "350 Restarting\r\n"; // the answer to REST; a 350 starts the next RETR there
    std::size_t cutAfter = SIZE_MAX; // RETR hangs up after this many bytes and answers 426
    std::uint64_t restAt = 0;

    ScriptedFtpServer::Script script();
    // A listing line as a Unix server writes it.
    static std::string listingLine(const std::string& name, std::size_t size, bool folder);
    // What a hostile server's script answers to the commands it does not care about: any user
    // is logged on at once, PWD is "/", AUTH TLS is taken when `tls` (and refused otherwise),
    // every other command gets a 200.
    static ScriptedFtpServer::Answer anyLogon(const std::string& command, bool tls = false);
};
