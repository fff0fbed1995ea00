// The FTP client against scripted servers on loopback: replies, logon, the data connection in
// active mode, transfers byte for byte, and every way a server can misbehave, each bounded.
#include "device/sessions/ftp/CFtpClient.h"
#include "platform/base/WinsockErrors.h"
#include "tests/support/FakeResolver.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/ScriptedFtpServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;
using Answer = ScriptedFtpServer::Answer;

namespace {

// Serves as both the reply bound and the active data bound, so a test that lets a wait run out
// costs about this long for each wait. Scripted delays have to stay below it.
constexpr auto kShortBound = 700ms;

// Gives a test its own client, an empty folder for local files and a record of what the client
// reported. Many tests connect the one client to a new server for each row of a table, so they
// also check that a new connect drops what belonged to the session before. The servers are local
// to the loop body and have to be kept alive until the row's last call on the client.
class FtpClientTest : public ::testing::Test {
protected:
    FtpClientTest() : client([this](const std::string& text) { told.push_back(text); })
    {
        client.setReplyBoundForTests(kShortBound);
        client.setActiveDataBoundForTests(kShortBound);
    }

    bool connectTo(const ScriptedFtpServer& server) { return client.connect("127.0.0.1", server.port()); }
    // A failed connect ends the chain before USER is sent. After success with a password asked,
    // the server's command log holds USER and PASS, so a test's own commands start at index 2.
    bool connectAndLogOn(const ScriptedFtpServer& server)
    {
        return connectTo(server) && client.logIn("user", "secret");
    }
    // The order of a directory_iterator is unspecified. Compare the whole list only where at most
    // one entry is expected, otherwise its size.
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    FakeResolver resolver; // nothing here asks DNS
    TempFolder folder;
    // Has to stay declared before client. Members are built in this order and destroyed in
    // reverse, so the client's callback finds a live vector for as long as the client exists.
    std::vector<std::string> told;
    CFtpClient client;
};

// All 256 byte values once, NUL, CR and LF among them, so a text conversion or a string cut at NUL
// changes the result. The counter is an int because an unsigned char would wrap from 255 to 0 and
// the loop would not end.
std::string everyByte()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}

} // namespace

TEST_F(FtpClientTest, AMultiLineGreetingIsOneReply)
{
    FtpTestFiles files;
    // "220-" opens the reply and only "220 " closes it. A client that stopped after the first line
    // would take the next one for the answer to PWD below, and the working directory would come
    // back wrong.
    ScriptedFtpServer server(files.script(), "220-Welcome\r\n220-to the lab\r\n220 Ready\r\n");
    ASSERT_TRUE(connectTo(server));
    EXPECT_EQ(client.replyCode(), 220);
    EXPECT_EQ(client.lastReply(), "220-Welcome\r\n220-to the lab\r\n220 Ready\r\n");
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(client.workingDirectory(), "/") << "the next reply is read as its own";
}

TEST_F(FtpClientTest, ConnectFailuresTellWhy)
{
    const std::uint16_t closed = platform::closedLoopbackPort();
    const struct {
        const char* what;
        std::string host;
        std::uint16_t port;
        std::string firstMessage;
    } cases[] = {
        {"refused", "127.0.0.1", closed, "\nCode Message - The attempt to connect was forcefully rejected. \r\n"},
        {"unknown name", "nowhere.invalid", 21, "\nCode Message - No such host is known. \r\n"},
    };
    for (const auto& c : cases) {
        told.clear();
        EXPECT_FALSE(client.connect(c.host, c.port)) << c.what;
        EXPECT_FALSE(client.hasSession()) << c.what;
        // The cause comes first, then the line saying that no session exists. The order is part of
        // the check.
        EXPECT_EQ(told, (std::vector<std::string>{c.firstMessage, "\nCode Message - No Session Established"})) << c.what;
    }

    FtpTestFiles files;
    // Here the connection itself succeeds and the greeting refuses the client. Connect still
    // returns false, but nothing is reported through the callback: the reason is left in the reply
    // code.
    ScriptedFtpServer busy(files.script(), "421 too many users\r\n");
    told.clear();
    EXPECT_FALSE(connectTo(busy));
    EXPECT_EQ(client.replyCode(), 421);
    EXPECT_TRUE(told.empty());
}

