#pragma once

#include "device/info/SnmpBulkWalk.h"
#include "device/info/SnmpExchange.h"
#include "device/info/SnmpSettings.h"
#include "device/shell/run/WorkerRun.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

inline constexpr std::uint16_t kSnmpAgentPort = 161;

// The community a run starts with when no one names another. It is a credential, so it is a
// setting: the environment variable SONDEL_SNMP_COMMUNITY, "mirlon" when it is unset or empty.
inline std::string defaultCommunityText()
{
    const char* setting = std::getenv("SONDEL_SNMP_COMMUNITY");
    return setting && *setting ? setting : "mirlon";
}

// Everything one run of the SNMP engine shares with the MIB browser window. Texts are byte
// strings: the window narrows the community to the low byte of each character.
// The engine hands WM_MIB_ROW, WM_MIB_ROWS and WM_MIB_ERROR to the window, each answered before
// it goes on.
struct MibBrowseJob : JobControl {
    // Rows of this run; also the list index of the next row. The engine writes it.
    std::atomic<int> rowCount{0};
    std::string hostText;      // host name or dotted IPv4 address
    std::string communityText; // "mirlon" unless the user says otherwise
    std::string objectIdText;  // below 1.3.6.1.2.1, as typed: "1.1.0", "2.2", ""
    // The version to speak and, for version 3, the user. The engine wipes the passphrases as
    // soon as it has made its keys from them.
    snmp::Settings settings;
    // The current result, written by the engine before WM_MIB_ROW and read by the window while
    // the engine waits for its answer.
    std::string resultObjectIdText; // below 1.3.6.1.2.1: "1.1.0"
    std::string resultValueText;
    std::string errorText; // written before WM_MIB_ERROR
    // The rows of one answer of a version 2c or 3 walk, written before WM_MIB_ROWS: one hand-off
    // for a bulk answer's dozens of rows instead of one each. The first goes at the row count.
    std::vector<snmp::WalkRow> resultRows;
    // The agent's port. Only tests serve an agent anywhere but 161.
    std::uint16_t agentPort = kSnmpAgentPort;
    // How long each request waits for its answer and how often it is sent again. Only tests
    // shorten it.
    snmp::RetrySchedule retry;
};

// The engine's texts for the error box; an answer with an error-status brings its own
// (snmp::describeErrorAnswer).
inline constexpr char kServiceNotAvailable[] = "Service not availible";
inline constexpr char kNoSpaceForBuffer[] = "no Space for Buffer";

// One run of the SNMP engine on the calling (worker) thread: a single fetch when the entered
// Object ID ends in 0, a walk otherwise. Ends normally or with an error (finished flag 1) or on
// a stop request (done signal). "Service not availible" comes when every try of a request went
// unanswered; an answer with an error-status ends the run with its description, except
// noSuchName in a walk, which is how a version 1 agent says its MIB view has ended. Returns 0.
// Versions 2c and 3 walk with GetBulkRequest (snmpbulkwalk's rules, MibBulkBrowse.h).
int MibBrowseThreadProc(MibBrowseJob& job);
