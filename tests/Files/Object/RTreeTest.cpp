#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "Files/Object/Collision.h"

namespace {

using Tree = CollisionTree;
using Rect = Tree::Rect;

// Leaf data the tree never dereferences: addresses inside a byte array.
unsigned char g_slots[4096];
CInstance* Item(int32_t i) { return reinterpret_cast<CInstance*>(&g_slots[i]); }
int32_t IndexOf(CInstance* p) { return int32_t(reinterpret_cast<unsigned char*>(p) - g_slots); }

bool Collect(CInstance* data, void* user)
{
    static_cast<std::vector<int32_t>*>(user)->push_back(IndexOf(data));
    return true;
}

std::vector<int32_t> Query(Tree& tree, const Rect& q, int32_t* hits = nullptr)
{
    std::vector<int32_t> found;
    const float min[2] = {q.minX, q.minY};
    const float max[2] = {q.maxX, q.maxY};
    int32_t n = tree.Search(min, max, &Collect, &found);
    if (hits != nullptr) *hits = n;
    return found;
}

Rect Box(float x, float y, float w, float h) { return Rect{x, y, x + w, y + h}; }

TEST(RTreeTest, RandomInsertMoveRemoveMatchesBruteForce)
{
    for (uint32_t seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> pos(-500.0f, 500.0f);
        std::uniform_real_distribution<float> size(0.0f, 60.0f);
        Tree tree(16);  // small blocks, so that several are taken and nodes recycled
        std::map<int32_t, Rect> live;  // the oracle: item -> rectangle it is stored under
        int32_t next = 0;
        for (int32_t step = 0; step < 3000; ++step) {
            int32_t action = int32_t(rng() % 10);
            if ((action < 4 || live.empty()) && next < 4096) {
                Rect r = Box(pos(rng), pos(rng), size(rng), size(rng));
                tree.Insert(r, Item(next));
                live[next++] = r;
            } else if (action < 7) {
                // Move: remove under the stored box, insert under the new one.
                auto it = std::next(live.begin(), std::ptrdiff_t(rng() % live.size()));
                EXPECT_FALSE(tree.Remove(it->second, Item(it->first)));
                it->second = Box(pos(rng), pos(rng), size(rng), size(rng));
                tree.Insert(it->second, Item(it->first));
            } else {
                auto it = std::next(live.begin(), std::ptrdiff_t(rng() % live.size()));
                EXPECT_FALSE(tree.Remove(it->second, Item(it->first)));
                live.erase(it);
            }
            ASSERT_TRUE(tree.Validate()) << "step " << step;
            Rect q = Box(pos(rng), pos(rng), size(rng) * 3.0f, size(rng) * 3.0f);
            if (step % 7 == 0) q = Rect{q.minX, q.minY, q.minX, q.minY};  // point queries too
            int32_t hits = 0;
            std::vector<int32_t> found = Query(tree, q, &hits);
            std::vector<int32_t> expected;
            for (const auto& [item, r] : live)
                if (Tree::Overlaps(r, q)) expected.push_back(item);
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, expected) << "step " << step;
            ASSERT_EQ(hits, int32_t(found.size()));
        }
        EXPECT_EQ(tree.Count(), int32_t(live.size()));
        // Everything out again, the tree ends as an empty leaf.
        for (const auto& [item, r] : live) EXPECT_FALSE(tree.Remove(r, Item(item)));
        EXPECT_EQ(tree.Count(), 0);
        EXPECT_EQ(tree.Height(), 1);
        Rect cover;
        EXPECT_FALSE(tree.RootCover(cover));
    }
}

TEST(RTreeTest, SplitRaisesHeightAndRemovalCollapsesIt)
{
    Tree tree;
    for (int32_t i = 0; i < 6; ++i) tree.Insert(Box(float(i) * 10.0f, 0, 5, 5), Item(i));
    EXPECT_EQ(tree.Height(), 1);
    // The seventh branch splits the full leaf: two leaves of 2 to 5 under a new root.
    tree.Insert(Box(70, 0, 5, 5), Item(6));
    EXPECT_EQ(tree.Height(), 2);
    EXPECT_TRUE(tree.Validate());
    EXPECT_EQ(tree.Count(), 7);
    // Removing until one leaf is under-full reinserts its rest; a root left
    // with one child is replaced by it.
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(tree.Remove(Box(float(i) * 10.0f, 0, 5, 5), Item(i)));
        EXPECT_TRUE(tree.Validate());
    }
    EXPECT_EQ(tree.Height(), 1);
    EXPECT_EQ(tree.Count(), 3);
    std::vector<int32_t> all = Query(tree, Rect{-1000, -1000, 1000, 1000});
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int32_t>{4, 5, 6}));
}

TEST(RTreeTest, RemoveUnderAStaleRectangleFailsAndTheWholeCoverFindsIt)
{
    Tree tree;
    for (int32_t i = 0; i < 40; ++i) tree.Insert(Box(float(i % 8) * 20.0f, float(i / 8) * 20.0f, 10, 10), Item(i));
    // Item 3 was stored at (60, 0); a remove under where it is now misses.
    EXPECT_TRUE(tree.Remove(Box(500, 500, 10, 10), Item(3)));
    EXPECT_EQ(tree.Count(), 40);
    // Not in the tree at all: nothing changes.
    EXPECT_TRUE(tree.Remove(Box(60, 0, 10, 10), Item(99)));
    Rect cover;
    ASSERT_TRUE(tree.RootCover(cover));
    EXPECT_EQ(cover.minX, 0.0f);
    EXPECT_EQ(cover.maxY, 90.0f);
    EXPECT_FALSE(tree.Remove(cover, Item(3)));
    EXPECT_EQ(tree.Count(), 39);
    EXPECT_TRUE(tree.Validate());
}

bool StopAfterTwo(CInstance*, void* user)
{
    return ++*static_cast<int32_t*>(user) < 2;
}

TEST(RTreeTest, SearchStopsWhenTheCallbackSaysSoAndMarksTheTreeMeanwhile)
{
    Tree tree;
    for (int32_t i = 0; i < 20; ++i) tree.Insert(Box(0, 0, 10, 10), Item(i));
    int32_t calls = 0;
    const float min[2] = {5, 5};
    const float max[2] = {5, 5};
    EXPECT_EQ(tree.Search(min, max, &StopAfterTwo, &calls), 2);  // includes the stopping leaf
    EXPECT_EQ(calls, 2);
    // Touching rectangles overlap.
    const float edge[2] = {10, 10};
    EXPECT_EQ(tree.Search(edge, edge, nullptr, nullptr), 20);
    const float beyond[2] = {10.001f, 10};
    EXPECT_EQ(tree.Search(beyond, beyond, nullptr, nullptr), 0);

    static Tree* searched = nullptr;
    searched = &tree;
    bool marked = false;
    auto check = [](CInstance*, void* user) {
        *static_cast<bool*>(user) = searched->IsSearching();
        return false;
    };
    EXPECT_EQ(tree.Search(min, max, check, &marked), 1);
    EXPECT_TRUE(marked);
    EXPECT_FALSE(tree.IsSearching());
}

}  // namespace
