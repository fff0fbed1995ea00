// The FTP client over TLS against scripted servers on loopback, with certificates of the tests'
// own CA: the logon, listings and transfers protected in both modes, each data connection taking
// up the control connection's session; the trust decision through real handshakes; servers that
// offer no TLS, or misbehave around it; and downloads that break and are taken up again.
#include "device/sessions/ftp/CFtpClient.h"
#include "tests/support/FakeResolver.h"
#include "tests/support/ScriptedFtpServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace std::chrono_literals;
using Answer = ScriptedFtpServer::Answer;
using DataMode = CFtpClient::DataMode;
using TlsMode = CFtpClient::TlsMode;

namespace {

// Handed to the client both as its bound on waiting for a reply and as its bound on active data
// connections, so a case in which the server stays silent costs a fraction of a second.
constexpr auto kShortBound = 700ms;

// The content depends on the size alone, so a test can call this again for the bytes to compare
// with. The division by 251 breaks the period of 256 that i * 7 has by itself: byte 0 is 0, but
// byte 256 is (1792 + 1) & 0xFF = 1, so data joined at a wrong offset shows. Bytes 38 and 75 come
// out as 10 and 13, a line feed and a carriage return, so a transfer that altered line ends would
// show as well.
std::string bytesOfSize(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// Each test gets a fresh set of these members. Their order counts: the authority writes into the
// certificates folder, the good certificate is issued by the authority, and the client comes last
// because its callbacks write to told and questions, which therefore outlive it.
class FtpClientTlsTest : public ::testing::Test {
protected:
    FtpClientTlsTest()
        : authority(certificates.path()),
          good(authority.issue({"good", {"127.0.0.1", "localhost"}})),
          client([this](const std::string& text) { told.push_back(text); })
    {
        client.setReplyBoundForTests(kShortBound);
        client.setActiveDataBoundForTests(kShortBound);
        // Makes certificates issued by the test authority verify, so that a question is left for
        // those with something wrong with them.
        client.setTrustedCaFileForTests(authority.caFile());
        client.setTrustStoreFile(trustFile());
        // The default here is the strict mode; tests whose servers have no TLS set another one
        // before they connect.
        client.setTlsMode(TlsMode::Required);
        // The answer is read when the question comes, not when the callback is set, so a test
        // changes it between connections by assigning the member. The recorded questions show
        // whether the user was asked, and with what text.
        client.setTrustQuestion([this](const std::string& question) {
            questions.push_back(question);
            return answer;
        });
        files.tls = true;
        files.sizeAndTime = true;
    }
    // Lies in the certificates folder and not in the download folder, because several tests count
    // what is in the latter or expect it to be empty.
    std::string trustFile() const { return (certificates.path() / "sondel" / "trusted").string(); }
    // The script comes from the fixture's files member, which outlives a server held by a test's
    // body. The caller owns the server.
    std::unique_ptr<ScriptedFtpServer> serverWith(const TestCertificate& certificate)
    {
        return std::make_unique<ScriptedFtpServer>(files.script(), "220 tls test server\r\n",
                                                   ScriptedFtpServer::Placement(),
                                                   ScriptedFtpServer::TlsSetup{certificate.certificateFile,
                                                                               certificate.keyFile});
    }
    // The name and password are given to the client only if connect succeeded. The default host is
    // one of the names in the good certificate, so a name mismatch has to come from the
    // certificate under test.
    bool connectAndLogOn(const ScriptedFtpServer& server, const std::string& host = "127.0.0.1")
    {
        return client.connect(host, server.port()) && client.logIn("user", "secret");
    }

    FakeResolver resolver;
    TempFolder certificates;
    TempFolder folder;
    TestCertificateAuthority authority;
    TestCertificate good;
    FtpTestFiles files;
    std::vector<std::string> told;
    std::vector<std::string> questions;
    // Cancel makes an unexpected question fail the connection, so a test that expects none cannot
    // pass by having it accepted.
    FtpTrustAnswer answer = FtpTrustAnswer::Cancel;
    CFtpClient client;
};

} // namespace

// Runs a listing, a download and an upload in each data mode with the same client, which must
// start afresh on a new server after quit.
TEST_F(FtpClientTlsTest, LogonListingsAndTransfersAreProtectedInBothModes)
{
    files.files["/bytes.bin"] = bytesOfSize(300000);
    for (const DataMode mode : {DataMode::Active, DataMode::Passive}) {
        const char* what = mode == DataMode::Active ? "active" : "passive";
        const auto server = serverWith(good);
        client.setDataMode(mode);
        // The callback may have said nothing even though the logon failed, hence the check before
        // front() in the message.
        ASSERT_TRUE(connectAndLogOn(*server)) << what << ": " << (told.empty() ? "" : told.front());
        EXPECT_TRUE(questions.empty()) << what << ": a certificate the CA vouches for is not asked about";
        EXPECT_FALSE(client.tlsVersion().empty()) << what;
        EXPECT_TRUE(client.dataProtected()) << what;
        EXPECT_NE(client.list().find("bytes.bin"), std::string::npos) << what;
        client.setBinary();
        const std::string local = folder.file("bytes.bin");
        ASSERT_TRUE(client.retrieve("/bytes.bin", local)) << what;
        EXPECT_TRUE(readBytes(local) == files.files["/bytes.bin"]) << what;
        writeBytes(folder.file("up.bin"), bytesOfSize(70000));
        ASSERT_TRUE(client.store(folder.file("up.bin"), "/up.bin")) << what;
        EXPECT_TRUE(server->stored() == bytesOfSize(70000)) << what;
        EXPECT_TRUE(client.quit()) << what;
        // AUTH TLS has to go out before the handshake; the logon and everything after it must be
        // missing from this list.
        EXPECT_EQ(server->commandsInClear(), std::vector<std::string>{"AUTH TLS"}) << what << ": nothing else in clear";
        // Three entries, one each for the list, the retrieve and the store. A data connection that
        // made a full new handshake would put a false among them.
        const std::vector<bool> resumed = server->dataResumed();
        EXPECT_EQ(resumed, std::vector<bool>(3, true)) << what << ": every data connection takes up the session";
        // The transfers would also succeed had the client changed over to the other mode, and then
        // one of the two modes would go untested.
        EXPECT_EQ(client.dataMode(), mode) << what;
        // The next mode has to fetch the file itself; a copy left from this round could satisfy
        // the comparison.
        std::filesystem::remove(local);
    }
    // The message is evaluated only when the check fails, and then told has a first entry.
    EXPECT_TRUE(told.empty()) << told.front();
}

// Each case changes the certificate and the user's answer, then checks whether a question came,
// what it said and what the server got to see. The order of the cases matters: the fifth passes
// without a question only because the fourth answered AlwaysTrust for the same certificate.
TEST_F(FtpClientTlsTest, TheTrustDecisionThroughRealHandshakes)
{
    const TestCertificate selfSigned = authority.issue({"self", {"127.0.0.1"}, -1, 30, true});
    const TestCertificate wrongName = authority.issue({"wrong", {"ftp.elsewhere.example"}});
    const TestCertificate expired = authority.issue({"expired", {"127.0.0.1"}, -30, -1});
    const struct {
        const char* what;
        const TestCertificate* certificate;
        FtpTrustAnswer answer;
        // Where this is false and the case connects, the answer is Cancel, so a needless question
        // would also break the connection.
        bool asked;
        bool connects;
        const char* why; // in the question
    } cases[] = {
        {"valid", &good, FtpTrustAnswer::Cancel, false, true, ""},
        {"self-signed, cancelled", &selfSigned, FtpTrustAnswer::Cancel, true, false, "self-signed"},
        {"wrong name, once", &wrongName, FtpTrustAnswer::ConnectOnce, true, true, "not made out to this host"},
        {"expired, always", &expired, FtpTrustAnswer::AlwaysTrust, true, true, "expired"},
        {"expired, trusted before", &expired, FtpTrustAnswer::Cancel, false, true, ""},
    };
    // One server on one port, whose certificate changes between the cases: trust is per host
    // and port.
    const auto server = serverWith(good);
    for (const auto& c : cases) {
        questions.clear();
        told.clear();
        answer = c.answer;
        // Takes effect for the connection made next. The port stays the same, and with it the
        // entry in the trust store.
        server->useTls({c.certificate->certificateFile, c.certificate->keyFile});
        EXPECT_EQ(connectAndLogOn(*server), c.connects) << c.what << ": " << (told.empty() ? "" : told.front());
        EXPECT_EQ(questions.size(), c.asked ? 1u : 0u) << c.what;
        if (c.asked) {
            // The question must give the reason as well as the fingerprint, which is what the user
            // can compare.
            EXPECT_NE(questions.front().find(c.why), std::string::npos) << c.what << ": " << questions.front();
            EXPECT_NE(questions.front().find(c.certificate->sha256), std::string::npos) << c.what;
        }
        if (!c.connects) {
            // The list of commands runs on over all the cases, so its last entry belongs to this
            // attempt: had a USER or PASS followed, it would stand there instead.
            EXPECT_EQ(server->commands().back(), "AUTH TLS") << c.what << ": no name, no password";
        } else {
            EXPECT_TRUE(client.quit()) << c.what;
        }
    }
    // The mask drops the file type bits from st_mode. What remains must be read and write for the
    // owner and nothing for group or others.
    struct stat status {};
    ASSERT_EQ(::stat(trustFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_NE(readBytes(trustFile()).find(expired.sha256), std::string::npos);
    EXPECT_EQ(readBytes(trustFile()).find(wrongName.sha256), std::string::npos) << "once is not kept";

    // The trusted host now shows another certificate: refused, with both fingerprints named.
    told.clear();
    questions.clear();
    // An answer that would let the connection through, so that the refusal below must come from
    // the client itself and not from the user's choice.
    answer = FtpTrustAnswer::ConnectOnce;
    // Made with the same host and the same validity as the certificate trusted before, so it is
    // the fingerprint that tells the two apart.
    const TestCertificate replaced = authority.issue({"replaced", {"127.0.0.1"}, -30, -1});
    // Marks where this attempt starts in the running list, so that the slice compared below leaves
    // out the commands of the earlier cases.
    const std::size_t before = server->commands().size();
    server->useTls({replaced.certificateFile, replaced.keyFile});
    EXPECT_FALSE(connectAndLogOn(*server));
    EXPECT_TRUE(questions.empty());
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told.front().find(expired.sha256), std::string::npos) << told.front();
    EXPECT_NE(told.front().find(replaced.sha256), std::string::npos) << told.front();
    const std::vector<std::string> commands = server->commands();
    EXPECT_EQ(std::vector<std::string>(commands.begin() + static_cast<long>(before), commands.end()),
              std::vector<std::string>{"AUTH TLS"});
}

// A refused AUTH lets the logon go on in clear only in WhenOffered. Once the server has said 234
// there is no way back to clear text in either mode, as the last two cases show.
TEST_F(FtpClientTlsTest, ServersWithoutTlsOrThatMisbehaveAroundItGetNoPassword)
{
    const struct {
        const char* what;
        // What the server answers to AUTH TLS. The third case puts a second reply into the same
        // answer, ahead of any handshake, and the client must not take it for part of the session.
        std::string authReply;
        TlsMode mode;
        bool connects;
    } cases[] = {
        {"AUTH refused, TLS required", "502 Command not implemented.\r\n", TlsMode::Required, false},
        {"AUTH refused, TLS when offered", "502 Command not implemented.\r\n", TlsMode::WhenOffered, true},
        {"plain text right after 234", "234 go ahead\r\n220 plain text\r\n", TlsMode::Required, false},
        {"234 and no handshake", "234 go ahead\r\n", TlsMode::Required, false},
        {"234 and no handshake, when offered", "234 go ahead\r\n", TlsMode::WhenOffered, false},
    };
    for (const auto& c : cases) {
        told.clear();
        // Declared before the server, whose script refers to it, and so destroyed after it.
        FtpTestFiles plain;
        ScriptedFtpServer server([&](const std::string& command) -> Answer {
            if (command == "AUTH TLS")
                return {c.authReply};
            return plain.script()(command);
        });
        client.setTlsMode(c.mode);
        const bool connected = connectAndLogOn(server);
        EXPECT_EQ(connected, c.connects) << c.what;
        const std::vector<std::string> commands = server.commands();
        if (!c.connects) {
            // The client's hello may hold a line end by chance, and read as a command line here.
            ASSERT_FALSE(commands.empty()) << c.what;
            EXPECT_EQ(commands.front(), "AUTH TLS") << c.what;
            for (const std::string& command : commands) {
                // rfind with position 0 looks only at the start of the string, so a result other
                // than 0 means that the command does not begin with USER.
                EXPECT_NE(command.rfind("USER", 0), 0u) << c.what;
                EXPECT_NE(command.rfind("PASS", 0), 0u) << c.what;
            }
            EXPECT_FALSE(told.empty()) << c.what << ": the user is told why";
        } else {
            // The one case that connects does so without TLS, and the client must say so by an
            // empty version.
            EXPECT_TRUE(client.tlsVersion().empty()) << c.what;
        }
    }
    // A handshake that goes wrong after the hello: the data is not TLS.
    told.clear();
    // The last case above left the client in WhenOffered.
    client.setTlsMode(TlsMode::Required);
    ScriptedFtpServer garbage([&](const std::string& command) -> Answer {
        if (command == "AUTH TLS")
            return {"234 go ahead\r\n"};
        return {"220 this is not TLS at all, but it is long enough to be read as a record\r\n"};
    });
    EXPECT_FALSE(connectAndLogOn(garbage));
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told.front().find("TLS failed"), std::string::npos) << told.front();
}

// Each case downloads the same file twice on one connection: the first time the server cuts the
// data off halfway, the second time it does not. The cases differ in whether the kept half may be
// used, which shows in the bytes moved, the note and the REST commands.
TEST_F(FtpClientTlsTest, ABrokenDownloadIsTakenUpWhereItBroke)
{
    const std::string content = bytesOfSize(200000);
    files.files["/big.bin"] = content;
    const std::string local = folder.file("big.bin");
    // The half download waits under this name beside the target, so the target's own name never
    // holds an incomplete file.
    const std::string partial = folder.file(".big.bin.part");
    const struct {
        const char* what;
        std::string restReply;
        bool changeRemote;     // the remote file changes between the two downloads
        bool noFacts;          // SIZE and MDTM are unknown
        // A resumed download moves 200000 - 100000 = 100000 bytes; one that starts over moves all
        // 200000.
        std::uint64_t moved;   // bytes the second download moves
        // An empty string is found in any text, so the last case leaves the note unchecked.
        const char* note;
    } cases[] = {
        {"resumed", "350 Restarting\r\n", false, false, 100000, "Resumed at byte 100000"},
        {"REST refused with 502", "502 Command not implemented.\r\n", false, false, 200000, "does not resume"},
        {"REST refused with 504", "504 not for this type\r\n", false, false, 200000, "does not resume"},
        {"the remote file changed", "350 Restarting\r\n", true, false, 200000, "remote file changed"},
        {"no SIZE and MDTM", "350 Restarting\r\n", false, true, 200000, ""},
    };
    // The servers of this test are built without a certificate.
    client.setTlsMode(TlsMode::Plain);
    for (const auto& c : cases) {
        // Set anew for each case, because the case with a changed remote file leaves the later
        // time behind.
        files.modified = "20270104120000";
        files.restReply = c.restReply;
        files.sizeAndTime = !c.noFacts;
        files.cutAfter = 100000;
        // A new server for each case, but the same client. The third case expects a REST although
        // the second was refused one, so a refusal must not be remembered beyond its connection.
        ScriptedFtpServer server(files.script());
        ASSERT_TRUE(connectAndLogOn(server)) << c.what;
        client.setBinary();
        EXPECT_FALSE(client.retrieve("/big.bin", local)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(local)) << c.what << ": nothing under the target's name";
        // Without SIZE and MDTM nothing could tell later whether the half still belongs to the
        // remote file, so it is dropped at once.
        EXPECT_EQ(std::filesystem::exists(partial), !c.noFacts) << c.what << ": kept only when it can be checked";
        // Lifts the cut for the second download. The server is already running, so the test counts
        // on its script seeing changes to files.
        files.cutAfter = SIZE_MAX;
        if (c.changeRemote)
            files.modified = "20270105000000";
        ASSERT_TRUE(client.retrieve("/big.bin", local)) << c.what;
        EXPECT_TRUE(readBytes(local) == content) << c.what;
        EXPECT_EQ(client.transferredBytes(), c.moved) << c.what;
        EXPECT_NE(client.transferNote().find(c.note), std::string::npos) << c.what << ": " << client.transferNote();
        EXPECT_FALSE(std::filesystem::exists(partial)) << c.what;
        // The target alone may be left in the folder; any record kept beside the partial file has
        // to go too.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << c.what;
        const std::vector<std::string> commands = server.commands();
        // Counted over both downloads. A refused REST counts as sent, while a changed file or
        // missing facts must keep the client from trying one.
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "REST 100000"),
                  c.changeRemote || c.noFacts ? 0 : 1)
            << c.what;
        std::filesystem::remove(local);
    }
}

