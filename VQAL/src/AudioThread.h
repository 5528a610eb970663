#pragma once
// A holder for one engine thread made through the thread operations: start,
// stop-and-join, and the stop question the thread asks of itself.
#include <atomic>
#include <cstdint>

struct AudioThreadHolder {
    std::atomic<void*> handle{nullptr};
};

// Starts function(argument) into the holder (which must be empty); false when
// no thread could be started.
bool AudioThread_Create(AudioThreadHolder* holder, int (*function)(void*), void* argument);
// Requests the stop, waits for the thread to end and empties the holder;
// nothing for an empty holder. Never called from the thread itself.
void AudioThread_Release(AudioThreadHolder* holder);
// True once a stop has been requested; false for an empty holder.
bool AudioThread_StopRequested(const AudioThreadHolder* holder);
void AudioThread_Sleep(uint32_t milliseconds);
