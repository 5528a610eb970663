#pragma once
// A gain with an optional linear fade in time (steady-clock nanoseconds). Every
// fade in progress sits once on one engine-wide list that the audio tick walks.
#include <cstdint>

struct GainFader {
    float value;
    float start;
    float target;
    float delta;
    int64_t startTime;
    int64_t endTime;
    float inverseDuration;
};

void GainFader_Init(GainFader* fader, float value);
float GainFader_Get(const GainFader* fader);
// Moves to target over milliseconds; 0 or less sets it at once.
void GainFader_Set(GainFader* fader, float target, int64_t milliseconds);
// True while the fade still runs.
bool GainFader_Update(GainFader* fader);

// The tick's walk: updates every running fade and unlinks those that finished.
void GainFader_UpdateRunning();
// Takes a fader off the running list (a fader's owner calls it before freeing it).
void GainFader_Unlink(GainFader* fader);
bool GainFader_IsRunning(const GainFader* fader);
int32_t GainFader_RunningCount();
