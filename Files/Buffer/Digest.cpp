#include "Files/Buffer/Digest.h"

#include <cstring>

#include "Files/Debug/DebugConsole.h"

namespace {

uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// ---- MD5.

constexpr uint32_t kMd5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kMd5Shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

void Md5_Block(uint32_t state[4], const uint8_t block[64])
{
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t rotated = RotateLeft(a + f + kMd5Sines[i] + m[g], kMd5Shifts[i]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// ---- SHA-1.

void Sha1_Block(uint32_t state[5], const uint8_t block[64])
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[i * 4]) << 24 | uint32_t(block[i * 4 + 1]) << 16 | uint32_t(block[i * 4 + 2]) << 8 |
               uint32_t(block[i * 4 + 3]);
    for (int i = 16; i < 80; ++i) w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t t = RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

void Md5_Init(Md5Context* context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->bitCount = 0;
}

void Md5_Update(Md5Context* context, const void* bytes, size_t length)
{
    const auto* in = static_cast<const uint8_t*>(bytes);
    size_t used = size_t(context->bitCount / 8 % 64);
    context->bitCount += uint64_t(length) * 8;
    while (length > 0) {
        const size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(context->block + used, in, take);
        used += take;
        in += take;
        length -= take;
        if (used == 64) {
            Md5_Block(context->state, context->block);
            used = 0;
        }
    }
}

void Md5_Final(Md5Context* context, uint8_t digest[16])
{
    const uint64_t bits = context->bitCount;
    static const uint8_t kPad[64] = {0x80};
    const size_t used = size_t(bits / 8 % 64);
    Md5_Update(context, kPad, used < 56 ? 56 - used : 120 - used);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(bits >> (8 * i));
    Md5_Update(context, length, 8);
    for (int i = 0; i < 16; ++i) digest[i] = uint8_t(context->state[i / 4] >> (8 * (i % 4)));
}

void Sha1_Init(Sha1Context* context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xEFCDAB89;
    context->state[2] = 0x98BADCFE;
    context->state[3] = 0x10325476;
    context->state[4] = 0xC3D2E1F0;
    context->bitCount = 0;
    context->blockUsed = 0;
    context->corrupted = false;
}

void Sha1_Update(Sha1Context* context, const void* bytes, size_t length)
{
    if (context->corrupted) return;
    const auto* in = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        const size_t take = length < 64 - context->blockUsed ? length : 64 - context->blockUsed;
        const uint64_t before = context->bitCount;
        context->bitCount += uint64_t(take) * 8;
        if (context->bitCount < before) {
            context->corrupted = true;
            return;
        }
        std::memcpy(context->block + context->blockUsed, in, take);
        context->blockUsed += take;
        in += take;
        length -= take;
        if (context->blockUsed == 64) {
            Sha1_Block(context->state, context->block);
            context->blockUsed = 0;
        }
    }
}

bool Sha1_Final(Sha1Context* context, uint8_t digest[20])
{
    if (context->corrupted) return false;
    const uint64_t bits = context->bitCount;
    context->block[context->blockUsed++] = 0x80;
    if (context->blockUsed > 56) {
        std::memset(context->block + context->blockUsed, 0, 64 - context->blockUsed);
        Sha1_Block(context->state, context->block);
        context->blockUsed = 0;
    }
    std::memset(context->block + context->blockUsed, 0, 56 - context->blockUsed);
    for (int i = 0; i < 8; ++i) context->block[56 + i] = uint8_t(bits >> (8 * (7 - i)));
    Sha1_Block(context->state, context->block);
    context->blockUsed = 0;
    for (int i = 0; i < 20; ++i) digest[i] = uint8_t(context->state[i / 4] >> (8 * (3 - i % 4)));
    return true;
}

std::string Digest_Hex(const uint8_t* bytes, size_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(length * 2, '0');
    for (size_t i = 0; i < length; ++i) {
        text[i * 2] = kDigits[bytes[i] >> 4];
        text[i * 2 + 1] = kDigits[bytes[i] & 15];
    }
    return text;
}

int32_t Base64_DecodedSize(const char* text)
{
    if (text == nullptr) return 0;
    const size_t length = std::strlen(text);
    const int64_t groups = (int64_t(length) + 3) / 4;
    if (groups == 0) return 0;
    int64_t size = 3 * (groups - 1);
    const size_t last = size_t(groups - 1) * 4;
    for (size_t i = last + 1; i < last + 4 && i < length; ++i) {
        if (text[i] == '=' || Base64Value(text[i]) < 0) break;
        ++size;
    }
    return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

int32_t base64_decode(const char* text, int32_t outputSize, uint8_t* output, bool terminate)
{
    if (text == nullptr || output == nullptr || outputSize <= 0) return 0;
    int32_t written = 0;
    uint32_t group = 0;
    int count = 0;
    auto put = [&](uint8_t byte) {
        if (written < outputSize) output[written++] = byte;
    };
    for (const char* p = text; *p != '\0'; ++p) {
        const int value = Base64Value(*p);
        if (value < 0) break;
        group = group << 6 | uint32_t(value);
        if (++count == 4) {
            put(uint8_t(group >> 16));
            put(uint8_t(group >> 8));
            put(uint8_t(group));
            group = 0;
            count = 0;
        }
    }
    // A final group of n characters gives n - 1 bytes.
    if (count == 2) {
        put(uint8_t(group >> 4));
    } else if (count == 3) {
        put(uint8_t(group >> 10));
        put(uint8_t(group >> 2));
    }
    if (terminate && written < outputSize) output[written] = 0;
    return written;
}

void base64_encode(const uint8_t* bytes, int32_t length, char* output, int32_t outputSize)
{
    const int64_t encoded = (int64_t(length) + 2) / 3 * 4;
    if (encoded + 1 > outputSize) {
        DebugConsole_Printf(
            "base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, buffer size %d\n",
            int32_t(encoded), outputSize);
        if (outputSize > 0) output[0] = '\0';
        return;
    }
    char* out = output;
    int32_t i = 0;
    for (; i + 2 < length; i += 3) {
        const uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = kAlphabet[(group >> 6) & 63];
        *out++ = kAlphabet[group & 63];
    }
    if (i < length) {
        const bool two = i + 1 < length;
        const uint32_t group = uint32_t(bytes[i]) << 16 | (two ? uint32_t(bytes[i + 1]) << 8 : 0);
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = two ? kAlphabet[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
    *out = '\0';
}
