#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The digests and ciphers of SNMP version 3's user-based security, from OpenSSL's libcrypto.
// Nothing here knows SNMP's message layout; the callers give whole keys, IVs and data.
namespace platform::crypto {

using Bytes = std::span<const std::uint8_t>;

enum class Digest { Md5, Sha1, Sha224, Sha256, Sha384, Sha512 };

// The digest's output size in bytes (16 for MD5 ... 64 for SHA-512).
std::size_t digestSize(Digest digest);

// The hash of `first` followed by `rest` (either may be empty).
std::vector<std::uint8_t> digest(Digest digest, Bytes first, Bytes rest = {});
// The hash of `password` repeated until exactly `total` bytes have gone in.
std::vector<std::uint8_t> digestRepeated(Digest digest, Bytes password, std::size_t total);
// HMAC of `data` under `key`, the digest's full output.
std::vector<std::uint8_t> hmac(Digest digest, Bytes key, Bytes data);
// Whether two digests are the same, in a time that does not tell where they differ (a digest
// checked byte by byte until the first difference lets a sender find a valid one byte by byte).
bool digestEqual(Bytes first, Bytes second);

// DES in CBC mode, no padding: `data` must be a multiple of 8 bytes; the key 8 bytes, the IV 8.
// Nothing when the cipher cannot be had (OpenSSL 3 keeps DES in its legacy provider, which this
// loads once) or the sizes are wrong.
std::optional<std::vector<std::uint8_t>> desCbc(bool encrypt, Bytes key, Bytes iv, Bytes data);
// AES-128 in CFB-128 mode: key 16 bytes, IV 16, any length of data.
std::optional<std::vector<std::uint8_t>> aes128Cfb(bool encrypt, Bytes key, Bytes iv, Bytes data);

// Bytes from the system's random source (for salts); nothing when it fails.
std::optional<std::uint64_t> randomNumber();

} // namespace platform::crypto
