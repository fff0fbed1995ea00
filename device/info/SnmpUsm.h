#pragma once

#include "device/info/SnmpBer.h"
#include "device/info/SnmpMessage.h"
#include "device/info/SnmpV3Message.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// SNMP version 3's user-based security model as the MIB browser uses it towards one agent:
// keys from passphrases, localised to the agent's engine; the digest over each message; the
// privacy of the scoped PDU; the agent's engine, boots and time as learnt from its reports.
namespace snmp {

enum class SecurityLevel { NoAuthNoPriv, AuthNoPriv, AuthPriv };
enum class AuthProtocol { Md5, Sha1, Sha224, Sha256, Sha384, Sha512 };
enum class PrivProtocol { Des, Aes128 };

// The password-to-key algorithm: the passphrase repeated over one megabyte, hashed.
std::vector<std::uint8_t> passwordToKey(AuthProtocol protocol, std::string_view passphrase);
// The key for one engine: H(key | engine ID | key).
std::vector<std::uint8_t> localizeKey(AuthProtocol protocol, Bytes key, Bytes engineId);
// The size of msgAuthenticationParameters: 12 for MD5 and SHA-1, then 16, 24, 32 and 48 bytes.
std::size_t authParameterSize(AuthProtocol protocol);
// The message's digest, cut to its parameter size; `message` carries zeros where it goes.
std::vector<std::uint8_t> messageDigest(AuthProtocol protocol, Bytes localizedKey, Bytes message);

struct EncryptedPdu {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> privParameters; // the salt
};
// DES-CBC (the key's first 8 bytes, the next 8 the pre-IV, the salt boots and counter) or
// AES-128-CFB (the key's first 16 bytes, the IV boots, time and the 64-bit salt).
std::optional<EncryptedPdu> encryptPdu(PrivProtocol protocol, Bytes localizedKey, std::int64_t boots,
                                       std::int64_t time, std::uint64_t salt, Bytes plain);
std::optional<std::vector<std::uint8_t>> decryptPdu(PrivProtocol protocol, Bytes localizedKey, std::int64_t boots,
                                                    std::int64_t time, Bytes privParameters, Bytes encrypted);

// What a Report PDU says, by the usmStats counter it carries.
enum class UsmReport {
    UnsupportedSecurityLevel, // usmStatsUnsupportedSecLevels
    NotInTimeWindow,
    UnknownUserName,
    UnknownEngineId,
    WrongDigest,
    DecryptionError,
    Other,
};
UsmReport classifyReport(const Message& report);
// The sentence the browser ends a run with for a report.
std::string describeReport(UsmReport report, std::string_view userName);

struct UsmUser {
    std::string name;
    SecurityLevel level = SecurityLevel::NoAuthNoPriv;
    AuthProtocol auth = AuthProtocol::Sha1;
    PrivProtocol priv = PrivProtocol::Aes128;
    std::string authPassphrase;
    std::string privPassphrase;
    std::string contextName;
};

// Overwrites a secret before its memory is given back.
void wipe(std::string& secret);

// One user towards one agent for the length of a run.
class UsmSession {
public:
    using Clock = std::chrono::steady_clock;

    // Turns the passphrases into keys at once and wipes them from `user`.
    UsmSession(UsmUser& user, std::uint64_t saltStart);
    ~UsmSession();

    // Asks the agent for its engine: no user, no security, an empty GetRequest, reportable.
    std::vector<std::uint8_t> discoveryRequest(std::int64_t msgId, std::uint32_t requestId) const;
    bool knowsEngine() const { return !engineId_.empty(); }
    // Takes what the agent said (a report or an answer) of its engine, boots and time: the engine
    // only while none is known; boots and time only forwards, and at a level with a digest only
    // from an `authenticated` message (one whose digest held).
    void learn(const UsmSecurityParameters& agent, bool authenticated, Clock::time_point now);
    bool hasTime() const { return boots_ != 0 || time_ != 0; }

    // The whole request around `pdu` at the user's level; nothing when the cipher fails.
    std::optional<std::vector<std::uint8_t>> wrap(std::int64_t msgId, Bytes pdu, Clock::time_point now);

    enum class Unwrapped { Ok, NotOurs, BadDigest, Undecryptable, OutsideTimeWindow };
    // Reads the answer to message `msgId`: checks its digest where the level asks for one, that an
    // authenticated message is no older than the agent's time as learnt (a replay is), and
    // decrypts its PDU. `out` points into `datagram` or into this session (until the next unwrap).
    // A report may come without security (the agent could not check ours), and is read all the same.
    Unwrapped unwrap(Bytes datagram, std::int64_t msgId, Message& out, UsmSecurityParameters& agent,
                     Clock::time_point now = Clock::now());

    // Whether the last message unwrap read as Ok carried a digest that held.
    bool lastAuthenticated() const { return lastAuthenticated_; }

    const std::string& userName() const { return userName_; }

private:
    std::int64_t engineTimeNow(Clock::time_point now) const;

    std::string userName_;
    SecurityLevel level_;
    AuthProtocol auth_;
    PrivProtocol priv_;
    std::string contextName_;
    std::vector<std::uint8_t> authKey_; // before localisation
    std::vector<std::uint8_t> privKey_;
    std::vector<std::uint8_t> localAuthKey_;
    std::vector<std::uint8_t> localPrivKey_;
    std::vector<std::uint8_t> engineId_;
    std::int64_t boots_ = 0;
    std::int64_t time_ = 0;
    Clock::time_point learntAt_{};
    std::uint64_t salt_;
    std::vector<std::uint8_t> plain_;
    bool lastAuthenticated_ = false;
};

} // namespace snmp
