/*
 * Runs one child program that sends ICMP echoes for the whole process, and talks to it over a Unix
 * stream socket pair. echo() registers a Pending under a fresh identifier, writes the request and
 * sleeps on that entry's eventfd; the reader thread takes answers off the stream, finds the entry
 * by identifier, fills it and writes the eventfd. pendingMutex_ guards the map and the results in
 * it, while sendMutex_ keeps each request in one piece on the stream. Once the stream breaks,
 * alive_ goes false for good, and the next shared() call replaces the helper.
 */
#include "platform/net/IcmpHelper.h"

#include "platform/icmp/IcmpHelperProtocol.h"
#include "platform/base/PollDeadline.h"
#include "platform/base/ReadExactly.h"
#include "platform/base/WinsockErrors.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <system_error>
#include <span>
#include <vector>

#ifndef SONDEL_HELPER_FROM_BINDIR
#define SONDEL_HELPER_FROM_BINDIR "../libexec/sondel"
#endif

namespace platform {

namespace {

constexpr const char* kHelperName = "sondel-icmp-helper";
constexpr auto kGreetingBound = std::chrono::seconds(5);
constexpr auto kRetryAfterFailure = std::chrono::seconds(5);
// The helper bounds every echo by its time-out; this is what the answer may take on top.
constexpr auto kAnswerSlack = std::chrono::seconds(2);

using namespace icmp_helper;

IcmpOutcome failed(int error)
{
    IcmpOutcome outcome;
    outcome.kind = IcmpOutcome::Kind::Failed;
    outcome.error = error;
    return outcome;
}

// Loops because a stream socket may take only part of the bytes. MSG_NOSIGNAL turns a vanished
// reader into a false return instead of a SIGPIPE that would end the process, and the send
// time-out set in start() makes a full buffer end as false too.
bool sendFully(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Blocks until the child is gone and collected, so no zombie stays behind; a signal during waitpid
// only repeats the wait.
void reap(int pid)
{
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The helper gets the socket as its standard input and output, no other descriptor and an
// empty environment; its one argument names this process, which it checks is its parent.
int spawnHelper(const std::string& path, int connection, int* error)
{
    posix_spawn_file_actions_t actions;
    if (int failure = posix_spawn_file_actions_init(&actions)) {
        *error = failure;
        return -1;
    }
    // The copies made by dup2 lose the close-on-exec flag that the socket pair was created with,
    // so descriptors 0 and 1 survive into the helper while the original does not.
    int failure = posix_spawn_file_actions_adddup2(&actions, connection, STDIN_FILENO);
    if (!failure)
        failure = posix_spawn_file_actions_adddup2(&actions, connection, STDOUT_FILENO);
    if (!failure)
        failure = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = -1;
    if (!failure) {
        std::string parent = std::to_string(::getpid());
        char* arguments[] = {const_cast<char*>(path.c_str()), parent.data(), nullptr};
        char* environment[] = {nullptr};
        failure = posix_spawn(&pid, path.c_str(), &actions, nullptr, arguments, environment);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (failure) {
        *error = failure;
        return -1;
    }
    return pid;
}

// The helper asks the kernel to end it with its parent, and the kernel means the parent *thread*:
// a helper started from a worker would end with that worker's run. So every helper is started
// from this one thread, which lives as long as the process.
class LauncherThread {
public:
    // The members are constructed before this body runs, so the new thread finds the mutex and
    // queue ready.
    LauncherThread() { std::thread([this] { serve(); }).detach(); }

    // Waits for the task's result, which is why a task may refer to the caller's local variables.
    // An exception thrown in the task comes out of get() here and does not end the launcher
    // thread.
    int run(std::function<int()> task)
    {
        std::packaged_task<int()> job(std::move(task));
        auto result = job.get_future();
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        queued_.notify_one();
        return result.get();
    }

private:
    void serve()
    {
        for (;;) {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return !jobs_.empty(); });
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            // The job runs unlocked, so other callers can queue theirs while a spawn is under way.
            lock.unlock();
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::packaged_task<int()>> jobs_;
};

int spawnFromLauncher(const std::string& path, int connection, int* error)
{
    // Creating the thread can throw; the static then stays uninitialised and the next call tries
    // again.
    try {
        // Never destroyed: its thread serves until the process ends.
        static LauncherThread* const launcher = new LauncherThread;
        return launcher->run([&] { return spawnHelper(path, connection, error); });
    } catch (const std::system_error& failure) {
        *error = failure.code().value();
        return -1;
    }
}

} // namespace

// One echo in flight. The waiting thread and the map share it, and the eventfd closes with the
// last reference; answered and outcome are touched under pendingMutex_.
struct IcmpHelper::Pending {
    int wake = -1;
    bool answered = false;
    IcmpOutcome outcome;
    ~Pending()
    {
        if (wake >= 0)
            ::close(wake);
    }
};

std::string icmpHelperPath()
{
    if (const char* set = std::getenv("SONDEL_ICMP_HELPER"); set && *set)
        return set;
    std::error_code failure;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure)
        return {};
    const auto folder = program.parent_path();
    // The program's own folder comes first. For a program in /usr/bin the second candidate is
    // /usr/bin/../libexec/sondel/sondel-icmp-helper, returned in its normal form as
    // /usr/libexec/sondel/sondel-icmp-helper.
    for (const auto& candidate : {folder / kHelperName, folder / SONDEL_HELPER_FROM_BINDIR / kHelperName}) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.lexically_normal().string();
    }
    return {};
}

std::shared_ptr<IcmpHelper> IcmpHelper::shared(int* error)
{
    static std::mutex mutex;
    static std::shared_ptr<IcmpHelper> running;
    static std::chrono::steady_clock::time_point lastFailure;
    static int lastError = 0;

    // Held during the start as well, so threads that arrive together wait for one helper instead
    // of each starting their own.
    std::lock_guard lock(mutex);
    if (running && running->alive())
        return running;
    running.reset();
    const auto now = std::chrono::steady_clock::now();
    // With a lastFailure of 10 s, a caller at 12 s gets the remembered error at once and a caller
    // at 15 s starts a helper again.
    if (lastError != 0 && now - lastFailure < kRetryAfterFailure) {
        if (error)
            *error = lastError;
        return nullptr;
    }
    const std::string path = icmpHelperPath();
    int startError = wsa::kAccessDenied;
    if (!path.empty())
        running = start(path, &startError);
    if (!running) {
        lastFailure = now;
        lastError = startError;
        if (error)
            *error = startError;
    } else {
        lastError = 0;
    }
    return running;
}

std::shared_ptr<IcmpHelper> IcmpHelper::start(const std::string& path, int* error)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        if (error)
            *error = winsockErrorFromErrno(errno);
        return nullptr;
    }
    int spawnError = 0;
    // This process's copy of ends[1] is closed straight after the spawn; while it stayed open, the
    // helper's exit would not show as an end of stream on ends[0].
    const int pid = spawnFromLauncher(path, ends[1], &spawnError);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        if (error)
            *error = winsockErrorFromErrno(spawnError);
        return nullptr;
    }
    // A helper that stops reading must not hold a sending thread for ever.
    const timeval sendBound{5, 0};
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDTIMEO, &sendBound, sizeof sendBound);
    std::array<std::uint8_t, kHeaderSize> greeting{};
    AnswerHeader header;
    const bool greeted = readExactly(ends[0], greeting.data(), greeting.size(),
                                      WaitClock::now() + kGreetingBound) &&
                         readAnswerHeader(std::span<const std::uint8_t, kHeaderSize>(greeting), header) &&
                         header.identifier == 0 && header.dataBytes == 0;
    // A helper that greeted but is not ready gives its own error when it has one; silence or a
    // malformed greeting is reported as kNetworkDown.
    if (!greeted || header.kind != kAnswerReady) {
        ::close(ends[0]);
        reap(pid);
        if (error)
            *error = greeted && header.outcome.error != 0 ? header.outcome.error : wsa::kNetworkDown;
        return nullptr;
    }
    return std::shared_ptr<IcmpHelper>(new IcmpHelper(ends[0], pid));
}

