#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A certificate authority of the tests' own, made with OpenSSL in a folder they give: its
// certificate for the client to trust, and server certificates it issues (or that sign
// themselves) for the names and the time a case needs. Keys are P-256, made anew each run.
struct TestCertificate {
    std::string certificateFile; // PEM
    std::string keyFile;         // PEM, no pass phrase
    std::string sha256;          // as the client shows it: upper-case pairs joined by ":"
};

class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(std::filesystem::path folder);
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    const std::string& caFile() const { return caFile_; }

    struct Request {
        std::string label;              // names the files
        std::vector<std::string> names; // DNS names and IP addresses the certificate is made out to
        long validFromDays = -1;        // from now; negative is in the past
        long validToDays = 30;
        bool selfSigned = false;
    };
    TestCertificate issue(const Request& request);

private:
    std::filesystem::path folder_;
    std::string caFile_;
    void* caKey_ = nullptr;         // EVP_PKEY
    void* caCertificate_ = nullptr; // X509
};
