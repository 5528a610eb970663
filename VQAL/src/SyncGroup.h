#pragma once
// Sound assets (tracks) played together: they start on the same output frame,
// pause, resume and stop as one. The group's position is its first track's.
#include <cstddef>
#include <cstdint>
#include <vector>

struct AudioNoise;

class SyncGroup {
public:
    enum State : int32_t { kStopped = 0, kPlaying = 1, kPaused = 2, kStopping = 3 };

    struct Track {
        int32_t assetId;
        AudioNoise* noise;
        int32_t noiseId;
    };

    explicit SyncGroup(bool loop) : m_loop(loop) {}
    // A group that still plays is force-stopped first.
    ~SyncGroup();
    SyncGroup(const SyncGroup&) = delete;
    SyncGroup& operator=(const SyncGroup&) = delete;

    void AddTrack(int32_t assetId);
    void Play();
    void Pause();
    void Resume();
    void Stop();
    void ForceStop();
    float GetPlaybackPosition() const;
    // Once per audio tick: back to stopped when no track's sound lives on.
    void Update();
    void Reset();

    int32_t GetState() const { return m_state; }
    size_t GetTrackCount() const { return m_tracks.size(); }
    const std::vector<Track>& GetTracks() const { return m_tracks; }
    const std::vector<int32_t>& GetSources() const { return m_sources; }
    bool IsLooping() const { return m_loop; }

private:
    // The track's sound is still the one the group started.
    static bool Live(const Track& track);
    // Releases the voices and instances of the first count tracks of a play
    // that could not start; nothing of theirs was queued or started.
    void AbandonPlay(size_t count);

    std::vector<Track> m_tracks;
    std::vector<int32_t> m_sources;
    std::vector<bool> m_fadeDone;
    int32_t m_state = kStopped;
    bool m_loop;
};
