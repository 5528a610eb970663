#include <gtest/gtest.h>

#include <string>

#include "Files/Debug/EventNames.h"
#include "support/NamedAssets.h"

namespace {

TEST(EventNames, EventNamesByTypeAndNumber)
{
    NamedAssets assets;
    ASSERT_TRUE(assets.Objects({{12, "oBoss"}}));
    struct Case {
        int type;
        int number;
        const char* name;
    } cases[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 11, "Alarm Event for alarm 11"},
        {3, 0, " Step Event0"},
        {3, 2, " Step Event2"},
        {4, 12, " Step EventoBoss"},
        {4, 40, " Step Event<undefined>"},
        {5, 65, "Keyboard Event for A-key Key"},
        {5, 2, "Keyboard Event for <unknown> Key"},
        {6, 0, "Mouse Event for Left Button"},
        {6, 11, "Mouse Event for Mouse Leave"},
        {6, 12, "Mouse Event for <unknown>"},
        {6, 21, "Mouse Event for Joystick 1 Button 1"},
        {6, 43, "Mouse Event for Joystick 2 Button 8"},
        {6, 58, "Mouse Event for Glob Middle Released"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
        {7, 0, "Other Event: Outside Room"},
        {7, 25, "Other Event: User Defined 15"},
        {7, 30, "Other Event: Close Button"},
        {7, 47, "Other Event: Outside View 7"},
        {7, 50, "Other Event: Boundary View 0"},
        {7, 58, "Other Event: Animation Update"},
        {7, 59, "Other Event: <unknown>"},
        {7, 60, "Async Event: Image Loaded"},
        {7, 62, "Async Event: HTTP"},
        {7, 64, "Async Event: <unknown>"},
        {7, 80, "Async Event: Audio Playback Ended"},
        {8, 0, "Draw Event"},
        {9, 112, "Key Press Event for F1 Key"},
        {10, 32, "Key Release Event for <Space> Key"},
        {11, 0, "<Unknown Event>"},
        {12, 0, "<Unknown Event>"},
        {13, 0, "<Unknown Event>"},
        {14, 0, "PreCreate Event"},
        {-5, 0, "<Unknown Event>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(Event_GetName(c.type, c.number)), c.name) << c.type << "/" << c.number;
}

TEST(EventNames, KeyNames)
{
    struct Case {
        int code;
        const char* name;
    } cases[] = {
        {0, "<no key>"},   {1, "<any key>"},  {8, "<Backspace>"}, {13, "<Enter>"},   {27, "<Escape>"},
        {37, "<Left>"},    {46, "<Delete>"},  {48, "0-key"},      {57, "9-key"},     {65, "A-key"},
        {90, "Z-key"},     {91, "<unknown>"}, {96, "Keypad-0"},   {105, "Keypad-9"}, {106, "Keypad *"},
        {108, "<unknown>"}, {111, "Keypad /"}, {112, "F1"},       {123, "F12"},      {124, "<unknown>"},
        {-1, "<unknown>"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(Key_GetName(c.code)), c.name) << c.code;
}

}  // namespace
