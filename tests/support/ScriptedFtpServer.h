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
        // Listen for the next data connection; "{port}" in the reply becomes its port and
        // "{pasv}" the address and port as PASV writes them (h1,h2,h3,h4,p1,p2).
        bool passive = false;
        std::string passiveAddress; // the address "{pasv}" names; empty: the listener's own
    };
    using Script = std::function<Answer(const std::string& command)>;

    explicit ScriptedFtpServer(Script script, std::string greeting = "220 sondel test server\r\n");
    ScriptedFtpServer(Script script, std::string greeting, Placement placement);
    ~ScriptedFtpServer();
    ScriptedFtpServer(const ScriptedFtpServer&) = delete;
    ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // The command lines received so far, without their CR LF.
    std::vector<std::string> commands() const;
    // The bytes of the last upload.
    std::string stored() const;

private:
    void serve();
    void serveConnection(int control);
    bool runData(const Answer& answer);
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
    std::string stored_;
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

    ScriptedFtpServer::Script script();
    // A listing line as a Unix server writes it.
    static std::string listingLine(const std::string& name, std::size_t size, bool folder);
};
