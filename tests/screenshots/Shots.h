#pragma once

#include <string>

class CMainFrame;
class RecordingUserDialogs;
class ShotWriter;

// What every group of pictures works with: the main window the tools cover, the recorder that
// answers their message boxes, and where the pictures go.
struct ShotContext {
    CMainFrame& frame;
    RecordingUserDialogs& dialogs;
    ShotWriter& writer;
};

// The main window's start view and About.
void takeMainWindowShots(ShotContext& context);
// Protocol Statistic, best after the other tools have given it traffic to count.
void takeStatisticShots(ShotContext& context);
// Ping, Network Scan and Trace Route of lab hosts, and the host port scan of a traced host; Ping's
// graph (also in a dark palette) and Trace Route's rounds with a hop's graph.
void takeIcmpShots(ShotContext& context);
// TCP PortScan of the client link, NSLookup against the lab's DNS server, the MIB browser walking
// the lab's agent.
void takeInfoShots(ShotContext& context);
// Telnet with the lab's telnetd, FTP with the lab's vsftpd and its logon dialog.
void takeSessionShots(ShotContext& context);
// The setup wizard's welcome, agreement and finish pages from the sample distribution in
// `distribution`, finding `appManager` through a registry stand-in of its own.
void takeSetupShots(ShotWriter& writer, const std::string& distribution, const std::string& appManager);
