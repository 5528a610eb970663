// A library hands a result to the game from its own thread, through the
// runner interface, while it is being loaded (also run under ThreadSanitizer).
#include <gtest/gtest.h>

#include "tests/Files/Extension/ExtensionTestSupport.h"

namespace {

using ExtensionThreadTest = ExtensionTest;

TEST_F(ExtensionThreadTest, InitialiseEntryPostsFromItsOwnThread)
{
    ExtensionChunk chunk;
    chunk.packages = {ExtPackage("Fixture", {ExtFile("extension_fixture.dll", {ExtFunction("fixture_failures", 0, {}, 1)})})};
    LoadAndBind(chunk);
    EXPECT_EQ(CallText(0), "");
    const std::vector<Posted> events = PostedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subType, 69);
    EXPECT_EQ(events[0].values.at("event_type"), "fixture_thread");
}

}  // namespace
