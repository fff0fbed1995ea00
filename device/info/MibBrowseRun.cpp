#include "device/info/MibBrowseRun.h"

#include "platform/ThreadName.h"
#include <chrono>
#include <system_error>

namespace {
constexpr std::chrono::milliseconds kStopWait{5000};
constexpr std::chrono::milliseconds kEndCheck{10};
} // namespace

MibBrowseRun::MibBrowseRun(platform::StepChannel::Dispatch dispatch, Handler handler)
    : dispatch_(std::move(dispatch)), handler_(std::move(handler))
{
}

MibBrowseRun::~MibBrowseRun()
{
    stop();
    for (auto& worker : stragglers_) {
        worker->job->stop.set();
        if (worker->thread.joinable())
            worker->thread.join();
    }
}

bool MibBrowseRun::isRunning() const
{
    return current_ && current_->job->finished.load() != 1;
}

MibBrowseRun::StartResult MibBrowseRun::start(const Inputs& inputs)
{
    if (isRunning())
        return StartResult::Ignored;
    // A worker that ended by itself has set its finished flag as its last act: joining is
    // immediate.
    if (current_ && current_->thread.joinable())
        current_->thread.join();
    current_.reset();
    joinReturned();

    auto job = std::make_shared<MibBrowseJob>();
    job->hostText = inputs.host;
    job->communityText = inputs.community;
    job->objectIdText = inputs.objectId;
    job->agentPort = inputs.agentPort;
    job->window = platform::StepChannel::create(dispatch_, [handler = handler_, raw = job.get()](int message) {
        return handler(message, *raw);
    });

    auto worker = std::make_unique<Worker>();
    worker->job = job;
    try {
        worker->thread = std::thread([job, returned = worker->returned] {
            MibBrowseThreadProc(*job);
            *returned = true;
        });
        platform::nameThread(worker->thread, "sondel-snmp");
    } catch (const std::system_error&) {
        return StartResult::Failed;
    }
    current_ = std::move(worker);
    return StartResult::Started;
}

void MibBrowseRun::stop()
{
    if (!current_)
        return;
    MibBrowseJob& job = *current_->job;
    bool ended = job.finished.load() == 1;
    if (!ended) {
        job.stop.set();
        // A worker waiting for the window would otherwise wait for this very thread.
        job.window->cancel();
        // The done signal answers the stop request; a run that ended by itself meanwhile
        // answers with its finished flag instead, and is not waited for any longer.
        const auto deadline = std::chrono::steady_clock::now() + kStopWait;
        while (!ended && std::chrono::steady_clock::now() < deadline)
            ended = job.done.wait(kEndCheck) || job.finished.load() == 1;
    }
    job.window->cancel();
    // Either signal is the worker's last act before it returns, so joining it now is immediate;
    // one that gave neither is kept until it has returned.
    if (ended || *current_->returned) {
        if (current_->thread.joinable())
            current_->thread.join();
    } else {
        stragglers_.push_back(std::move(current_));
    }
    current_.reset();
}

void MibBrowseRun::joinReturned()
{
    std::erase_if(stragglers_, [](std::unique_ptr<Worker>& worker) {
        if (!*worker->returned)
            return false;
        if (worker->thread.joinable())
            worker->thread.join();
        return true;
    });
}
