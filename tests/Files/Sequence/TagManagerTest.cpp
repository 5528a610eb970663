// Asset tags at run time: adding, asking, removing and clearing, by interned
// texts, case-sensitive, and finding assets by tag.
#include <algorithm>
#include <string>

#include "support/NamedAssets.h"
#include "SequenceTestSupport.h"

namespace {

using TagManagerTest = SequenceTest;

std::string Tags(int32_t index, int32_t kind)
{
    const TagList* list = TagManager::GetTags(index, kind);
    if (list == nullptr) return "none";
    std::string s;
    for (const char* t : *list) s += std::string(t) + " ";
    return s;
}

TEST_F(TagManagerTest, AddRemoveAndClearKeepOrderAndCase)
{
    const char* abc[] = {"A", "B", "C", "B", ""};
    EXPECT_TRUE(TagManager::AddTags(0, 1, abc, 5));
    EXPECT_EQ(Tags(0, 1), "A B C ");
    EXPECT_FALSE(TagManager::AddTags(0, 1, abc, 1));  // already there
    const char* lower[] = {"a"};
    const char* none[] = {""};
    EXPECT_FALSE(TagManager::HasTags(0, 1, lower, 1, false));
    EXPECT_FALSE(TagManager::RemoveTags(0, 1, none, 1));
    const char* a[] = {"A"};
    EXPECT_TRUE(TagManager::RemoveTags(0, 1, a, 1));
    EXPECT_EQ(Tags(0, 1), "C B ");
    // All of several texts, one of which is no tag anywhere: false.
    const char* withUnknown[] = {"B", "nowhere"};
    EXPECT_FALSE(TagManager::HasTags(0, 1, withUnknown, 2, true));
    EXPECT_TRUE(TagManager::HasTags(0, 1, withUnknown, 2, false));

    EXPECT_TRUE(TagManager::ClearTags(0, 1));
    EXPECT_EQ(Tags(0, 1), "");
    EXPECT_TRUE(TagManager::HasTags(0, 1, nullptr, 0, true));
    EXPECT_FALSE(TagManager::HasTags(0, 1, nullptr, 0, false));
    EXPECT_FALSE(TagManager::HasTags(3, 1, nullptr, 0, true));
    EXPECT_FALSE(TagManager::ClearTags(3, 1));
    EXPECT_FALSE(TagManager::AddTags(-1, 1, abc, 1));
}

TEST_F(TagManagerTest, AssetsByTag)
{
    const char* boss[] = {"boss"};
    const char* both[] = {"boss", "small"};
    TagManager::AddTags(2, 0, boss, 1);
    TagManager::AddTags(7, 1, both, 2);
    TagManager::AddTags(1 << 23, 3, both + 1, 1);
    std::vector<int32_t> all = TagManager::GetAssetIds(boss, -1, 1);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int32_t>{2, 7}));
    EXPECT_EQ(TagManager::GetAssetIds(boss, 1, 1), std::vector<int32_t>{7});
    const char* unknown[] = {"nobody"};
    EXPECT_TRUE(TagManager::GetAssetIds(unknown, -1, 1).empty());
    NamedAssets assets;
    ASSERT_TRUE(assets.Objects({{2, "oBoss"}}));
    const std::vector<const char*> names = TagManager::GetAssets(both, 2);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0], "oBoss");
}

}  // namespace
