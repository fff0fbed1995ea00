#include "platform/net/Resolver.h"

#include "platform/base/CompletionSignal.h"
#include "platform/base/PollDeadline.h"
#include "platform/base/SocketAddress6.h"
#include "platform/net/ResolverThreads.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace platform {

namespace {

// One lookup on a resolver thread (ResolverThreads.h) with its answer. The asker waits for the
// task's signal beside its interrupt. glibc's own asynchronous lookups are not used: waiting for
// them (gai_suspend) hangs an entry from the caller's stack on the request, which glibc's resolver
// thread could still walk after a wait that timed out had returned, and crashed the program when
// several threads looked up one name together.
template <typename Result>
class LookupTask final : public ResolverTask {
public:
    explicit LookupTask(std::function<std::optional<Result>()> lookup) : lookup_(std::move(lookup)) {}
    void run() override
    {
        try {
            answer_ = lookup_();
        } catch (...) {
            // On a detached thread an escaping exception would end the program: no answer instead.
            answer_.reset();
        }
        finished_.signal();
    }
    // Waits for the answer: false when the calling thread's interrupt came first.
    bool await() { return finished_.await(); }
    std::optional<Result> takeAnswer() { return std::move(answer_); }

private:
    std::function<std::optional<Result>()> lookup_;
    std::optional<Result> answer_;
    CompletionSignal finished_;
};

// Runs `lookup` (which must own all it uses) on a resolver thread and waits for its answer or the
// calling thread's interrupt, whichever comes first.
template <typename Result>
std::optional<Result> onResolverThread(std::function<std::optional<Result>()> lookup)
{
    if (interruptRaised())
        return std::nullopt;
    auto task = std::make_shared<LookupTask<Result>>(std::move(lookup));
    if (!queueResolverTask(task))
        return std::nullopt; // no thread to be had: looking up here could not be stopped
    if (!task->await()) {
        withdrawResolverTask(task); // given up: out of the line, if no thread has taken it yet
        return std::nullopt;
    }
    return task->takeAnswer();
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

// Asks the resolver about `name` on a resolver thread and waits for the answer or the thread's
// interrupt; `read` turns an answer into the result while the answer is still held.
template <typename Result, typename Read>
std::optional<Result> lookUp(const std::string& name, int flags, Read read, int family = AF_INET)
{
    return onResolverThread<Result>([name, flags, family, read]() -> std::optional<Result> {
        addrinfo hints{};
        hints.ai_flags = flags;
        hints.ai_family = family;
        hints.ai_socktype = SOCK_STREAM; // one entry per address instead of one per socket type
        addrinfo* answer = nullptr;
        if (getaddrinfo(name.c_str(), nullptr, &hints, &answer) != 0)
            return std::nullopt;
        const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> held(answer, &freeaddrinfo);
        return read(answer);
    });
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
                                   [name](const addrinfo* answer) { return hostEntryOf(answer, name); });
    const auto ipv6 = lookUp<HostEntry>(
        name, AI_CANONNAME, [name](const addrinfo* answer) { return hostEntryOf(answer, name); }, AF_INET6);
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
    return onResolverThread<std::string>([address] { return blockingNameOf(address); });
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
