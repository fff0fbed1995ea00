#include "tests/support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <cstdio>
#include <stdexcept>

namespace {

EVP_PKEY* newKey()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!key)
        throw std::runtime_error("no test key");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension)
        throw std::runtime_error("bad test certificate extension " + value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

X509* newCertificate(EVP_PKEY* key, const std::string& commonName, long fromDays, long toDays, long serial)
{
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), fromDays * 86400L);
    X509_gmtime_adj(X509_getm_notAfter(certificate), toDays * 86400L);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("sondel tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    return certificate;
}

void writePem(const std::string& file, X509* certificate, EVP_PKEY* key)
{
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (!out)
        throw std::runtime_error("cannot write " + file);
    if (certificate)
        PEM_write_X509(out, certificate);
    if (key)
        PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
}

std::string fingerprintOf(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(certificate, EVP_sha256(), digest, &length);
    std::string text;
    char pair[4];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", digest[i]);
        text += (i ? ":" : "") + std::string(pair);
    }
    return text;
}

bool isAddress(const std::string& name)
{
    unsigned char bytes[16];
    return ::inet_pton(AF_INET, name.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, name.c_str(), bytes) == 1;
}

long nextSerial = 2;

} // namespace

TestCertificateAuthority::TestCertificateAuthority(std::filesystem::path folder) : folder_(std::move(folder))
{
    EVP_PKEY* key = newKey();
    X509* certificate = newCertificate(key, "sondel test CA", -1, 365, 1);
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(certificate, certificate, NID_subject_key_identifier, "hash");
    X509_sign(certificate, key, EVP_sha256());
    caFile_ = (folder_ / "ca.pem").string();
    writePem(caFile_, certificate, nullptr);
    caKey_ = key;
    caCertificate_ = certificate;
}

TestCertificateAuthority::~TestCertificateAuthority()
{
    X509_free(static_cast<X509*>(caCertificate_));
    EVP_PKEY_free(static_cast<EVP_PKEY*>(caKey_));
}

TestCertificate TestCertificateAuthority::issue(const Request& request)
{
    auto* caKey = static_cast<EVP_PKEY*>(caKey_);
    auto* ca = static_cast<X509*>(caCertificate_);
    EVP_PKEY* key = newKey();
    X509* certificate = newCertificate(key, request.names.empty() ? request.label : request.names.front(),
                                       request.validFromDays, request.validToDays, nextSerial++);
    X509* issuer = request.selfSigned ? certificate : ca;
    X509_set_issuer_name(certificate, X509_get_subject_name(issuer));
    std::string alternatives;
    for (const std::string& name : request.names)
        alternatives += (alternatives.empty() ? "" : ",") + std::string(isAddress(name) ? "IP:" : "DNS:") + name;
    if (!alternatives.empty())
        addExtension(certificate, issuer, NID_subject_alt_name, alternatives);
    addExtension(certificate, issuer, NID_basic_constraints, "CA:FALSE");
    addExtension(certificate, issuer, NID_ext_key_usage, "serverAuth");
    X509_sign(certificate, request.selfSigned ? key : caKey, EVP_sha256());

    TestCertificate made;
    made.certificateFile = (folder_ / (request.label + ".crt")).string();
    made.keyFile = (folder_ / (request.label + ".key")).string();
    writePem(made.certificateFile, certificate, nullptr);
    writePem(made.keyFile, nullptr, key);
    made.sha256 = fingerprintOf(certificate);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return made;
}