TEST_F(FtpClientTest, LogOnWithOrWithoutAPassword)
{
    // A 331 to USER asks for PASS, while a 230 completes the logon at once. The commands column
    // also proves that no password goes out when USER was already accepted or refused.
    const struct {
        const char* what;
        const char* userReply;
        const char* passReply;
        bool loggedOn;
        std::vector<std::string> commands;
    } cases[] = {
        {"password asked", "331 password\r\n", "230 in\r\n", true, {"USER user", "PASS secret"}},
        {"no password needed", "230 in\r\n", "", true, {"USER user"}},
        {"wrong password", "331 password\r\n", "530 no\r\n", false, {"USER user", "PASS secret"}},
        {"user refused", "530 no\r\n", "", false, {"USER user"}},
    };
    for (const auto& c : cases) {
        told.clear();
        ScriptedFtpServer server([&](const std::string& command) -> Answer {
            if (command.rfind("USER", 0) == 0)
                return {c.userReply};
            return {c.passReply};
        });
        ASSERT_TRUE(connectTo(server)) << c.what;
        EXPECT_EQ(client.logIn("user", "secret"), c.loggedOn) << c.what;
        EXPECT_EQ(server.commands(), c.commands) << c.what;
        // Compares two truths: a successful logon reports nothing, and a refused one reports
        // something. The exact message is checked below for the refusals.
        EXPECT_EQ(told.empty(), c.loggedOn) << c.what;
        if (!c.loggedOn) {
            EXPECT_EQ(told, (std::vector<std::string>{"\nServer Message - User access not allowed. \r\n"})) << c.what;
        }
    }
}

TEST_F(FtpClientTest, WorkingDirectoryIsTheQuotedPath)
{
    // The path is what stands between the double quotes. A 257 without quotes gives an empty
    // string just as a 550 does, so an empty result means that no directory is known.
    const struct {
        const char* reply;
        const char* path;
    } cases[] = {{"257 \"/pub\" is current\r\n", "/pub"}, {"257 /pub is current\r\n", ""}, {"550 no\r\n", ""}};
    for (const auto& c : cases) {
        ScriptedFtpServer server([&](const std::string&) -> Answer { return {c.reply}; });
        ASSERT_TRUE(connectTo(server));
        EXPECT_EQ(client.workingDirectory(), c.path) << c.reply;
    }
}

TEST_F(FtpClientTest, ListingSetsUpTheDataConnectionWithTypeAndPort)
{
    FtpTestFiles files;
    files.files["/readme.txt"] = "hello";
    ScriptedFtpServer server(files.script());
    ASSERT_TRUE(connectAndLogOn(server));
    const std::string listing = client.list();
    EXPECT_EQ(listing, FtpTestFiles::listingLine("readme.txt", 5, false));
    client.setBinary();
    client.list();

    const std::vector<std::string> commands = server.commands();
    // USER and PASS, then TYPE, PORT and LIST for each of the two listings: 2 + 3 + 3 = 8. The
    // setBinary call between them adds no command of its own, as the type is sent when a transfer
    // starts.
    ASSERT_EQ(commands.size(), 8u);
    EXPECT_EQ(commands[2], "TYPE A");
    // Only the start is compared. After the four parts of the address come two numbers for the
    // port, which changes from run to run.
    EXPECT_EQ(commands[3].rfind("PORT 127,0,0,1,", 0), 0u) << commands[3];
    EXPECT_EQ(commands[4], "LIST");
    EXPECT_EQ(commands[5], "TYPE A") << "a listing is text whatever type the transfers use";
}

TEST_F(FtpClientTest, DownloadsAndUploadsByteForByte)
{
    FtpTestFiles files;
    files.files["/bytes.bin"] = everyByte();
    files.files["/empty.txt"] = "";
    ScriptedFtpServer server(files.script());
    ASSERT_TRUE(connectAndLogOn(server));
    client.setBinary();

    // The empty file matters as much as the full one: a transfer of no bytes has to succeed and
    // leave a file of length zero, not be taken for a failure.
    for (const char* name : {"bytes.bin", "empty.txt"}) {
        const std::string local = (folder.path() / name).string();
        ASSERT_TRUE(client.retrieve(std::string("/") + name, local)) << name;
        EXPECT_EQ(readBytes(local), files.files[std::string("/") + name]) << name;
    }
    const std::string upload = (folder.path() / "up.bin").string();
    // Twice all byte values, 512 bytes, so the upload differs in content and length from the file
    // downloaded before.
    writeBytes(upload, everyByte() + everyByte());
    ASSERT_TRUE(client.store(upload, "/up.bin"));
    EXPECT_EQ(server.stored(), everyByte() + everyByte());
    // The three are bytes.bin, empty.txt and up.bin.
    EXPECT_EQ(folderEntries().size(), 3u) << "no temporary file is left behind";
}

