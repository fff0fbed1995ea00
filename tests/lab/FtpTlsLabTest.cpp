// The FTP client over TLS against real servers in the lab, each as Debian ships it, with
// certificates of the lab's own CA (tests/lab/peers.d/tls-ftp.sh): vsftpd on lab-far port 2121
// (require_ssl_reuse at its default), Pure-FTPd with --tls=2 on lab-host1 port 2123 and ProFTPD
// with mod_tls on lab-host1 port 2124, on its IPv4 and IPv6 addresses. Logon, listing, download
// and upload byte for byte in both modes and both families; a capture on the lab link that shows nothing of the logon or the files in the clear; a
// server without TLS that gets nothing but AUTH; and a download cut half-way by a firewall rule
// that is taken up again where it broke.
#include "device/sessions/ftp/CFtpClient.h"
#include "tests/lab/LabGuard.h"
#include "tests/support/LabCommand.h"
#include "tests/support/LabFirewallRule.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using DataMode = CFtpClient::DataMode;
using TlsMode = CFtpClient::TlsMode;

namespace {

std::string runDir()
{
    const char* dir = std::getenv("SONDEL_LAB_RUN_DIR");
    return dir && *dir ? dir : "/run/sdl-lab";
}

struct TlsServer {
    const char* name;
    const char* host; // as the user types it; the certificate is made out to it
    int port;
    std::string folder; // what it serves, on this machine
};

std::vector<TlsServer> tlsServers()
{
    return {
        {"vsftpd", lab::kFarName, 2121, runDir() + "/ftps-vsftpd"},
        {"Pure-FTPd", lab::kHost1Address, 2123, runDir() + "/ftps-pure-ftpd"},
        {"ProFTPD", lab::kHost1Name, 2124, runDir() + "/ftps-proftpd"},
        // The same ProFTPD over IPv6: EPRT and EPSV, the certificate checked against the address.
        {"ProFTPD over IPv6", lab::kHost1Address6, 2124, runDir() + "/ftps-proftpd"},
    };
}

class FtpTlsLab : public ::testing::Test {
protected:
    void SetUp() override
    {
        SONDEL_REQUIRE_LAB();
        for (const TlsServer& server : tlsServers()) {
            if (!std::filesystem::exists(server.folder + "/half.bin"))
                GTEST_SKIP() << server.name << " with TLS is not in the lab (tests/lab/peers.d/tls-ftp.sh)";
        }
    }

    // A client as the browser has it, trusting the lab's CA only and a trust file of the test's.
    std::unique_ptr<CFtpClient> newClient(TlsMode mode = TlsMode::Required)
    {
        auto client = std::make_unique<CFtpClient>([this](const std::string& text) { told.push_back(text); });
        client->setTlsMode(mode);
        client->setTrustedCaFileForTests(runDir() + "/tls/ca.pem");
        client->setTrustStoreFile(folder.file("trusted"));
        client->setTrustQuestion([this](const std::string& question) {
            told.push_back("asked: " + question);
            return FtpTrustAnswer::Cancel;
        });
        return client;
    }
    // On a worker of its own, as the browser runs the client.
    template <typename Result>
    static Result onWorker(const std::function<Result()>& work)
    {
        Result result{};
        std::thread([&] { result = work(); }).join();
        return result;
    }

    TempFolder folder;
    std::vector<std::string> told;
};

} // namespace

TEST_F(FtpTlsLab, EveryServerInBothModesByteForByte)
{
    const std::string upload = randomBytes(300 * 1024 + 3);
    writeBytes(folder.file("up.bin"), upload);
    for (const TlsServer& server : tlsServers()) {
        for (const DataMode mode : {DataMode::Active, DataMode::Passive}) {
            const std::string what =
                std::string(server.name) + (mode == DataMode::Active ? ", active" : ", passive");
            const std::string stored = std::string("up-") + std::to_string(server.host == std::string(lab::kHost1Address6))
                                       + (mode == DataMode::Active ? "a" : "p") + ".bin";
            std::filesystem::remove(server.folder + "/incoming/" + stored);
            auto client = newClient();
            client->setDataMode(mode);
            const std::string outcome = onWorker<std::string>([&]() -> std::string {
                if (!client->connect(server.host, server.port))
                    return "no session";
                if (!client->logIn("anonymous", "lab@example.com"))
                    return "no logon: " + client->lastReply();
                if (client->tlsVersion().empty() || !client->dataProtected())
                    return "not protected";
                if (client->list().find("half.bin") == std::string::npos)
                    return "listing: " + client->lastReply();
                client->setBinary();
                if (!client->retrieve("/random.bin", folder.file("random.bin")))
                    return "download: " + client->lastReply();
                if (!client->store(folder.file("up.bin"), "/incoming/" + stored))
                    return "upload: " + client->lastReply();
                return client->quit() ? "done" : "no quit";
            });
            EXPECT_EQ(outcome, "done") << what;
            EXPECT_EQ(client->dataMode(), mode) << what << ": no fallback";
            EXPECT_TRUE(readBytes(folder.file("random.bin")) == readBytes(server.folder + "/random.bin")) << what;
            EXPECT_TRUE(readBytes(server.folder + "/incoming/" + stored) == upload) << what;
            EXPECT_TRUE(told.empty()) << what << ": " << told.front();
            told.clear();
            std::filesystem::remove(folder.file("random.bin"));
        }
    }
}