IcmpHelper::IcmpHelper(int connection, int pid) : connection_(connection), pid_(pid)
{
    reader_ = std::thread([this] { readAnswers(); });
}

IcmpHelper::~IcmpHelper()
{
    // The helper ends when its input ends; the kill covers a helper that no longer reads.
    ::shutdown(connection_, SHUT_RDWR);
    // The shutdown ends the reader's blocking read, so the join returns. The descriptor is closed
    // only afterwards, because until then the reader may still be using its number.
    reader_.join();
    ::close(connection_);
    reap(pid_);
}

void IcmpHelper::readAnswers()
{
    std::array<std::uint8_t, kHeaderSize> bytes{};
    std::vector<std::uint8_t> data;
    for (;;) {
        AnswerHeader header;
        if (!readExactly(connection_, bytes.data(), bytes.size(), kNoDeadline) ||
            !readAnswerHeader(std::span<const std::uint8_t, kHeaderSize>(bytes), header))
            break;
        // The data is taken off the stream before the identifier is looked up, even if nobody
        // waits for it: bytes left behind would be read as the next header.
        data.resize(header.dataBytes);
        if (!readExactly(connection_, data.data(), data.size(), kNoDeadline))
            break;
        std::lock_guard lock(pendingMutex_);
        // An answer nobody waits for any more belongs to an echo whose wait was stopped.
        const auto waiting = pending_.find(header.identifier);
        if (waiting == pending_.end())
            continue;
        Pending& pending = *waiting->second;
        pending.outcome = std::move(header.outcome);
        if (header.kind != kAnswerRefused)
            pending.outcome.data = data;
        pending.answered = true;
        // The eventfd keeps its count, so a write that comes before the waiter starts to poll is
        // not lost.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(pending.wake, &one, sizeof one);
    }
    endAll();
}

