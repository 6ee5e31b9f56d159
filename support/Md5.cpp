// The MD5 message digest (RFC 1321).
#include "support/Md5.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

std::uint32_t LoadLittleEndian(const unsigned char* bytes)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    } else {
        return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
               static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }
}

void StoreLittleEndian(std::uint32_t word, unsigned char* bytes)
{
    bytes[0] = static_cast<unsigned char>(word);
    bytes[1] = static_cast<unsigned char>(word >> 8);
    bytes[2] = static_cast<unsigned char>(word >> 16);
    bytes[3] = static_cast<unsigned char>(word >> 24);
}

// One step a = b + ((a + f(b, c, d) + x + t) <<< s) for each auxiliary
// function f. F and G are made of two halves with no bit in common, so they
// are added one at a time: the half that does not wait for the previous step
// starts earlier.

// F(b, c, d) = (b & c) | (~b & d)
inline void StepF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t x, std::uint32_t t, int s)
{
    a += x + t + (~b & d);
    a = b + std::rotl(a + (b & c), s);
}

// G(b, c, d) = (b & d) | (c & ~d)
inline void StepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t x, std::uint32_t t, int s)
{
    a += x + t + (~d & c);
    a = b + std::rotl(a + (d & b), s);
}

// H(b, c, d) = b ^ c ^ d
inline void StepH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t x, std::uint32_t t, int s)
{
    a = b + std::rotl(a + x + t + (b ^ c ^ d), s);
}

// I(b, c, d) = c ^ (b | ~d)
inline void StepI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t x, std::uint32_t t, int s)
{
    a = b + std::rotl(a + x + t + (c ^ (b | ~d)), s);
}

// Hashes whole blocks straight from `data`.
void TransformBlocks(std::uint32_t state[4], const unsigned char* data, std::size_t blocks)
{
    for (; blocks > 0; --blocks, data += 64)
        MD5Transform(state, data);
}

} // namespace

CString ComputeMD5Hex(const std::string& data)
{
    MD5Context context;
    // One update for all bytes; data beyond INT_MAX bytes goes in further
    // pieces, so that no byte is left out of the digest.
    constexpr std::size_t kLargestPiece = 1u << 30;
    std::size_t offset = 0;
    do {
        const std::size_t piece = std::min(data.size() - offset, kLargestPiece);
        MD5Update(context, data.data() + offset, static_cast<int>(piece));
        offset += piece;
    } while (offset < data.size());
    return MD5FinalHex(context);
}

CString MD5FinalHex(MD5Context& context)
{
    unsigned char digest[16];
    MD5Final(context, digest);
    CString hex;
    for (unsigned char byte : digest)
        hex.AppendFormat(L"%02x", byte);
    return hex;
}

void MD5Update(MD5Context& context, const void* data, int length)
{
    if (length <= 0)
        return;
    const auto* input = static_cast<const unsigned char*>(data);
    auto remaining = static_cast<std::size_t>(length);

    std::size_t used = (context.count[0] >> 3) & 0x3F;
    const auto bits = static_cast<std::uint32_t>(length) << 3;
    context.count[0] += bits;
    if (context.count[0] < bits)
        ++context.count[1];
    context.count[1] += static_cast<std::uint32_t>(length) >> 29;

    if (used > 0) {
        const std::size_t fill = std::min<std::size_t>(64 - used, remaining);
        std::memcpy(context.buffer + used, input, fill);
        input += fill;
        remaining -= fill;
        used += fill;
        if (used < 64)
            return;
        MD5Transform(context.state, context.buffer);
    }
    TransformBlocks(context.state, input, remaining / 64);
    input += remaining / 64 * 64;
    remaining %= 64;
    std::memcpy(context.buffer, input, remaining);
}

void MD5Final(MD5Context& context, unsigned char digest[16])
{
    // The length is taken before the padding changes it.
    unsigned char bitCount[8];
    StoreLittleEndian(context.count[0], bitCount);
    StoreLittleEndian(context.count[1], bitCount + 4);

    // 0x80, then zeros up to 56 modulo 64: 1 to 64 bytes in all.
    static const unsigned char kPadding[64] = {0x80};
    const std::size_t used = (context.count[0] >> 3) & 0x3F;
    const std::size_t padLength = used < 56 ? 56 - used : 120 - used;
    MD5Update(context, kPadding, static_cast<int>(padLength));
    MD5Update(context, bitCount, 8);

    for (int i = 0; i < 4; ++i)
        StoreLittleEndian(context.state[i], digest + 4 * i);
}

