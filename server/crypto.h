#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Randomness and hashing for passwords and session tokens (OpenSSL).
namespace crypto {

// Bytes from the operating system's cryptographic generator; throws when it fails.
std::vector<unsigned char> randomBytes(std::size_t count);

// 32 random bytes as 64 lower-case hexadecimal digits.
std::string randomToken();

std::string toHex(const std::vector<unsigned char>& bytes);

// Tokens are stored only as this digest, so a copy of the database opens no session.
std::string sha256Hex(std::string_view text);

// PBKDF2-HMAC-SHA256, 32-byte key.
std::vector<unsigned char> pbkdf2(std::string_view password, const std::vector<unsigned char>& salt, int iterations);

bool equalConstantTime(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);

} // namespace crypto
