#include "VQAL/src/SyncGroup.h"

#include <cfloat>
#include <memory>

#include "VQAL/src/AudioDecoder.h"
#include "VQAL/src/AudioEngine.h"
#include "VQAL/src/Audio_Main.h"
#include "VQAL/src/Audio_Noise.h"
#include "VQAL/src/CheckALError.h"
#include "VQAL/src/PlaybackEndQueue.h"
#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/vqal.h"

namespace {

constexpr const char* kFile = "VQAL/src/SyncGroup";

void MarkStopped(int32_t voiceIndex)
{
    if (PlaybackEndQueue* ends = PlaybackEndQueue_Get()) ends->MarkStopped(voiceIndex);
}

}  // namespace

SyncGroup::~SyncGroup()
{
    if (m_state != kStopped) ForceStop();
}

bool SyncGroup::Live(const Track& track)
{
    return track.noise && track.noise->active && track.noise->noiseId == track.noiseId;
}

void SyncGroup::AddTrack(int32_t assetId)
{
    if (m_state == kPlaying || m_state == kPaused) {
        VQAL_Log(2, "Error: Cannot add assets to a sync group that isn't stopped\n");
        return;
    }
    m_tracks.push_back({assetId, nullptr, -1});
    m_fadeDone.push_back(false);
}

void SyncGroup::Play()
{
    if (m_state == kPlaying || m_state == kPaused) {
        VQAL_Log(2, "Error: Cannot play a sync group that isn't stopped\n");
        return;
    }
    if (m_state == kStopping) ForceStop();
    if (m_tracks.empty()) {
        VQAL_Log(2, "Error: Cannot play a sync group that contains no tracks\n");
        return;
    }
    m_sources.clear();
    // Every track takes its voice and instance first; decode tasks and end
    // records follow only once all of them have one, so a play refused part-way
    // leaves nothing held.
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        Track& track = m_tracks[i];
        NoiseStartRequest request;
        NoiseStartRequest_ForSound(&request, track.assetId, static_cast<double>(FLT_MAX), m_loop);
        if (request.CheckPlayable()) {
            VQAL_Log(2, "Error: Failed to play sync group - playback configuration was invalid\n");
            AbandonPlay(i);
            return;
        }
        AudioNoise* noise = Audio_GetSoundSourceToPlay(track.assetId, request.priority);
        if (!noise) {
            VQAL_Log(2, "Error: Failed to play sync group - could not acquire voice for channel\n");
            AbandonPlay(i);
            return;
        }
        int32_t source = AudioNoise_GetSource(noise);
        m_sources.push_back(source);
        vqalSourcei(source, VQAL_SYNC_MASTER, m_sources.front());
        noise->Start(request);
        noise->active = true;
        track.noise = noise;
        track.noiseId = noise->noiseId;
    }
    for (Track& track : m_tracks) {
        AudioAsset* asset = GetAudioAsset(track.assetId);
        if (asset->IsWorkerDecoded()) {
            track.noise->workerDecoded = true;
            AudioEngine_AddDecodeTask(new DecodeTask(asset, track.noise));
        } else {
            vqalBufferSetName(asset->engineBuffer, asset->name.c_str());
            CheckALError("Setting source buffer name", kFile, "Play", 124);
        }
        if (PlaybackEndQueue* ends = PlaybackEndQueue_Get())
            ends->Post(track.noise->voiceIndex, track.noiseId, track.assetId);
    }
    vqalSourcePlayv(static_cast<int32_t>(m_sources.size()), m_sources.data());
    CheckALError("Playing sources", kFile, "Play", 133);
    m_state = kPlaying;
}

void SyncGroup::AbandonPlay(size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        Track& track = m_tracks[i];
        // A follower of a master that never starts would wait for it for good.
        vqalSourcei(m_sources[i], VQAL_SYNC_MASTER, m_sources[i]);
        AudioNoise_Release(track.noise);
        track.noise = nullptr;
        track.noiseId = -1;
    }
    m_sources.clear();
}

void SyncGroup::Pause()
{
    if (m_state != kPlaying) {
        VQAL_Log(2, "Error: Cannot pause a sync group that isn't playing\n");
        return;
    }
    vqalSourcePausev(static_cast<int32_t>(m_sources.size()), m_sources.data());
    CheckALError("Pausing sources", kFile, "Pause", 152);
    m_state = kPaused;
}

void SyncGroup::Resume()
{
    if (m_state != kPaused) {
        VQAL_Log(2, "Error: Cannot resume a sync group that isn't paused\n");
        return;
    }
    vqalSourcePlayv(static_cast<int32_t>(m_sources.size()), m_sources.data());
    CheckALError("Playing sources", kFile, "Resume", 171);
    m_state = kPlaying;
}

void SyncGroup::Stop()
{
    if (m_state != kPlaying && m_state != kPaused) {
        VQAL_Log(2, "Error: Cannot stop a sync group that isn't playing\n");
        return;
    }
    for (const Track& track : m_tracks)
        if (Live(track)) MarkStopped(track.noise->voiceIndex);
    std::unique_ptr<bool[]> done(new bool[m_sources.size()]());
    vqalSourceFadeStopv(static_cast<int32_t>(m_sources.size()), m_sources.data(), done.get());
    CheckALError("Fading sources", kFile, "Stop", 194);
    bool all = true;
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        m_fadeDone[i] = i < m_sources.size() && done[i];
        if (m_fadeDone[i] && Live(m_tracks[i]))
            AudioNoise_Release(m_tracks[i].noise);
        else
            all = all && m_fadeDone[i];
    }
    if (all)
        Reset();
    else
        m_state = kStopping;
}

void SyncGroup::ForceStop()
{
    if (m_state == kStopped) {
        VQAL_Log(2, "Error: Cannot force stop a sync group that is already stopped\n");
        return;
    }
    if (m_state == kPlaying || m_state == kPaused)
        for (const Track& track : m_tracks)
            if (Live(track)) MarkStopped(track.noise->voiceIndex);
    // A voice whose fade ended may already play another sound: only the
    // group's own sounds are stopped and released.
    std::vector<int32_t> own;
    for (size_t i = 0; i < m_tracks.size() && i < m_sources.size(); ++i)
        if (Live(m_tracks[i])) own.push_back(m_sources[i]);
    vqalSourceStopv(static_cast<int32_t>(own.size()), own.data());
    CheckALError("Stopping sources", kFile, "ForceStop", 234);
    for (const Track& track : m_tracks)
        if (Live(track)) AudioNoise_Release(track.noise);
    Reset();
}

float SyncGroup::GetPlaybackPosition() const
{
    if ((m_state != kPlaying && m_state != kPaused) || m_sources.empty()) return 0.0f;
    float seconds = 0.0f;
    vqalGetSourcef(m_sources.front(), VQAL_SEC_OFFSET, &seconds);
    CheckALError("Getting source offset", kFile, "GetPlaybackPosition", 260);
    return seconds;
}

void SyncGroup::Update()
{
    if (m_state == kStopped) return;
    for (const Track& track : m_tracks)
        if (Live(track)) return;
    Reset();
}

void SyncGroup::Reset()
{
    for (Track& track : m_tracks) {
        track.noise = nullptr;
        track.noiseId = -1;
    }
    for (size_t i = 0; i < m_fadeDone.size(); ++i) m_fadeDone[i] = false;
    m_sources.clear();
    m_state = kStopped;
}
