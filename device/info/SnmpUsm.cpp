/*
 * Implements SNMPv3's User-based Security Model for one user: turns passphrases into keys, signs
 * and encrypts requests, and checks and decrypts answers. A session starts with discoveryRequest;
 * the agent's parameters from the reply go through unwrap to learn, which ties the keys to that
 * engine and sets the clock, and only then can wrap produce messages at an authenticated level.
 * unwrap itself changes neither engine nor clock, so its caller has to pass the parameters on to
 * learn. Keys, engine and clock are shared by all of these steps.
 */
#include "device/info/SnmpUsm.h"

#include "device/info/SnmpObjectId.h"
#include "platform/crypto/SnmpCrypto.h"

#include <algorithm>

namespace snmp {

namespace {

using platform::crypto::Digest;

Digest digestOf(AuthProtocol protocol)
{
    switch (protocol) {
    case AuthProtocol::Md5:
        return Digest::Md5;
    case AuthProtocol::Sha1:
        return Digest::Sha1;
    case AuthProtocol::Sha224:
        return Digest::Sha224;
    case AuthProtocol::Sha256:
        return Digest::Sha256;
    case AuthProtocol::Sha384:
        return Digest::Sha384;
    case AuthProtocol::Sha512:
        return Digest::Sha512;
    }
    // Reached only by a value outside the enumerators. authParameterSize falls back to 12 bytes,
    // SHA-1's size, so the two defaults agree and must be changed together.
    return Digest::Sha1;
}

Bytes bytesOf(const std::vector<std::uint8_t>& bytes)
{
    return Bytes(bytes.data(), bytes.size());
}

Bytes bytesOf(std::string_view text)
{
    return Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void putBigEndian32(std::uint8_t* out, std::uint32_t value)
{
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

// The volatile writes keep the compiler from dropping stores to memory that is not read again.
// Only size() bytes are overwritten, so wipe before shrinking, not after.
void wipe(std::vector<std::uint8_t>& secret)
{
    volatile std::uint8_t* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        bytes[i] = 0;
    secret.clear();
}

// The usmStats counters, 1.3.6.1.6.3.15.1.1.N.0.
const ObjectId kUsmStats{1, 3, 6, 1, 6, 3, 15, 1, 1};

} // namespace

std::vector<std::uint8_t> passwordToKey(AuthProtocol protocol, std::string_view passphrase)
{
    // RFC 3414 hashes the passphrase repeated to one megabyte. That is slow by design and does not
    // depend on the engine, so the constructor does it once and localizeKey does the cheap part
    // per engine.
    constexpr std::size_t kOneMegabyte = 1048576;
    return platform::crypto::digestRepeated(digestOf(protocol), bytesOf(passphrase), kOneMegabyte);
}

std::vector<std::uint8_t> localizeKey(AuthProtocol protocol, Bytes key, Bytes engineId)
{
    // Reserved at once so that no copy of the key is left behind by a growing vector.
    std::vector<std::uint8_t> middle;
    middle.reserve(engineId.size() + key.size());
    // What gets hashed is key, engine ID, key again: `middle` holds the last two and the first is
    // passed separately.
    middle.insert(middle.end(), engineId.begin(), engineId.end());
    middle.insert(middle.end(), key.begin(), key.end());
    std::vector<std::uint8_t> localized = platform::crypto::digest(digestOf(protocol), key, middle);
    wipe(middle);
    return localized;
}

// The length of the truncated digest on the wire. wrap reserves this many bytes and unwrap demands
// exactly as many, so both sides of the exchange depend on it.
std::size_t authParameterSize(AuthProtocol protocol)
{
    switch (protocol) {
    case AuthProtocol::Md5:
    case AuthProtocol::Sha1:
        return 12;
    case AuthProtocol::Sha224:
        return 16;
    case AuthProtocol::Sha256:
        return 24;
    case AuthProtocol::Sha384:
        return 32;
    case AuthProtocol::Sha512:
        return 48;
    }
    return 12;
}

std::vector<std::uint8_t> messageDigest(AuthProtocol protocol, Bytes localizedKey, Bytes message)
{
    std::vector<std::uint8_t> full = platform::crypto::hmac(digestOf(protocol), localizedKey, message);
    // Keeps the leading bytes of the HMAC: SHA-256's 32 become 24.
    full.resize(std::min(full.size(), authParameterSize(protocol)));
    return full;
}

// Encrypts a scoped PDU and returns with it the 8 bytes the receiver needs to rebuild the IV.
// `boots` and `time` must be the values written into the same message's header, and `salt` has to
// change with every message under one key. Nothing is returned when the key is shorter than 16
// bytes, which includes the empty key of a session that has no engine yet.
std::optional<EncryptedPdu> encryptPdu(PrivProtocol protocol, Bytes localizedKey, std::int64_t boots,
                                       std::int64_t time, std::uint64_t salt, Bytes plain)
{
    EncryptedPdu out;
    out.privParameters.resize(8);
    if (protocol == PrivProtocol::Des) {
        if (localizedKey.size() < 16)
            return std::nullopt;
        // DES sends boots and the low half of the salt. The IV is that value XORed with key bytes
        // 8 to 15, so it never travels itself; bytes 0 to 7 are the cipher key.
        putBigEndian32(out.privParameters.data(), static_cast<std::uint32_t>(boots));
        putBigEndian32(out.privParameters.data() + 4, static_cast<std::uint32_t>(salt));
        std::uint8_t iv[8];
        for (std::size_t i = 0; i < 8; ++i)
            iv[i] = localizedKey[8 + i] ^ out.privParameters[i];
        // Padded to whole blocks; the scoped PDU's own length tells the reader where it ends.
        std::vector<std::uint8_t> padded(plain.begin(), plain.end());
        // Rounds up to a multiple of 8: 13 bytes become 16, while 16 stay 16 with no extra block.
        padded.resize((padded.size() + 7) / 8 * 8, 0);
        auto data = platform::crypto::desCbc(true, localizedKey.first(8), iv, padded);
        if (!data)
            return std::nullopt;
        out.data = std::move(*data);
        return out;
    }
    if (localizedKey.size() < 16)
        return std::nullopt;
    putBigEndian32(out.privParameters.data(), static_cast<std::uint32_t>(salt >> 32));
    putBigEndian32(out.privParameters.data() + 4, static_cast<std::uint32_t>(salt));
    // For AES the IV is boots, time and the salt, 4 + 4 + 8 bytes. Just the salt goes into the
    // privacy parameters, as the header already carries the other two.
    std::uint8_t iv[16];
    putBigEndian32(iv, static_cast<std::uint32_t>(boots));
    putBigEndian32(iv + 4, static_cast<std::uint32_t>(time));
    std::copy(out.privParameters.begin(), out.privParameters.end(), iv + 8);
    // CFB works as a stream, so the data needs no padding here.
    auto data = platform::crypto::aes128Cfb(true, localizedKey.first(16), iv, plain);
    if (!data)
        return std::nullopt;
    out.data = std::move(*data);
    return out;
}

std::optional<std::vector<std::uint8_t>> decryptPdu(PrivProtocol protocol, Bytes localizedKey, std::int64_t boots,
                                                    std::int64_t time, Bytes privParameters, Bytes encrypted)
{
    // The size test also protects the copy into the second half of the 16-byte IV below, since
    // these parameters come off the wire.
    if (privParameters.size() != 8 || localizedKey.size() < 16)
        return std::nullopt;
    if (protocol == PrivProtocol::Des) {
        std::uint8_t iv[8];
        for (std::size_t i = 0; i < 8; ++i)
            iv[i] = localizedKey[8 + i] ^ privParameters[i];
        return platform::crypto::desCbc(false, localizedKey.first(8), iv, encrypted);
    }
    std::uint8_t iv[16];
    putBigEndian32(iv, static_cast<std::uint32_t>(boots));
    putBigEndian32(iv + 4, static_cast<std::uint32_t>(time));
    std::copy(privParameters.begin(), privParameters.end(), iv + 8);
    // A wrong key does not fail here but yields meaningless bytes; unwrap notices when they do not
    // parse.
    return platform::crypto::aes128Cfb(false, localizedKey.first(16), iv, encrypted);
}

UsmReport classifyReport(const Message& report)
{
    if (!report.carriesObjectId())
        return UsmReport::Other;
    const std::optional<ObjectId> counter = decodeObjectId(report.binding->objectId);
    // The length test guarantees the arc read below. In 1.3.6.1.6.3.15.1.1.4.0 the prefix is nine
    // arcs long, so index 9 holds the 4, an unknown engine ID.
    if (!counter || counter->size() < kUsmStats.size() + 1 || !startsWith(*counter, kUsmStats))
        return UsmReport::Other;
    switch ((*counter)[kUsmStats.size()]) {
    case 1:
        return UsmReport::UnsupportedSecurityLevel;
    case 2:
        return UsmReport::NotInTimeWindow;
    case 3:
        return UsmReport::UnknownUserName;
    case 4:
        return UsmReport::UnknownEngineId;
    case 5:
        return UsmReport::WrongDigest;
    case 6:
        return UsmReport::DecryptionError;
    default:
        return UsmReport::Other;
    }
}

std::string describeReport(UsmReport report, std::string_view userName)
{
    switch (report) {
    case UsmReport::UnsupportedSecurityLevel:
        return "SNMPv3: unsupported security level for user " + std::string(userName);
    case UsmReport::NotInTimeWindow:
        return "SNMPv3: not in time window";
    case UsmReport::UnknownUserName:
        return "SNMPv3: unknown user name " + std::string(userName);
    case UsmReport::UnknownEngineId:
        return "SNMPv3: unknown engine ID";
    case UsmReport::WrongDigest:
        return "SNMPv3: wrong digest (authentication passphrase or protocol)";
    case UsmReport::DecryptionError:
        return "SNMPv3: decryption error (privacy passphrase or protocol)";
    case UsmReport::Other:
        break;
    }
    return "SNMPv3: the agent reported an error";
}

void wipe(std::string& secret)
{
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        bytes[i] = 0;
    secret.clear();
}

// Takes `user` by non-const reference because its passphrases are erased once the keys exist. The
// same UsmUser needs them filled in again before it can start another session.
UsmSession::UsmSession(UsmUser& user, std::uint64_t saltStart)
    : userName_(user.name), level_(user.level), auth_(user.auth), priv_(user.priv), contextName_(user.contextName),
      salt_(saltStart)
{
    // These keys are not yet tied to an engine; learn localizes them once the engine ID is known.
    // A key left empty means the level does not use it, which later code tests for.
    if (level_ != SecurityLevel::NoAuthNoPriv)
        authKey_ = passwordToKey(auth_, user.authPassphrase);
    // The privacy key comes from its passphrase by the authentication protocol's hash.
    if (level_ == SecurityLevel::AuthPriv)
        privKey_ = passwordToKey(auth_, user.privPassphrase);
    wipe(user.authPassphrase);
    wipe(user.privPassphrase);
}

UsmSession::~UsmSession()
{
    wipe(authKey_);
    wipe(privKey_);
    wipe(localAuthKey_);
    wipe(localPrivKey_);
    wipe(plain_);
}

// Asks with no engine ID, no user and no security at all. The agent cannot accept that, but the
// reportable flag lets it reply with a report that carries its engine ID, boots and time.
std::vector<std::uint8_t> UsmSession::discoveryRequest(std::int64_t msgId, std::uint32_t requestId) const
{
    const std::vector<std::uint8_t> pdu = buildPdu(kTagGetRequest, requestId, 0, 0, {});
    const std::vector<std::uint8_t> scoped = buildScopedPdu({}, {}, bytesOf(pdu));
    return buildV3Message(msgId, kFlagReportable, OwnedUsmParameters{}, bytesOf(scoped)).bytes;
}

// Takes over the engine ID and the clock under separate rules. The ID is accepted without
// authentication, because the localized key needed to check a digest cannot exist before it; the
// clock, at levels with a digest, is not.
void UsmSession::learn(const UsmSecurityParameters& agent, bool authenticated, Clock::time_point now)
{
    // The engine is taken while it is being discovered only: a later message naming another one
    // could come from anyone.
    if (engineId_.empty() && !agent.engineId.empty()) {
        engineId_.assign(agent.engineId.begin(), agent.engineId.end());
        wipe(localAuthKey_);
        wipe(localPrivKey_);
        if (!authKey_.empty())
            localAuthKey_ = localizeKey(auth_, bytesOf(authKey_), bytesOf(engineId_));
        if (!privKey_.empty())
            localPrivKey_ = localizeKey(auth_, bytesOf(privKey_), bytesOf(engineId_));
    }
    // Where messages carry a digest, the agent's clock is taken only from one whose digest held,
    // and then only forwards: an older time would let old answers through as fresh ones.
    if (level_ != SecurityLevel::NoAuthNoPriv && !authenticated)
        return;
    // Both zero counts as no clock given, so the values held are left alone.
    if (agent.engineBoots == 0 && agent.engineTime == 0)
        return;
    if (hasTime() && agent.engineBoots < boots_)
        return;
    // Compared with the time last received, not with the running estimate, so an agent whose clock
    // is slower than ours can still correct it. Holding boots 5 and time 1000, a message with 5
    // and 1000 is ignored, while 6 and 3 is taken as a restart.
    if (hasTime() && agent.engineBoots == boots_ && agent.engineTime <= time_)
        return;
    // These three belong together: engineTimeNow adds the time elapsed since `learntAt_` to
    // `time_`.
    boots_ = agent.engineBoots;
    time_ = agent.engineTime;
    learntAt_ = now;
}

std::int64_t UsmSession::engineTimeNow(Clock::time_point now) const
{
    if (!hasTime())
        return 0;
    // Whole seconds only: 1000 learnt 2.9 seconds ago gives 1002.
    return time_ + std::chrono::duration_cast<std::chrono::seconds>(now - learntAt_).count();
}

// Packs a PDU at the user's level, in an order that matters: encrypt first, then build the
// message, then sign, because the digest covers the finished bytes. At authPriv it returns nothing
// until learn has seen an engine ID, as there is no localized key before that.
std::optional<std::vector<std::uint8_t>> UsmSession::wrap(std::int64_t msgId, Bytes pdu, Clock::time_point now)
{
    OwnedUsmParameters usm;
    usm.engineId = engineId_;
    usm.engineBoots = boots_;
    usm.engineTime = engineTimeNow(now);
    usm.userName.assign(userName_.begin(), userName_.end());
    std::uint8_t flags = kFlagReportable;
    if (level_ != SecurityLevel::NoAuthNoPriv) {
        flags |= kFlagAuth;
        // Zeros of the final length hold the digest's place. The digest is computed over them and
        // then written on top, so no length or offset in the message moves.
        usm.authParameters.assign(authParameterSize(auth_), 0);
    }
    std::vector<std::uint8_t> data = buildScopedPdu(bytesOf(engineId_), bytesOf(contextName_), pdu);
    if (level_ == SecurityLevel::AuthPriv) {
        flags |= kFlagPriv;
        // Uses the very boots and time stored in `usm`, since the agent derives its IV from the
        // header. The salt moves on even if encryption fails.
        std::optional<EncryptedPdu> encrypted
            = encryptPdu(priv_, bytesOf(localPrivKey_), usm.engineBoots, usm.engineTime, salt_++, bytesOf(data));
        // Erased before the result is checked, so the plain text is gone on the failure path too.
        wipe(data);
        if (!encrypted)
            return std::nullopt;
        data = std::move(encrypted->data);
        usm.privParameters = std::move(encrypted->privParameters);
    }
    BuiltV3Message built = buildV3Message(msgId, flags, usm, bytesOf(data));
    if (flags & kFlagAuth) {
        const std::vector<std::uint8_t> digest = messageDigest(auth_, bytesOf(localAuthKey_), bytesOf(built.bytes));
        std::copy(digest.begin(), digest.end(), built.bytes.begin() + static_cast<std::ptrdiff_t>(built.authOffset));
    }
    return built.bytes;
}

// Checks run from the outside in: message id, digest, time window, decryption, structure, level.
// `agent` is filled as soon as the id matches, so after any result but NotOurs it holds what the
// message claimed, proven or not. `lastAuthenticated_` changes only on Ok and otherwise still
// describes an earlier message.
UsmSession::Unwrapped UsmSession::unwrap(Bytes datagram, std::int64_t msgId, Message& out,
                                         UsmSecurityParameters& agent, Clock::time_point now)
{
    const std::optional<V3Message> message = parseV3Message(datagram);
    if (!message || message->msgId != msgId)
        return Unwrapped::NotOurs;
    agent = message->usm;
    if (message->flags & kFlagAuth) {
        // The exact length is required, so a shortened digest cannot pass by matching fewer bytes.
        // The key is empty before an engine is learnt and for users without authentication.
        if (localAuthKey_.empty() || message->usm.authParameters.size() != authParameterSize(auth_))
            return Unwrapped::BadDigest;
        // The sender computed its digest with this field zeroed, so the same is done on a copy.
        // The field's view points into `datagram`, which makes the pointer difference its offset.
        std::vector<std::uint8_t> zeroed(datagram.begin(), datagram.end());
        const auto offset = message->usm.authParameters.data() - datagram.data();
        std::fill_n(zeroed.begin() + offset, message->usm.authParameters.size(), 0);
        const std::vector<std::uint8_t> digest = messageDigest(auth_, bytesOf(localAuthKey_), bytesOf(zeroed));
        if (!platform::crypto::digestEqual(bytesOf(digest), message->usm.authParameters))
            return Unwrapped::BadDigest;
        // The receiver's timeliness check: boots at their end, fewer boots, or a time more than
        // the window's 150 seconds behind what the agent already said.
        constexpr std::int64_t kTimeWindow = 150;
        constexpr std::int64_t kLastBoots = 2147483647;
        // Skipped until a clock is known. With equal boots and an estimate of 1000, a message time
        // of 850 still passes and 849 is refused.
        if (hasTime()
            && (message->usm.engineBoots == kLastBoots || message->usm.engineBoots < boots_
                || (message->usm.engineBoots == boots_ && message->usm.engineTime < engineTimeNow(now) - kTimeWindow)))
            return Unwrapped::OutsideTimeWindow;
    }
    Bytes scoped = message->data;
    if (message->encrypted) {
        // SNMPv3 has no level with privacy but no authentication, so encrypted data without a
        // digest is refused before any decryption.
        if (localPrivKey_.empty() || !(message->flags & kFlagAuth))
            return Unwrapped::Undecryptable;
        std::optional<std::vector<std::uint8_t>> plain
            = decryptPdu(priv_, bytesOf(localPrivKey_), message->usm.engineBoots, message->usm.engineTime,
                         message->usm.privParameters, message->data);
        if (!plain)
            return Unwrapped::Undecryptable;
        // An earlier answer that came encrypted has spans into `plain_`, so it must no longer be
        // used once another one is decrypted.
        wipe(plain_);
        plain_ = std::move(*plain);
        scoped = bytesOf(plain_);
    }
    const std::optional<ScopedPdu> pdu = parseScopedPdu(scoped);
    // Garbled content after decryption most likely means a wrong privacy key, hence a different
    // result than for a message sent in the clear.
    if (!pdu)
        return message->encrypted ? Unwrapped::Undecryptable : Unwrapped::NotOurs;
    // Reset because parsePdu appends its bindings to those already present.
    out = Message{};
    out.version = kVersion3;
    if (!parsePdu(pdu->pdu, out))
        return message->encrypted ? Unwrapped::Undecryptable : Unwrapped::NotOurs;
    // An answer must come at the level asked; only a report may come below it.
    const bool authenticated = (message->flags & kFlagAuth) != 0;
    // Reports are exempt because an agent that does not know the user or the engine has no key to
    // sign with. For anything else, a missing digest counts the same as a wrong one.
    if (out.pduTag != kTagReport && level_ != SecurityLevel::NoAuthNoPriv && !authenticated)
        return Unwrapped::BadDigest;
    if (out.pduTag != kTagReport && level_ == SecurityLevel::AuthPriv && !message->encrypted)
        return Unwrapped::Undecryptable;
    lastAuthenticated_ = authenticated;
    return Unwrapped::Ok;
}

} // namespace snmp
