// SNMP version 3's user-based security: keys and digests against published vectors, the
// ciphers against their standards' examples, the message layout, and what reports say.
#include "device/info/SnmpMessage.h"
#include "device/info/SnmpObjectId.h"
#include "device/info/SnmpUsm.h"
#include "device/info/SnmpV3Message.h"
#include "platform/crypto/SnmpCrypto.h"
#include "tests/support/SnmpTestBytes.h"
#include "tests/support/UsmTestAgent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace snmp_test;
using snmp::AuthProtocol;
using snmp::PrivProtocol;

namespace {

// Writes two lower-case digits per byte, high half first, to match the spelling of the expected
// strings in the tables below. Comparing strings rather than vectors also makes a failed digest
// readable.
std::string hexOf(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

// Takes digits without spaces, unlike the spaced text given to hex(). Pairs are cut at fixed
// positions, so one stray space would shift all that follow. An odd last digit is dropped by the i
// + 1 bound, and std::stoul throws on a pair that does not start as a number.
ByteVector packed(std::string_view hexText)
{
    ByteVector bytes;
    for (std::size_t i = 0; i + 1 < hexText.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hexText.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// The localized keys expected below hold for this engine ID alone; changing a byte of it
// invalidates that whole column.
const ByteVector kEngineA3 = hex("00 00 00 00 00 00 00 00 00 00 00 02");

} // namespace

// RFC 3414 A.3.1 and A.3.2 for MD5 and SHA-1; the SHA-2 rows follow the same algorithm with the
// SHA-2 hashes (worked out apart from this code, with Python's hashlib).
TEST(SnmpUsmKeys, PasswordToKeyAndLocalisation)
{
    struct Case {
        AuthProtocol protocol;
        const char* key;
        // The key after it is bound to kEngineA3. It has the same length as the unlocalized key,
        // which is the hash size: 32 hex digits for MD5, 128 for SHA-512.
        const char* localized;
    };
    const Case cases[] = {
        {AuthProtocol::Md5, "9faf3283884e92834ebc9847d8edd963", "526f5eed9fcce26f8964c2930787d82b"},
        {AuthProtocol::Sha1, "9fb5cc0381497b3793528939ff788d5d79145211", "6695febc9288e36282235fc7151f128497b38f3f"},
        {AuthProtocol::Sha224, "282a5867ee9aac639ad59df9572c7d3ac0fbc13a905b6df07dbbf00b",
         "0bd8827c6e29f8065e08e09237f177e410f69b90e1782be682075674"},
        {AuthProtocol::Sha256, "ab51014d1e077f6017df2b12bee5f5aa72993177e9bb569c4dff5a4ca0b4afac",
         "8982e0e549e866db361a6b625d84cccc11162d453ee8ce3a6445c2d6776f0f8b"},
        {AuthProtocol::Sha384,
         "e06eccdf2c68a06ed034723c9c26e0db3b669e1e2efed49150b55377a2e98f383c86fb836857444654b287c93f51ff64",
         "3b298f16164a11184279d5432bf169e2d2a48307de02b3d3f7e2b4f36eb6f0455a53689a3937eea07319a633d2ccba78"},
        {AuthProtocol::Sha512,
         "7e4396de5aadc77be853819b98c9406265b3a9c37cc3176569847a4e4f6fba63dd3a73d04924d31a63f95a601f9385af6be4ed1b37f87d0"
         "40f7c6ed6f8d38a91",
         "22a5a36cedfcc085807a128d7bc6c2382167ad6c0dbc5fdff856740f3d84c099ad1ea87a8db096714d9788bd544047c9021e4229ce27e4c"
         "0a69250adfcffbb0b"},
    };
    for (const Case& c : cases) {
        // The computed key, not the expected one, goes into localizeKey. A fault in passwordToKey
        // therefore fails both checks of a row, while a fault in localizeKey fails only the
        // second.
        const auto key = snmp::passwordToKey(c.protocol, "maplesyrup");
        EXPECT_EQ(hexOf(key), c.key) << static_cast<int>(c.protocol);
        EXPECT_EQ(hexOf(snmp::localizeKey(c.protocol, key, kEngineA3)), c.localized) << static_cast<int>(c.protocol);
    }
}

// The digest comparison: equal only when both size and every byte agree.
TEST(SnmpUsmKeys, DigestsCompareWholeAndBySize)
{
    const ByteVector digest = hex("01 02 03 04 05 06 07 08 09 0a 0b 0c");
    struct Case {
        const char* name;
        ByteVector other;
        bool equal;
    };
    const Case cases[] = {
        {"the same bytes", digest, true},
        {"the last byte differs", hex("01 02 03 04 05 06 07 08 09 0a 0b 0d"), false},
        {"the first byte differs", hex("81 02 03 04 05 06 07 08 09 0a 0b 0c"), false},
        {"a prefix", hex("01 02 03 04 05 06 07 08 09 0a 0b"), false},
        {"longer", hex("01 02 03 04 05 06 07 08 09 0a 0b 0c 00"), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        // Both orders are tried because a comparison that runs over the length of one argument
        // would accept the 11-byte prefix one way round and refuse it the other.
        EXPECT_EQ(platform::crypto::digestEqual(digest, c.other), c.equal) << c.name;
        EXPECT_EQ(platform::crypto::digestEqual(c.other, digest), c.equal) << c.name;
    }
    // Two empty digests count as equal, so a true result does not by itself show that a digest was
    // present.
    EXPECT_TRUE(platform::crypto::digestEqual({}, {}));
}

// HMAC-SHA-2 against RFC 4231 test case 1, cut to the sizes RFC 7860 gives each protocol; MD5
// and SHA-1 against RFC 2202 test case 1, cut to 96 bits.
TEST(SnmpUsmKeys, DigestsAreTheHmacCutToItsParameterSize)
{
    const ByteVector data = text("Hi There");
    struct Case {
        AuthProtocol protocol;
        // The size is in bytes, whereas the full HMAC beside it is in hex digits, hence the factor
        // 2 in the cut: SHA-256 keeps 24 of its 32 bytes, the first 48 of 64 digits.
        std::size_t size;
        const char* full;
    };
    const Case cases[] = {
        {AuthProtocol::Md5, 12, "9294727a3638bb1c13f48ef8158bfc9d"},
        {AuthProtocol::Sha1, 12, "b617318655057264e28bc0b6fb378c8ef146be00"},
        {AuthProtocol::Sha224, 16, "896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22"},
        {AuthProtocol::Sha256, 24, "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {AuthProtocol::Sha384, 32,
         "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6"},
        {AuthProtocol::Sha512, 48,
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f17"
         "02e696c203a126854"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(snmp::authParameterSize(c.protocol), c.size);
        // The published MD5 case uses a 16-byte key and the others 20 bytes, all 0x0b. The
        // parentheses matter: they ask for a count and a fill value, where braces would list
        // elements.
        const ByteVector key(c.protocol == AuthProtocol::Md5 ? 16 : 20, 0x0b);
        EXPECT_EQ(hexOf(snmp::messageDigest(c.protocol, key, data)), std::string(c.full).substr(0, 2 * c.size))
            << static_cast<int>(c.protocol);
    }
}

// DES-CBC against the FIPS 81 example; AES-128-CFB against NIST SP 800-38A F.3.13.
TEST(SnmpUsmPrivacy, CiphersMatchTheirStandardsExamples)
{
    // The arguments after the direction are key, IV and data. The text is 24 bytes, exactly three
    // DES blocks, and the result is 24 bytes too: desCbc adds no padding, which is why encryptPdu
    // has to fill the last block itself.
    const auto des = platform::crypto::desCbc(true, packed("0123456789abcdef"), packed("1234567890abcdef"),
                                              text("Now is the time for all "));
    ASSERT_TRUE(des) << "DES-CBC from OpenSSL (its legacy provider)";
    EXPECT_EQ(hexOf(*des), "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6");
    const auto plain = platform::crypto::desCbc(false, packed("0123456789abcdef"), packed("1234567890abcdef"), *des);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, text("Now is the time for all "));

    // Two blocks of data are needed to show the chaining, since in CFB the second block depends on
    // the ciphertext of the first.
    const auto aes = platform::crypto::aes128Cfb(true, packed("2b7e151628aed2a6abf7158809cf4f3c"),
                                                 packed("000102030405060708090a0b0c0d0e0f"),
                                                 packed("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"));
    ASSERT_TRUE(aes);
    EXPECT_EQ(hexOf(*aes), "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b");
}

// The USM's IVs: DES the pre-IV (key bytes 8 to 15) XOR the salt of boots and counter; AES the
// boots, the time and the 64-bit salt. Each round-trips, and a wrong key gives other bytes.
TEST(SnmpUsmPrivacy, SaltsAndIvsAreTheUsmOnes)
{
    // The 24 bytes all differ, so taking the wrong slice changes the result. DES uses bytes 0 to 7
    // as key and 8 to 15 as pre-IV, AES uses bytes 0 to 15, and the last eight serve neither.
    const ByteVector key = packed("000102030405060708090a0b0c0d0e0f1011121314151617");
    // 21 bytes is deliberately no multiple of 8, so that DES has to pad.
    const ByteVector plain = text("scoped PDU of 21 byte");

    // The numbers are the engine boots, the engine time and the salt counter. DES sends the boots
    // in four bytes followed by the low 32 bits of the counter; the time of 1000 plays no part in
    // its salt.
    const auto des = snmp::encryptPdu(PrivProtocol::Des, key, 7, 1000, 0x0000000011223344ull, plain);
    ASSERT_TRUE(des);
    EXPECT_EQ(des->privParameters, hex("00 00 00 07 11 22 33 44"));
    EXPECT_EQ(des->data.size(), 24u) << "padded to whole blocks";
    // The IV is rebuilt here independently of encryptPdu. Byte 3, for example, is 0B XOR 07 = 0C,
    // and byte 4 is 0C XOR 11 = 1D.
    ByteVector iv(8);
    for (std::size_t i = 0; i < 8; ++i)
        iv[i] = key[8 + i] ^ des->privParameters[i];
    ByteVector padded = plain;
    // Comparing the whole ciphertext also fixes the value of the padding: three zero bytes.
    padded.resize(24, 0);
    EXPECT_EQ(des->data, *platform::crypto::desCbc(true, snmp::Bytes(key).first(8), iv, padded));
    const auto desBack = snmp::decryptPdu(PrivProtocol::Des, key, 7, 1000, des->privParameters, des->data);
    ASSERT_TRUE(desBack);
    // Decryption gives back all 24 bytes, padding included, because nothing in the ciphertext
    // records the original length. Whoever reads the result must take the end from the PDU's own
    // length.
    EXPECT_EQ(ByteVector(desBack->begin(), desBack->begin() + 21), plain);

    const auto aes = snmp::encryptPdu(PrivProtocol::Aes128, key, 7, 1000, 0x0102030405060708ull, plain);
    ASSERT_TRUE(aes);
    EXPECT_EQ(aes->privParameters, hex("01 02 03 04 05 06 07 08"));
    EXPECT_EQ(aes->data.size(), plain.size()) << "CFB needs no padding";
    // Boots 7 and time 1000 (03 E8) take four bytes each, then comes the salt. Only the salt
    // travels in privParameters, so the receiver must decrypt with the boots and time named in the
    // same message.
    const ByteVector aesIv = hex("00 00 00 07 00 00 03 E8 01 02 03 04 05 06 07 08");
    EXPECT_EQ(aes->data, *platform::crypto::aes128Cfb(true, snmp::Bytes(key).first(16), aesIv, plain));
    EXPECT_EQ(*snmp::decryptPdu(PrivProtocol::Aes128, key, 7, 1000, aes->privParameters, aes->data), plain);

    ByteVector otherKey = key;
    // One flipped bit is enough for AES. With DES the lowest bit of a key byte is parity, and the
    // same change would leave the result as it was.
    otherKey[0] ^= 1;
    // A wrong key still yields a value, not an empty result: CFB cannot tell that the key is
    // wrong. It can only be noticed when the bytes fail to read as a scoped PDU.
    EXPECT_NE(*snmp::decryptPdu(PrivProtocol::Aes128, otherKey, 7, 1000, aes->privParameters, aes->data), plain);
    EXPECT_FALSE(snmp::decryptPdu(PrivProtocol::Des, key, 7, 1000, hex("00 01"), des->data)) << "salt of 8 bytes only";
}

namespace {

using AgentSide = UsmTestAgent;

snmp::UsmUser opsUser(snmp::SecurityLevel level, const AgentSide& agent)
{
    return opsUserOf(agent, level);
}

// Stands in for what a session reads from an agent's message, so that a test can teach it the
// engine without an exchange. The user name, digest and salt stay at their defaults.
snmp::UsmSecurityParameters learnt(const AgentSide& agent)
{
    snmp::UsmSecurityParameters parameters;
    parameters.engineId = agent.engineId;
    parameters.engineBoots = agent.boots;
    parameters.engineTime = agent.time;
    return parameters;
}

} // namespace

TEST(SnmpUsmSession, DiscoveryAsksWithoutUserOrSecurity)
{
    AgentSide agent;
    snmp::UsmUser user = opsUser(snmp::SecurityLevel::AuthPriv, agent);
    // The constructor clears the passphrases in the caller's own object, so a UsmUser serves for
    // one session. That is why the tests below build a fresh user for each session, and why they
    // change a passphrase before this step.
    snmp::UsmSession session(user, 1);
    EXPECT_TRUE(user.authPassphrase.empty() && user.privPassphrase.empty()) << "the passphrases are wiped";
    // What is read points into the request, which must outlive it.
    const auto request = session.discoveryRequest(77, 0x01000005);
    const auto message = snmp::parseV3Message(request);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->msgId, 77);
    // Although the user is set to AuthPriv, neither the digest nor the encryption flag is set:
    // localized keys need an engine ID, and none is known yet. The reportable flag is what lets
    // the agent answer with a report that names its engine.
    EXPECT_EQ(message->flags, snmp::kFlagReportable);
    EXPECT_TRUE(message->usm.engineId.empty() && message->usm.userName.empty());
    const auto scoped = snmp::parseScopedPdu(message->data);
    ASSERT_TRUE(scoped);
    snmp::Message pdu;
    ASSERT_TRUE(snmp::parsePdu(scoped->pdu, pdu));
    EXPECT_EQ(pdu.pduTag, snmp::kTagGetRequest);
    EXPECT_TRUE(pdu.bindings.empty());
}

// Every level and protocol: the request carries the user's digest and encryption as the agent
// checks them, and the agent's answer reads back through the session.
TEST(SnmpUsmSession, RequestsAndAnswersAtEveryLevel)
{
    struct Case {
        snmp::SecurityLevel level;
        AuthProtocol auth;
        PrivProtocol priv;
    };
    // The rows cover all six digests and both ciphers, but not each pairing. Where the level
    // leaves out the digest or the encryption, the protocol in that column has no effect.
    const Case cases[] = {
        {snmp::SecurityLevel::NoAuthNoPriv, AuthProtocol::Md5, PrivProtocol::Des},
        {snmp::SecurityLevel::AuthNoPriv, AuthProtocol::Md5, PrivProtocol::Des},
        {snmp::SecurityLevel::AuthNoPriv, AuthProtocol::Sha512, PrivProtocol::Des},
        {snmp::SecurityLevel::AuthPriv, AuthProtocol::Sha1, PrivProtocol::Des},
        {snmp::SecurityLevel::AuthPriv, AuthProtocol::Sha224, PrivProtocol::Aes128},
        {snmp::SecurityLevel::AuthPriv, AuthProtocol::Sha256, PrivProtocol::Aes128},
        {snmp::SecurityLevel::AuthPriv, AuthProtocol::Sha384, PrivProtocol::Des},
    };
    const ByteVector objectId = snmp::encodeObjectId({1, 3, 6, 1, 2, 1, 1, 5, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level) * 100 + static_cast<int>(c.auth) * 10 + static_cast<int>(c.priv));
        AgentSide agent;
        // The protocols must be set before the user is made, because opsUser takes the agent as
        // its model and both sides have to agree.
        agent.auth = c.auth;
        agent.priv = c.priv;
        snmp::UsmUser user = opsUser(c.level, agent);
        snmp::UsmSession session(user, 42);
        // One clock reading serves both learn and wrap. The session adds the time passed since
        // learning to the agent's time, so a second reading could make engineTime differ from
        // agent.time.
        const auto now = snmp::UsmSession::Clock::now();
        session.learn(learnt(agent), true, now);
        // The PDU is kept because it is the yardstick twice: for what the agent reads from the
        // request, and as the body of its answer.
        const ByteVector pdu = snmp::buildPdu(snmp::kTagGetRequest, 0x01000009, 0, 0, {objectId});
        const auto request = session.wrap(12, pdu, now);
        ASSERT_TRUE(request);

        // The agent's checks.
        const auto read = snmp::parseV3Message(*request);
        ASSERT_TRUE(read);
        const bool auth = c.level != snmp::SecurityLevel::NoAuthNoPriv;
        const bool priv = c.level == snmp::SecurityLevel::AuthPriv;
        EXPECT_EQ(read->flags, snmp::kFlagReportable | (auth ? snmp::kFlagAuth : 0) | (priv ? snmp::kFlagPriv : 0));
        EXPECT_EQ(ByteVector(read->usm.userName.begin(), read->usm.userName.end()), text("ops"));
        EXPECT_EQ(read->usm.engineBoots, agent.boots);
        EXPECT_EQ(read->usm.engineTime, agent.time);
        if (auth) {
            ByteVector zeroed = *request;
            // The digest is computed over the whole message with its own field set to zeros. The
            // parsed view points into the request's buffer, so the pointer difference gives the
            // field's position, which holds equally for the copy. Shortening the field instead of
            // clearing it would change the bytes being hashed.
            const auto offset = read->usm.authParameters.data() - request->data();
            std::fill_n(zeroed.begin() + offset, read->usm.authParameters.size(), 0);
            EXPECT_EQ(snmp::messageDigest(c.auth, agent.authKey(), zeroed),
                      ByteVector(read->usm.authParameters.begin(), read->usm.authParameters.end()));
        }
        // At this point the data is the scoped PDU itself, or its ciphertext at AuthPriv.
        ByteVector scopedBytes(read->data.begin(), read->data.end());
        if (priv)
            scopedBytes = *snmp::decryptPdu(c.priv, agent.privKey(), read->usm.engineBoots, read->usm.engineTime,
                                            read->usm.privParameters, read->data);
        const auto scoped = snmp::parseScopedPdu(scopedBytes);
        ASSERT_TRUE(scoped);
        EXPECT_EQ(ByteVector(scoped->contextEngineId.begin(), scoped->contextEngineId.end()), agent.engineId);
        // The parsed content leaves out the tag and length, hence the + 2. That holds only while
        // the length fits in one byte, meaning a content under 128 bytes; a longer list of
        // bindings would need a larger offset. With DES this also shows that the zero padding
        // after the PDU is not read as part of it.
        EXPECT_EQ(ByteVector(scoped->pdu.content.begin(), scoped->pdu.content.end()), ByteVector(pdu.begin() + 2, pdu.end()));

        // The agent's answer.
        ByteVector response = pdu;
        // Only the tag changes. The request ID stays 0x01000009, which the unwrapped answer is
        // checked for below.
        response[0] = snmp::kTagGetResponse;
        const std::uint8_t flags = (auth ? snmp::kFlagAuth : 0) | (priv ? snmp::kFlagPriv : 0);
        const ByteVector answer = agent.message(12, flags, response);
        snmp::Message out;
        snmp::UsmSecurityParameters from;
        ASSERT_EQ(session.unwrap(answer, 12, out, from), snmp::UsmSession::Unwrapped::Ok);
        EXPECT_EQ(out.pduTag, snmp::kTagGetResponse);
        EXPECT_EQ(out.requestId, 0x01000009);
        // The same bytes were accepted just above, so the expected ID is the only reason for the
        // refusal.
        EXPECT_EQ(session.unwrap(answer, 13, out, from), snmp::UsmSession::Unwrapped::NotOurs) << "another msgID";
        if (auth) {
            ByteVector tampered = answer;
            // The third byte from the end lies in the scoped PDU, or in its ciphertext, and not in
            // the header. The message keeps its structure and the digest is what no longer fits.
            tampered[tampered.size() - 3] ^= 0x01;
            EXPECT_NE(session.unwrap(tampered, 12, out, from), snmp::UsmSession::Unwrapped::Ok) << "a changed byte";
            // An unauthenticated answer is refused at a level that asks for a digest.
            EXPECT_EQ(session.unwrap(agent.message(12, 0, response), 12, out, from),
                      snmp::UsmSession::Unwrapped::BadDigest);
        }
    }
}

// An authenticated answer older than the agent's time as learnt is a replay, and is not taken.
TEST(SnmpUsmSession, AnAnswerOutsideTheTimeWindowIsNotTaken)
{
    AgentSide agent;
    snmp::UsmUser user = opsUser(snmp::SecurityLevel::AuthNoPriv, agent);
    snmp::UsmSession session(user, 1);
    const auto learntAt = snmp::UsmSession::Clock::now();
    // The test passes its own points in time to learn and unwrap, so 150 seconds can go by without
    // waiting.
    session.learn(learnt(agent), true, learntAt);
    const ByteVector response = snmp::buildPdu(snmp::kTagGetResponse, 5, 0, 0, {});
    snmp::Message out;
    snmp::UsmSecurityParameters from;
    struct Case {
        const char* name;
        std::int64_t boots;
        std::int64_t time;
        // How long after learning the answer arrives. The session expects the agent's clock to
        // have run on meanwhile: after 151 s it stands at 5151, and an answer stamped 5000 is one
        // second beyond the 150 allowed.
        std::chrono::seconds later;
        snmp::UsmSession::Unwrapped result;
    };
    // Boots are compared before the time. Boot 2 is refused even with time 9000, and boot 4 is
    // taken even with time 1, since the clock starts again at a reboot. 2147483647 is the largest
    // boots value and is refused although it is later than 3.
    const Case cases[] = {
        {"as learnt", 3, 5000, std::chrono::seconds(0), snmp::UsmSession::Unwrapped::Ok},
        {"150 s behind", 3, 5000, std::chrono::seconds(150), snmp::UsmSession::Unwrapped::Ok},
        {"151 s behind", 3, 5000, std::chrono::seconds(151), snmp::UsmSession::Unwrapped::OutsideTimeWindow},
        {"an earlier boot", 2, 9000, std::chrono::seconds(0), snmp::UsmSession::Unwrapped::OutsideTimeWindow},
        {"boots at their end", 2147483647, 1, std::chrono::seconds(0), snmp::UsmSession::Unwrapped::OutsideTimeWindow},
        {"a later boot", 4, 1, std::chrono::seconds(0), snmp::UsmSession::Unwrapped::Ok},
    };
    for (const Case& c : cases) {
        // The copy keeps the agent's engine ID and keys, so its digests are genuine and a refusal
        // can come only from the boots and time.
        AgentSide sender = agent;
        sender.boots = c.boots;
        sender.time = c.time;
        EXPECT_EQ(session.unwrap(sender.message(3, snmp::kFlagAuth, response), 3, out, from, learntAt + c.later), c.result)
            << c.name;
    }
}

TEST(SnmpUsmSession, WrongPassphrasesAreCaught)
{
    AgentSide agent;
    snmp::UsmUser user = opsUser(snmp::SecurityLevel::AuthPriv, agent);
    // This has to happen before the session is constructed, which turns the passphrases into keys
    // and wipes them.
    user.authPassphrase = "not-the-one";
    snmp::UsmSession wrongAuth(user, 1);
    wrongAuth.learn(learnt(agent), true, snmp::UsmSession::Clock::now());
    ByteVector response = snmp::buildPdu(snmp::kTagGetResponse, 5, 0, 0, {});
    snmp::Message out;
    snmp::UsmSecurityParameters from;
    // The message is encrypted as well, and the privacy passphrase is right. BadDigest shows that
    // the digest decides before the content is looked at.
    EXPECT_EQ(wrongAuth.unwrap(agent.message(3, snmp::kFlagAuth | snmp::kFlagPriv, response), 3, out, from),
              snmp::UsmSession::Unwrapped::BadDigest);

    // The first user cannot be used again, as its passphrases are gone.
    snmp::UsmUser user2 = opsUser(snmp::SecurityLevel::AuthPriv, agent);
    user2.privPassphrase = "not-the-one-either";
    snmp::UsmSession wrongPriv(user2, 1);
    wrongPriv.learn(learnt(agent), true, snmp::UsmSession::Clock::now());
    // The digest is valid here, so the message passes that check and reaches decryption. The
    // ciphers do not reject a wrong key; the result is reported as undecryptable because the bytes
    // that come out do not form a scoped PDU.
    EXPECT_EQ(wrongPriv.unwrap(agent.message(3, snmp::kFlagAuth | snmp::kFlagPriv, response), 3, out, from),
              snmp::UsmSession::Unwrapped::Undecryptable);
}

// The agent's reports, unauthenticated as an agent sends them when it could not check the
// request: each is read and named, and the engine it names is learnt, but not its time.
TEST(SnmpUsmSession, ReportsAreReadAndNamed)
{
    AgentSide agent;
    struct Case {
        // Selects which of the agent's six error counters the report carries; classifyReport must
        // map it to the value beside it.
        std::uint32_t counter;
        snmp::UsmReport report;
        // The user name appears only where it helps to explain the error, in rows 1 and 3.
        std::string text;
    };
    const Case cases[] = {
        {1, snmp::UsmReport::UnsupportedSecurityLevel, "SNMPv3: unsupported security level for user ops"},
        {2, snmp::UsmReport::NotInTimeWindow, "SNMPv3: not in time window"},
        {3, snmp::UsmReport::UnknownUserName, "SNMPv3: unknown user name ops"},
        {4, snmp::UsmReport::UnknownEngineId, "SNMPv3: unknown engine ID"},
        {5, snmp::UsmReport::WrongDigest, "SNMPv3: wrong digest (authentication passphrase or protocol)"},
        {6, snmp::UsmReport::DecryptionError, "SNMPv3: decryption error (privacy passphrase or protocol)"},
    };
    for (const Case& c : cases) {
        snmp::UsmUser user = opsUser(snmp::SecurityLevel::AuthPriv, agent);
        // Each row needs a new session, because the checks below start from one that knows no
        // engine.
        snmp::UsmSession session(user, 1);
        snmp::Message out;
        snmp::UsmSecurityParameters from;
        const ByteVector report = agent.report(9, c.counter);
        // The session is at AuthPriv, yet a report without a digest is accepted, where an ordinary
        // answer without one gives BadDigest. An agent that does not know the user or the engine
        // has no key to sign with, so refusing such reports would hide the reason for the failure.
        ASSERT_EQ(session.unwrap(report, 9, out, from), snmp::UsmSession::Unwrapped::Ok) << c.counter;
        EXPECT_EQ(out.pduTag, snmp::kTagReport);
        EXPECT_EQ(snmp::classifyReport(out), c.report);
        EXPECT_EQ(snmp::describeReport(c.report, session.userName()), c.text);
        EXPECT_EQ(ByteVector(from.engineId.begin(), from.engineId.end()), agent.engineId);
        // Unwrapping alone teaches the session nothing. The caller must hand the received
        // parameters to learn, together with lastAuthenticated, which tells whether the message
        // just unwrapped carried a valid digest.
        EXPECT_FALSE(session.knowsEngine());
        EXPECT_FALSE(session.lastAuthenticated());
        session.learn(from, session.lastAuthenticated(), snmp::UsmSession::Clock::now());
        EXPECT_TRUE(session.knowsEngine());
        EXPECT_FALSE(session.hasTime()) << "the time of a report without a digest is not taken";
    }
}

// What the session learns of the agent after it knows its engine, boots and time: the time only
// forwards and only from an authenticated message at a level with a digest; never another engine.
TEST(SnmpUsmSession, LearningMovesTheTimeOnlyForwardsAndKeepsTheEngine)
{
    struct Case {
        const char* name;
        snmp::SecurityLevel level;
        std::int64_t boots;
        std::int64_t time;
        // Passed to learn as the caller's word that the digest was checked. It is separate from
        // the level, so the table can pair a level that asks for a digest with a message that had
        // none.
        bool authenticated;
        bool otherEngine;
        // The boots and time that the next request must carry. They are either the learnt ones or
        // still the starting values 3 and 5000.
        std::int64_t expectedBoots;
        std::int64_t expectedTime;
    };
    using Level = snmp::SecurityLevel;
    // A later boot wins even with a smaller time, so 4 and 1 replace 3 and 5000, while 2 and 9000
    // do not. Without a digest nothing moves at the levels that ask for one. At NoAuthNoPriv no
    // message can be authenticated, so the time is taken all the same, but still only forwards.
    const Case cases[] = {
        {"a later time", Level::AuthNoPriv, 3, 6000, true, false, 3, 6000},
        {"a later boot", Level::AuthPriv, 4, 1, true, false, 4, 1},
        {"an earlier time", Level::AuthNoPriv, 3, 4000, true, false, 3, 5000},
        {"an earlier boot", Level::AuthPriv, 2, 9000, true, false, 3, 5000},
        {"unauthenticated, earlier", Level::AuthNoPriv, 1, 10, false, false, 3, 5000},
        {"unauthenticated, later", Level::AuthPriv, 4, 1, false, false, 3, 5000},
        {"another engine", Level::AuthNoPriv, 3, 5000, true, true, 3, 5000},
        {"no digest asked, later", Level::NoAuthNoPriv, 3, 6000, false, false, 3, 6000},
        {"no digest asked, earlier", Level::NoAuthNoPriv, 2, 9000, false, false, 3, 5000},
    };
    const ByteVector pdu = snmp::buildPdu(snmp::kTagGetRequest, 1, 0, 0, {});
    for (const Case& c : cases) {
        AgentSide agent;
        snmp::UsmUser user = opsUser(c.level, agent);
        snmp::UsmSession session(user, 1);
        const auto now = snmp::UsmSession::Clock::now();
        // Sets the starting point that the second call to learn must move or leave alone.
        session.learn(learnt(agent), true, now);
        AgentSide said = agent;
        said.boots = c.boots;
        said.time = c.time;
        // This row repeats the boots and time already learnt, so the engine ID check at the end is
        // the one that tells whether the other engine was taken.
        if (c.otherEngine)
            said.engineId = hex("80 00 1F 88 80 09 09 09 09");
        session.learn(learnt(said), c.authenticated, now);
        // The session's state is read from the header of a wrapped request, where it takes effect.
        // Using the same reading of the clock keeps elapsed seconds out of the expected times.
        const auto request = session.wrap(5, pdu, now);
        ASSERT_TRUE(request) << c.name;
        const auto read = snmp::parseV3Message(*request);
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->usm.engineBoots, c.expectedBoots) << c.name;
        EXPECT_EQ(read->usm.engineTime, c.expectedTime) << c.name;
        EXPECT_EQ(ByteVector(read->usm.engineId.begin(), read->usm.engineId.end()), agent.engineId) << c.name;
    }
}

// A report without a digest naming an old time, learnt from as the browser does, leaves an old
// authenticated answer what it was: a replay.
TEST(SnmpUsmSession, AnUnauthenticatedReportDoesNotReopenReplays)
{
    AgentSide agent;
    snmp::UsmUser user = opsUser(snmp::SecurityLevel::AuthNoPriv, agent);
    snmp::UsmSession session(user, 1);
    const auto now = snmp::UsmSession::Clock::now();
    session.learn(learnt(agent), true, now);
    AgentSide old = agent;
    // The boot is the same and the time is 4900 seconds behind the 5000 just learnt, far outside
    // the window of 150.
    old.time = 100;
    snmp::Message out;
    snmp::UsmSecurityParameters from;
    // Reading the report succeeds, as it carries no digest to place it in time; the care has to be
    // taken when learning from it.
    ASSERT_EQ(session.unwrap(old.report(7, 2), 7, out, from, now), snmp::UsmSession::Unwrapped::Ok);
    // lastAuthenticated is false here, so the time of 100 is ignored. Were it taken, the session's
    // clock would fall back to 100 and the answer below, stamped 100, would count as current.
    session.learn(from, session.lastAuthenticated(), now);
    const ByteVector response = snmp::buildPdu(snmp::kTagGetResponse, 5, 0, 0, {});
    // This answer has a genuine digest, made with the agent's own keys. Its age is the only thing
    // against it.
    EXPECT_EQ(session.unwrap(old.message(8, snmp::kFlagAuth, response), 8, out, from, now),
              snmp::UsmSession::Unwrapped::OutsideTimeWindow);

    // The same report with its digest is an old message itself, and is not read.
    EXPECT_EQ(session.unwrap(old.report(9, 2, snmp::kFlagAuth), 9, out, from, now),
              snmp::UsmSession::Unwrapped::OutsideTimeWindow);
}
