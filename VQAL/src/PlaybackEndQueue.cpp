#include "VQAL/src/PlaybackEndQueue.h"

#include <algorithm>
#include <atomic>

#include "VQAL/src/AudioVoices.h"
#include "VQAL/src/VQALOps.h"

PlaybackEndQueue::PlaybackEndQueue() { m_lock = VQAL_MutexOps().create(); }

PlaybackEndQueue::~PlaybackEndQueue() { VQAL_MutexOps().destroy(m_lock); }

bool PlaybackEndQueue::CanQueueEnd(int32_t sourceId)
{
    // Each ended play is queued once: never more pending ends than plays.
    auto pendingCount = static_cast<size_t>(std::count(m_pending.begin(), m_pending.end(), sourceId));
    return pendingCount < m_perSource[sourceId].size();
}

void PlaybackEndQueue::Post(int32_t voiceIndex, int32_t soundId, int32_t assetId)
{
    int32_t sourceId;
    if (!AudioVoices_GetSourceId(voiceIndex, &sourceId)) return;
    VQALScopedLock lock(m_lock);
    m_perSource[sourceId].push_back({soundId, assetId, false});
}

void PlaybackEndQueue::MarkStopped(int32_t voiceIndex)
{
    int32_t sourceId;
    if (!AudioVoices_GetSourceId(voiceIndex, &sourceId)) return;
    VQALScopedLock lock(m_lock);
    if (!CanQueueEnd(sourceId)) return;
    m_perSource[sourceId].back().wasStopped = true;
    m_pending.push_back(sourceId);
}

void PlaybackEndQueue::OnSourcesFinished(std::vector<int32_t>& sourceIds)
{
    if (sourceIds.empty()) return;
    {
        VQALScopedLock lock(m_lock);
        for (int32_t sourceId : sourceIds)
            if (CanQueueEnd(sourceId)) m_pending.push_back(sourceId);
    }
    sourceIds.clear();
}

void PlaybackEndQueue::Drain()
{
    VQALScopedLock lock(m_lock);
    for (int32_t sourceId : m_pending) {
        std::deque<PlaybackEndRecord>& plays = m_perSource[sourceId];
        if (plays.empty()) continue;
        m_ready.push_back(plays.front());
        plays.pop_front();
    }
    m_pending.clear();
}

void PlaybackEndQueue::FlushAll()
{
    VQALScopedLock lock(m_lock);
    for (auto& [sourceId, plays] : m_perSource) {
        for (PlaybackEndRecord record : plays) {
            record.wasStopped = true;
            m_ready.push_back(record);
        }
    }
    m_perSource.clear();
    m_pending.clear();
}

int32_t PlaybackEndQueue::PopReady(PlaybackEndRecord* out)
{
    if (m_ready.empty()) return kNoRecord;
    if (out) *out = m_ready.front();
    m_ready.pop_front();
    return 0;
}

namespace {
std::atomic<PlaybackEndQueue*> g_queue{nullptr};
}  // namespace

PlaybackEndQueue* PlaybackEndQueue_Create()
{
    PlaybackEndQueue* queue = g_queue.load();
    if (queue) return queue;
    queue = new PlaybackEndQueue;
    g_queue.store(queue);
    return queue;
}

PlaybackEndQueue* PlaybackEndQueue_Get() { return g_queue.load(); }

void PlaybackEndQueue_Destroy() { delete g_queue.exchange(nullptr); }
