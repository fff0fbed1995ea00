// ceappmgr's unpacking of a cabinet holding 1 GiB of zeros (a cabinet of about 2 MB) beside the
// gcab tool's own extraction (gcab -x) of the same cabinet in the same run:
//   cabinet-unpack-1gib-zeros                   s, our install into an empty device folder,
//                                               staged and put in place;
//   cabinet-unpack-1gib-zeros-gcab, -ratio      s of gcab -x, and ours over it;
//   cabinet-unpack-1gib-zeros-peak-memory       the peak resident memory of our install (VmHWM,
//                                               reset just before it; goal under 20 MB);
//   cabinet-unpack-1gib-zeros-gcab-peak-memory  gcab's, by GNU time, and -peak-memory-ratio.
// The member is over the installer's member bound, so the bound is raised for this run: the
// figure is what one large member costs, whatever bound lets it through.
#include "bench/BenchSupport.h"
#include "bench/PeakMemory.h"
#include "tests/support/TempFolder.h"
#include "tools/ceappmgr/Cabinet.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr char kFigure[] = "cabinet-unpack-1gib-zeros";
constexpr std::uint64_t kZeros = std::uint64_t{1} << 30;

std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

bool allZeros(const std::filesystem::path& file)
{
    if (std::filesystem::file_size(file) != kZeros)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::string piece(1 << 20, '\0');
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size()))) {
        if (piece.find_first_not_of('\0') != std::string::npos)
            return false;
    }
    return true;
}

} // namespace

int main()
{
    TempFolder folder;
    const std::filesystem::path sources = folder.path() / "sources";
    std::filesystem::create_directories(sources);
    writeBytes((sources / "zeros.bin").string(), "");
    std::filesystem::resize_file(sources / "zeros.bin", kZeros); // sparse: costs no disk
    const std::filesystem::path cabinet = folder.path() / "zeros.cab";
    if (std::system(("cd " + quoted(sources) + " && gcab -c -z " + quoted(cabinet) + " zeros.bin").c_str()) != 0) {
        std::fprintf(stderr, "%s: the gcab tool could not make the cabinet (package gcab)\n", kFigure);
        return 1;
    }
    std::filesystem::remove(sources / "zeros.bin");

    const std::filesystem::path device = folder.path() / "device";
    std::ofstream("/proc/self/clear_refs") << "5"; // VmHWM from here on
    const auto start = bench::Clock::now();
    {
        CabinetInstaller installer({cabinet}, device);
        installer.SetMemberBound(kZeros);
        if (installer.Run([](const CabinetInstaller::Progress&) {}) != CabinetInstaller::Outcome::Installed)
            return 1;
    }
    const double seconds = bench::secondsSince(start);
    const long peakKb = bench::peakResidentKb();
    if (!allZeros(device / "zeros.bin")) {
        std::fprintf(stderr, "%s: our install is not the member\n", kFigure);
        return 1;
    }
    std::filesystem::remove_all(device);

    const std::filesystem::path byGcab = folder.path() / "gcab";
    std::filesystem::create_directories(byGcab);
    const auto peer = bench::runPeer("gcab -x -C " + quoted(byGcab) + " " + quoted(cabinet));
    if (!peer || !allZeros(byGcab / "zeros.bin")) {
        std::fprintf(stderr, "%s: gcab -x did not unpack the member\n", kFigure);
        return 1;
    }

    bench::printBesidePeer(kFigure, seconds, "gcab", peer->seconds);
    const double peakMb = static_cast<double>(peakKb) * 1024 / 1e6;
    const double peerPeakMb = static_cast<double>(peer->peakKb) * 1024 / 1e6;
    std::printf("%s-peak-memory: %.1f MB\n", kFigure, peakMb);
    std::printf("%s-gcab-peak-memory: %.1f MB\n", kFigure, peerPeakMb);
    std::printf("%s-peak-memory-ratio: %.3f\n", kFigure, peakMb / peerPeakMb);
    std::fflush(stdout);
    return 0;
}