TEST_F(FtpClientTest, AFailedDownloadLeavesNoFileUnderTheName)
{
    // In the second row 5000 of the 100000 bytes are sent before the data connection ends. Its
    // closing alone looks like a normal end of file, so the 426 on the control connection has to
    // decide that the download failed.
    const struct {
        const char* what;
        Answer answer;
        bool downloads;
    } cases[] = {
        {"125 instead of 150", {"125 already open\r\n", Answer::Data::Send, "data", SIZE_MAX, "226 done\r\n"}, true},
        {"the server stops mid-transfer",
         {"150 ok\r\n", Answer::Data::Send, std::string(100000, 'x'), 5000, "426 broken\r\n"}, false},
        {"no file", {"550 no such file\r\n"}, false},
    };
    for (const auto& c : cases) {
        // There is no logon here. Commands other than RETR and PWD get a 200, which lets the
        // client's preparations for the transfer pass.
        ScriptedFtpServer server([&](const std::string& command) -> Answer {
            if (command.rfind("RETR", 0) == 0)
                return c.answer;
            if (command.rfind("PWD", 0) == 0)
                return {"257 \"/\"\r\n"};
            return {"200 ok\r\n"};
        });
        ASSERT_TRUE(connectTo(server)) << c.what;
        const std::string local = (folder.path() / "kept.txt").string();
        // Something already stands under the name. A failed download must leave it untouched, so
        // the client may replace it only after the server has confirmed completion, and must also
        // remove whatever it wrote elsewhere in the folder.
        writeBytes(local, "what was here before");
        EXPECT_EQ(client.retrieve("/file", local), c.downloads) << c.what;
        EXPECT_EQ(readBytes(local), c.downloads ? "data" : "what was here before") << c.what;
        EXPECT_EQ(folderEntries(), (std::vector<std::string>{"kept.txt"})) << c.what;
        EXPECT_EQ(client.workingDirectory(), "/") << c.what << ": the control connection stays in step";
    }
}

TEST_F(FtpClientTest, EveryWaitIsBounded)
{
    // The first two rows keep a reply from completing: one sends only "150-" lines and no closing
    // "150 ", the other 10 MB without a line end. In the last two the reply is fine and the
    // awaited data connection is missing or comes from an address the client does not accept.
    const struct {
        const char* what;
        Answer answer;
    } cases[] = {
        {"a reply that never ends", {"150-and on\r\n150-and on\r\n"}},
        {"a reply line of 10 MB", {std::string(10 * 1024 * 1024, 'x')}},
        {"no data connection comes", {"150 ok\r\n"}},
        {"the data comes from another address",
         {"150 ok\r\n", Answer::Data::Send, "stolen", SIZE_MAX, "226 done\r\n", "127.0.0.2"}},
    };
    for (const auto& c : cases) {
        ScriptedFtpServer server([&](const std::string& command) -> Answer {
            if (command.rfind("LIST", 0) == 0)
                return c.answer;
            return {"200 ok\r\n"};
        });
        ASSERT_TRUE(connectTo(server)) << c.what;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.list(), "") << c.what;
        // Four bounds make 2.8 seconds. One list may have to wait out more than one bound, so the
        // limit is wider than a single one.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 4 * kShortBound) << c.what;
    }
}

TEST_F(FtpClientTest, CancelEndsADownloadAndKeepsTheControlConnection)
{
    ScriptedFtpServer server([&](const std::string& command) -> Answer {
        if (command.rfind("RETR", 0) == 0) {
            // Some data, then silence: the download is still going when Cancel comes.
            Answer stalled{"150 ok\r\n", Answer::Data::Send, std::string(100000, 'b'), SIZE_MAX, "426 aborted\r\n"};
            // Leaves the data connection open and silent after the bytes, so the transfer cannot
            // finish by itself before the cancel.
            stalled.stall = true;
            return stalled;
        }
        if (command.rfind("PWD", 0) == 0)
            return {"257 \"/\"\r\n"};
        return {"200 ok\r\n"};
    });
    ASSERT_TRUE(connectTo(server));
    // Cancels only after some bytes have been counted, so the cancel meets a transfer under way
    // and not the wait for its data connection, which has a test of its own. Both transferredBytes
    // and cancelTransfer are called here from a second thread while retrieve blocks the first.
    std::thread canceller([&] {
        while (client.transferredBytes() == 0)
            std::this_thread::sleep_for(1ms);
        client.cancelTransfer();
    });
    const std::string local = (folder.path() / "big.bin").string();
    EXPECT_FALSE(client.retrieve("/big.bin", local));
    canceller.join();
    EXPECT_TRUE(folderEntries().empty()) << "the partial file is removed";
    // The server's closing 426 has to be read before retrieve returns, or it would be taken for
    // the answer to this PWD.
    EXPECT_EQ(client.workingDirectory(), "/");
}

