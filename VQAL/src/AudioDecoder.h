#pragma once
// Decode tasks and their workers. Every playing compressed sound has a task
// that owns its stream and one reference to the buffer queue its source plays
// from. Four workers, each a thread with its own queue of tasks, keep the
// buffer queues filled about 16 ms apart; the main thread makes tasks, sends
// them commands by sound id and collects those that have ended.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "VQAL/src/AudioThread.h"

class BufferQueue;
class CompressedAudioStream;
class AudioDecoder;
struct AudioAsset;
struct AudioNoise;

struct DecodeCommand {
    enum Kind : int32_t { kSetLoop = 0, kSetLoopStart = 1, kSetLoopEnd = 2, kSeek = 3, kStop = 4 };
    int32_t kind = kStop;
    union {
        bool flag;
        double seconds;
    } value{};

    static DecodeCommand Loop(bool on)
    {
        DecodeCommand c;
        c.kind = kSetLoop;
        c.value.flag = on;
        return c;
    }
    static DecodeCommand Seconds(int32_t kind, double seconds)
    {
        DecodeCommand c;
        c.kind = kind;
        c.value.seconds = seconds;
        return c;
    }
    static DecodeCommand Stop() { return DecodeCommand{}; }
};
static_assert(sizeof(DecodeCommand) == 16);

class DecodeTask {
public:
    enum State : int32_t { kNew = 0, kOpening = 1, kDecoding = 2, kDone = 3, kFailed = 4 };

    // Main thread: takes a pooled queue, makes the stream, attaches the queue
    // to the sound's source and queues the sound's loop and start commands.
    DecodeTask(const AudioAsset* asset, const AudioNoise* noise);
    ~DecodeTask();
    DecodeTask(const DecodeTask&) = delete;
    DecodeTask& operator=(const DecodeTask&) = delete;

    // One decode step on the worker: commands, then blocks while the queue has free ones.
    void Step();

    int32_t GetSoundId() const { return m_soundId; }
    int32_t GetState() const { return m_state; }
    const std::string& GetErrorText() const;
    CompressedAudioStream* GetStream() const { return m_stream.get(); }
    BufferQueue* GetQueue() const { return m_queue; }

private:
    friend class DecodeQueue;
    std::unique_ptr<CompressedAudioStream> m_stream;
    BufferQueue* m_queue = nullptr;
    int32_t m_state = kNew;
    std::deque<DecodeCommand> m_commands;
    const int32_t m_soundId;
};

struct DecodeMessage {
    int32_t soundId;
    DecodeCommand command;
};

class DecodeQueue {
public:
    DecodeQueue(AudioDecoder* decoder);
    // Stops and joins the worker first, then destroys every task it still has.
    ~DecodeQueue();
    DecodeQueue(const DecodeQueue&) = delete;
    DecodeQueue& operator=(const DecodeQueue&) = delete;

    bool StartWorker();
    // One pass over the tasks; the worker runs it every 16 ms, tests by hand.
    void RunPass();

    // Under the lock.
    uint64_t GetLoad();
    void AddIncoming(DecodeTask* task);
    // 1 delivered, 0 no such task, -1 the task has finished.
    int PostMessage(int32_t soundId, const DecodeCommand& command);
    void TakeFinished(std::vector<DecodeTask*>& out);

    // Snapshot of the tasks the worker runs, for diagnostics and tests.
    std::vector<DecodeTask*> GetActive();
    AudioThreadHolder& GetWorker() { return m_worker; }
    AudioDecoder* GetDecoder() const { return m_decoder; }

private:
    AudioThreadHolder m_worker;
    void* m_lock = nullptr;
    std::vector<DecodeTask*> m_active;
    std::vector<DecodeTask*> m_incoming;
    std::vector<DecodeTask*> m_finished;
    std::deque<DecodeMessage> m_messages;
    AudioDecoder* m_decoder;
};

class AudioDecoder {
public:
    static constexpr size_t kQueues = 4;

    AudioDecoder();  // four queues, each with its worker
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    void AddTask(DecodeTask* task);
    void PostMessage(int32_t soundId, const DecodeCommand& command);
    void CollectFinished(std::vector<DecodeTask*>& out);
    void Clear();
    void Refill();
    void Pump() {}

    size_t GetQueueCount() const { return m_queues.size(); }
    DecodeQueue* GetQueue(size_t index) const { return m_queues[index].get(); }

    // The workers' timed wait until the steady-clock deadline, or a wake-up.
    void WaitUntil(int64_t deadlineNanoseconds, AudioThreadHolder* worker);

private:
    std::vector<std::unique_ptr<DecodeQueue>> m_queues;
    void* m_lock = nullptr;
    std::condition_variable_any m_wake;
};
