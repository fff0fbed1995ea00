#include "platform/net/Resolver.h"

#include "platform/base/CompletionSignal.h"
#include "platform/base/PollDeadline.h"
#include "platform/base/SocketAddress6.h"

#include "platform/base/ThreadName.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

namespace {

// One lookup handed to glibc's resolver threads. A lookup that is given up while it runs cannot
// be withdrawn and still writes into its request, so the block lives until both the asker and
// glibc's completion notice have let go of it. The asker waits for that notice alone: glibc's own
// wait (gai_suspend) hangs an entry from the caller's stack on the request, and its resolver
// thread can still walk that entry after a wait that timed out has returned, which crashed the
// program when several threads looked up one name together.
struct PendingLookup {
    PendingLookup(const std::string& host, int flags, int family) : name(host)
    {
        hints.ai_flags = flags;
        hints.ai_family = family;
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
    CompletionSignal completed;
    std::atomic<int> holders{2}; // the asker and the completion notice
};

void lookupCompleted(sigval value)
{
    auto* lookup = static_cast<PendingLookup*>(value.sival_ptr);
    lookup->completed.signal();
    lookup->release();
}

std::optional<std::uint32_t> firstIPv4Of(const addrinfo* answer)
{
    for (const addrinfo* entry = answer; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr)
            return reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
    }
    return std::nullopt;
}

std::optional<std::array<std::uint8_t, 16>> firstIPv6Of(const addrinfo* answer)
{
    for (const addrinfo* entry = answer; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET6 && entry->ai_addr != nullptr) {
            std::array<std::uint8_t, 16> bytes{};
            std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr, bytes.size());
            return bytes;
        }
    }
    return std::nullopt;
}

// Waits for the lookup to finish or the thread's interrupt, whichever comes first: true when it
// finished. Should glibc fail to deliver its notice (it starts a thread for it), the lookup's own
// state still ends the wait.
bool awaitLookup(PendingLookup& lookup)
{
    return lookup.completed.await([&lookup] { return gai_error(&lookup.request) == EAI_INPROGRESS; });
}

HostEntry hostEntryOf(const addrinfo* answer, const std::string& name)
{
    HostEntry entry;
    entry.officialName = answer != nullptr && answer->ai_canonname != nullptr ? answer->ai_canonname : name;
    for (const addrinfo* item = answer; item != nullptr; item = item->ai_next) {
        if (item->ai_family == AF_INET && item->ai_addr != nullptr)
            entry.addresses.push_back(reinterpret_cast<const sockaddr_in*>(item->ai_addr)->sin_addr.s_addr);
        if (item->ai_family == AF_INET6 && item->ai_addr != nullptr) {
            std::array<std::uint8_t, 16> bytes{};
            std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6*>(item->ai_addr)->sin6_addr, bytes.size());
            entry.ipv6Addresses.push_back(bytes);
        }
    }
    return entry;
}

// Asks glibc's resolver threads about `name` and waits for the answer or the thread's interrupt;
// `read` turns an answer into the result while the answer is still held.
template <typename Result, typename Read>
std::optional<Result> lookUp(const std::string& name, int flags, Read read, int family = AF_INET)
{
    if (interruptRaised())
        return std::nullopt;
    auto* lookup = new PendingLookup(name, flags, family);
    sigevent completion{};
    completion.sigev_notify = SIGEV_THREAD;
    completion.sigev_notify_function = lookupCompleted;
    completion.sigev_value.sival_ptr = lookup;
    gaicb* requests[1] = {&lookup->request};
    if (getaddrinfo_a(GAI_NOWAIT, requests, 1, &completion) != 0) {
        delete lookup; // nothing was queued, so no notice will come
        return std::nullopt;
    }
    std::optional<Result> result;
    if (awaitLookup(*lookup)) {
        if (gai_error(&lookup->request) == 0)
            result = read(lookup->request.ar_result);
    } else if (gai_cancel(&lookup->request) == EAI_CANCELED) {
        lookup->release(); // taken off the queue before it ran: no notice will come
    }
    lookup->release();
    return result;
}

// The address of either family whose name is asked for.
struct ReverseAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

ReverseAddress reverseAddress(std::uint32_t addressNetworkOrder)
{
    ReverseAddress reverse;
    auto* address = reinterpret_cast<sockaddr_in*>(&reverse.storage);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = addressNetworkOrder;
    reverse.length = sizeof(sockaddr_in);
    return reverse;
}

