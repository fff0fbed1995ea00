/*
 * Gives the code under test an ICMP platform, a host resolver and user dialogs that answer from
 * fields a test fills in and keep a record of calls for it to inspect. Each object registers
 * itself in its constructor, so it has to exist before the code under test runs and outlive its
 * use. On destruction the platform and the resolver leave null behind, whereas the dialogs put
 * back the ones they replaced, so only the dialogs can be nested.
 */
#pragma once

// Stand-ins for the network, the resolver and the user, so that the echo service can be tried
// without any of them. Each installs itself for its lifetime.
#include "device/icmp/IcmpPlatform.h"
#include "device/shell/HostResolution.h"
#include "device/shell/UserDialogs.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace echo_test {

// Copying the octets in order gives network byte order in memory on any host, so ipv4(127, 0, 0,
// 1) equals htonl(INADDR_LOOPBACK).
inline std::uint32_t ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    const std::uint8_t octets[4] = {a, b, c, d};
    std::uint32_t value;
    std::memcpy(&value, octets, sizeof value);
    return value;
}

// Answers every echo with `answer` and remembers what it was asked.
class FakeIcmpPlatform final : public IcmpPlatform {
public:
    FakeIcmpPlatform() { setIcmpPlatform(this); }
    ~FakeIcmpPlatform() override { setIcmpPlatform(nullptr); }

    bool canOpen = true;
    EchoAnswer answer;
    std::vector<std::uint8_t> hardware;

    // Refused opens are counted in opened as well, since openEcho() adds to it before it returns
    // canOpen.
    int opened = 0, closed = 0;
    std::vector<EchoAttempt> attempts;
    std::vector<std::uint32_t> hardwareAsked;

    bool openEcho() override
    {
        ++opened;
        return canOpen;
    }
    void closeEcho() override { ++closed; }
    EchoAnswer echo(const EchoAttempt& attempt) override
    {
        attempts.push_back(attempt);
        return answer;
    }
    std::vector<std::uint8_t> hardwareAddress(std::uint32_t target) override
    {
        hardwareAsked.push_back(target);
        return hardware;
    }

    // A reply from `from` echoing `size` bytes of 0x45.
    void replyFrom(std::uint32_t from, std::uint32_t size, std::uint32_t roundTripMs)
    {
        // Starts from a fresh answer, so nothing set for an earlier one carries over.
        answer = EchoAnswer{};
        answer.kind = EchoAnswer::Kind::Reply;
        answer.from = from;
        // Tests give milliseconds but the answer holds microseconds: 12 becomes 12000.
        answer.roundTripUs = roundTripMs * 1000;
        answer.ttl = 64;
        answer.data.assign(size, 0x45);
    }
};

class FakeResolver final : public HostResolver {
public:
    FakeResolver() { setHostResolver(this); }
    ~FakeResolver() override { setHostResolver(nullptr); }

    std::map<std::string, std::uint32_t> addresses;

    std::optional<std::uint32_t> firstIPv4(const std::string& name) const override
    {
        // A name that is not in the map does not resolve. Using find() leaves the map unchanged,
        // where the index operator would add the name and is not available in a const method.
        const auto found = addresses.find(name);
        return found == addresses.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<std::string> nameOf(std::uint32_t) const override { return std::nullopt; }
};

class RecordingDialogs final : public UserDialogs {
public:
    // Keeps the dialogs that were installed before, for the destructor to put back. Nested objects
    // therefore have to be destroyed in the reverse order of their creation.
    RecordingDialogs() : previous_(setUserDialogs(this)) {}
    ~RecordingDialogs() override { setUserDialogs(previous_); }

    struct Message {
        std::string text, caption;
        MessageIcon icon;
    };
    std::vector<Message> messages;

    MessageAnswer message(const std::string& text, const std::string& caption, MessageIcon icon,
                          MessageButtons) override
    {
        // Answers Ok whatever buttons were offered; the text, caption and icon are kept for the
        // test to check.
        messages.push_back({text, caption, icon});
        return MessageAnswer::Ok;
    }
    // Both file dialogs give no path, so code that needs a file name gets none from this class.
    std::optional<std::string> openFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> saveFile(const FileDialogRequest&) override { return std::nullopt; }

private:
    UserDialogs* previous_;
};

} // namespace echo_test
