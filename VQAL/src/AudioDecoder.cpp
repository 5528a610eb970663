#include "VQAL/src/AudioDecoder.h"

#include <algorithm>
#include <chrono>

#include "VQAL/src/AudioEngine.h"
#include "VQAL/src/Audio_Main.h"
#include "VQAL/src/Audio_Noise.h"
#include "VQAL/src/BufferQueue/BufferQueue.h"
#include "VQAL/src/CompressedAudioStream.h"
#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/vqal.h"

namespace {

constexpr int64_t kPassNanoseconds = 16000000;

int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int WorkerMain(void* argument)
{
    auto* queue = static_cast<DecodeQueue*>(argument);
    while (!AudioThread_StopRequested(&queue->GetWorker())) {
        int64_t start = SteadyNow();
        queue->RunPass();
        queue->GetDecoder()->WaitUntil(start + kPassNanoseconds, &queue->GetWorker());
    }
    return 0;
}

// The mutex operations as a lockable for the condition variable.
struct OpsLock {
    void* mutex;
    void lock() { VQAL_MutexOps().lock(mutex); }
    void unlock() { VQAL_MutexOps().unlock(mutex); }
};

}  // namespace

// ---- tasks -----------------------------------------------------------------

DecodeTask::DecodeTask(const AudioAsset* asset, const AudioNoise* noise) : m_soundId(noise->noiseId)
{
    m_queue = AudioEngine_AcquireBufferQueue();
    if (m_queue) {
        m_queue->AddRef();
        m_queue->BindToAsset(asset->name.c_str());
    }
    if (asset->streamedFromFile)
        m_stream = std::make_unique<VorbisFileStream>(asset->filePath.c_str());
    else
        m_stream = std::make_unique<VorbisMemoryStream>(asset->compressedData, asset->compressedLength);
    if (m_queue) vqalSourcePointer(AudioNoise_GetSource(noise), VQAL_BUFFER_QUEUE, m_queue);

    m_commands.push_back(DecodeCommand::Loop(noise->looping));
    m_commands.push_back(DecodeCommand::Seconds(DecodeCommand::kSetLoopStart, noise->loopStart));
    m_commands.push_back(DecodeCommand::Seconds(DecodeCommand::kSetLoopEnd, noise->loopEnd));
    if (noise->startOffset == -1.0f) {
        if (asset->startPosition > 0)
            m_commands.push_back(DecodeCommand::Seconds(DecodeCommand::kSeek, asset->startPosition));
    } else if (noise->startOffset > 0) {
        m_commands.push_back(DecodeCommand::Seconds(DecodeCommand::kSeek, noise->startOffset));
    }
}

DecodeTask::~DecodeTask()
{
    if (m_queue) m_queue->Release();
}

const std::string& DecodeTask::GetErrorText() const { return m_stream->errorText; }

void DecodeTask::Step()
{
    CompressedAudioStream& stream = *m_stream;
    while (!m_commands.empty() && stream.IsOpen()) {
        const DecodeCommand command = m_commands.front();
        m_commands.pop_front();
        switch (command.kind) {
        case DecodeCommand::kSetLoop: stream.SetLoop(command.value.flag); break;
        case DecodeCommand::kSetLoopStart: stream.SetLoopStart(command.value.seconds); break;
        case DecodeCommand::kSetLoopEnd: stream.SetLoopEnd(command.value.seconds); break;
        case DecodeCommand::kSeek: stream.Seek(command.value.seconds); break;
        case DecodeCommand::kStop: stream.Close(); break;
        default: break;
        }
    }
    // The source has let go: nobody will play what we decode.
    if (stream.IsOpen() && (!m_queue || m_queue->GetReferences() < 2)) stream.Close();

    switch (stream.GetState()) {
    case CompressedAudioStream::kClosed: m_state = kDone; return;
    case CompressedAudioStream::kFailed: m_state = kFailed; return;
    case CompressedAudioStream::kOpen:
        for (;;) {
            DataBlock* block = m_queue->PopFree();
            if (!block) return;
            stream.Decode(block);
            switch (stream.GetState()) {
            case CompressedAudioStream::kOpen: m_queue->QueueFilled(block); continue;
            case CompressedAudioStream::kAtEnd:
                if (block->GetUsedBytes() > 0)
                    m_queue->QueueFilled(block);
                else
                    m_queue->ReturnFree(block);
                return;
            default:
                m_queue->ReturnFree(block);
                m_state = kFailed;
                return;
            }
        }
    default: return;  // at end or still opening: a later seek may revive it
    }
}

// ---- queues ----------------------------------------------------------------

DecodeQueue::DecodeQueue(AudioDecoder* decoder) : m_lock(VQAL_MutexOps().create()), m_decoder(decoder) {}

DecodeQueue::~DecodeQueue()
{
    AudioThread_Release(&m_worker);
    m_messages.clear();
    for (auto* list : {&m_finished, &m_incoming, &m_active}) {
        for (DecodeTask* task : *list) delete task;
        list->clear();
    }
    VQAL_MutexOps().destroy(m_lock);
}