ReverseAddress reverseAddress(const std::array<std::uint8_t, 16>& bytes)
{
    ReverseAddress reverse;
    *reinterpret_cast<sockaddr_in6*>(&reverse.storage) = ipv6SocketAddress(bytes);
    reverse.length = sizeof(sockaddr_in6);
    return reverse;
}

std::optional<std::string> blockingNameOf(const ReverseAddress& address)
{
    char name[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address.storage), address.length, name, sizeof name, nullptr, 0,
                    NI_NAMEREQD)
        != 0)
        return std::nullopt;
    return std::string(name);
}

// A reverse lookup on a thread of its own, since glibc has none that can be abandoned. The asker
// may give up and go; the thread finishes the lookup alone and lets go of the block last.
struct PendingReverse {
    std::optional<std::string> name;
    CompletionSignal finished;
};

} // namespace

std::optional<std::uint32_t> numericIPv4(const std::string& text)
{
    // inet_aton stops at white space where the resolver refuses the text: such text is no number.
    in_addr numeric{};
    if (text.find_first_of(" \t\n\r\f\v") != std::string::npos || inet_aton(text.c_str(), &numeric) == 0)
        return std::nullopt;
    return numeric.s_addr;
}

std::optional<std::uint32_t> resolveFirstIPv4(const std::string& name)
{
    // Spares every probe of a sweep a lookup thread.
    if (const auto numeric = numericIPv4(name))
        return numeric;
    return lookUp<std::uint32_t>(name, 0, [](const addrinfo* answer) { return firstIPv4Of(answer); });
}

std::optional<std::array<std::uint8_t, 16>> resolveFirstIPv6(const std::string& name)
{
    // Only AAAA answers: without AI_V4MAPPED an IPv4-only name gives nothing here.
    return lookUp<std::array<std::uint8_t, 16>>(
        name, 0, [](const addrinfo* answer) { return firstIPv6Of(answer); }, AF_INET6);
}

std::optional<HostEntry> resolveHostEntry(const std::string& name)
{
    // IPv4 as ever, then IPv6 in a lookup of its own, so that the IPv4 answer stays what it was.
    auto entry = lookUp<HostEntry>(name, AI_CANONNAME,
                                   [&name](const addrinfo* answer) { return hostEntryOf(answer, name); });
    const auto ipv6 = lookUp<HostEntry>(
        name, AI_CANONNAME, [&name](const addrinfo* answer) { return hostEntryOf(answer, name); }, AF_INET6);
    if (entry && ipv6)
        entry->ipv6Addresses = ipv6->ipv6Addresses;
    else if (!entry || entry->addresses.empty())
        entry = ipv6;
    if (entry && entry->addresses.empty() && entry->ipv6Addresses.empty())
        return std::nullopt;
    return entry;
}

bool isNumericIPv4(const std::string& text)
{
    in_addr address{};
    return inet_aton(text.c_str(), &address) != 0;
}

std::uint32_t inetAddr(const std::string& dotted)
{
    return inet_addr(dotted.c_str());
}

namespace {

std::optional<std::string> nameOf(const ReverseAddress& address)
{
    if (interruptRaised())
        return std::nullopt;
    auto pending = std::make_shared<PendingReverse>();
    try {
        std::thread lookup([pending, address] {
            pending->name = blockingNameOf(address);
            pending->finished.signal();
        });
        // Not one of the program's workers: a lookup given up may outlive the run that asked.
        nameThread(lookup, "resolver");
        lookup.detach();
    } catch (const std::system_error&) {
        return blockingNameOf(address);
    }
    // The thread signals only once the name is written, so nothing is left to wait for after it.
    if (!pending->finished.await([] { return true; }))
        return std::nullopt;
    return pending->name;
}

} // namespace

std::optional<std::string> nameOfAddress(std::uint32_t addressNetworkOrder)
{
    return nameOf(reverseAddress(addressNetworkOrder));
}

std::optional<std::string> nameOfIPv6Address(const std::array<std::uint8_t, 16>& address)
{
    return nameOf(reverseAddress(address));
}

std::string formatDotted(std::uint32_t addressNetworkOrder)
{
    unsigned char octets[4];
    std::memcpy(octets, &addressNetworkOrder, sizeof octets);
    return std::to_string(octets[0]) + '.' + std::to_string(octets[1]) + '.' + std::to_string(octets[2]) + '.'
        + std::to_string(octets[3]);
}

} // namespace platform
