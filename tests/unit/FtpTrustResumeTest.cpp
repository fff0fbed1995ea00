// The two decisions the FTP client makes before it goes on: whether a TLS server is trusted, and
// whether a download takes up the partial file an earlier one left. Both as tables; the trust
// store's file and the partial file's record also read back what they wrote.
#include "device/sessions/ftp/FtpResume.h"
#include "device/sessions/ftp/FtpTrust.h"

#include <gtest/gtest.h>

using platform::TlsVerification;

namespace {

// The fingerprint the server presents in every row of the trust table; kOther plays an earlier
// trusted one that no longer matches.
constexpr char kShown[] = "AA:BB";
constexpr char kOther[] = "CC:DD";

} // namespace

// A stored fingerprint outweighs the verification result. If it equals the shown one, a
// self-signed certificate is accepted without a question; if it differs, the connection is refused
// even when the new certificate verifies. With nothing stored, only Verified is accepted and all
// other results ask the user.
TEST(FtpTrust, TheDecisionTable)
{
    const struct {
        const char* what;
        TlsVerification verification;
        // nullopt means that nothing has been stored for this server, which is not the same as a
        // stored value that differs.
        std::optional<std::string> trusted;
        FtpTrustVerdict verdict;
    } cases[] = {
        {"valid", TlsVerification::Verified, std::nullopt, FtpTrustVerdict::Accept},
        {"self-signed", TlsVerification::SelfSigned, std::nullopt, FtpTrustVerdict::Ask},
        {"issuer unknown", TlsVerification::UnknownIssuer, std::nullopt, FtpTrustVerdict::Ask},
        {"wrong name", TlsVerification::WrongName, std::nullopt, FtpTrustVerdict::Ask},
        {"expired", TlsVerification::Expired, std::nullopt, FtpTrustVerdict::Ask},
        {"not yet valid", TlsVerification::NotYetValid, std::nullopt, FtpTrustVerdict::Ask},
        {"self-signed, trusted always", TlsVerification::SelfSigned, kShown, FtpTrustVerdict::AcceptTrusted},
        {"changed after trust", TlsVerification::SelfSigned, kOther, FtpTrustVerdict::RefuseChanged},
        {"changed after trust, even to a valid one", TlsVerification::Verified, kOther,
         FtpTrustVerdict::RefuseChanged},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decideFtpTrust(c.verification, kShown, c.trusted), c.verdict) << c.what;
    // An empty fingerprint means there is no certificate to hold on to, so even Verified leads to
    // a question.
    EXPECT_EQ(decideFtpTrust(TlsVerification::Verified, "", std::nullopt), FtpTrustVerdict::Ask)
        << "no certificate, nothing to trust";
}

// Entries are found by host and port together, so ports 21 and 990 of one host keep separate
// fingerprints and port 2121 finds none. Lines that cannot be read as an entry must still survive
// a rewrite of the file.
TEST(FtpTrust, TheStoreKeepsOneFingerprintPerHostAndPortAndEveryOtherLine)
{
    FtpTrustStore store = FtpTrustStore::parse("ftp.example 21 AA:BB\n# a note\nftp.example 990 CC:DD\nbroken line\n"
                                               "ftp.example x EE\n");
    EXPECT_EQ(store.fingerprintFor("ftp.example", 21), "AA:BB");
    EXPECT_EQ(store.fingerprintFor("ftp.example", 990), "CC:DD");
    EXPECT_EQ(store.fingerprintFor("ftp.example", 2121), std::nullopt);
    EXPECT_EQ(store.fingerprintFor("other.example", 21), std::nullopt);
    // Trusting a known host and port again replaces its fingerprint; after the round trip through
    // format() and parse() the lookup gives "11:22", not "AA:BB".
    store.trust("ftp.example", 21, "11:22");
    store.trust("new.example", 21, "33:44");
    // Fields in a line are separated by blanks, so a host containing one would be read back as
    // different fields.
    store.trust("bad host", 21, "55:66");
    const FtpTrustStore again = FtpTrustStore::parse(store.format());
    EXPECT_EQ(again.fingerprintFor("ftp.example", 21), "11:22");
    EXPECT_EQ(again.fingerprintFor("new.example", 21), "33:44");
    EXPECT_EQ(again.fingerprintFor("bad host", 21), std::nullopt) << "a host with a blank is not kept";
    EXPECT_NE(store.format().find("# a note\n"), std::string::npos);
    EXPECT_NE(store.format().find("broken line\n"), std::string::npos);
}

// Looks for the facts a user needs to decide, not for the full wording, so the texts may be
// rephrased as long as these parts remain.
TEST(FtpTrust, TheChangedWarningNamesBothFingerprints)
{
    const std::string warning = ftpCertificateChangedWarning("ftp.example", 21, "AA:BB", "CC:DD");
    EXPECT_NE(warning.find("AA:BB"), std::string::npos);
    EXPECT_NE(warning.find("CC:DD"), std::string::npos);
    EXPECT_NE(warning.find("ftp.example"), std::string::npos);
    platform::TlsHandshake handshake;
    handshake.verification = TlsVerification::Expired;
    // Fingerprint, subject, issuer, start and end of validity, in that order. The question is
    // checked for the end date, which matters for an expired certificate.
    handshake.certificate = {"AA:BB", "CN=ftp.example", "CN=Lab CA", "Jan  1 00:00:00 2026 GMT",
                             "Jan  2 00:00:00 2026 GMT"};
    const std::string question = ftpTrustQuestion("ftp.example", 21, handshake);
    for (const char* part : {"has expired", "AA:BB", "CN=ftp.example", "CN=Lab CA", "Jan  2 00:00:00 2026 GMT"})
        EXPECT_NE(question.find(part), std::string::npos) << part;
}

