// SendEcho and its records: what goes to the transport and what the caller finds in its buffer.
#include "device/icmp/SendEcho.h"

#include "tests/support/FakeIcmpNetwork.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::uint32_t kTarget = ipv4(192, 0, 2, 20);
const std::uint32_t kRouter = ipv4(192, 0, 2, 1);

// Copies the bytes out because a cast pointer could be misaligned at some offsets. The value is in
// host byte order, and the caller must leave four bytes after the offset, as nothing is checked
// here.
std::uint32_t readU32(const Bytes& buffer, std::size_t at)
{
    std::uint32_t value;
    std::memcpy(&value, buffer.data() + at, 4);
    return value;
}

std::uint16_t readU16(const Bytes& buffer, std::size_t at)
{
    std::uint16_t value;
    std::memcpy(&value, buffer.data() + at, 2);
    return value;
}

// Callers read the reply buffer by offset, so a moved field would give them wrong values without
// any compile error. Data and OptionsData take four bytes each, too few for a pointer in a 64-bit
// program, which is why the data is reached through DataBytes().
TEST(EchoReplyRecord, FieldsLieAtTheirOffsets)
{
    EXPECT_EQ(sizeof(EchoReply), 28u);
    EXPECT_EQ(offsetof(EchoReply, Address), 0u);
    EXPECT_EQ(offsetof(EchoReply, Status), 4u);
    EXPECT_EQ(offsetof(EchoReply, RoundTripTime), 8u);
    EXPECT_EQ(offsetof(EchoReply, DataSize), 12u);
    EXPECT_EQ(offsetof(EchoReply, Reserved), 14u);
    EXPECT_EQ(offsetof(EchoReply, Data), 16u);
    EXPECT_EQ(offsetof(EchoReply, Ttl), 20u);
    EXPECT_EQ(offsetof(EchoReply, Tos), 21u);
    EXPECT_EQ(offsetof(EchoReply, Flags), 22u);
    EXPECT_EQ(offsetof(EchoReply, OptionsSize), 23u);
    EXPECT_EQ(offsetof(EchoReply, OptionsData), 24u);
}

class SendEchoTest : public ::testing::Test {
protected:
    FakeIcmpPlatform platform;
    Bytes data = Bytes(64, 0x45);
    // Room for one 28-byte record and the 64 echoed bytes, with nothing to spare.
    Bytes reply = Bytes(28 + 64, 0);

    // Returns the number of records written. It sends whatever the fixture's data holds at the
    // time and offers the whole of reply as the buffer.
    std::uint32_t send(const IpOptionInformation* options = nullptr, std::uint32_t timeoutMs = 500)
    {
        return SendEcho(1, kTarget, data.data(), static_cast<std::uint16_t>(data.size()), options, reply.data(),
                        static_cast<std::uint32_t>(reply.size()), timeoutMs);
    }
};

TEST_F(SendEchoTest, ReplyCapacityBelowOneRecordFailsWithBufferTooSmall)
{
    // Cleared first so that the 122 below must have been set by this call.
    win32::SetLastError(0);
    EXPECT_EQ(SendEcho(1, kTarget, data.data(), 64, nullptr, reply.data(), 27, 500), 0u);
    EXPECT_EQ(win32::GetLastError(), 122u);
    EXPECT_TRUE(platform.attempts.empty()) << "nothing may be sent without room for the answer";

    // Exactly one record is enough.
    platform.replyFrom(kTarget, 64, 1);
    // The 64 echoed bytes have no room at all here, and the call still succeeds with its record.
    EXPECT_EQ(SendEcho(1, kTarget, data.data(), 64, nullptr, reply.data(), 28, 500), 1u);
}

