#include "VQAL/src/Audio_Listener.h"

#include "VQAL/src/CheckALError.h"
#include "VQAL/src/VQOpenAL/AudioContext.h"

namespace {

void Check(const char* step, const char* function, int32_t line)
{
    CheckALError(step, "VQAL/src/Audio_Listener", function, line);
}

}  // namespace

void ListenerState_Init(ListenerState* state)
{
    if (!state) return;
    for (int i = 0; i < 3; ++i) state->position[i] = state->velocity[i] = 0.0f;
    state->at[0] = 0.0f;
    state->at[1] = 0.0f;
    state->at[2] = -1.0f;
    state->up[0] = 0.0f;
    state->up[1] = 0.0f;
    state->up[2] = 1.0f;
    state->gain = 1.0f;
}

void ListenerState::SetGain(float value)
{
    gain = value;
    vqalListenerf(VQAL_GAIN, value);
    Check("Setting listener gain", "ListenerState::SetGain", __LINE__);
}

void ListenerState::SetPosition(float x, float y, float z)
{
    position[0] = x;
    position[1] = y;
    position[2] = z;
}

void ListenerState::SetVelocity(float x, float y, float z)
{
    velocity[0] = x;
    velocity[1] = y;
    velocity[2] = z;
}

void ListenerState::SetOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ)
{
    at[0] = atX;
    at[1] = atY;
    at[2] = atZ;
    up[0] = upX;
    up[1] = upY;
    up[2] = upZ;
}

void ListenerState::Update()
{
    if (!vqalGetCurrentContext()) return;
    vqalListener3f(VQAL_POSITION, position[0], position[1], position[2]);
    Check("Setting listener position", "ListenerState::Update", __LINE__);
    vqalListener3f(VQAL_VELOCITY, velocity[0], velocity[1], velocity[2]);
    Check("Setting listener velocity", "ListenerState::Update", __LINE__);
    const float orientation[6] = {at[0], at[1], at[2], up[0], up[1], up[2]};
    vqalListenerfv(VQAL_ORIENTATION, orientation);
    Check("Setting listener orientation", "ListenerState::Update", __LINE__);
}

void vqalListener3f(int32_t code, float x, float y, float z)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    float* target;
    switch (code) {
    case VQAL_POSITION: target = context->listenerPosition; break;
    case VQAL_VELOCITY: target = context->listenerVelocity; break;
    default: AudioCore_SetError(VQAL_INVALID_ENUM); return;
    }
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

void vqalListenerf(int32_t code, float value)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    if (code != VQAL_GAIN) {
        AudioCore_SetError(VQAL_INVALID_ENUM);
        return;
    }
    if (value >= 0)
        context->listenerGain = value;
    else
        AudioCore_SetError(VQAL_INVALID_VALUE);
}

void vqalListenerfv(int32_t code, const float* values)
{
    AudioContext* context = vqalGetCurrentContext();
    if (!context) return;
    AudioContextLock lock(context);
    if (!values) {
        AudioCore_SetError(VQAL_INVALID_VALUE);
        return;
    }
    switch (code) {
    case VQAL_POSITION:
    case VQAL_VELOCITY: vqalListener3f(code, values[0], values[1], values[2]); return;
    case VQAL_GAIN: vqalListenerf(code, values[0]); return;
    case VQAL_ORIENTATION:
        for (int i = 0; i < 3; ++i) {
            context->listenerAt[i] = values[i];
            context->listenerUp[i] = values[3 + i];
        }
        return;
    default: AudioCore_SetError(VQAL_INVALID_ENUM); return;
    }
}
