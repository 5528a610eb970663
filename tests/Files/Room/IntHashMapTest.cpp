#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "Files/Room/IntHashMap.h"

namespace {

void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

std::vector<std::pair<int32_t, void*>> g_released;
void Remember(int32_t* key, void** value) { g_released.emplace_back(*key, *value); }

// Keys whose home slot in a map of `capacity` slots is `home`.
std::vector<int32_t> KeysWithHome(int32_t capacity, int32_t home, size_t count)
{
    std::vector<int32_t> keys;
    for (int32_t k = 0; keys.size() < count; ++k)
        if ((IntHashKeyTraits<int32_t>::Hash(k) & (capacity - 1)) == home) keys.push_back(k);
    return keys;
}

TEST(IntHashMapTest, GrowthFollowsTheThresholdRule)
{
    IntHashMap map(8);
    EXPECT_EQ(map.growThreshold, 4);
    for (int32_t k = 0; k < 5; ++k) map.Insert(k * 7, P(k + 1));
    EXPECT_EQ(map.capacity, 8);  // five entries fit in eight slots
    EXPECT_EQ(map.count, 5);
    map.Insert(1000, P(99));
    EXPECT_EQ(map.capacity, 16);
    EXPECT_EQ(map.growThreshold, 9);
    EXPECT_EQ(map.mask, 15);
    EXPECT_EQ(map.count, 6);
    for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(map.Get(k * 7), P(k + 1));
    EXPECT_EQ(map.Get(1000), P(99));
}

TEST(IntHashMapTest, InsertingAnExistingKeyReplacesItsValue)
{
    g_released.clear();
    IntHashMap map(8);
    map.release = &Remember;
    map.Insert(5, P(1));
    map.Insert(6, P(2));
    map.Insert(5, P(3));
    EXPECT_EQ(map.count, 2);
    EXPECT_EQ(map.Get(5), P(3));
    ASSERT_EQ(g_released.size(), 1u);
    EXPECT_EQ(g_released[0].first, 5);
    EXPECT_EQ(g_released[0].second, P(1));
    map.release = nullptr;
}

TEST(IntHashMapTest, RemovingFromTheMiddleOfAProbeRunKeepsTheRestFindable)
{
    IntHashMap map(64);
    const std::vector<int32_t> keys = KeysWithHome(64, 5, 5);
    for (size_t i = 0; i < keys.size(); ++i) map.Insert(keys[i], P(intptr_t(i) + 1));
    map.Remove(keys[1]);
    EXPECT_EQ(map.Get(keys[1]), nullptr);
    EXPECT_EQ(map.count, 4);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i != 1) {
            EXPECT_EQ(map.Get(keys[i]), P(intptr_t(i) + 1)) << i;
        }
    }
    map.Remove(123456);  // absent: nothing happens
    EXPECT_EQ(map.count, 4);
}

TEST(IntHashMapTest, KeyZeroIsAnOrdinaryKey)
{
    EXPECT_EQ(IntHashKeyTraits<int32_t>::Hash(0), 1);
    IntHashMap map(8);
    EXPECT_EQ(map.Find(0), nullptr);
    map.Insert(0, P(7));
    ASSERT_NE(map.Find(0), nullptr);
    EXPECT_EQ(map.Find(0)->key, 0);
    EXPECT_EQ(map.Get(0), P(7));
}

TEST(IntHashMapTest, ReleasePassesEveryEntryAndKeepsTheCapacity)
{
    g_released.clear();
    IntHashMap map(8);
    map.release = &Remember;
    for (int32_t k = 1; k <= 6; ++k) map.Insert(k, P(k));
    ASSERT_EQ(map.capacity, 16);
    map.Release();
    EXPECT_EQ(g_released.size(), 6u);
    EXPECT_EQ(map.slots, nullptr);
    EXPECT_EQ(map.count, 0);
    EXPECT_EQ(map.Get(3), nullptr);
    map.Init();
    EXPECT_EQ(map.capacity, 16);
    EXPECT_EQ(map.growThreshold, 9);
    map.release = nullptr;
}

// Random inserts, replacements and removals against a reference map.
TEST(IntHashMapTest, AgreesWithAReferenceMapUnderChurn)
{
    std::mt19937 random(1234);
    IntHashMap map(8);
    std::map<int32_t, intptr_t> reference;
    for (int step = 0; step < 20000; ++step) {
        const int32_t key = int32_t(random() % 600);
        if (random() % 3 != 0) {
            map.Insert(key, P(step + 1));
            reference[key] = step + 1;
        } else {
            map.Remove(key);
            reference.erase(key);
        }
        if (step % 500 == 0) {
            ASSERT_EQ(map.count, int32_t(reference.size()));
            for (int32_t k = 0; k < 600; ++k) {
                const auto found = reference.find(k);
                ASSERT_EQ(map.Get(k), found == reference.end() ? nullptr : P(found->second)) << step << " " << k;
            }
        }
    }
    int32_t visited = 0;
    map.ForEach([&](int32_t key, void* value) {
        ++visited;
        EXPECT_EQ(value, P(reference.at(key)));
    });
    EXPECT_EQ(visited, int32_t(reference.size()));
}

TEST(IntHashMapTest, Int64KeysThatShareAHashStayApart)
{
    Int64HashMap map(8);
    const int64_t a = 5;
    const int64_t b = 5 + (int64_t(1) << 32);
    EXPECT_EQ(IntHashKeyTraits<int64_t>::Hash(a), IntHashKeyTraits<int64_t>::Hash(b));
    map.Insert(a, P(1));
    map.Insert(b, P(2));
    EXPECT_EQ(map.count, 2);
    EXPECT_EQ(map.Get(a), P(1));
    EXPECT_EQ(map.Get(b), P(2));
    map.Remove(a);
    EXPECT_EQ(map.Get(a), nullptr);
    EXPECT_EQ(map.Get(b), P(2));
}

}  // namespace