TEST_F(SendEchoTest, ReplyFillsTheFirstRecordAndTheCountLeavesTheReservedField)
{
    platform.replyFrom(kTarget, 64, 7);
    platform.answer.ttl = 63;
    ASSERT_EQ(send(), 1u);

    EXPECT_EQ(readU32(reply, 0), kTarget);
    EXPECT_EQ(readU32(reply, 4), win32::IP_SUCCESS);
    EXPECT_EQ(readU32(reply, 8), 7u);
    EXPECT_EQ(readU16(reply, 12), 64u);
    // The transport leaves the number of records in these two bytes. SendEcho returns that number
    // and sets the field back to zero before the caller sees the record.
    EXPECT_EQ(readU16(reply, 14), 0u) << "the record count is taken out of the reserved field";
    EXPECT_EQ(reply[20], 63);
    EXPECT_EQ(reply[23], 0);

    const auto* record = reinterpret_cast<const EchoReply*>(reply.data());
    ASSERT_EQ(record->DataBytes(), reply.data() + 28) << "the echoed data follows the record";
    EXPECT_EQ(Bytes(record->DataBytes(), record->DataBytes() + 64), data);
}

TEST_F(SendEchoTest, TheRecordHoldsTheRoundTripInWholeMillisecondsCut)
{
    struct Case {
        std::uint32_t microseconds;
        std::uint32_t milliseconds;
    };
    // Microseconds are divided by 1000 and the rest is dropped: 999 gives 0 and 2999 gives 2,
    // where rounding would give 1 and 3.
    const Case cases[] = {{0, 0}, {999, 0}, {1000, 1}, {2999, 2}, {500'000, 500}};
    for (const auto& c : cases) {
        platform.replyFrom(kTarget, 64, 0);
        // Set after replyFrom, which writes a round trip of its own in whole milliseconds.
        platform.answer.roundTripUs = c.microseconds;
        ASSERT_EQ(send(), 1u) << c.microseconds;
        EXPECT_EQ(readU32(reply, 8), c.milliseconds) << c.microseconds;
    }
}

TEST_F(SendEchoTest, EchoedDataBeyondTheBufferIsCutButItsSizeStays)
{
    platform.replyFrom(kTarget, 64, 1);
    // Filled with 0xAA so that bytes left unwritten cannot pass for echoed data.
    Bytes small(28 + 8, 0xAA);
    ASSERT_EQ(SendEcho(1, kTarget, data.data(), 64, nullptr, small.data(), 36, 500), 1u);
    // The size is that of the reply, not of what was stored: 64 here, with 8 bytes in the buffer.
    // A caller that reads the data must limit itself to its own buffer.
    EXPECT_EQ(readU16(small, 12), 64u);
    EXPECT_EQ(Bytes(small.begin() + 28, small.end()), Bytes(8, 0x45));
}

TEST_F(SendEchoTest, OutcomesWithoutReplyGiveNoRecordsAndTheirStatusAsLastError)
{
    struct Case {
        const char* what;
        EchoAnswer::Kind kind;
        std::uint8_t code;
        int error;
        std::uint32_t count;
        std::uint32_t lastError;
    };
    // Unreachable codes 0 to 3 each have a status of their own, while code 13 is reported as host
    // unreachable. A failed send passes its error number on unchanged.
    const Case cases[] = {
        {"time-out", EchoAnswer::Kind::TimedOut, 0, 0, 0, win32::IP_REQ_TIMED_OUT},
        {"network unreachable", EchoAnswer::Kind::Unreachable, 0, 0, 0, win32::IP_DEST_NET_UNREACHABLE},
        {"host unreachable", EchoAnswer::Kind::Unreachable, 1, 0, 0, win32::IP_DEST_HOST_UNREACHABLE},
        {"protocol unreachable", EchoAnswer::Kind::Unreachable, 2, 0, 0, win32::IP_DEST_PROT_UNREACHABLE},
        {"port unreachable", EchoAnswer::Kind::Unreachable, 3, 0, 0, win32::IP_DEST_PORT_UNREACHABLE},
        {"administratively prohibited", EchoAnswer::Kind::Unreachable, 13, 0, 0, win32::IP_DEST_HOST_UNREACHABLE},
        {"no socket", EchoAnswer::Kind::Failed, 0, 10013, 0, 10013},
    };
    for (const auto& c : cases) {
        platform.answer = EchoAnswer{};
        platform.answer.kind = c.kind;
        platform.answer.code = c.code;
        platform.answer.error = c.error;
        // A sender is given in every row, yet no record may come of it; only the last error tells
        // the caller what happened.
        platform.answer.from = kRouter;
        // Reset for each row, or the status left by the row before could hide a missing one.
        win32::SetLastError(0);
        EXPECT_EQ(send(), c.count) << c.what;
        EXPECT_EQ(win32::GetLastError(), c.lastError) << c.what;
    }
}

TEST_F(SendEchoTest, TimeExceededIsOneRecordFromTheRouter)
{
    platform.answer = EchoAnswer{};
    platform.answer.kind = EchoAnswer::Kind::TimeExceeded;
    platform.answer.from = kRouter;
    platform.answer.roundTripUs = 2000;
    ASSERT_EQ(send(), 1u);
    EXPECT_EQ(readU32(reply, 0), kRouter);
    // Unlike an unreachable answer, this one does fill a record, so a caller has to look at the
    // status, and not only at the count, to know whether the target itself replied.
    EXPECT_EQ(readU32(reply, 4), win32::IP_TTL_EXPIRED_TRANSIT);
    EXPECT_EQ(readU32(reply, 8), 2u);
}

TEST_F(SendEchoTest, PlainRequestAsksForDefaultsAndTheGivenTimeout)
{
    platform.replyFrom(kTarget, 64, 1);
    send(nullptr, 500);
    ASSERT_EQ(platform.attempts.size(), 1u);
    const EchoAttempt& attempt = platform.attempts[0];
    EXPECT_EQ(attempt.destination, kTarget);
    EXPECT_EQ(attempt.timeoutMs, 500u);
    EXPECT_EQ(attempt.data, data);
    EXPECT_EQ(attempt.ttl, 0);
    EXPECT_EQ(attempt.tos, 0);
    EXPECT_EQ(attempt.flags, 0);
    EXPECT_TRUE(attempt.options.empty());
}

TEST_F(SendEchoTest, OptionsTravelWithTheRequest)
{
    platform.replyFrom(kTarget, 64, 1);
    const std::uint8_t optionBytes[4] = {0x01, 0x01, 0x01, 0x00}; // no-operation options, padded
    // The structure holds only a pointer to the option bytes, so the array must outlive the call.
    IpOptionInformation options;
    options.Ttl = 3;
    options.Tos = 0x10;
    options.Flags = 7;
    options.OptionsSize = 4;
    options.OptionsData = optionBytes;
    send(&options, 3000);
    ASSERT_EQ(platform.attempts.size(), 1u);
    const EchoAttempt& attempt = platform.attempts[0];
    EXPECT_EQ(attempt.timeoutMs, 3000u);
    EXPECT_EQ(attempt.ttl, 3);
    EXPECT_EQ(attempt.tos, 0x10);
    EXPECT_EQ(attempt.flags, 7);
    EXPECT_EQ(attempt.options, Bytes(optionBytes, optionBytes + 4));
    // In the request record the options start at byte 20, so four of them push the data to byte
    // 24. A data offset that ignored them would send option bytes as data.
    EXPECT_EQ(attempt.data, data) << "the data lies behind the option bytes";
}

TEST_F(SendEchoTest, ZeroBytesOfDataAreAnEmptyRequest)
{
    platform.replyFrom(kTarget, 0, 1);
    // A null data pointer is accepted together with a size of 0.
    EXPECT_EQ(SendEcho(1, kTarget, nullptr, 0, nullptr, reply.data(), 28 + 8, 500), 1u);
    ASSERT_EQ(platform.attempts.size(), 1u);
    EXPECT_TRUE(platform.attempts[0].data.empty());
}

// A request record laid out by hand, byte by byte as the table of the record gives it.
TEST(EchoRequestRecord, TransportReadsTheRecordAsLaidOut)
{
    FakeIcmpPlatform platform;
    platform.replyFrom(kTarget, 3, 1);
    // The fixed part takes 20 bytes, followed by two option bytes and three data bytes.
    Bytes record(20 + 2 + 3, 0);
    std::memcpy(record.data() + 0, &kTarget, 4);
    // 0x0BB8 is 11 * 256 + 184 = 3000; the low byte comes first.
    record[4] = 0xB8; // 3000 ms, little-endian
    record[5] = 0x0B;
    record[8] = 22; // data offset: 20 + option size
    record[10] = 3; // data size
    record[12] = 1; // options present
    record[13] = 5; // TTL
    record[14] = 0x08;
    record[15] = 2;
    record[16] = 20; // option offset
    record[18] = 2;  // option size
    record[20] = 0x01;
    record[21] = 0x00;
    record[22] = 'a';
    record[23] = 'b';
    record[24] = 'c';
    std::uint32_t length = static_cast<std::uint32_t>(record.size());
    Bytes reply(36, 0);
    std::uint32_t capacity = 36;
    // Zero means success. The lengths are passed by address, so both need variables of their own.
    EXPECT_EQ(WsControl(6, 2, record.data(), &length, reply.data(), &capacity), 0);
    ASSERT_EQ(platform.attempts.size(), 1u);
    const EchoAttempt& attempt = platform.attempts[0];
    EXPECT_EQ(attempt.destination, kTarget);
    EXPECT_EQ(attempt.timeoutMs, 3000u);
    EXPECT_EQ(attempt.ttl, 5);
    EXPECT_EQ(attempt.tos, 0x08);
    EXPECT_EQ(attempt.flags, 2);
    EXPECT_EQ(attempt.options, (Bytes{0x01, 0x00}));
    EXPECT_EQ(attempt.data, (Bytes{'a', 'b', 'c'}));
    // At this level the count is still in the record; SendEcho is what clears it for its callers.
    EXPECT_EQ(readU16(reply, 14), 1u) << "the transport reports the count in the reserved field";
}

TEST(EchoRequestRecord, WithoutThePresentFlagTheOptionFieldsAreIgnored)
{
    FakeIcmpPlatform platform;
    platform.replyFrom(kTarget, 0, 1);
    Bytes record(20, 0);
    record[8] = 20;
    // Byte 12, the flag, stays zero, so neither this TTL nor the option size below may reach the
    // echo.
    record[13] = 9; // TTL left over in a record without options
    record[18] = 4;
    std::uint32_t length = 20;
    Bytes reply(28, 0);
    std::uint32_t capacity = 28;
    EXPECT_EQ(WsControl(6, 2, record.data(), &length, reply.data(), &capacity), 0);
    ASSERT_EQ(platform.attempts.size(), 1u);
    EXPECT_EQ(platform.attempts[0].ttl, 0);
    EXPECT_TRUE(platform.attempts[0].options.empty());
}

TEST(EchoRequestRecord, TransportRefusesOtherCallsAndRecordsThatPointOutsideThemselves)
{
    FakeIcmpPlatform platform;
    Bytes record(20, 0);
    record[8] = 20;
    // The data would end at 20 + 1 = 21 in a record of 20 bytes, so sending it would read past the
    // end.
    record[10] = 1; // one byte of data that the record does not hold
    std::uint32_t length = 20;
    Bytes reply(28, 0);
    std::uint32_t capacity = 28;
    EXPECT_NE(WsControl(6, 2, record.data(), &length, reply.data(), &capacity), 0);
    // The record is valid again, so the next two refusals can only come from the first two
    // arguments, one of which is changed in each call.
    record[10] = 0;
    EXPECT_NE(WsControl(6, 1, record.data(), &length, reply.data(), &capacity), 0);
    EXPECT_NE(WsControl(17, 2, record.data(), &length, reply.data(), &capacity), 0);
    EXPECT_TRUE(platform.attempts.empty());
}

TEST(EchoLastError, EachThreadHasItsOwn)
{
    win32::SetLastError(122);
    std::thread other([] { win32::SetLastError(8); });
    // Waiting for the thread makes sure its 8 has been stored before the check. With one shared
    // variable the check would then read 8 every time, not just now and then.
    other.join();
    EXPECT_EQ(win32::GetLastError(), 122u);
}

} // namespace
