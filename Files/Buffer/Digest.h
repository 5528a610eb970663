#pragma once
// MD5 (RFC 1321) and SHA-1 (FIPS 180-1) in their incremental forms over
// 64-byte blocks, and base64 (RFC 4648, standard alphabet, '=' padding). The
// buffer digests, the secure map files and the text digests share them.
#include <cstddef>
#include <cstdint>
#include <string>

struct Md5Context {
    uint32_t state[4];
    uint64_t bitCount;
    uint8_t block[64];
};
void Md5_Init(Md5Context* context);
void Md5_Update(Md5Context* context, const void* bytes, size_t length);
void Md5_Final(Md5Context* context, uint8_t digest[16]);

struct Sha1Context {
    uint32_t state[5];
    uint64_t bitCount;
    uint8_t block[64];
    size_t blockUsed;
    // The message passed 2^64 bits: further input is refused and no digest
    // is given.
    bool corrupted;
};
void Sha1_Init(Sha1Context* context);
void Sha1_Update(Sha1Context* context, const void* bytes, size_t length);
// False (digest untouched) for a corrupted context.
bool Sha1_Final(Sha1Context* context, uint8_t digest[20]);

// Lower-case hexadecimal digits of the bytes.
std::string Digest_Hex(const uint8_t* bytes, size_t length);

// Decoded bytes of a base64 text: 3 per complete group of four, plus the
// characters of the last group (from its second on) before the first padding
// character, the end or a character outside the alphabet.
int32_t Base64_DecodedSize(const char* text);
// Decodes up to the first padding or non-alphabet character, never writing
// more than outputSize bytes (and a zero byte after them when terminate is set
// and there is room); the bytes written.
int32_t base64_decode(const char* text, int32_t outputSize, uint8_t* output, bool terminate);
// Writes the padded text and a zero byte; reports when the output is too small.
void base64_encode(const uint8_t* bytes, int32_t length, char* output, int32_t outputSize);
