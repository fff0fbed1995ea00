/*
 * Decides whether a server's certificate is accepted, keeps the remembered fingerprints as text
 * lines, and words the question and the warning for the user. The store parses its text into
 * lines, looks up or replaces the entry of a host and port, and formats everything back to text.
 * It reads and writes no file itself, so whoever calls trust has to save what format returns. What
 * fingerprintFor finds is the kind of value decideFtpTrust takes as the trusted fingerprint.
 */
#include "device/sessions/ftp/FtpTrust.h"

#include "common/text/LineSplit.h"
#include "common/text/TextHelpers.h"

#include <algorithm>
#include <charconv>

FtpTrustVerdict decideFtpTrust(platform::TlsVerification verification, std::string_view fingerprint,
                               const std::optional<std::string>& trustedFingerprint)
{
    // Settled before the verification result is looked at, so a Verified certificate cannot
    // override a mismatch: "AA" stored and "BB" shown gives RefuseChanged. The comparison is
    // exact, so a difference in letter case counts as a change too.
    if (trustedFingerprint)
        return *trustedFingerprint == fingerprint ? FtpTrustVerdict::AcceptTrusted : FtpTrustVerdict::RefuseChanged;
    // A verified result with an empty fingerprint falls through to Ask, like one that failed.
    if (verification == platform::TlsVerification::Verified && !fingerprint.empty())
        return FtpTrustVerdict::Accept;
    return FtpTrustVerdict::Ask;
}

namespace {

// A host or fingerprint as one word of a line: no blanks, no control bytes.
bool isWord(std::string_view text)
{
    if (text.empty())
        return false;
    return std::none_of(text.begin(), text.end(), texts::isSpaceOrControl);
}

} // namespace

FtpTrustStore FtpTrustStore::parse(std::string_view text)
{
    FtpTrustStore store;
    for (const std::string_view raw : texts::splitLines(text)) {
        const std::string_view line = texts::trimWhiteSpace(raw);
        if (line.empty())
            continue;
        Line entry;
        const std::size_t first = line.find(' ');
        // With no first blank, npos is passed on as it is: npos + 1 wraps to 0 and would search
        // the line from its start.
        const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        int port = 0;
        if (second != std::string_view::npos) {
            const std::string_view portText = line.substr(first + 1, second - first - 1);
            // Reading stops at the first character that is no digit, so the end is tested below:
            // "22x" yields 22 but leaves the x, and the line is kept as text. Two blanks after the
            // host make the port text empty, which is an error as well.
            const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
            const std::string_view host = line.substr(0, first);
            const std::string_view fingerprint = line.substr(second + 1);
            // The fingerprint is all that follows the second blank. "host 21 AA note" gives "AA
            // note", which is no single word, so that line is no entry.
            if (error == std::errc() && end == portText.data() + portText.size() && port > 0 && port < 65536
                && isWord(host) && isWord(fingerprint)) {
                entry.host = host;
                entry.port = port;
                entry.fingerprint = fingerprint;
                store.lines_.push_back(std::move(entry));
                continue;
            }
        }
        // Never empty here, as blank lines were skipped above; a filled kept is what marks a line
        // as no entry in the methods below.
        entry.kept = line;
        store.lines_.push_back(std::move(entry));
    }
    return store;
}

std::string FtpTrustStore::format() const
{
    std::string text;
    for (const Line& line : lines_) {
        // Entries are rebuilt from their fields, so a port read as "0021" is written as "21".
        text += line.kept.empty() ? line.host + " " + std::to_string(line.port) + " " + line.fingerprint : line.kept;
        text += "\n";
    }
    return text;
}

std::optional<std::string> FtpTrustStore::fingerprintFor(std::string_view host, int port) const
{
    // The first match counts if the text held two entries for one host and port. Host names are
    // compared letter by letter, case included.
    for (const Line& line : lines_) {
        if (line.kept.empty() && line.port == port && line.host == host)
            return line.fingerprint;
    }
    return std::nullopt;
}

void FtpTrustStore::trust(std::string_view host, int port, std::string_view fingerprint)
{
    // Removes all entries for this host and port, duplicates included, and spares the kept lines.
    // This happens before the check below, so the old entry goes even when no new one is added.
    std::erase_if(lines_, [&](const Line& line) { return line.kept.empty() && line.port == port && line.host == host; });
    if (!isWord(host) || !isWord(fingerprint))
        return; // such a host could not be read back; it is asked about again next time
    lines_.push_back({std::string(host), port, std::string(fingerprint), {}});
}

std::string ftpVerificationText(const platform::TlsHandshake& handshake)
{
    using platform::TlsVerification;
    switch (handshake.verification) {
    case TlsVerification::Verified:
        return "verified";
    case TlsVerification::SelfSigned:
        return "the certificate is self-signed";
    case TlsVerification::UnknownIssuer:
        return "the certificate's issuer is not known to this system";
    case TlsVerification::WrongName:
        return "the certificate is not made out to this host name";
    case TlsVerification::Expired:
        return "the certificate has expired";
    case TlsVerification::NotYetValid:
        return "the certificate is not valid yet";
    case TlsVerification::Other:
        break;
    }
    // Only this case carries the TLS layer's own error text, as the named cases have a sentence
    // each.
    return "the certificate could not be verified (" + handshake.verifyError + ")";
}

namespace {

std::string hostAndPort(std::string_view host, int port)
{
    return std::string(host) + " port " + std::to_string(port);
}

} // namespace

std::string ftpTrustQuestion(std::string_view host, int port, const platform::TlsHandshake& handshake)
{
    const platform::TlsCertificate& shown = handshake.certificate;
    return "The server " + hostAndPort(host, port) + " cannot be trusted: " + ftpVerificationText(handshake) + ".\n\n"
           + "SHA-256: " + shown.sha256 + "\nSubject: " + shown.subject + "\nIssuer: " + shown.issuer
           + "\nValid from: " + shown.notBefore + "\nValid until: " + shown.notAfter;
}

std::string ftpCertificateChangedWarning(std::string_view host, int port, std::string_view trusted,
                                         std::string_view shown)
{
    // Offers no way to go on: a differing stored fingerprint gives RefuseChanged each time until
    // its entry is removed or replaced.
    return "WARNING: the certificate of " + hostAndPort(host, port)
           + " has changed. Someone may be listening in, or the server has a new certificate.\n\nTrusted SHA-256: "
           + std::string(trusted) + "\nShown SHA-256: " + std::string(shown)
           + "\n\nThe connection is refused. Remove the host's line from the trusted certificates file to accept the new one.";
}
