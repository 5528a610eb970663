#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Files/Support/TextHelpers.h"
#include "Platform/MemoryManager.h"

namespace {
std::string Take(char* text)
{
    EXPECT_NE(text, nullptr);
    std::string copy = text != nullptr ? text : "<null>";
    MemoryManager_Free(text);
    return copy;
}
}  // namespace

TEST(TextHelpers, PathGetDirectory)
{
    struct Case {
        const char* path;
        bool keep;
        const char* directory;
    };
    const Case cases[] = {
        {"a/b\\c.txt", false, "a/b"},
        {"a/b\\c.txt", true, "a/b\\"},
        {"c.txt", false, ""},
        {"c.txt", true, ""},
        {"/c.txt", false, ""},
        {"/c.txt", true, "/"},
        {"dir/", false, "dir"},
        {"", false, ""},
        {"\xC3\xA9t\xC3\xA9/\xC3\xBC.txt", false, "\xC3\xA9t\xC3\xA9"},
        {nullptr, true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Take(Path_GetDirectory(c.path, c.keep)), c.directory) << (c.path ? c.path : "null") << ' ' << c.keep;
}

TEST(TextHelpers, EnvGetUtf8)
{
    setenv("PKX_TEST_ENV_VALUE", "caf\xC3\xA9", 1);
    EXPECT_EQ(Take(Env_GetUtf8("PKX_TEST_ENV_VALUE")), "caf\xC3\xA9");
    unsetenv("PKX_TEST_ENV_VALUE");
    EXPECT_EQ(Env_GetUtf8("PKX_TEST_ENV_VALUE"), nullptr);
    EXPECT_EQ(Env_GetUtf8(nullptr), nullptr);
}
