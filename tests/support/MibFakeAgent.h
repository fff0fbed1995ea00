#pragma once

#include "device/info/SnmpMessage.h"
#include "device/info/SnmpObjectId.h"
#include "platform/net/DatagramSocket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// An SNMP agent on 127.0.0.1 for the MIB browser tests: it answers Get and GetNext in versions 1
// and 2c, and GetBulk in version 2c, from a small MIB of its own, records every request, and can
// be told to misbehave.
class MibFakeAgent {
public:
    using Bytes = std::vector<std::uint8_t>;
    struct Value {
        std::uint8_t tag;
        Bytes content;
    };
    // Answers a request instead of the MIB: the datagrams to send back, in order.
    using Responder = std::function<std::vector<Bytes>(const Bytes& request)>;

    MibFakeAgent();
    ~MibFakeAgent();
    MibFakeAgent(const MibFakeAgent&) = delete;
    MibFakeAgent& operator=(const MibFakeAgent&) = delete;

    std::uint16_t port() const { return port_; }

    // An object below 1.3.6.1.2.1 ("1.1.0"), or anywhere when `full` is set.
    void set(const std::string& belowMib2, std::uint8_t tag, Bytes content);
    void setFull(const snmp::ObjectId& objectId, std::uint8_t tag, Bytes content);
    void setText(const std::string& belowMib2, const std::string& text);

    // Answers this many requests, then stays silent; negative: every request.
    std::atomic<int> answerLimit{-1};
    // Once this many requests are answered, the agent answers nothing more until it is set back
    // to -1; the requests wait for it. Negative: never pauses.
    std::atomic<int> pauseAfterAnswers{-1};
    // A request with another community gets no answer, as from a real agent.
    std::string community = "mirlon";
    // Before each answer: the same answer from another port, and one with a wrong request-id
    // from the agent's own port, each with a value of "decoy".
    std::atomic<bool> sendDecoys{false};
    void setResponder(Responder responder);
    // Version 2c: requests of that version go unanswered (a version 1 agent).
    std::atomic<bool> onlyVersion1{false};
    // GetBulkRequest goes unanswered, as from an agent that does not know it.
    std::atomic<bool> ignoreBulk{false};
    // A GetBulkRequest asking more repetitions than this is answered tooBig; negative: never.
    std::atomic<int> tooBigAbove{-1};
    // A bulk answer carries at most this many bindings (an agent's own cut); negative: all asked.
    std::atomic<int> bulkCut{-1};

    std::vector<Bytes> requests() const;

    // A GetResponse to `request` with one binding.
    static Bytes answerTo(const Bytes& request, const snmp::ObjectId& objectId, const Value& value,
                          std::uint8_t errorStatus = 0, std::optional<std::uint32_t> requestId = std::nullopt);
    // A version 2c GetResponse with these bindings.
    static Bytes v2cAnswerTo(const Bytes& request, const std::vector<std::pair<snmp::ObjectId, Value>>& bindings,
                             std::uint8_t errorStatus = 0);
    // A GetResponse whose binding list is empty.
    static Bytes emptyAnswerTo(const Bytes& request);

private:
    void serve();
    int answeredSoFar() const;
    std::vector<Bytes> answer(const Bytes& request);
    std::vector<Bytes> answerV2c(const Bytes& request, const snmp::Message& asked);
    void sendDecoysBefore(const Bytes& request, const Bytes& reply, platform::DatagramPeer to);

    platform::DatagramSocket socket_;
    platform::DatagramSocket decoySocket_;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::map<snmp::ObjectId, Value> mib_;
    std::vector<Bytes> requests_;
    Responder responder_;
    int answered_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// 127.0.0.1 in network byte order.
std::uint32_t loopbackAddress();