TEST_F(FtpClientTest, QuitAndCommandsWithoutAConnection)
{
    EXPECT_FALSE(client.quit());
    EXPECT_EQ(told, (std::vector<std::string>{"\nCode Message - Control socket has not been created ! \r\n"}));
    told.clear();
    // An empty argument is refused before the socket is looked at. That is why these two calls
    // report nothing, although there is no connection either.
    EXPECT_FALSE(client.changeDirectory(""));
    EXPECT_FALSE(client.rename("a", ""));
    EXPECT_TRUE(told.empty()) << "an empty argument sends nothing";
    EXPECT_EQ(client.workingDirectory(), "");
    // Both messages come from the single workingDirectory call, since the two calls before it
    // added none.
    EXPECT_EQ(told, (std::vector<std::string>{"\nCode Message - Socket not initialized",
                                              "\nCode Message - Socket not initialized"}));

    FtpTestFiles files;
    ScriptedFtpServer server(files.script());
    ASSERT_TRUE(connectAndLogOn(server));
    told.clear();
    // In contrast to the first quit, this one has a socket to close. It reports nothing and leaves
    // the client without a control socket.
    EXPECT_TRUE(client.quit());
    EXPECT_FALSE(client.hasControlSocket());
    EXPECT_TRUE(told.empty());
}

TEST_F(FtpClientTest, MultiLineRepliesEndOnlyAtTheirCodeAndABlank)
{
    FtpTestFiles files;
    // The PASS reply holds the trap: its third line contains "230 " but starts with a blank, so it
    // is text. Only a line that has the code in its first three characters and a blank as the
    // fourth ends the reply.
    ScriptedFtpServer server(
        [&](const std::string& command) -> Answer {
            if (command.rfind("USER", 0) == 0)
                return {"331 password please\r\n"};
            if (command.rfind("PASS", 0) == 0)
                return {"230-Welcome\r\n We are glad to see you.\r\n 230 lines like this are text\r\n"
                        "230 Login successful.\r\n"};
            if (command == "HELP")
                return {"214-The following commands are recognized.\r\nABOR ACCT ALLO\r\n214 Help OK.\r\n"};
            return files.script()(command);
        },
        "220-Welcome to the lab\r\n Text led by a blank.\r\n220 Ready\r\n");
    ASSERT_TRUE(connectTo(server));
    EXPECT_EQ(client.replyCode(), 220);
    ASSERT_TRUE(client.logIn("user", "secret"));
    // Eleven characters and the CR. The kept reply starts at its first line, not at the line that
    // ended it.
    EXPECT_EQ(client.lastReply().substr(0, 12), "230-Welcome\r");
    EXPECT_EQ(client.help(), "214-The following commands are recognized.\r\nABOR ACCT ALLO\r\n214 Help OK.\r\n");
    EXPECT_EQ(client.workingDirectory(), "/") << "every later reply is its own";
    EXPECT_TRUE(told.empty());
}

TEST_F(FtpClientTest, EitherPreliminaryAndEitherCompletionReplyCarryATransfer)
{
    // Four pairs in all, 125 or 150 with 226 or 250. Each carries a listing, a download and an
    // upload, because the three have to accept the same replies.
    for (const char* announce : {"125 Data connection already open\r\n", "150 Opening\r\n"}) {
        for (const char* complete : {"226 Transfer complete\r\n", "250 Requested file action okay\r\n"}) {
            const std::string what = std::string(announce).substr(0, 3) + "/" + std::string(complete).substr(0, 3);
            FtpTestFiles files;
            files.files["/bytes.bin"] = everyByte();
            files.announce = announce;
            files.complete = complete;
            ScriptedFtpServer server(files.script());
            ASSERT_TRUE(connectAndLogOn(server)) << what;
            client.setBinary();
            EXPECT_EQ(client.list(), FtpTestFiles::listingLine("bytes.bin", 256, false)) << what;
            const std::string local = folder.file("bytes.bin");
            ASSERT_TRUE(client.retrieve("/bytes.bin", local)) << what;
            EXPECT_EQ(readBytes(local), everyByte()) << what;
            // Sends back the file just downloaded, so the same 256 bytes make the whole round
            // trip.
            ASSERT_TRUE(client.store(local, "/up.bin")) << what;
            EXPECT_EQ(server.stored(), everyByte()) << what;
            // A completion reply left unread by one of the three transfers would be taken for the
            // answer to this PWD.
            EXPECT_EQ(client.workingDirectory(), "/") << what;
            // Clears the name for the next pair, which could otherwise find the right bytes in a
            // file left by this one.
            std::filesystem::remove(local);
        }
    }
}