TEST_F(FtpTlsLab, UnderTlsRequiredNothingOfTheLogonOrTheFilesGoesInTheClear)
{
    const std::string capture = folder.file("link.pcap");
    // Everything between the client and lab-far for a few seconds, written as it comes.
    FILE* tcpdump = ::popen(("timeout 8 tcpdump -i eth0 -n -U -s 0 -w " + capture +
                             " host 203.0.113.10 2>&1")
                                .c_str(),
                            "r");
    ASSERT_NE(tcpdump, nullptr);
    std::string output;
    char line[512];
    while (std::fgets(line, sizeof line, tcpdump)) {
        output += line;
        if (output.find("listening on") != std::string::npos)
            break;
    }
    ASSERT_NE(output.find("listening on"), std::string::npos) << output;

    const TlsServer vsftpd = tlsServers().front();
    auto client = newClient();
    client->setDataMode(DataMode::Passive);
    const bool downloaded = onWorker<bool>([&] {
        return client->connect(vsftpd.host, vsftpd.port) && client->logIn("anonymous", "lab@example.com")
               && (client->setBinary(), client->retrieve("/random.bin", folder.file("random.bin")))
               && client->quit();
    });
    EXPECT_TRUE(downloaded) << (told.empty() ? client->lastReply() : told.front());
    // The plain vsftpd on port 21 offers no TLS: under "TLS required" it gets AUTH and no more.
    told.clear();
    auto refused = newClient();
    const bool plainSession = onWorker<bool>([&] { return refused->connect(lab::kFarAddress, 21); });
    EXPECT_FALSE(plainSession);
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told.front().find("does not offer TLS"), std::string::npos) << told.front();

    while (std::fgets(line, sizeof line, tcpdump))
        output += line;
    ::pclose(tcpdump);
    const std::string packets = readBytes(capture);
    ASSERT_GT(packets.size(), 100000u) << output;
    EXPECT_NE(packets.find("AUTH TLS"), std::string::npos) << "the capture saw the sessions";
    // The commands as the client would send them (a plain server's reply may name USER and PASS).
    EXPECT_EQ(packets.find("USER anonymous"), std::string::npos);
    EXPECT_EQ(packets.find("PASS lab@example.com"), std::string::npos);
    const std::string file = readBytes(vsftpd.folder + "/random.bin");
    ASSERT_EQ(file.size(), 1048576u);
    for (std::size_t at = 0; at + 24 <= file.size(); at += 65536)
        EXPECT_EQ(packets.find(file.substr(at, 24)), std::string::npos) << "file bytes at " << at << " in the clear";
}

TEST_F(FtpTlsLab, ADownloadCutHalfWayIsTakenUpWhereItBroke)
{
    const TlsServer vsftpd = tlsServers().front();
    const std::string whole = readBytes(vsftpd.folder + "/half.bin");
    ASSERT_EQ(whole.size(), 8388608u);
    const std::string local = folder.file("half.bin");
    auto client = newClient();
    client->setDataMode(DataMode::Passive);
    client->setReplyBoundForTests(3s);
    {
        // The data connections from lab-far's passive ports go quiet after half the file.
        lab::LabFirewallRule cut("", "input",
                                 "ip saddr 203.0.113.10 tcp sport 30100-30199 quota over 4194304 bytes drop");
        ASSERT_TRUE(cut.added());
        const bool broke = onWorker<bool>([&] {
            return client->connect(vsftpd.host, vsftpd.port) && client->logIn("anonymous", "lab@example.com")
                   && (client->setBinary(), !client->retrieve("/half.bin", local));
        });
        EXPECT_TRUE(broke) << client->lastReply();
    }
    EXPECT_FALSE(std::filesystem::exists(local)) << "nothing under the target's name";
    const std::string partial = folder.file(".half.bin.part");
    ASSERT_TRUE(std::filesystem::exists(partial));
    const auto kept = std::filesystem::file_size(partial);
    EXPECT_GT(kept, 3000000u);
    EXPECT_LT(kept, 4194304u);

    const bool resumed = onWorker<bool>([&] {
        return (client->hasSession() || (client->connect(vsftpd.host, vsftpd.port)
                                          && client->logIn("anonymous", "lab@example.com")))
               && client->retrieve("/half.bin", local);
    });
    ASSERT_TRUE(resumed) << client->lastReply() << (told.empty() ? "" : told.front());
    EXPECT_TRUE(readBytes(local) == whole);
    EXPECT_EQ(client->transferredBytes(), whole.size() - kept) << "only the missing part moved again";
    EXPECT_LE(static_cast<double>(client->transferredBytes()) / static_cast<double>(whole.size()), 0.51);
    EXPECT_EQ(client->transferNote(), "Resumed at byte " + std::to_string(kept));
    EXPECT_FALSE(std::filesystem::exists(partial));
}