void MD5Transform(std::uint32_t state[4], const unsigned char block[64])
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittleEndian(block + 4 * i);

    std::uint32_t a = state[0];
    std::uint32_t b = state[1];
    std::uint32_t c = state[2];
    std::uint32_t d = state[3];

    // Round 1
    StepF(a, b, c, d, x[0], 0xd76aa478, 7);
    StepF(d, a, b, c, x[1], 0xe8c7b756, 12);
    StepF(c, d, a, b, x[2], 0x242070db, 17);
    StepF(b, c, d, a, x[3], 0xc1bdceee, 22);
    StepF(a, b, c, d, x[4], 0xf57c0faf, 7);
    StepF(d, a, b, c, x[5], 0x4787c62a, 12);
    StepF(c, d, a, b, x[6], 0xa8304613, 17);
    StepF(b, c, d, a, x[7], 0xfd469501, 22);
    StepF(a, b, c, d, x[8], 0x698098d8, 7);
    StepF(d, a, b, c, x[9], 0x8b44f7af, 12);
    StepF(c, d, a, b, x[10], 0xffff5bb1, 17);
    StepF(b, c, d, a, x[11], 0x895cd7be, 22);
    StepF(a, b, c, d, x[12], 0x6b901122, 7);
    StepF(d, a, b, c, x[13], 0xfd987193, 12);
    StepF(c, d, a, b, x[14], 0xa679438e, 17);
    StepF(b, c, d, a, x[15], 0x49b40821, 22);

    // Round 2
    StepG(a, b, c, d, x[1], 0xf61e2562, 5);
    StepG(d, a, b, c, x[6], 0xc040b340, 9);
    StepG(c, d, a, b, x[11], 0x265e5a51, 14);
    StepG(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    StepG(a, b, c, d, x[5], 0xd62f105d, 5);
    StepG(d, a, b, c, x[10], 0x02441453, 9);
    StepG(c, d, a, b, x[15], 0xd8a1e681, 14);
    StepG(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    StepG(a, b, c, d, x[9], 0x21e1cde6, 5);
    StepG(d, a, b, c, x[14], 0xc33707d6, 9);
    StepG(c, d, a, b, x[3], 0xf4d50d87, 14);
    StepG(b, c, d, a, x[8], 0x455a14ed, 20);
    StepG(a, b, c, d, x[13], 0xa9e3e905, 5);
    StepG(d, a, b, c, x[2], 0xfcefa3f8, 9);
    StepG(c, d, a, b, x[7], 0x676f02d9, 14);
    StepG(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Round 3
    StepH(a, b, c, d, x[5], 0xfffa3942, 4);
    StepH(d, a, b, c, x[8], 0x8771f681, 11);
    StepH(c, d, a, b, x[11], 0x6d9d6122, 16);
    StepH(b, c, d, a, x[14], 0xfde5380c, 23);
    StepH(a, b, c, d, x[1], 0xa4beea44, 4);
    StepH(d, a, b, c, x[4], 0x4bdecfa9, 11);
    StepH(c, d, a, b, x[7], 0xf6bb4b60, 16);
    StepH(b, c, d, a, x[10], 0xbebfbc70, 23);
    StepH(a, b, c, d, x[13], 0x289b7ec6, 4);
    StepH(d, a, b, c, x[0], 0xeaa127fa, 11);
    StepH(c, d, a, b, x[3], 0xd4ef3085, 16);
    StepH(b, c, d, a, x[6], 0x04881d05, 23);
    StepH(a, b, c, d, x[9], 0xd9d4d039, 4);
    StepH(d, a, b, c, x[12], 0xe6db99e5, 11);
    StepH(c, d, a, b, x[15], 0x1fa27cf8, 16);
    StepH(b, c, d, a, x[2], 0xc4ac5665, 23);

    // Round 4
    StepI(a, b, c, d, x[0], 0xf4292244, 6);
    StepI(d, a, b, c, x[7], 0x432aff97, 10);
    StepI(c, d, a, b, x[14], 0xab9423a7, 15);
    StepI(b, c, d, a, x[5], 0xfc93a039, 21);
    StepI(a, b, c, d, x[12], 0x655b59c3, 6);
    StepI(d, a, b, c, x[3], 0x8f0ccc92, 10);
    StepI(c, d, a, b, x[10], 0xffeff47d, 15);
    StepI(b, c, d, a, x[1], 0x85845dd1, 21);
    StepI(a, b, c, d, x[8], 0x6fa87e4f, 6);
    StepI(d, a, b, c, x[15], 0xfe2ce6e0, 10);
    StepI(c, d, a, b, x[6], 0xa3014314, 15);
    StepI(b, c, d, a, x[13], 0x4e0811a1, 21);
    StepI(a, b, c, d, x[4], 0xf7537e82, 6);
    StepI(d, a, b, c, x[11], 0xbd3af235, 10);
    StepI(c, d, a, b, x[2], 0x2ad7d2bb, 15);
    StepI(b, c, d, a, x[9], 0xeb86d391, 21);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}
