// NSLookup, Protocol Statistic and the MIB browser without a window.
#include "device/cli/CliRun.h"

#include "common/text/LineSplit.h"
#include "device/cli/MibOptions.h"
#include "device/info/MibBrowseJob.h"
#include "device/info/MibOidNames.h"
#include "device/info/NsLookupJob.h"
#include "device/info/ProtocolStatRows.h"


namespace {

// "Key: value" lines of the lookup's text by key.
std::string lineValue(const std::string& text, const std::string& key)
{
    for (const std::string_view line : texts::splitLines(text))
        if (line.rfind(key + ": ", 0) == 0)
            return std::string(line.substr(key.size() + 2));
    return {};
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> items;
    std::string item;
    for (const char c : text + " ") {
        if (c == ' ') {
            if (!item.empty())
                items.push_back(item);
            item.clear();
        } else {
            item.push_back(c);
        }
    }
    return items;
}

} // namespace

RunOutcome runLookup(RunContext& context)
{
    auto job = std::make_shared<NsLookupJob>();
    job->enteredText = context.request.arguments[0];
    bool handed = false;
    WorkerRun run(context.consumer.dispatch(), [&](int message, JobControl&) {
        handed = message == WM_NSLOOKUP_DONE;
        return 1;
    }, "sondel-lookup");
    const bool started = context.consumer.runToEnd(run, job, [raw = job.get()] { NsLookupThreadProc(*raw); });
    RunOutcome outcome;
    if (context.consumer.stopRequested()) {
        outcome.end = RunEnd::Interrupted;
        return outcome;
    }
    if (!started || !handed) {
        outcome.end = RunEnd::Error;
        outcome.error = "no worker could be started";
        return outcome;
    }
    const std::string& text = job->resultText;
    CliRow row;
    row.texts = {text};
    const bool forward = text.rfind("Name: ", 0) == 0;
    std::vector<std::string> addresses;
    std::string name = lineValue(text, "Name");
    if (forward) {
        addresses = words(lineValue(text, "Addresses"));
    } else {
        // A reverse answer names a host; a reason (with blanks) or nothing is no answer.
        if (name.find(' ') != std::string::npos)
            name.clear();
        addresses = {job->enteredText};
    }
    const bool alive = forward || !name.empty();
    row.fields = {{"type", std::string("row")},
                  {"tool", std::string("lookup")},
                  {"host", job->enteredText},
                  {"name", name.empty() ? FieldValue(nullptr) : FieldValue(name)},
                  {"addresses", alive ? FieldValue(addresses) : FieldValue(std::vector<std::string>{})},
                  {"aliases", forward ? FieldValue(words(lineValue(text, "Aliases"))) : FieldValue(std::vector<std::string>{})},
                  {"alive", alive}};
    context.output.row(row);
    outcome.allAnswered = alive;
    outcome.sent = 1;
    outcome.answered = alive ? 1 : 0;
    return outcome;
}

RunOutcome runStats(RunContext& context)
{
    const std::string& name = context.request.arguments[0];
    const std::pair<const char*, ShownProtocol> protocols[] = {
        {"ip", ShownProtocol::Ip}, {"tcp", ShownProtocol::Tcp}, {"udp", ShownProtocol::Udp}, {"icmp", ShownProtocol::Icmp}};
    ShownProtocol protocol = ShownProtocol::None;
    for (const auto& [text, value] : protocols)
        if (name == text)
            protocol = value;
    if (protocol == ShownProtocol::None)
        return RunOutcome::refused("stats: unknown protocol " + name + " (ip, tcp, udp or icmp)");
    ProtocolStatRecords records;
    for (const StatRow& stat : readProtocolRows(protocol, records)) {
        CliRow row;
        row.texts = {stat.description, stat.value};
        row.fields = {{"type", std::string("row")},
                      {"tool", std::string("stats")},
                      {"protocol", name},
                      {"description", stat.description},
                      {"value", stat.value}};
        context.output.row(row);
    }
    RunOutcome outcome;
    if (records.lastResult != platform::kNoError) {
        outcome.end = RunEnd::Error;
        outcome.error = "the counters could not be read (error " + std::to_string(records.lastResult) + ")";
    }
    return outcome;
}

RunOutcome runMib(RunContext& context)
{
    const std::vector<std::string>& arguments = context.request.arguments;
    const std::string& action = arguments[0];
    if (action != "get" && action != "walk")
        return RunOutcome::refused("mib: unknown action " + action + " (get or walk)");
    const std::string objectId = arguments.size() > 2 ? arguments[2] : "";
    const bool fetch = !objectId.empty() && objectId.back() == '0' &&
                       (objectId.size() == 1 || objectId[objectId.size() - 2] == '.');
    if (action == "get" && !fetch)
        return RunOutcome::refused("mib get: the Object ID must end in .0 (" +
                                   (objectId.empty() ? std::string("none given") : objectId) + "); walk reads below it");
    if (action == "walk" && fetch)
        return RunOutcome::refused("mib walk: an Object ID ending in .0 is one object; get reads it");
    std::string error;
    const auto port = intOption(context.request, "port", kSnmpAgentPort, 1, 65535, error);
    if (!port)
        return RunOutcome::refused(error);
    auto settings = mibSettingsFrom(context.request, error);
    if (!settings)
        return RunOutcome::refused(error);
    // Asked last, so that a command line that is refused asks nothing.
    if (settings->version == snmp::Version::V3 && !readMibPassphrases(settings->user, arguments[1], error))
        return RunOutcome::refused(error);

    auto job = std::make_shared<MibBrowseJob>();
    job->hostText = arguments[1];
    job->communityText = context.request.has("community") ? context.request.value("community") : defaultCommunityText();
    job->objectIdText = objectId;
    job->agentPort = static_cast<std::uint16_t>(*port);
    // The engine wipes the passphrases once it has its keys; the copy here goes at once.
    job->settings = *settings;
    snmp::wipe(settings->user.authPassphrase);
    snmp::wipe(settings->user.privPassphrase);
    std::string failure;
    const auto showRow = [&](int seq, const std::string& objectIdText, const std::string& value) {
        CliRow row;
        row.texts = {nameMibRow(objectIdText), value};
        row.fields = {{"type", std::string("row")},
                      {"tool", std::string("mib")},
                      {"seq", static_cast<std::int64_t>(seq)},
                      {"oid", row.texts[0]},
                      {"value", value}};
        context.output.row(row);
    };
    WorkerRun run(context.consumer.dispatch(), [&](int message, JobControl&) {
        if (message == WM_MIB_ROW) {
            showRow(job->rowCount.load(), job->resultObjectIdText, job->resultValueText);
        } else if (message == WM_MIB_ROWS) {
            // One answer of a version 2c or 3 walk: its rows from the row count on.
            int seq = job->rowCount.load();
            for (const snmp::WalkRow& row : job->resultRows)
                showRow(seq++, row.objectIdText, row.valueText);
        } else if (message == WM_MIB_ERROR) {
            failure = job->errorText;
        }
        return 0;
    }, "sondel-mib");
    const bool started = context.consumer.runToEnd(run, job, [raw = job.get()] { MibBrowseThreadProc(*raw); });
    return endOfRun(context, started, true, failure);
}
