#include "platform/Resolver.h"

#include "platform/PollDeadline.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

namespace {

// How soon a raised interrupt ends a lookup: glibc's wait cannot watch a descriptor.
constexpr long kInterruptCheckNs = 20'000'000;

// One lookup handed to glibc's resolver threads. A lookup that is given up while it runs cannot
// be withdrawn and still writes into its request, so the block lives until both the asker and
// glibc's completion notice have let go of it.
struct PendingLookup {
    explicit PendingLookup(const std::string& host) : name(host)
    {
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM; // one entry per address instead of one per socket type
        request.ar_name = name.c_str();
        request.ar_request = &hints;
    }
    ~PendingLookup()
    {
        if (request.ar_result != nullptr)
            freeaddrinfo(request.ar_result);
    }
    PendingLookup(const PendingLookup&) = delete;
    PendingLookup& operator=(const PendingLookup&) = delete;

    void release()
    {
        if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    const std::string name;
    addrinfo hints{};
    gaicb request{};
    std::atomic<int> holders{2}; // the asker and the completion notice
};

void lookupCompleted(sigval value)
{
    static_cast<PendingLookup*>(value.sival_ptr)->release();
}

std::optional<std::uint32_t> firstIPv4Of(const addrinfo* answer)
{
    for (const addrinfo* entry = answer; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr)
            return reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
    }
    return std::nullopt;
}

// Waits for the lookup to finish or the thread's interrupt, whichever comes first: true when it
// finished.
bool awaitLookup(PendingLookup& lookup)
{
    const gaicb* const waiting[1] = {&lookup.request};
    for (;;) {
        if (interruptRaised())
            return false;
        if (gai_error(&lookup.request) != EAI_INPROGRESS)
            return true;
        const timespec slice{0, kInterruptCheckNs};
        gai_suspend(waiting, 1, &slice);
    }
}

} // namespace

std::optional<std::uint32_t> resolveFirstIPv4(const std::string& name)
{
    if (interruptRaised())
        return std::nullopt;
    auto* lookup = new PendingLookup(name);
    sigevent completion{};
    completion.sigev_notify = SIGEV_THREAD;
    completion.sigev_notify_function = lookupCompleted;
    completion.sigev_value.sival_ptr = lookup;
    gaicb* requests[1] = {&lookup->request};
    if (getaddrinfo_a(GAI_NOWAIT, requests, 1, &completion) != 0) {
        delete lookup; // nothing was queued, so no notice will come
        return std::nullopt;
    }
    std::optional<std::uint32_t> first;
    if (awaitLookup(*lookup)) {
        if (gai_error(&lookup->request) == 0)
            first = firstIPv4Of(lookup->request.ar_result);
    } else if (gai_cancel(&lookup->request) == EAI_CANCELED) {
        lookup->release(); // taken off the queue before it ran: no notice will come
    }
    lookup->release();
    return first;
}

std::uint32_t inetAddr(const std::string& dotted)
{
    return inet_addr(dotted.c_str());
}

std::optional<std::string> nameOfAddress(std::uint32_t addressNetworkOrder)
{
    // glibc has no reverse lookup that can be abandoned; a stopped run at least starts none.
    if (interruptRaised())
        return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = addressNetworkOrder;
    char name[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, name, sizeof name, nullptr, 0,
                    NI_NAMEREQD)
        != 0)
        return std::nullopt;
    return std::string(name);
}

std::string formatDotted(std::uint32_t addressNetworkOrder)
{
    unsigned char octets[4];
    std::memcpy(octets, &addressNetworkOrder, sizeof octets);
    return std::to_string(octets[0]) + '.' + std::to_string(octets[1]) + '.' + std::to_string(octets[2]) + '.'
        + std::to_string(octets[3]);
}

} // namespace platform
