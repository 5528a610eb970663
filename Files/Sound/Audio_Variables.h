#pragma once
// The main audio bus as scripts see it (audio_bus_main).
struct RValue;

// out (old content released) = the main bus's struct, or undefined without audio.
void Audio_GetMainBus(RValue* out);