// Resuming needs a non-empty partial file, a record of the same source, a size and time both then
// and now, no change in either, and a partial file shorter than the remote one. Only then is the
// offset the partial size, as with 400 of 1000 bytes; every other row starts again at 0.
TEST(FtpResume, TheDecisionTable)
{
    // The source ties a record to server and path. A partial file of another path or host gives
    // OtherSource even when size and time happen to agree, because its bytes may be different
    // ones.
    const std::string source = ftpResumeSource("ftp.example", 21, "/pub/big.iso");
    const FtpRemoteFacts now{1000, std::string("20270104120000")};
    // The record as an earlier download would have left it with the remote file unchanged; rows
    // depart from it in one respect at a time.
    const FtpPartialRecord same{source, now};
    const struct {
        const char* what;
        // nullopt is no file and 0 an empty one; both end as NoPartial. A file of 1000 bytes is as
        // long as the remote one and gives NotShorter, so it is not resumed at its end.
        std::optional<std::uint64_t> partial;
        std::optional<FtpPartialRecord> record;
        FtpRemoteFacts now;
        FtpResumeReason reason;
        std::uint64_t offset;
    } cases[] = {
        {"no partial file", std::nullopt, std::nullopt, now, FtpResumeReason::NoPartial, 0},
        {"an empty partial file", 0, same, now, FtpResumeReason::NoPartial, 0},
        {"shorter", 400, same, now, FtpResumeReason::Resume, 400},
        {"equal", 1000, same, now, FtpResumeReason::NotShorter, 0},
        {"longer", 1200, same, now, FtpResumeReason::NotShorter, 0},
        {"remote size changed", 400, same, {1001, now.modified}, FtpResumeReason::RemoteChanged, 0},
        {"remote time changed", 400, same, {1000, std::string("20270105000000")}, FtpResumeReason::RemoteChanged, 0},
        {"no SIZE now", 400, same, {std::nullopt, now.modified}, FtpResumeReason::NoSizeOrTime, 0},
        {"no MDTM now", 400, same, {1000, std::nullopt}, FtpResumeReason::NoSizeOrTime, 0},
        {"no MDTM then", 400, FtpPartialRecord{source, {1000, std::nullopt}}, now, FtpResumeReason::NoSizeOrTime, 0},
        {"no record", 400, std::nullopt, now, FtpResumeReason::OtherSource, 0},
        {"another remote file", 400, FtpPartialRecord{ftpResumeSource("ftp.example", 21, "/pub/other.iso"), now}, now,
         FtpResumeReason::OtherSource, 0},
        {"another server", 400, FtpPartialRecord{ftpResumeSource("mirror.example", 21, "/pub/big.iso"), now}, now,
         FtpResumeReason::OtherSource, 0},
    };
    for (const auto& c : cases) {
        const FtpResumePlan plan = decideFtpResume(c.partial, c.record, source, c.now);
        EXPECT_EQ(plan.reason, c.reason) << c.what;
        EXPECT_EQ(plan.offset, c.offset) << c.what;
        // The status text is empty only when there was no partial file to speak of. In all other
        // cases, resumed or not, the user is told the reason.
        EXPECT_EQ(ftpResumeStatus(plan).empty(), c.reason == FtpResumeReason::NoPartial) << c.what << ": says why";
    }
}

// The record uses awkward values on purpose: a path with a blank, a size beyond 32 bits and a time
// with fractions, each of which a careless parser would cut.
TEST(FtpResume, RecordsAndRepliesReadBack)
{
    const FtpPartialRecord record{ftpResumeSource("ftp.example", 21, "/a b/c.bin"), {123456789012ULL, "20270104120000.123"}};
    const auto again = parseFtpPartialRecord(formatFtpPartialRecord(record));
    // Must be an ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(again);
    EXPECT_EQ(again->source, record.source);
    EXPECT_EQ(again->facts.size, record.facts.size);
    EXPECT_EQ(again->facts.modified, record.facts.modified);
    EXPECT_EQ(parseFtpPartialRecord("something else\nsource x"), std::nullopt);
    // One malformed line spoils the whole record, although the text before it is valid. Half-read
    // facts could otherwise allow a resume onto the wrong bytes.
    EXPECT_EQ(parseFtpPartialRecord(formatFtpPartialRecord(record) + "size 12x\n"), std::nullopt);

    EXPECT_EQ(ftpSizeOfReply("213 1048576\r\n"), 1048576u);
    // Digits count only in a 213 reply; an error reply gives no size.
    EXPECT_EQ(ftpSizeOfReply("550 no such file\r\n"), std::nullopt);
    EXPECT_EQ(ftpSizeOfReply("213 big\r\n"), std::nullopt);
    EXPECT_EQ(ftpTimeOfReply("213 20270104120000\r\n"), "20270104120000");
    // The time stays text, fraction included, so it can be compared exactly with the recorded one.
    // "2027" alone is too short to be a time.
    EXPECT_EQ(ftpTimeOfReply("213 20270104120000.5\r\n"), "20270104120000.5");
    EXPECT_EQ(ftpTimeOfReply("213 2027\r\n"), std::nullopt);
}
