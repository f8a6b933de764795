/*
 * Turns kernel random bytes and SHA-256 digests into lower-case hex text, both through the same
 * helper.
 */
#include "server/backend/Crypto.h"

#include <openssl/sha.h>

#include <stdexcept>
#include <sys/random.h>
#include <vector>

namespace backend
{

namespace
{

std::string ToHex(const unsigned char* data, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (size_t i = 0; i < n; ++i)
    {
        // High half first: the byte 0x3c gives '3' from 0x3c >> 4, then 'c' from 0x3c & 15.
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    return out;
}

} // namespace

std::string RandomHex(size_t bytes)
{
    std::vector<unsigned char> buf(bytes);
    size_t got = 0;
    while (got < bytes)
    {
        // getrandom may return fewer bytes than asked, so each pass fills only what is left after
        // `got`.
        ssize_t n = ::getrandom(buf.data() + got, bytes - got, 0);
        if (n < 0) throw std::runtime_error("the system's random source failed");
        got += size_t(n);
    }
    return ToHex(buf.data(), bytes);
}

std::string Sha256Hex(std::string_view text)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return ToHex(digest, sizeof digest);
}

} // namespace backend
