#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/Crc32.h"
#include "Platform/Hash.h"

TEST(Hash, Murmur3KnownValues)
{
    struct Case {
        std::string text;
        uint32_t seed;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7},
        {"", 0xFFFFFFFF, 0x81F16F39},
        {std::string(4, '\0'), 0, 0x2362F9DE},
        {"a", 0x9747B28C, 0x7FA09EA6},
        {"ab", 0x9747B28C, 0x74875592},
        {"abc", 0x9747B28C, 0xC84A62DD},
        {"abcd", 0x9747B28C, 0xF0478627},
        {"aaaa", 0x9747B28C, 0x5A97808A},
        {"abc", 0, 0xB3DD93FA},
        {"Hello, world!", 0x9747B28C, 0x24884CBA},
        {"The quick brown fox jumps over the lazy dog", 0x9747B28C, 0x2FA826CD},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashBytes_Murmur3(c.text.data(), c.text.size(), c.seed), c.hash) << '"' << c.text << "\" seed " << c.seed;
}

TEST(Hash, HashInt32AndNextPowerOfTwo)
{
    EXPECT_EQ(HashInt32(0), 1u);
    EXPECT_EQ(HashInt32(1), 0x9E3779B2u);
    EXPECT_EQ(HashInt32(-1), 0x61C88650u);  // 1 - 0x9E3779B1, wrapped
    EXPECT_EQ(HashInt32(100000), uint32_t(1u + 100000u * 0x9E3779B1u));

    const std::pair<uint32_t, uint32_t> powers[] = {{0, 0},    {1, 1},       {2, 2},          {3, 4},
                                                     {5, 8},    {1000, 1024}, {65536, 65536},  {0x80000000u, 0x80000000u},
                                                     {0x80000001u, 0}};
    for (auto [v, p] : powers) EXPECT_EQ(NextPowerOfTwo(v), p) << v;

    EXPECT_TRUE(KeyEqualInt32(-5, -5));
    EXPECT_FALSE(KeyEqualInt32(5, -5));
    int a = 0, b = 0;
    EXPECT_TRUE(KeyEqualPointer(&a, &a));
    EXPECT_FALSE(KeyEqualPointer(&a, &b));
    EXPECT_FALSE(ReturnFalse());
}

TEST(Crc32, KnownValuesWithoutFinalInversion)
{
    Crc32_InitTable();
    EXPECT_EQ(Crc32_Compute("", 0), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_Compute(nullptr, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_Compute("abc", 3), 0xCADBBE3Du);
    EXPECT_EQ(Crc32_Compute("123456789", 9), ~0xCBF43926u);
    EXPECT_EQ(Crc32_ComputeString("abc"), 0xCADBBE3Du);
    EXPECT_EQ(Crc32_ComputeString(""), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_ComputeString(nullptr), 0xFFFFFFFFu);
    const char withZero[] = {'a', '\0', 'b'};
    EXPECT_EQ(Crc32_ComputeString(withZero), Crc32_Compute("a", 1));
}
