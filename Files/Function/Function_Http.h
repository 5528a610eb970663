#pragma once
#include <cstdint>

// The http_* built-ins (request starters, connect time-out, cross-origin).
void Http_RegisterFunctions();
// The connect time-out of new requests, in milliseconds (http_set_connect_timeout).
uint32_t Http_ConnectTimeout();
