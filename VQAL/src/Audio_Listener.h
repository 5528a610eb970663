#pragma once
// The one listener: the values scripts set, kept here and pushed into the
// current context once per tick (the gain at once), and the context's listener
// entry points.
#include <cstdint>

class ListenerState {
public:
    float position[3];
    float velocity[3];
    float at[3];
    float up[3];
    float gain;

    float GetGain() const { return gain; }
    // Stores the gain and passes it on at once.
    void SetGain(float value);
    // Store only; Update passes them on.
    void SetPosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    void SetOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ);
    // Pushes position, velocity and orientation into the current context.
    void Update();
};

void ListenerState_Init(ListenerState* state);

// Under the context lock: 0x1004 position, 0x1006 velocity.
void vqalListener3f(int32_t code, float x, float y, float z);
// 0x100A gain (0 or more).
void vqalListenerf(int32_t code, float value);
// 0x1004 and 0x1006 (three values), 0x100A (one), 0x100F (at then up, six).
void vqalListenerfv(int32_t code, const float* values);
