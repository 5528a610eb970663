#pragma once
// Turns every stop of an engine source into one "playback ended" record per
// play started on it, and hands the records to the audio interface on the main
// thread. Stops are learned from the mixing thread (a source ran out, finished
// its fade, or was stopped) and from the main thread (stops on request).
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

struct PlaybackEndRecord {
    int32_t soundId;
    int32_t assetId;
    bool wasStopped;
};

class PlaybackEndQueue {
public:
    // Answered by PopReady when no record waits.
    static constexpr int32_t kNoRecord = 8;

    PlaybackEndQueue();
    ~PlaybackEndQueue();
    PlaybackEndQueue(const PlaybackEndQueue&) = delete;
    PlaybackEndQueue& operator=(const PlaybackEndQueue&) = delete;

    void Post(int32_t voiceIndex, int32_t soundId, int32_t assetId);
    void MarkStopped(int32_t voiceIndex);
    // Takes and empties the list of stopped source ids.
    void OnSourcesFinished(std::vector<int32_t>& sourceIds);
    void Drain();
    void FlushAll();
    // Main thread: removes the front ready record into out; 0, or kNoRecord.
    int32_t PopReady(PlaybackEndRecord* out);

private:
    // Lock held: whether another end of this source's plays can be queued.
    bool CanQueueEnd(int32_t sourceId);

    std::map<int32_t, std::deque<PlaybackEndRecord>> m_perSource;
    std::deque<int32_t> m_pending;
    std::deque<PlaybackEndRecord> m_ready;
    void* m_lock = nullptr;
};

// The engine's one playback-end queue: made when there is none, destroyed at
// shut-down. The mix hands stopped sources to it.
PlaybackEndQueue* PlaybackEndQueue_Create();
PlaybackEndQueue* PlaybackEndQueue_Get();
void PlaybackEndQueue_Destroy();