bool DecodeQueue::StartWorker() { return AudioThread_Create(&m_worker, WorkerMain, this); }

uint64_t DecodeQueue::GetLoad()
{
    VQALScopedLock lock(m_lock);
    return m_active.size() + m_incoming.size();
}

void DecodeQueue::AddIncoming(DecodeTask* task)
{
    VQALScopedLock lock(m_lock);
    m_incoming.push_back(task);
}

int DecodeQueue::PostMessage(int32_t soundId, const DecodeCommand& command)
{
    VQALScopedLock lock(m_lock);
    auto has = [soundId](const std::vector<DecodeTask*>& list) {
        return std::any_of(list.begin(), list.end(), [soundId](DecodeTask* t) { return t->GetSoundId() == soundId; });
    };
    if (has(m_active) || has(m_incoming)) {
        m_messages.push_back({soundId, command});
        return 1;
    }
    return has(m_finished) ? -1 : 0;
}

std::vector<DecodeTask*> DecodeQueue::GetActive()
{
    VQALScopedLock lock(m_lock);
    return m_active;
}

void DecodeQueue::TakeFinished(std::vector<DecodeTask*>& out)
{
    VQALScopedLock lock(m_lock);
    out.insert(out.end(), m_finished.begin(), m_finished.end());
    m_finished.clear();
}

void DecodeQueue::RunPass()
{
    {
        VQALScopedLock lock(m_lock);
        m_active.insert(m_active.end(), m_incoming.begin(), m_incoming.end());
        m_incoming.clear();
        for (const DecodeMessage& message : m_messages) {
            for (DecodeTask* task : m_active)
                if (task->GetSoundId() == message.soundId) {
                    task->m_commands.push_back(message.command);
                    break;
                }
        }
        m_messages.clear();
    }
    // Only this worker changes the active list's tasks; the list itself only
    // changes under the lock.
    for (size_t i = 0; i < m_active.size();) {
        DecodeTask* task = m_active[i];
        if (task->m_state == DecodeTask::kNew) {
            task->m_state = DecodeTask::kOpening;
            task->m_stream->Open();
        }
        if (task->m_state == DecodeTask::kOpening) {
            if (task->m_stream->IsOpen())
                task->m_state = DecodeTask::kDecoding;
            else if (task->m_stream->GetState() == CompressedAudioStream::kFailed)
                task->m_state = DecodeTask::kFailed;
        }
        if (task->m_state == DecodeTask::kDecoding) task->Step();
        if (task->m_state == DecodeTask::kDone || task->m_state == DecodeTask::kFailed) {
            VQALScopedLock lock(m_lock);
            m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(i));
            m_finished.push_back(task);
            continue;
        }
        ++i;
    }
}

// ---- the decoder -----------------------------------------------------------

AudioDecoder::AudioDecoder() : m_lock(VQAL_MutexOps().create()) { Refill(); }

AudioDecoder::~AudioDecoder()
{
    Clear();
    VQAL_MutexOps().destroy(m_lock);
}

void AudioDecoder::AddTask(DecodeTask* task)
{
    if (!task) return;
    if (m_queues.empty()) {
        delete task;
        return;
    }
    size_t best = 0;
    uint64_t bestLoad = UINT64_MAX;
    for (size_t i = 0; i < m_queues.size(); ++i) {
        uint64_t load = m_queues[i]->GetLoad();
        if (load < bestLoad) {
            best = i;
            bestLoad = load;
        }
    }
    m_queues[best]->AddIncoming(task);
}

void AudioDecoder::PostMessage(int32_t soundId, const DecodeCommand& command)
{
    for (auto& queue : m_queues) {
        int found = queue->PostMessage(soundId, command);
        if (found == 1) return;
        if (found == -1) {
            VQAL_Log(3, "Warning: Message for sound with id %d was rejected as it has finished and is waiting to deinitialise\n",
                     soundId);
            return;
        }
    }
    VQAL_Log(2, "Error: Could not find decoding task for sound with id %d\n", soundId);
}

void AudioDecoder::CollectFinished(std::vector<DecodeTask*>& out)
{
    for (auto& queue : m_queues) queue->TakeFinished(out);
}

void AudioDecoder::Clear()
{
    // Each queue joins its worker (which sees the stop within one wait) before
    // its tasks go.
    m_queues.clear();
}

void AudioDecoder::Refill()
{
    while (m_queues.size() < kQueues) {
        m_queues.push_back(std::make_unique<DecodeQueue>(this));
        m_queues.back()->StartWorker();
    }
}

void AudioDecoder::WaitUntil(int64_t deadlineNanoseconds, AudioThreadHolder* worker)
{
    OpsLock lock{m_lock};
    std::unique_lock<OpsLock> guard(lock);
    auto deadline = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadlineNanoseconds));
    while (!AudioThread_StopRequested(worker)) {
        if (m_wake.wait_until(guard, deadline) == std::cv_status::timeout) return;
    }
}
