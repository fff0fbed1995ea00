// Makes the pictures of the README: every tool window after a real run inside the lab, and every
// page of the setup wizard, each grabbed offscreen and written as a PNG file. Run through
// scripts/screenshots.sh, which builds the lab around it.
//
//   sondel_screenshots OUTPUT_FOLDER
#include "tests/screenshots/ShotWriter.h"
#include "tests/screenshots/Shots.h"

#include "device/app/CMainFrame.h"
#include "device/app/ToolCatalog.h"
#include "tests/support/LabFirewallRule.h"
#include "tests/support/LabTopology.h"
#include "tests/support/RecordingUserDialogs.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Nothing may be probed outside the lab: 0 when this process runs in the lab's client namespace.
int refuseOutsideTheLab()
{
    if (const std::string missing = lab::labUnavailableReason(); !missing.empty()) {
        std::fprintf(stderr, "no pictures: the lab is unavailable: %s\n", missing.c_str());
        return 1;
    }
    if (std::string why; !lab::insideLabClient(&why)) {
        std::fprintf(stderr, "refusing to probe outside the lab: %s (run scripts/screenshots.sh)\n", why.c_str());
        return 1;
    }
    return 0;
}

// The offscreen platform says for every window shown that it cannot pass size hints on; that
// says nothing about the pictures.
void dropSizeHintNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QStringLiteral("propagateSizeHints")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    if (const int refused = refuseOutsideTheLab())
        return refused;
    // Should any probe aim past the lab, the client drops it before it is sent.
    const lab::LabFirewallRule guard(
        "", "output", "ip daddr != { 127.0.0.0/8, 192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24 } drop",
        "sondel_screenshots_guard");
    if (!guard.added()) {
        std::fprintf(stderr, "no pictures: the guard that keeps probes inside the lab could not be set\n");
        return 1;
    }
    const std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(dropSizeHintNotes);
    QApplication app(argc, argv);
    fillToolHandOff(toolHandOff());
    // The logon dialog's offer stays in the lab, whatever the user's setting says.
    ::setenv("SONDEL_FTP_HOST", lab::kFarAddress, 1);
    ::setenv("SONDEL_FTP_ANONYMOUS_PASSWORD", "pictures@example.com", 1);

    RecordingUserDialogs dialogs;
    ShotWriter writer(folder);
    {
        CMainFrame frame;
        frame.show();
        ShotContext context{frame, dialogs, writer};
        takeMainWindowShots(context);
        takeIcmpShots(context);
        takeInfoShots(context);
        takeSessionShots(context);
        takeStatisticShots(context);
    }
    takeSetupShots(writer, SONDEL_DISTRIBUTION_BUILD_DIR, SONDEL_CEAPPMGR_TOOL);

    std::printf("%zu pictures in %s\n", writer.written().size(), folder.c_str());
    if (!writer.failures().empty()) {
        std::fprintf(stderr, "%zu pictures could not be made\n", writer.failures().size());
        return 1;
    }
    return 0;
}
