#pragma once
// The http_* built-ins (request starters, connect time-out, cross-origin).
void Http_RegisterFunctions();
