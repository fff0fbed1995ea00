// The FTP client's download of a 200 MB file from the lab's vsftpd on lab-far beside curl's in
// the same run, inside the lab's client namespace (bench/ftp.bench.sh starts it there); every
// packet goes to lab-far:
//   ftp-download-200mb         MB/s (10^6 bytes a second) of CFtpClient on a worker thread in
//                              passive mode: connect, anonymous logon, binary RETR into a file
//                              over EPSV, until the server's 226;
//   ftp-download-200mb-curl    MB/s of curl -s -o FILE ftp://203.0.113.10/... (passive mode, curl's
//                              default, too), by curl's own total time, which also counts its
//                              connect and logon;
//   ftp-download-200mb-ratio   the first over the second (goal 0.9 or more);
//   ftp-download-200mb-peak-memory  the peak resident memory (VmHWM) of a process that does only
//                              our download (goal under 60 MB);
//   ftp-download-200mb-curl-peak-memory  curl's, from the kernel's account of its children
//                              (ru_maxrss), and -peak-memory-ratio, ours over curl's.
//   ftps-download-200mb, -curl, -ratio, -peak-memory, -curl-peak-memory, -peak-memory-ratio
//                              the same over explicit TLS from the lab's vsftpd with TLS
//                              (lab-far port 2121, tests/lab/peers.d/tls-ftp.sh):
//                              "TLS required", passive, PROT P, the lab CA trusted; curl with
//                              --ssl-reqd, the same CA and the same cipher (TLS_AES_256_GCM_SHA384,
//                              the first our OpenSSL offers) (goals: ratio 0.9 or more, under 60 MB);
//   ftp-resume-200mb-moved-fraction  a plain download cut by a firewall rule after 100 MB, then
//                              taken up again: the bytes the second download moved over the
//                              file's (goal 0.51 or less).
// Our download runs in a fresh process of this program (--download FILE), so that its peak
// memory is the client's alone and not this program's, which writes the 200 MB file. Figures are
// medians of runs taken in turns, each with the file already in the page cache; both downloads
// are checked against the served file.
#include "bench/BenchSupport.h"
#include "bench/PeakMemory.h"
#include "device/sessions/ftp/CFtpClient.h"
#include "tests/support/LabCommand.h"
#include "tests/support/LabFirewallRule.h"
#include "tests/support/LabTopology.h"
#include "tests/support/TempFolder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using bench::Clock;

namespace {

constexpr char kBenchmark[] = "ftp bench";
constexpr char kScript[] = "bench/ftp.bench.sh";
constexpr char kFileName[] = "bench-200mb.bin";
constexpr std::uint64_t kFileBytes = 200'000'000;
constexpr int kRuns = 5;
constexpr char kAnonymousPassword[] = "bench@example.com";
constexpr int kTlsPort = 2121;
constexpr char kTlsCipher[] = "TLS_AES_256_GCM_SHA384";

std::filesystem::path labRunDir()
{
    const char* runDir = std::getenv("SONDEL_LAB_RUN_DIR");
    return runDir && *runDir ? runDir : "/run/sdl-lab";
}

double megabytesPerSecond(double seconds)
{
    return seconds > 0 ? static_cast<double>(kFileBytes) / 1e6 / seconds : 0;
}

// The child: one anonymous binary download of the file on a worker thread, as the browser runs
// it. Prints "SECONDS PEAK_KB" when the download is whole.
int download(const std::string& localPath, bool tls)
{
    CFtpClient client([](const std::string& text) { std::fprintf(stderr, "%s: %s\n", kBenchmark, text.c_str()); });
    bool whole = false;
    double seconds = 0;
    client.setDataMode(CFtpClient::DataMode::Passive);
    if (tls) {
        client.setTlsMode(CFtpClient::TlsMode::Required);
        client.setTrustedCaFileForTests((labRunDir() / "tls/ca.pem").string());
    }
    std::thread worker([&] {
        const auto start = Clock::now();
        whole = client.connect(lab::kFarAddress, tls ? kTlsPort : 21) && client.logIn("anonymous", kAnonymousPassword)
                && (!tls || client.dataProtected());
        client.setBinary();
        whole = whole && client.retrieve(std::string("/") + kFileName, localPath);
        seconds = bench::secondsSince(start);
        client.quit();
    });
    worker.join();
    if (!whole) {
        std::fprintf(stderr, "%s: our download failed: %s\n", kBenchmark, client.lastReply().c_str());
        return 1;
    }
    std::printf("%.6f %ld\n", seconds, bench::peakResidentKb());
    return 0;
}

// Runs `command` and prints what it printed, then the largest peak resident memory of the
// processes it started, in kB; gives its exit status. Run as a child of its own (--peak-of), so
// that the account holds only that command's processes.
int peakOf(const std::string& command)
{
    const lab::CommandResult result = lab::runCommand(command, false);
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%s\n%ld\n", result.output.c_str(), children.ru_maxrss);
    return result.status;
}

// The 200 MB file in vsftpd's anonymous folder (tests/lab/peers.d/vsftpd.sh), random bytes, made
// readable for the server.
std::string makeServedFile()
{
    const std::filesystem::path folder = labRunDir() / "ftp/anon";
    if (!std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "%s: %s is missing: is vsftpd installed (scripts/install-deps.sh)?\n", kBenchmark,
                     folder.c_str());
        return {};
    }
    const std::string path = (folder / kFileName).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::mt19937_64 random(20240611);
    std::vector<std::uint64_t> block(1 << 17);
    for (std::uint64_t written = 0; written < kFileBytes && out;) {
        for (auto& word : block)
            word = random();
        const std::uint64_t count = std::min<std::uint64_t>(block.size() * sizeof block[0], kFileBytes - written);
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(count));
        written += count;
    }
    out.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                                           | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    if (!out || std::filesystem::file_size(path) != kFileBytes) {
        std::fprintf(stderr, "%s: could not write %s\n", kBenchmark, path.c_str());
        return {};
    }
    return path;
}