void IcmpHelper::endAll()
{
    // echo() checks alive_ and registers under this same lock, so an entry is either in the map to
    // be woken here or is never added. Woken entries stay unanswered, which echo() reports as
    // kNetworkDown.
    std::lock_guard lock(pendingMutex_);
    alive_ = false;
    for (auto& [identifier, pending] : pending_) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(pending->wake, &one, sizeof one);
    }
}

IcmpOutcome IcmpHelper::echo(const IcmpProbe& probe)
{
    auto pending = std::make_shared<Pending>();
    pending->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (pending->wake < 0)
        return failed(winsockErrorFromErrno(errno));
    std::uint32_t identifier = nextIdentifier_.fetch_add(1);
    // Identifier 0 belongs to the greeting, so it is passed over when the 32-bit counter wraps.
    if (identifier == 0)
        identifier = nextIdentifier_.fetch_add(1);
    {
        std::lock_guard lock(pendingMutex_);
        if (!alive_)
            return failed(wsa::kNetworkDown);
        // Registered before sending, since the answer may arrive before the send call has
        // returned.
        pending_.emplace(identifier, pending);
    }
    bool sent;
    {
        std::lock_guard lock(sendMutex_);
        sent = sendFully(connection_, encodeRequest(identifier, probe));
    }
    // A probe with a timeoutMs of 1000 waits up to 3 seconds here, counted from the end of the
    // send.
    const auto deadline = WaitClock::now() + std::chrono::milliseconds(probe.timeoutMs) + kAnswerSlack;
    const WaitResult waited = sent ? waitForEvents(pending->wake, POLLIN, deadline) : WaitResult::Failed;
    // Saved at once, because the locking and erasing below may change errno.
    const int waitError = errno;

    std::lock_guard lock(pendingMutex_);
    pending_.erase(identifier);
    // Tested before the wait's result: an answer that slipped in between the end of the wait and
    // the lock still counts.
    if (pending->answered)
        return std::move(pending->outcome);
    // A failed send may have left half a request on the stream, so no later request could be told
    // apart from it; clearing alive_ makes further echoes fail early.
    if (!sent || !alive_) {
        // A helper that went away mid-echo takes the socket with it.
        alive_ = false;
        return failed(wsa::kNetworkDown);
    }
    if (waited == WaitResult::Failed)
        return failed(winsockErrorFromErrno(waitError));
    IcmpOutcome unanswered;
    unanswered.kind = IcmpOutcome::Kind::TimedOut;
    return unanswered;
}

} // namespace platform