TEST_F(FtpClientTest, NoArgumentCarriesALineBreakOrNulToTheServer)
{
    FtpTestFiles files;
    // Needed by the changeDirectory at the end, which shows that the refusals left the session
    // usable.
    files.folders.insert("/uploads");
    ScriptedFtpServer server(files.script());
    ASSERT_TRUE(connectAndLogOn(server));
    const std::string local = folder.file("local.txt");
    writeBytes(local, "local");
    // A line end finishes a command, so "uploads\nDELE important.txt" could reach the server as a
    // CWD followed by a DELE. The length 4 in the STOR row is needed because a string built from
    // the pointer alone would stop at the NUL and hold just "/a".
    const struct {
        const char* what;
        std::function<bool()> act;
    } cases[] = {
        {"CWD with LF", [&] { return client.changeDirectory("uploads\nDELE important.txt"); }},
        {"CWD with CR", [&] { return client.changeDirectory("uploads\rDELE important.txt"); }},
        {"RETR with CR LF", [&] { return client.retrieve("/a\r\nDELE b", folder.file("a")); }},
        {"STOR with NUL", [&] { return client.store(local, std::string("/a\0b", 4)); }},
        {"MKD with LF", [&] { return client.makeDirectory("x\nRMD y"); }},
        {"RNFR with LF", [&] { return client.rename("a\nDELE b", "c"); }},
    };
    // Taken after the logon, so the later comparison covers only the refused calls. It also
    // catches a call that sends a first harmless command, such as TYPE, before it looks at the
    // name.
    const std::size_t before = server.commands().size();
    for (const auto& c : cases) {
        EXPECT_FALSE(c.act()) << c.what;
        // This code is set by the client itself, as no command was sent that a server could have
        // answered.
        EXPECT_EQ(client.replyCode(), CFtpClient::kStatusUnsafeArgument) << c.what;
    }
    EXPECT_EQ(server.commands().size(), before) << "nothing at all was sent";
    EXPECT_TRUE(client.changeDirectory("uploads"));
    EXPECT_EQ(client.workingDirectory(), "/uploads");
}

TEST_F(FtpClientTest, UploadSendsNothingUnlessTheLocalFileIsARegularReadableFile)
{
    FtpTestFiles files;
    ScriptedFtpServer server(files.script());
    ASSERT_TRUE(connectAndLogOn(server));
    std::filesystem::create_directory(folder.path() / "folder");
    const std::string fifo = folder.file("fifo");
    // A plain open of a FIFO for reading waits until someone opens it for writing. The client has
    // to recognise the kind of file without getting stuck in that wait.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string unreadable = folder.file("unreadable.txt");
    writeBytes(unreadable, "secret");
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    using Refusal = platform::LocalFileRefusal;
    struct Case {
        const char* what;
        std::string path;
        Refusal why;
    };
    // A path that runs through a regular file fails with another system error than a name that
    // does not exist, but both have to be told as Missing.
    std::vector<Case> cases = {
        {"missing", folder.file("missing.txt"), Refusal::Missing},
        {"a folder", folder.file("folder"), Refusal::NotAFile},
        {"a FIFO", fifo, Refusal::NotAFile},
        {"inside a file", folder.file("unreadable.txt/x"), Refusal::Missing},
    };
    // Root reads every file whatever its permissions say.
    if (::geteuid() != 0)
        cases.push_back({"unreadable", unreadable, Refusal::Unreadable});
    const std::size_t before = server.commands().size();
    for (const Case& c : cases) {
        EXPECT_FALSE(client.store(c.path, "/important.txt")) << c.what;
        EXPECT_EQ(client.uploadRefusal(), c.why) << c.what;
    }
    EXPECT_EQ(server.commands().size(), before) << "not even TYPE or PORT was sent";

    // A good upload follows the refusals, so uploadRefusal has to go back to None instead of
    // keeping the reason of the last one.
    writeBytes(folder.file("fine.txt"), "fine");
    EXPECT_TRUE(client.store(folder.file("fine.txt"), "/fine.txt"));
    EXPECT_EQ(client.uploadRefusal(), Refusal::None);
    EXPECT_EQ(server.stored(), "fine");
}

TEST_F(FtpClientTest, AReplyThatBreaksOffEndsTheSession)
{
    // An empty answer makes the client wait out its reply bound. The second row opens a reply with
    // "257-" and does not close it. In the third the connection itself ends. All three have to
    // leave the same state, because no later reply could be matched to its command.
    const struct {
        const char* what;
        Answer answer;
    } cases[] = {
        {"no reply at all", {""}},
        {"half a reply", {"257-\"/\" is\r\n"}},
        {"the server hangs up", [] {
             // The flag is set after construction, so a lambda called on the spot builds the value
             // for the table.
             Answer hangUp("");
             hangUp.hangUp = true;
             return hangUp;
         }()},
    };
    for (const auto& c : cases) {
        told.clear();
        ScriptedFtpServer server([&](const std::string& command) -> Answer {
            if (command == "PWD")
                return c.answer;
            return {"200 ok\r\n"};
        });
        ASSERT_TRUE(connectTo(server)) << c.what;
        EXPECT_EQ(client.workingDirectory(), "") << c.what;
        EXPECT_FALSE(client.hasSession()) << c.what;
        EXPECT_TRUE(client.connectionLost()) << c.what;
        // On a lost session list gives up without a message, and quit below succeeds, while quit
        // on a client that was never connected fails and reports it.
        EXPECT_EQ(client.list(), "") << c.what;
        EXPECT_TRUE(client.quit()) << c.what;
        // The front of the vector is read only when the check fails, thus only when it has an
        // element.
        EXPECT_TRUE(told.empty()) << c.what << ": " << told.front();
        ASSERT_TRUE(connectTo(server)) << c.what << ": the next connect starts anew";
        EXPECT_FALSE(client.connectionLost()) << c.what;
    }
}

