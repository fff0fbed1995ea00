#pragma once

#include "platform/net/TlsClient.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether a TLS server is trusted: a certificate that the system's CAs vouch for under the host
// name typed is; one the user chose to trust always is, by its SHA-256 fingerprint, for that host
// and port; any other is put to the user. A host whose trusted certificate is replaced by
// another is refused outright, whatever vouches for the new one, as ssh refuses a changed host
// key: the user removes the old entry knowingly, or not at all.

enum class FtpTrustVerdict { Accept, AcceptTrusted, Ask, RefuseChanged };

FtpTrustVerdict decideFtpTrust(platform::TlsVerification verification, std::string_view fingerprint,
                               const std::optional<std::string>& trustedFingerprint);

// What the user may answer to a certificate that does not verify, in the order shown.
enum class FtpTrustAnswer { ConnectOnce, AlwaysTrust, Cancel };
inline constexpr const char* kFtpTrustChoices[] = {"Connect once", "Always trust this certificate", "Cancel"};

// The fingerprints trusted per host and port, one "host port fingerprint" a line. Lines that do
// not read so are kept as they are, so that nothing of the file is lost by a save.
class FtpTrustStore {
public:
    static FtpTrustStore parse(std::string_view text);
    std::string format() const;

    std::optional<std::string> fingerprintFor(std::string_view host, int port) const;
    // Trusts `fingerprint` for the host and port, in place of any before.
    void trust(std::string_view host, int port, std::string_view fingerprint);

private:
    struct Line {
        std::string host;
        int port = 0;
        std::string fingerprint;
        std::string kept; // a line that is no entry, as read
    };
    std::vector<Line> lines_;
};

// The question put to the user, and the refusal of a changed certificate.
std::string ftpTrustQuestion(std::string_view host, int port, const platform::TlsHandshake& handshake);
std::string ftpCertificateChangedWarning(std::string_view host, int port, std::string_view trusted,
                                         std::string_view shown);
// Why a certificate failed, in a few words.
std::string ftpVerificationText(const platform::TlsHandshake& handshake);
