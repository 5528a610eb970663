// The line-against-box test of the collision trees and the line search over a
// tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Files/Object/Collision.h"

namespace {

// Tree entries are never looked at here: any distinct pointer will do.
CInstance* Fake(intptr_t n) { return reinterpret_cast<CInstance*>(n * 16); }

TEST(CollisionLineTest, LineTouchesBox)
{
    // The box covers 0 <= x < 10 and 0 <= y < 10.
    const CollisionTree::Rect box{0, 0, 9, 9};
    struct Case {
        const char* what;
        CollisionLine line;
        bool touches;
    };
    const std::vector<Case> cases = {
        {"starts at x1 + 1", {10, 5, 5, 0}, false},
        {"starts far right", {30, 5, 5, 0}, false},
        {"starts in the last column", {9.5f, 5, 5, 0}, true},
        {"ends before x0", {-10, 5, 9.9f, 0}, false},
        {"ends on x0", {-10, 5, 10, 0}, true},
        {"y range above y0, x overlapping", {-5, -5, 20, 3}, false},
        {"y range at y1 + 1 and below", {-5, 10, 20, 5}, false},
        {"crosses the box", {-5, -5, 20, 20}, true},
        {"passes beside the top-left corner", {-5, 8, 5, -20}, false},
        {"enters from below and leaves through the right side", {-20, 50, 40, -60}, true},
        {"starts inside", {5, 5, 100, 100}, true},
        {"a point inside", {5, 5, 0, 0}, true},
        {"vertical, through the last column", {9.5f, -5, 0, 20}, true},
        {"vertical, above the box", {9.5f, -20, 0, 5}, false},
        {"vertical, left of the box", {-0.5f, -5, 0, 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Collision_LineTouchesBox(c.line, box), c.touches);
    }
}

TEST(CollisionLineTest, SearchLineCountsTouchedLeavesAndStopsWhenAsked)
{
    // A row of 30 boxes, 20 pixels apart: enough for inner nodes.
    CollisionTree tree(64);
    for (intptr_t i = 0; i < 30; ++i)
        tree.Insert(CollisionTree::Rect{float(i * 20), 0, float(i * 20 + 9), 9}, Fake(i + 1));
    ASSERT_GT(tree.Height(), 1);

    struct Seen {
        std::vector<CInstance*> found;
        size_t stopAfter;
    };
    auto visit = [](CInstance* instance, void* data, const CollisionTree::Rect&) {
        auto* seen = static_cast<Seen*>(data);
        seen->found.push_back(instance);
        return seen->found.size() < seen->stopAfter;
    };

    // y = 5 from x = 0 to x = 45 touches boxes 0, 1 and 2.
    const CollisionLine line{0, 5, 45, 0};
    int32_t counter = 0;
    EXPECT_TRUE(Collision_SearchLine(&tree, line, counter, nullptr, nullptr));
    EXPECT_EQ(counter, 3);

    Seen all{{}, 100};
    counter = 0;
    EXPECT_TRUE(Collision_SearchLine(&tree, line, counter, visit, &all));
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(all.found.size(), 3u);

    Seen first{{}, 1};
    counter = 0;
    EXPECT_FALSE(Collision_SearchLine(&tree, line, counter, visit, &first));
    EXPECT_EQ(counter, 1);

    // A line under the row touches nothing.
    counter = 0;
    EXPECT_TRUE(Collision_SearchLine(&tree, CollisionLine{0, 30, 600, 0}, counter, nullptr, nullptr));
    EXPECT_EQ(counter, 0);
    EXPECT_FALSE(tree.IsSearching());
}

}  // namespace
