#pragma once
// Buffers: handles on runs of PCM sample frames that someone else keeps alive
// (a game data image, a decoded block, a buffer queue's data block) unless the
// buffer was told it owns them. Also the sample format table, the data blocks
// that decoders fill and upload, and the builders from WAVE images and raw PCM.
#include <cstdint>
#include <string>
#include <vector>

// Where stream positions change inside a data block.
struct DataMarker {
    uint64_t frame;           // frame within the block
    uint64_t streamPosition;  // position in the stream, in frames
};

struct BufferObject {
    BufferObject* next = nullptr;
    BufferObject* previous = nullptr;
    BufferObject* queueNext = nullptr;
    BufferObject* queuePrevious = nullptr;
    const void* data = nullptr;
    int32_t size = 0;
    int32_t format = 0;
    int32_t rate = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;  // exclusive
    uint32_t length = 0;
    bool ownsData = false;
    int32_t id = 0;
    std::string name;
    const std::vector<DataMarker>* markers = nullptr;

    // Points the buffer at data (no copy); 0 or an error code.
    uint32_t SetData(const void* data, int32_t size, int32_t rate, int32_t format);
    void SetLoopStartSeconds(double seconds);
    void SetLoopEndSeconds(double seconds);
    uint32_t GetLoopLength() const { return loopEnd - loopStart; }
};

// Format table lookups; 0 for codes outside the table.
int32_t FormatChannels(int32_t format);
int32_t FormatBytesPerSample(int32_t format);
// Formats that vqalBufferData and DataBlock::Upload take.
bool FormatIsAccepted(int32_t format);
// The format of a (channels, bytes per sample) pair; -1 for none.
int32_t FormatFromLayout(int32_t channels, int32_t bytesPerSample);

class DataBlock {
public:
    void* data = nullptr;  // not owned
    uint64_t capacity = 0;
    uint64_t used = 0;
    std::vector<DataMarker> markers;
    int32_t bufferId = 0;
    int32_t rate = 0;
    int32_t format = -1;

    void MoveFrom(DataBlock& other);
    void* GetData() const { return data; }
    int32_t GetFormat() const { return format; }
    int32_t GetBufferId() const { return bufferId; }
    int32_t GetRate() const { return rate; }
    uint64_t GetUsedBytes() const { return used; }
    uint64_t GetFreeBytes() const { return capacity - used; }
    uint8_t* GetWritePointer() const { return static_cast<uint8_t*>(data) + used; }
    const std::vector<DataMarker>& GetMarkers() const { return markers; }
    void AddMarker(uint64_t frame, uint64_t streamPosition) { markers.push_back({frame, streamPosition}); }
    void Reset()
    {
        used = 0;
        markers.clear();
    }
    void Advance(uint64_t n) { used += n; }
    void SetFormat(int32_t rate, int32_t channels, int32_t bytesPerSample);
    // Uploads the filled part into bufferId, under the context lock; failures
    // raise the codes of vqalBufferData.
    void Upload();
};

void DataBlock_Init(DataBlock* block, void* data, uint64_t capacity, int32_t bufferId);

// Both answer a buffer id, or 0 on any failure (a buffer made on the way is
// deleted again). The buffer references the sample bytes, it does not copy them.
int32_t CreateBufferFromWavImage(const void* image, uint64_t size);
int32_t CreateBufferFromPcm(const void* data, int32_t size, int32_t channels, int32_t bitsPerSample, float rate);
