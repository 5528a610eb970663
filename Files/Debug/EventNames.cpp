#include "Files/Debug/EventNames.h"

#include <cstdio>

#include "Files/Debug/EventContext.h"

namespace {

const char* MouseEventName(int32_t number)
{
    static const char* const kButtons[] = {
        "Left Button",   "Right Button",   "Middle Button",   "No Button",   "Left Pressed",    "Right Pressed",
        "Middle Pressed", "Left Released", "Right Released", "Middle Released", "Mouse Enter", "Mouse Leave",
    };
    static const char* const kJoystick1[] = {"Joystick 1 Left", "Joystick 1 Right", "Joystick 1 Up",
                                             "Joystick 1 Down"};
    static const char* const kJoystick2[] = {"Joystick 2 Left", "Joystick 2 Right", "Joystick 2 Up",
                                             "Joystick 2 Down"};
    static const char* const kJoystick1Buttons[] = {
        "Joystick 1 Button 1", "Joystick 1 Button 2", "Joystick 1 Button 3", "Joystick 1 Button 4",
        "Joystick 1 Button 5", "Joystick 1 Button 6", "Joystick 1 Button 7", "Joystick 1 Button 8",
    };
    static const char* const kJoystick2Buttons[] = {
        "Joystick 2 Button 1", "Joystick 2 Button 2", "Joystick 2 Button 3", "Joystick 2 Button 4",
        "Joystick 2 Button 5", "Joystick 2 Button 6", "Joystick 2 Button 7", "Joystick 2 Button 8",
    };
    static const char* const kGlobal[] = {
        "Glob Left Button",  "Glob Right Button",  "Glob Middle Button",  "Glob Left Pressed",  "Glob Right Pressed",
        "Glob Middle Pressed", "Glob Left Released", "Glob Right Released", "Glob Middle Released",
    };
    if (number >= 0 && number <= 11) return kButtons[number];
    if (number >= 16 && number <= 19) return kJoystick1[number - 16];
    if (number >= 21 && number <= 28) return kJoystick1Buttons[number - 21];
    if (number >= 31 && number <= 34) return kJoystick2[number - 31];
    if (number >= 36 && number <= 43) return kJoystick2Buttons[number - 36];
    if (number >= 50 && number <= 58) return kGlobal[number - 50];
    if (number == 60) return "Mouse Wheel Up";
    if (number == 61) return "Mouse Wheel Down";
    return "<unknown>";
}

const char* OtherEventName(int32_t number)
{
    static const char* const kFirst[] = {
        "Outside Room", "Intersect Boundary", "Game Start",  "Game End",    "Room Start",
        "Room End",     "No More Lives",      "Animation End", "End Of Path", "No More Health",
    };
    static const char* const kUser[] = {
        "User Defined 0",  "User Defined 1",  "User Defined 2",  "User Defined 3",
        "User Defined 4",  "User Defined 5",  "User Defined 6",  "User Defined 7",
        "User Defined 8",  "User Defined 9",  "User Defined 10", "User Defined 11",
        "User Defined 12", "User Defined 13", "User Defined 14", "User Defined 15",
    };
    static const char* const kOutsideView[] = {"Outside View 0", "Outside View 1", "Outside View 2",
                                               "Outside View 3", "Outside View 4", "Outside View 5",
                                               "Outside View 6", "Outside View 7"};
    static const char* const kBoundaryView[] = {"Boundary View 0", "Boundary View 1", "Boundary View 2",
                                                "Boundary View 3", "Boundary View 4", "Boundary View 5",
                                                "Boundary View 6", "Boundary View 7"};
    if (number >= 0 && number <= 9) return kFirst[number];
    if (number >= 10 && number <= 25) return kUser[number - 10];
    if (number == 30) return "Close Button";
    if (number >= 40 && number <= 47) return kOutsideView[number - 40];
    if (number >= 50 && number <= 57) return kBoundaryView[number - 50];
    if (number == 58) return "Animation Update";
    return "<unknown>";
}

const char* AsyncEventName(int32_t number)
{
    switch (number) {
        case 60: return "Image Loaded";
        case 61: return "Sound Loaded";
        case 62: return "HTTP";
        case 63: return "Dialog";
        case 66: return "IAP";
        case 67: return "Cloud";
        case 68: return "Networking";
        case 69: return "Steam";
        case 70: return "Social";
        case 71: return "Push";
        case 72: return "Save-Load";
        case 73: return "Audio Recording";
        case 74: return "Audio Playback";
        case 75: return "System Event";
        case 80: return "Audio Playback Ended";
        default: return "<unknown>";
    }
}

}  // namespace

const char* Event_GetName(int32_t type, int32_t number)
{
    static char text[512];
    switch (type) {
        case 0: return "Create Event";
        case 1: return "Destroy Event";
        case 2: std::snprintf(text, sizeof text, "Alarm Event for alarm %d", number); return text;
        case 3: std::snprintf(text, sizeof text, " Step Event%d", number); return text;
        case 4: std::snprintf(text, sizeof text, " Step Event%s", EventContext_ObjectName(number)); return text;
        case 5:
            std::snprintf(text, sizeof text, "%s%s%s", "Keyboard Event for ", Key_GetName(number), " Key");
            return text;
        case 6: std::snprintf(text, sizeof text, "%s%s", "Mouse Event for ", MouseEventName(number)); return text;
        case 7:
            if (number >= 60)
                std::snprintf(text, sizeof text, "Async Event: %s", AsyncEventName(number));
            else
                std::snprintf(text, sizeof text, "%s%s", "Other Event: ", OtherEventName(number));
            return text;
        case 8: return "Draw Event";
        case 9:
            std::snprintf(text, sizeof text, "%s%s%s", "Key Press Event for ", Key_GetName(number), " Key");
            return text;
        case 10:
            std::snprintf(text, sizeof text, "%s%s%s", "Key Release Event for ", Key_GetName(number), " Key");
            return text;
        case 14: return "PreCreate Event";
        default: return "<Unknown Event>";
    }
}

const char* Key_GetName(int32_t code)
{
    static char text[64];
    switch (code) {
        case 0: return "<no key>";
        case 1: return "<any key>";
        case 8: return "<Backspace>";
        case 9: return "<Tab>";
        case 13: return "<Enter>";
        case 16: return "<Shift>";
        case 17: return "<Ctrl>";
        case 18: return "<Alt>";
        case 27: return "<Escape>";
        case 32: return "<Space>";
        case 33: return "<Page Up>";
        case 34: return "<Page Down>";
        case 35: return "<End>";
        case 36: return "<Home>";
        case 37: return "<Left>";
        case 38: return "<Up>";
        case 39: return "<Right>";
        case 40: return "<Down>";
        case 45: return "<Insert>";
        case 46: return "<Delete>";
        case 106: return "Keypad *";
        case 107: return "Keypad +";
        case 109: return "Keypad -";
        case 110: return "Keypad .";
        case 111: return "Keypad /";
        default: break;
    }
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
        std::snprintf(text, sizeof text, "%c-key", char(code));
        return text;
    }
    if (code >= 96 && code <= 105) {
        std::snprintf(text, sizeof text, "Keypad-%d", code - 96);
        return text;
    }
    if (code >= 112 && code <= 123) {
        std::snprintf(text, sizeof text, "F%d", code - 111);
        return text;
    }
    return "<unknown>";
}
