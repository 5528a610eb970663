#include "VQAL/src/GainFader.h"

#include "VQAL/src/AudioClock.h"

namespace {

// The running-fade list: singly linked, new entries at the head. Main thread only.
struct RunningFade {
    GainFader* fader;
    RunningFade* next;
};

RunningFade* g_running = nullptr;

}  // namespace

void GainFader_Init(GainFader* fader, float value)
{
    fader->value = value;
    fader->start = value;
    fader->target = value;
    fader->delta = 0.0f;
    fader->startTime = 0;
    fader->endTime = 0;
    fader->inverseDuration = 0.0f;
}

float GainFader_Get(const GainFader* fader) { return fader->value; }

void GainFader_Unlink(GainFader* fader)
{
    for (RunningFade** link = &g_running; *link;) {
        if ((*link)->fader == fader) {
            RunningFade* gone = *link;
            *link = gone->next;
            delete gone;
        } else {
            link = &(*link)->next;
        }
    }
}

bool GainFader_IsRunning(const GainFader* fader)
{
    for (RunningFade* entry = g_running; entry; entry = entry->next)
        if (entry->fader == fader) return true;
    return false;
}

int32_t GainFader_RunningCount()
{
    int32_t count = 0;
    for (RunningFade* entry = g_running; entry; entry = entry->next) ++count;
    return count;
}

void GainFader_Set(GainFader* fader, float target, int64_t milliseconds)
{
    GainFader_Unlink(fader);
    fader->target = target;
    int64_t now = AudioClock_Now();
    if (milliseconds > 0) {
        fader->start = fader->value;
        fader->delta = target - fader->start;
        fader->startTime = now;
        fader->endTime = now + milliseconds * 1000000;
        fader->inverseDuration = 1.0f / static_cast<float>(milliseconds * 1000000);
        g_running = new RunningFade{fader, g_running};
    } else {
        fader->value = target;
        fader->endTime = now;
    }
}

bool GainFader_Update(GainFader* fader)
{
    int64_t now = AudioClock_Now();
    if (now >= fader->endTime) {
        fader->value = fader->target;
        return false;
    }
    float x = static_cast<float>(now - fader->startTime) * fader->inverseDuration;
    if (x < 0.0f) x = 0.0f;
    if (x > 1.0f) x = 1.0f;
    fader->value = x * fader->delta + fader->start;
    return true;
}

void GainFader_UpdateRunning()
{
    for (RunningFade** link = &g_running; *link;) {
        if (GainFader_Update((*link)->fader)) {
            link = &(*link)->next;
        } else {
            RunningFade* done = *link;
            *link = done->next;
            delete done;
        }
    }
}