TEST_F(FtpClientTest, PassiveModeConnectsToTheServerItTalksTo)
{
    const struct {
        const char* what;
        bool epsv;
        std::string passiveAddress; // what PASV names
        std::vector<std::string> firstCommands;
    } cases[] = {
        {"EPSV", true, "", {"TYPE I", "SIZE /bytes.bin", "MDTM /bytes.bin", "EPSV", "RETR /bytes.bin"}},
        {"PASV when EPSV is unknown", false, "",
         {"TYPE I", "SIZE /bytes.bin", "MDTM /bytes.bin", "EPSV", "PASV", "RETR /bytes.bin"}},
        {"PASV naming a third host", false, "203.0.113.99",
         {"TYPE I", "SIZE /bytes.bin", "MDTM /bytes.bin", "EPSV", "PASV", "RETR /bytes.bin"}},
    };
    for (const auto& c : cases) {
        FtpTestFiles files;
        files.files["/bytes.bin"] = everyByte();
        // With PORT refused, a client that tried active mode first would show it in the command
        // list.
        files.portAllowed = false;
        files.epsvAllowed = c.epsv;
        ScriptedFtpServer server([&](const std::string& command) -> Answer {
            Answer answer = files.script()(command);
            answer.passiveAddress = c.passiveAddress;
            return answer;
        });
        // Chosen before the connect, and checked after it, because connecting must not put the
        // mode back to active.
        client.setDataMode(CFtpClient::DataMode::Passive);
        ASSERT_TRUE(connectAndLogOn(server)) << c.what;
        EXPECT_EQ(client.dataMode(), CFtpClient::DataMode::Passive) << c.what;
        client.setBinary();
        const std::string local = folder.file("bytes.bin");
        ASSERT_TRUE(client.retrieve("/bytes.bin", local)) << c.what;
        EXPECT_EQ(readBytes(local), everyByte()) << c.what;
        // The second download is there for the EPSV count below: an accepted EPSV is sent for both
        // transfers, making two, and a refused one only for the first, making one. It also writes
        // over an existing file.
        ASSERT_TRUE(client.retrieve("/bytes.bin", local)) << c.what;
        const std::vector<std::string> commands = server.commands();
        // Skips USER and PASS. For the first row this compares indexes 2 to 6, so SIZE and MDTM
        // have to come before the data connection is set up.
        EXPECT_EQ(std::vector<std::string>(commands.begin() + 2, commands.begin() + 2 + c.firstCommands.size()),
                  c.firstCommands)
            << c.what;
        // The last two rows both count one EPSV although the client is the same. The refusal is
        // therefore remembered for a session and forgotten at the next connect.
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "EPSV"), c.epsv ? 2 : 1)
            << c.what << ": an EPSV refused once is not asked again";
        std::filesystem::remove(local);
    }
    client.setDataMode(CFtpClient::DataMode::Active);
}