bool sameBytes(const std::string& first, const std::string& second)
{
    std::ifstream a(first, std::ios::binary);
    std::ifstream b(second, std::ios::binary);
    std::vector<char> pieceA(1 << 20), pieceB(1 << 20);
    while (a && b) {
        a.read(pieceA.data(), static_cast<std::streamsize>(pieceA.size()));
        b.read(pieceB.data(), static_cast<std::streamsize>(pieceB.size()));
        if (a.gcount() != b.gcount() || !std::equal(pieceA.begin(), pieceA.begin() + a.gcount(), pieceB.begin()))
            return false;
    }
    return a.eof() && b.eof();
}

// A download's seconds, checked against the served file; negative when it failed.
double checked(double seconds, const std::string& downloaded, const std::string& served, const char* who)
{
    std::error_code error;
    const bool whole =
        std::filesystem::file_size(downloaded, error) == kFileBytes && !error && sameBytes(downloaded, served);
    std::filesystem::remove(downloaded, error);
    if (!whole) {
        std::fprintf(stderr, "%s: %s's download is not the served file\n", kBenchmark, who);
        return -1;
    }
    return seconds;
}

// One word for the shell, whatever the text holds; a quote inside becomes '\''.
std::string quoted(const std::string& text)
{
    std::string word = "'";
    for (const char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}


// The figures of one kind of download, ours beside curl's.
struct Figures {
    double oursRate = 0;   // MB/s
    double curlRate = 0;
    double peakMb = 0;     // ours
    double curlPeakMb = 0;

    void print(const std::string& name) const
    {
        std::printf("%s: %.1f MB/s\n", name.c_str(), oursRate);
        std::printf("%s-curl: %.1f MB/s\n", name.c_str(), curlRate);
        std::printf("%s-ratio: %.3f\n", name.c_str(), oursRate / curlRate);
        std::printf("%s-peak-memory: %.1f MB\n", name.c_str(), peakMb);
        std::printf("%s-curl-peak-memory: %.1f MB\n", name.c_str(), curlPeakMb);
        std::printf("%s-peak-memory-ratio: %.3f\n", name.c_str(), peakMb / curlPeakMb);
    }
};

// kRuns of our download (a child: `self` `mode` FILE) and curl's (`curl`, writing curl.bin in
// `folder`) in turns, each checked against `served`; nothing when one failed.
std::optional<Figures> measure(const std::string& self, const std::string& mode, const std::string& curl,
                               const std::string& served, const TempFolder& folder)
{
    const std::string ours = folder.file("ours.bin");
    const std::string theirs = folder.file("curl.bin");
    std::vector<double> oursSeconds, curlSeconds;
    std::vector<double> peaksKb, curlPeaksKb;
    for (int run = 0; run < kRuns; ++run) {
        const lab::CommandResult child = lab::runCommand(quoted(self) + " " + mode + " " + quoted(ours), false);
        double seconds = -1;
        long peakKb = -1;
        std::istringstream(child.output) >> seconds >> peakKb;
        seconds = child.status == 0 ? checked(seconds, ours, served, "our client") : -1;
        const lab::CommandResult byCurl = lab::runCommand(quoted(self) + " --peak-of " + quoted(curl), false);
        double curlTime = -1;
        long curlPeakKb = -1;
        std::istringstream(byCurl.output) >> curlTime >> curlPeakKb;
        curlTime = byCurl.status == 0 ? checked(curlTime, theirs, served, "curl") : -1;
        if (seconds <= 0 || peakKb <= 0 || curlTime <= 0 || curlPeakKb <= 0) {
            std::fprintf(stderr, "%s: %s run %d failed (ours: status %d, \"%s\"; curl: status %d, \"%s\")\n",
                         kBenchmark, mode.c_str(), run + 1, child.status, child.output.c_str(), byCurl.status,
                         byCurl.output.c_str());
            return std::nullopt;
        }
        oursSeconds.push_back(seconds);
        curlSeconds.push_back(curlTime);
        peaksKb.push_back(static_cast<double>(peakKb));
        curlPeaksKb.push_back(static_cast<double>(curlPeakKb));
    }
    Figures figures;
    figures.oursRate = megabytesPerSecond(bench::median(oursSeconds));
    figures.curlRate = megabytesPerSecond(bench::median(curlSeconds));
    figures.peakMb = *std::max_element(peaksKb.begin(), peaksKb.end()) * 1024 / 1e6;
    figures.curlPeakMb = *std::max_element(curlPeaksKb.begin(), curlPeaksKb.end()) * 1024 / 1e6;
    return figures;
}

// A plain passive download of `served` that a firewall rule cuts after 100 MB of data, then the
// same download again: the share of the file the second one moved; nothing when it failed or
// did not arrive whole.
std::optional<double> resumeMovedFraction(const std::string& served, const TempFolder& folder)
{
    const std::string local = folder.file("resumed.bin");
    CFtpClient client([](const std::string& text) { std::fprintf(stderr, "%s: %s\n", kBenchmark, text.c_str()); });
    client.setDataMode(CFtpClient::DataMode::Passive);
    // The cut data connection goes quiet: the client gives up on it after this.
    client.setReplyBoundForTests(std::chrono::seconds(3));
    bool cut = false;
    bool whole = false;
    std::thread worker([&] {
        bool loggedOn = client.connect(lab::kFarAddress, 21) && client.logIn("anonymous", kAnonymousPassword);
        client.setBinary();
        {
            const lab::LabFirewallRule quiet("", "input",
                                             "ip saddr 203.0.113.10 tcp sport 30000-30099 quota over 100000000 bytes drop",
                                             "sondel_ftp_bench_cut");
            cut = loggedOn && quiet.added() && !client.retrieve(std::string("/") + kFileName, local);
        }
        if (!client.hasSession())
            loggedOn = client.connect(lab::kFarAddress, 21) && client.logIn("anonymous", kAnonymousPassword);
        whole = cut && loggedOn && client.retrieve(std::string("/") + kFileName, local);
        client.quit();
    });
    worker.join();
    if (!cut || !whole || checked(1, local, served, "the resumed download") < 0) {
        std::fprintf(stderr, "%s: the cut download was not taken up again (%s)\n", kBenchmark,
                     client.lastReply().c_str());
        return std::nullopt;
    }
    return static_cast<double>(client.transferredBytes()) / static_cast<double>(kFileBytes);
}

} // namespace