// The server sends 1000 bytes and ends the transfer properly but claims 2000 in its SIZE reply.
// Unlike a broken download, this one must leave no partial file to resume from.
TEST_F(FtpClientTlsTest, ADownloadWhoseSizeIsNotTheServersDoesNotTakeTheName)
{
    files.files["/short.bin"] = bytesOfSize(1000);
    client.setTlsMode(TlsMode::Plain);
    ScriptedFtpServer server([&](const std::string& command) -> Answer {
        if (command == "SIZE /short.bin")
            return {"213 2000\r\n"};
        return files.script()(command);
    });
    ASSERT_TRUE(connectAndLogOn(server));
    client.setBinary();
    const std::string local = folder.file("short.bin");
    EXPECT_FALSE(client.retrieve("/short.bin", local));
    // The client reports a status of its own here, since the server's last reply gives no sign of
    // the mismatch.
    EXPECT_EQ(client.replyCode(), CFtpClient::kStatusSizeMismatch);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// All the bytes arrive and only the last step, taking the target's name, fails. They must then
// survive under the partial name together with the record beside them, so that a later download
// can finish.
TEST_F(FtpClientTlsTest, ADownloadThatCannotTakeItsNameKeepsItsBytesToTakeUpLater)
{
    const std::string content = bytesOfSize(1000);
    files.files["/taken.bin"] = content;
    client.setTlsMode(TlsMode::Plain);
    ScriptedFtpServer server(files.script());
    ASSERT_TRUE(connectAndLogOn(server));
    client.setBinary();
    // A folder with something in it holds the name, so the finished download cannot be renamed to it.
    const std::string local = folder.file("taken.bin");
    std::filesystem::create_directory(local);
    writeBytes(folder.file("taken.bin/inside"), "x");
    EXPECT_FALSE(client.retrieve("/taken.bin", local));
    EXPECT_FALSE(client.transferSucceeded());
    EXPECT_TRUE(std::filesystem::is_directory(local));
    EXPECT_TRUE(readBytes(folder.file(".taken.bin.part")) == content) << "the bytes are kept";
    EXPECT_TRUE(std::filesystem::exists(folder.file(".taken.bin.part-info"))) << "and what they were for";

    // Frees the name, so the second retrieve can complete with the partial file of the first still
    // in place.
    std::filesystem::remove_all(local);
    ASSERT_TRUE(client.retrieve("/taken.bin", local));
    EXPECT_TRUE(client.transferSucceeded());
    EXPECT_TRUE(readBytes(local) == content);
    // The partial file and its record must both be gone once the download has its name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(FtpClientTlsTest, TheHostileServerCasesHoldUnderTls)
{
    files.files["/bytes.bin"] = bytesOfSize(50000);
    const std::string local = folder.file("bytes.bin");
    // State kept between calls of the script, which lets it tell an active transfer from a passive
    // one.
    bool lastWasPort = false;
    // Read by the script when PROT P arrives, so a change takes effect only with the next logon.
    bool clearData = false;
    const auto server = std::make_unique<ScriptedFtpServer>(
        [&](const std::string& command) -> Answer {
            // exchange returns the old value while storing the new one. For PORT followed by RETR,
            // afterPort is true at the RETR; any command between the two would make it false.
            const bool afterPort = std::exchange(lastWasPort, command.rfind("PORT", 0) == 0);
            if (afterPort && command.rfind("RETR", 0) == 0) // active data from another host
                return {"150 Opening\r\n", Answer::Data::Send, "stolen", SIZE_MAX, "226 done\r\n", "127.0.0.2"};
            Answer answer = files.script()(command);
            // The download further down succeeds only if the client does not connect to the
            // address named here.
            if (command.rfind("PASV", 0) == 0 || command.rfind("EPSV", 0) == 0)
                answer.passiveAddress = "203.0.113.99"; // a third host, named by the server
            if (command == "PROT P")
                answer.dataInClear = clearData;
            return answer;
        },
        "220 tls\r\n", ScriptedFtpServer::Placement(), ScriptedFtpServer::TlsSetup{good.certificateFile, good.keyFile});
    ASSERT_TRUE(connectAndLogOn(*server));
    client.setBinary();
    // Compared with the count after the refused call: an equal count shows that the path was
    // turned down before anything was sent, not even its harmless first half.
    const std::size_t sent = server->commands().size();
    EXPECT_FALSE(client.retrieve("bytes.bin\r\nDELE bytes.bin", local)) << "injection";
    EXPECT_EQ(client.replyCode(), CFtpClient::kStatusUnsafeArgument);
    EXPECT_EQ(server->commands().size(), sent) << "nothing of it was sent";

    ASSERT_TRUE(client.retrieve("/bytes.bin", local)) << "data from a third host is refused, passive takes over";
    EXPECT_TRUE(readBytes(local) == files.files["/bytes.bin"]) << "the server's bytes, not the stranger's";
    // No mode is set in this test, so it relies on the client starting out active and ending up
    // passive by its own fallback.
    EXPECT_EQ(client.dataMode(), DataMode::Passive);
    EXPECT_TRUE(client.fellBackOnStranger());
    EXPECT_TRUE(client.dataProtected()) << "the renewed session is protected again";
    std::filesystem::remove(local);

    // A server that agrees to PROT P and then sends the data in the clear: no file, in step.
    clearData = true;
    // A new logon is needed for the script to see PROT P again and apply the changed flag.
    ASSERT_TRUE(connectAndLogOn(*server));
    client.setBinary();
    EXPECT_FALSE(client.retrieve("/bytes.bin", local));
    EXPECT_FALSE(std::filesystem::exists(local));
    // Looks beyond the target's name: no partial file may be left of data that came in the clear.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_TRUE(told.empty()) << told.front();
}
