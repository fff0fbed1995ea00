// FTP without a window: one session of CFtpClient on a worker, which the run's interrupt ends
// at once, for one listing, download or upload.
#include "device/cli/CliRun.h"

#include "device/info/SnmpUsm.h"
#include "device/sessions/ftp/CFtpClient.h"
#include "device/sessions/ftp/FtpListing.h"
#include "device/sessions/ftp/FtpSettings.h"
#include "platform/system/Terminal.h"

namespace {

constexpr int kFtpPort = 21;

std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Never from the command line, where every user of the machine could read it.
std::optional<std::string> passwordFor(const std::string& user, const std::string& host)
{
    if (auto password = environmentValue("SONDEL_FTP_PASSWORD"))
        return password;
    if (user == "anonymous" || user == "ftp")
        return environmentValue("SONDEL_FTP_ANONYMOUS_PASSWORD").value_or("sondel@example.com");
    return platform::readSecretFromTerminal("Password for " + user + "@" + host + ": ");
}

// What a message of the client says, on one line.
std::string oneLine(std::string text)
{
    while (!text.empty() && (text.front() == '\n' || text.front() == '\r'))
        text.erase(text.begin());
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

RunOutcome runFtp(RunContext& context)
{
    const std::vector<std::string>& arguments = context.request.arguments;
    const std::string& action = arguments[0];
    if (action != "ls" && action != "get" && action != "put")
        return RunOutcome::refused("ftp: unknown action " + action + " (ls, get or put)");
    if (action == "ls" && arguments.size() > 3)
        return RunOutcome::refused("ftp ls: too many arguments from " + arguments[3]);
    std::string error;
    const auto port = intOption(context.request, "port", kFtpPort, 1, 65535, error);
    if (!port)
        return RunOutcome::refused(error);
    const std::string host = arguments[1];
    const std::string path = arguments[2];
    const std::string other = arguments.size() > 3 ? arguments[3] : baseName(path);
    const std::string user = context.request.value("user", "anonymous");
    auto password = passwordFor(user, host);
    if (!password)
        return RunOutcome::refused("ftp: no password for " + user + ": set SONDEL_FTP_PASSWORD or run on a terminal");

    std::mutex toldMutex;
    std::string told;
    CFtpClient client([&](const std::string& text) {
        std::lock_guard lock(toldMutex);
        told = oneLine(text);
    });
    client.setDataMode(context.request.has("passive") || ftpPassiveModeSetting() ? CFtpClient::DataMode::Passive
                                                                                   : CFtpClient::DataMode::Active);
    std::string listing;
    bool succeeded = false;
    // The reply that ended a failed session, kept from the QUIT that follows it.
    std::string failedReply;
    auto job = std::make_shared<JobControl>();
    WorkerRun run(context.consumer.dispatch(), [](int, JobControl&) { return 0; }, "sondel-ftp");
    const bool started = context.consumer.runToEnd(run, job, [&] {
        const bool loggedIn = client.connect(host, *port) && client.logIn(user, *password);
        // Nothing needs the password after the logon: it does not stay in memory for the transfer.
        snmp::wipe(*password);
        if (!loggedIn) {
            failedReply = client.lastReply();
            return;
        }
        if (context.request.has("ascii"))
            client.setAscii();
        else
            client.setBinary();
        if (action == "ls") {
            if (!client.changeDirectory(path))
                return;
            listing = client.list();
            succeeded = client.replyCode() == 226 || client.replyCode() == 250;
        } else if (action == "get") {
            succeeded = client.retrieve(path, other);
        } else {
            succeeded = client.store(path, other);
        }
        if (!succeeded)
            failedReply = client.lastReply();
        client.quit();
    });
    std::string failure;
    if (!succeeded) {
        std::lock_guard lock(toldMutex);
        failure = !told.empty() ? told : oneLine(failedReply);
        if (failure.empty())
            failure = "the server did not answer";
    }
    RunOutcome outcome = endOfRun(context, started, true, failure);
    if (outcome.end != RunEnd::Done)
        return outcome;
    if (action == "ls") {
        std::int64_t seq = 0;
        for (const FtpListingRow& entry : parseFtpListing(listing)) {
            CliRow row;
            row.texts = {entry.name};
            row.fields = {{"type", std::string("row")},
                          {"tool", std::string("ftp")},
                          {"seq", seq++},
                          {"name", entry.name},
                          {"size", entry.size.empty() ? FieldValue(nullptr) : FieldValue(entry.size)},
                          {"date", entry.date},
                          {"kind", std::string(entry.isDirectory ? "directory" : entry.isLink ? "link" : "file")},
                          {"file", nullptr},
                          {"bytes", nullptr}};
            context.output.row(row);
        }
    } else {
        const std::string remote = action == "get" ? path : other;
        const std::string local = action == "get" ? other : path;
        CliRow row;
        row.texts = {action == "get" ? remote + " -> " + local : local + " -> " + remote};
        row.fields = {{"type", std::string("row")},
                      {"tool", std::string("ftp")},
                      {"seq", std::int64_t{0}},
                      {"name", remote},
                      {"size", nullptr},
                      {"date", nullptr},
                      {"kind", std::string("file")},
                      {"file", local},
                      {"bytes", static_cast<std::int64_t>(client.transferredBytes())}};
        context.output.row(row);
    }
    return outcome;
}