TEST_F(FtpClientTest, ActiveModeFallsBackToPassiveOnceForTheSession)
{
    // A refused PORT and a 425 are complete answers, so the session can go on. After a 150 without
    // data, or no answer at all, a reply is still owed and could arrive during a later command.
    // The client then starts a new session, which shows as a second PASS.
    const struct {
        const char* what;
        bool portRefused;
        Answer activeAnswer; // to RETR after PORT; unused when PORT is refused
        bool renewed;        // a second logon
    } cases[] = {
        {"PORT refused", true, {}, false},
        {"425 instead of the data connection", false, {"425 Can't open data connection\r\n"}, false},
        {"150 and no data connection", false, {"150 Opening\r\n"}, true},
        {"no answer and no data connection", false, {""}, true},
    };
    for (const auto& c : cases) {
        FtpTestFiles files;
        files.folders.insert("/pub");
        files.files["/pub/bytes.bin"] = everyByte();
        files.portAllowed = !c.portRefused;
        bool lastWasPort = false;
        ScriptedFtpServer server([&](const std::string& command) -> Answer {
            // The flag is read before the current command overwrites it. Only a RETR directly
            // after PORT gets the failing answer. The retry comes after a passive command and is
            // served from the files.
            const bool afterPort = lastWasPort;
            lastWasPort = command.rfind("PORT", 0) == 0;
            if (afterPort && command.rfind("RETR", 0) == 0)
                return c.activeAnswer;
            // The script is made anew for each command, so whatever lasts between commands, such
            // as the current folder, has to be kept in files and not in the script.
            return files.script()(command);
        });
        ASSERT_TRUE(connectAndLogOn(server)) << c.what;
        // The download uses a name without a folder. After a renewed logon the session would start
        // at the root, so the retry finds the file only if the client goes back to /pub first.
        ASSERT_TRUE(client.changeDirectory("pub")) << c.what;
        ASSERT_EQ(client.workingDirectory(), "/pub") << c.what;
        // The row before ended in passive mode on this same client. A fallback therefore holds for
        // one session, and a new connect starts again from the mode that was set.
        EXPECT_EQ(client.dataMode(), CFtpClient::DataMode::Active) << c.what;
        client.setBinary();
        const std::string local = folder.file("bytes.bin");
        ASSERT_TRUE(client.retrieve("bytes.bin", local)) << c.what << ": tried once more, passive";
        EXPECT_EQ(readBytes(local), everyByte()) << c.what;
        EXPECT_EQ(client.dataMode(), CFtpClient::DataMode::Passive) << c.what;
        // This listing needs a data connection too. Together with the count of one PORT below it
        // shows that the fallback is kept for later transfers.
        EXPECT_FALSE(client.list().empty()) << c.what;
        EXPECT_EQ(client.workingDirectory(), "/pub") << c.what << ": in step, in the same folder";
        const std::vector<std::string> commands = server.commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "PASS secret"), c.renewed ? 2 : 1) << c.what;
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [](const std::string& command) { return command.rfind("PORT", 0) == 0; }),
                  1)
            << c.what << ": PORT is not tried again";
        EXPECT_TRUE(told.empty()) << c.what << ": " << told.front();
        std::filesystem::remove(local);
    }
}

TEST_F(FtpClientTest, AListingPastItsBoundEndsAndTheSessionStaysInStep)
{
    FtpTestFiles files;
    // Forty lines pass the bound of 1000 bytes once they average more than 25 bytes each.
    for (int i = 0; i < 40; ++i)
        files.files["/file" + std::to_string(i) + ".txt"] = "x";
    ScriptedFtpServer server(files.script());
    ASSERT_TRUE(connectAndLogOn(server));
    client.setMaxListingForTests(1000);
    EXPECT_EQ(client.list(), "");
    // The empty result alone could also mean an empty folder or a failure. This flag tells them
    // apart, and the next listing that fits clears it.
    EXPECT_TRUE(client.listingTooLarge());
    EXPECT_EQ(client.workingDirectory(), "/");
    client.setMaxListingForTests(CFtpClient::kMaxListing);
    EXPECT_FALSE(client.list().empty());
    EXPECT_FALSE(client.listingTooLarge());
}

TEST_F(FtpClientTest, AServerThatConnectsBeforeItAnnouncesIsReadInStep)
{
    // The data arrives before any reply. In the first row two replies then come together, and both
    // belong to this transfer. In the second the bytes are already there when the 550 comes, and
    // they must be dropped because the reply decides.
    const struct {
        const char* what;
        std::string afterData; // the announcement, sent once the data connection is closed
        bool downloads;
    } cases[] = {
        {"announced and completed", "150 ok\r\n226 done\r\n", true},
        {"refused after connecting", "550 no such file\r\n", false},
    };
    for (const auto& c : cases) {
        ScriptedFtpServer server([&](const std::string& command) -> Answer {
            // The empty first text means that nothing is announced before the data connection.
            if (command.rfind("RETR", 0) == 0)
                return {"", Answer::Data::Send, "data", SIZE_MAX, c.afterData};
            if (command.rfind("PWD", 0) == 0)
                return {"257 \"/\"\r\n"};
            return {"200 ok\r\n"};
        });
        ASSERT_TRUE(connectTo(server)) << c.what;
        const std::string local = folder.file("early.txt");
        EXPECT_EQ(client.retrieve("/early.txt", local), c.downloads) << c.what;
        EXPECT_EQ(std::filesystem::exists(local), c.downloads) << c.what;
        if (c.downloads) {
            EXPECT_EQ(readBytes(local), "data") << c.what;
        }
        EXPECT_EQ(client.workingDirectory(), "/") << c.what << ": the control connection stays in step";
        EXPECT_TRUE(told.empty()) << c.what << ": " << told.front();
        std::filesystem::remove(local);
    }
}

