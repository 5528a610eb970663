#pragma once
// Compressed sound data (Ogg Vorbis) decoded into the engine's 16-bit PCM data
// blocks. A stream keeps a decode position, a loop region and an error text, all
// in sample frames (one sample per channel). Memory streams decode bytes a sound
// keeps in memory; file streams decode a file opened through the file operations.
#include <atomic>
#include <cstdint>
#include <string>

#include <vorbis/vorbisfile.h>

class DataBlock;

struct CompressedStreamInfo {
    double duration = -1.0;  // seconds; -1 until known
    int32_t sampleRate = 0;
    int32_t channels = 0;
};
static_assert(sizeof(CompressedStreamInfo) == 16);

class CompressedAudioStream {
public:
    enum State : int32_t { kClosed = 0, kOpening = 1, kOpen = 2, kAtEnd = 3, kFailed = 4 };

    virtual ~CompressedAudioStream() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Fail(const std::string& text) = 0;
    virtual void Decode(DataBlock* block) = 0;
    virtual void Seek(double seconds) = 0;

    // Published with release order after the fields it guards, so a thread that
    // polls it sees them once it sees open.
    int32_t GetState() const { return m_state.load(std::memory_order_acquire); }
    bool IsOpen() const;
    bool InLoopRegion() const { return loopStart <= position && position < loopEnd; }
    void SetLoop(bool on);
    void SetLoopStart(double seconds);
    void SetLoopEnd(double seconds);
    // At end, goes back to open when there is data left to decode at the position.
    void Recheck();

    const void* source = nullptr;
    int64_t encodedLength = 0;
    int64_t decodedLength = 0;
    int64_t cursor = 0;
    int64_t position = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    bool loop = false;
    CompressedStreamInfo info;
    std::string errorText;

protected:
    void SetState(int32_t state) { m_state.store(state, std::memory_order_release); }
    // seconds * sampleRate truncated to frames, saturating at the int64 range.
    int64_t FramesOf(double seconds) const;

private:
    std::atomic<int32_t> m_state{kClosed};
};

class VorbisStream : public CompressedAudioStream {
public:
    // Releases a decoder that was never closed (a task destroyed mid-stream).
    ~VorbisStream() override;
    void Close() override;
    void Fail(const std::string& text) override;
    void Decode(DataBlock* block) override;
    void Seek(double seconds) override;

    // Fills info from the open decoder; the first failure goes to the stream's
    // Fail, or is logged as an error without a stream. Answers success.
    static bool ReadInfo(OggVorbis_File* decoder, CompressedStreamInfo* info, VorbisStream* stream);

protected:
    // The decoder opened on the stream's data: open, then the info read.
    void FinishOpen();
    void ReleaseDecoder();

    OggVorbis_File m_decoder{};
};

class VorbisMemoryStream : public VorbisStream {
public:
    VorbisMemoryStream(const void* bytes, uint32_t length);
    void Open() override;

    // Reads and seeks stay within the bytes given at construction, whatever
    // total the decoder reports later.
    int64_t GetByteLength() const { return m_byteLength; }

private:
    int64_t m_byteLength;
};

class VorbisFileStream : public VorbisStream {
public:
    explicit VorbisFileStream(const char* path);
    void Open() override;

    std::string path;

private:
    static int OnOpened(void* handle, void* userData);
    static int OnFailed(void* userData);
};

// The text of a vorbisfile result code.
const char* VorbisErrorText(int code);

// The decoder callbacks over a memory stream (the stream is the data source).
size_t VorbisMemoryRead(void* destination, size_t size, size_t count, void* stream);
int VorbisMemorySeek(void* stream, ogg_int64_t offset, int whence);
int VorbisMemoryClose(void* stream);
long VorbisMemoryTell(void* stream);

// A whole in-memory sound decoded into one new data block (buffer id -1) whose
// sample memory comes from the allocator operations; null on failure (logged).
DataBlock* DecodeWholeMemoryStream(const void* bytes, uint32_t length);
void ReadMemoryStreamInfo(const void* bytes, uint32_t length, CompressedStreamInfo* out);
void ReadFileStreamInfo(const char* path, CompressedStreamInfo* out);
