#pragma once
// Names of events and keys as the error report shows them.
//
// Both return a literal or a text in a static buffer that the next call
// overwrites: main thread only.
#include <cstdint>

const char* Event_GetName(int32_t type, int32_t number);
const char* Key_GetName(int32_t code);