TEST_F(FtpClientTest, ACancelBeforeTheDataConnectionStillReadsTheAnnouncement)
{
    // Atomic because the server's script sets it on another thread while the canceller polls it
    // and retrieve blocks the test's own thread.
    std::atomic<bool> retrieveArrived{false};
    ScriptedFtpServer server([&](const std::string& command) -> Answer {
        if (command.rfind("RETR", 0) == 0) {
            retrieveArrived = true;
            // The cancel comes first; the announcement and the completion only after it.
            std::this_thread::sleep_for(kShortBound / 3);
            return {"150 ok\r\n426 no data connection\r\n"};
        }
        if (command.rfind("PWD", 0) == 0)
            return {"257 \"/\"\r\n"};
        return {"200 ok\r\n"};
    });
    ASSERT_TRUE(connectTo(server));
    std::thread canceller([&] {
        while (!retrieveArrived)
            std::this_thread::sleep_for(1ms);
        client.cancelTransfer();
    });
    const std::string local = folder.file("never.bin");
    EXPECT_FALSE(client.retrieve("/never.bin", local));
    canceller.join();
    // The client's own status stands here, not the server's 426, although that reply was read as
    // well.
    EXPECT_EQ(client.replyCode(), CFtpClient::kStatusNoDataConnection);
    EXPECT_TRUE(client.hasSession()) << "a cancel keeps the session";
    EXPECT_FALSE(client.connectionLost());
    EXPECT_TRUE(folderEntries().empty());
    EXPECT_EQ(client.workingDirectory(), "/") << "both the 150 and the 426 were read";
    EXPECT_EQ(client.dataMode(), CFtpClient::DataMode::Active) << "a cancel is no reason to fall back";
}

TEST_F(FtpClientTest, ADataConnectionFromAnotherAddressTurnsTheSessionPassiveAtOnce)
{
    // A server with several addresses that connects for the data from another one than the
    // control connection reaches: refused, and passive at once instead of after the bound.
    const struct {
        const char* what;
        Answer strangerAnswer; // to RETR after PORT
        // Announced first: the stranger is always met. A 425 may come before the client looks
        // at the listener; then it falls back on the 425, as well it may.
        bool strangerMet;
    } cases[] = {
        {"announced, then data from 127.0.0.2",
         {"150 Opening\r\n", Answer::Data::Send, "stolen", SIZE_MAX, "226 done\r\n", "127.0.0.2"},
         true},
        {"data from 127.0.0.2, then 425",
         {"", Answer::Data::Send, "stolen", SIZE_MAX, "425 Can't open data connection\r\n", "127.0.0.2"},
         false},
    };
    for (const auto& c : cases) {
        // Long enough that waiting it out could not pass unseen.
        client.setActiveDataBoundForTests(60s);
        FtpTestFiles files;
        files.files["/bytes.bin"] = everyByte();
        bool lastWasPort = false;
        // As in the fallback test, only a RETR right after PORT meets the stranger. The passive
        // retry gets the real file, so the word "stolen" in the result would mean that the wrong
        // connection was read.
        ScriptedFtpServer server([&](const std::string& command) -> Answer {
            const bool afterPort = lastWasPort;
            lastWasPort = command.rfind("PORT", 0) == 0;
            if (afterPort && command.rfind("RETR", 0) == 0)
                return c.strangerAnswer;
            return files.script()(command);
        });
        ASSERT_TRUE(connectAndLogOn(server)) << c.what;
        client.setBinary();
        const std::string local = folder.file("bytes.bin");
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(client.retrieve("bytes.bin", local)) << c.what << ": tried once more, passive";
        // Half of the 60 second data bound. A client that waited the bound out would fail clearly,
        // while a slow machine still has plenty of room.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << c.what << ": the bound was not waited out";
        EXPECT_EQ(readBytes(local), everyByte()) << c.what << ": the stranger's bytes were not taken";
        EXPECT_EQ(client.dataMode(), CFtpClient::DataMode::Passive) << c.what;
        EXPECT_EQ(client.workingDirectory(), "/") << c.what << ": in step";
        // In the 425 row the reply may settle the matter before the stranger is noticed. Whether
        // the client then logs on a second time depends on timing, so that row leaves it
        // unchecked.
        if (c.strangerMet) {
            EXPECT_TRUE(client.fellBackOnStranger()) << c.what;
            const std::vector<std::string> commands = server.commands();
            EXPECT_EQ(std::count(commands.begin(), commands.end(), "PASS secret"), 2)
                << c.what << ": renewed, its completion reply was still to come";
        }
        std::filesystem::remove(local);
    }
    client.setActiveDataBoundForTests(kShortBound);
}