int main(int argc, char** argv)
{
    // Every connection here must stay inside the lab, the child's too.
    if (const auto status = lab::benchmarkMayNotProbe(kBenchmark, kScript))
        return *status;
    if (argc == 3 && std::string(argv[1]) == "--download")
        return download(argv[2], false);
    if (argc == 3 && std::string(argv[1]) == "--download-tls")
        return download(argv[2], true);
    if (argc == 3 && std::string(argv[1]) == "--peak-of")
        return peakOf(argv[2]);

    // Should a connection ever reach past the lab, the client drops what would go there.
    const lab::LabFirewallRule guard("", "output",
                                     "ip daddr != { 127.0.0.0/8, 192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24 } drop",
                                     "sondel_ftp_bench_guard");
    if (!guard.added()) {
        std::fprintf(stderr, "%s: could not add the client's guard rule\n", kBenchmark);
        return 1;
    }
    const std::string served = makeServedFile();
    if (served.empty())
        return 1;
    // The same file for vsftpd with TLS, which serves a folder of its own.
    const std::string servedTls = (labRunDir() / "ftps-vsftpd" / kFileName).string();
    std::error_code ignored;
    std::filesystem::remove(servedTls, ignored);
    std::filesystem::create_hard_link(served, servedTls, ignored);
    const bool withTls = !ignored;
    if (!withTls)
        std::fprintf(stderr, "%s: no vsftpd with TLS in the lab (tests/lab/peers.d/tls-ftp.sh): no ftps figures\n",
                     kBenchmark);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const TempFolder folder;
    const std::string curlPlain = "curl -s -o " + quoted(folder.file("curl.bin")) + " -w '%{time_total}\\n' ftp://"
                                  + lab::kFarAddress + "/" + kFileName;
    const std::string curlTls = "curl -s --ssl-reqd --cacert " + quoted((labRunDir() / "tls/ca.pem").string())
                                + " --tls13-ciphers " + kTlsCipher + " -o " + quoted(folder.file("curl.bin"))
                                + " -w '%{time_total}\\n' ftp://" + lab::kFarAddress + ":" + std::to_string(kTlsPort)
                                + "/" + kFileName;
    const std::optional<Figures> plain = measure(self, "--download", curlPlain, served, folder);
    const std::optional<Figures> tls =
        withTls ? measure(self, "--download-tls", curlTls, servedTls, folder) : std::nullopt;
    const std::optional<double> resumed = resumeMovedFraction(served, folder);
    std::filesystem::remove(servedTls, ignored);
    std::filesystem::remove(served, ignored);
    if (!plain || (withTls && !tls) || !resumed)
        return 1;
    plain->print("ftp-download-200mb");
    if (tls)
        tls->print("ftps-download-200mb");
    std::printf("ftp-resume-200mb-moved-fraction: %.3f\n", *resumed);
    std::fflush(stdout);
    return 0;
}
