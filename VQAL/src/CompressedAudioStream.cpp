#include "VQAL/src/CompressedAudioStream.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "VQAL/src/VQALOps.h"
#include "VQAL/src/VQOpenAL/BufferObject.h"

namespace {

// 16-bit signed little-endian samples.
constexpr int kBytesPerSample = 2;

// The file operations as decoder callbacks (the handle is the data source).
size_t FileRead(void* destination, size_t size, size_t count, void* handle)
{
    return VQAL_FileOps().read(destination, size, count, handle);
}
int FileSeek(void* handle, ogg_int64_t offset, int whence) { return VQAL_FileOps().seek(handle, offset, whence); }
int FileClose(void* handle) { return VQAL_FileOps().close(handle); }
long FileTell(void* handle) { return VQAL_FileOps().tell(handle); }

const ov_callbacks kFileCallbacks{FileRead, FileSeek, FileClose, FileTell};
const ov_callbacks kMemoryCallbacks{VorbisMemoryRead, VorbisMemorySeek, VorbisMemoryClose, VorbisMemoryTell};

}  // namespace

const char* VorbisErrorText(int code)
{
    switch (code) {
    case OV_FALSE: return "The call returned a 'false' status.\n";
    case OV_EOF: return "Reached end of file.\n";
    case OV_HOLE:
        return "There was an interruption in the data (one of: garbage between pages, loss of sync followed by "
               "recapture, or a corrupt page)\n";
    case OV_EREAD: return "A read from media returned an error.\n";
    case OV_EFAULT: return "Internal logic fault; indicates a bug or heap/stack corruption.\n";
    case OV_EIMPL: return "The bitstream makes use of a feature not implemented in this library version.\n";
    case OV_EINVAL: return "Invalid argument value.\n";
    case OV_ENOTVORBIS: return "Bitstream/page/packet is not Vorbis data.\n";
    case OV_EBADHEADER: return "Invalid Vorbis bitstream header.\n";
    case OV_EVERSION: return "Vorbis version mismatch.\n";
    case OV_ENOTAUDIO: return "Packet data submitted to vorbis_synthesis is not audio data.\n";
    case OV_EBADPACKET: return "Invalid packet submitted to vorbis_synthesis.\n";
    case OV_EBADLINK:
        return "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.\n";
    case OV_ENOSEEK: return "Bitstream is not seekable.\n";
    default: return "Unknown error code.\n";
    }
}

// ---- memory callbacks ------------------------------------------------------

size_t VorbisMemoryRead(void* destination, size_t size, size_t count, void* data)
{
    auto* stream = static_cast<VorbisMemoryStream*>(data);
    int64_t left = stream->GetByteLength() - stream->cursor;
    if (left <= 0 || size == 0 || count == 0) return 0;
    uint64_t wanted = static_cast<uint64_t>(size) * count;
    if (count != 0 && wanted / count != size) wanted = UINT64_MAX;
    uint64_t n = std::min<uint64_t>(wanted, static_cast<uint64_t>(left));
    std::memcpy(destination, static_cast<const uint8_t*>(stream->source) + stream->cursor, n);
    stream->cursor += static_cast<int64_t>(n);
    return n;
}

int VorbisMemorySeek(void* data, ogg_int64_t offset, int whence)
{
    auto* stream = static_cast<VorbisMemoryStream*>(data);
    int64_t length = stream->GetByteLength();
    int64_t base;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = stream->cursor; break;
    case SEEK_END: base = length; break;
    default: return -1;
    }
    int64_t target;
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? -1 : length + 1;
    if (target > length) {
        stream->cursor = length;
        return -1;
    }
    if (target < 0) {
        stream->cursor = 0;
        return -1;
    }
    stream->cursor = target;
    return 0;
}

int VorbisMemoryClose(void*) { return 0; }

long VorbisMemoryTell(void* data) { return static_cast<long>(static_cast<VorbisMemoryStream*>(data)->cursor); }

// ---- the common stream -----------------------------------------------------

bool CompressedAudioStream::IsOpen() const
{
    int32_t state = GetState();
    return state == kOpen || state == kAtEnd;
}

int64_t CompressedAudioStream::FramesOf(double seconds) const
{
    double frames = std::trunc(static_cast<double>(info.sampleRate) * seconds);
    if (std::isnan(frames)) return 0;
    if (frames >= 9.2233720368547758e18) return INT64_MAX;
    if (frames <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<int64_t>(frames);
}

void CompressedAudioStream::Recheck()
{
    if (GetState() != kAtEnd) return;
    if (position < decodedLength || (loop && InLoopRegion())) SetState(kOpen);
}

void CompressedAudioStream::SetLoop(bool on)
{
    loop = on;
    Recheck();
}

void CompressedAudioStream::SetLoopStart(double seconds)
{
    int64_t s = FramesOf(seconds);
    if (s >= decodedLength)
        s = std::max<int64_t>(decodedLength - 1, 0);
    else if (s < 0)
        s = 0;
    else if (s >= loopEnd)
        s = std::max<int64_t>(loopEnd - 1, 0);
    loopStart = s;
    Recheck();
}

void CompressedAudioStream::SetLoopEnd(double seconds)
{
    int64_t e = FramesOf(seconds);
    if (e == 0 || e > decodedLength)
        e = decodedLength;
    else if (e < 0)
        e = 1;
    else if (e <= loopStart)
        e = std::min(decodedLength, loopStart + 1);
    loopEnd = e;
    Recheck();
}

// ---- Vorbis streams --------------------------------------------------------

VorbisStream::~VorbisStream() { ReleaseDecoder(); }

void VorbisStream::ReleaseDecoder()
{
    // ov_clear also closes the data source (a file stream's file).
    if (IsOpen()) ov_clear(&m_decoder);
}

void VorbisStream::Close()
{
    ReleaseDecoder();
    SetState(kClosed);
}

void VorbisStream::Fail(const std::string& text)
{
    ReleaseDecoder();
    errorText = text;
    SetState(kFailed);
}

namespace {

// The info read; answers the text of its first failure, or null.
const char* ReadInfoFailure(OggVorbis_File* decoder, CompressedStreamInfo* info, CompressedAudioStream* stream)
{
    vorbis_info* vi = ov_info(decoder, -1);
    if (!vi) return "Failed to retrieve vorbis info\n";
    info->sampleRate = static_cast<int32_t>(vi->rate);
    if (info->sampleRate <= 0) return "Sample rate was invalid\n";
    info->channels = vi->channels;
    if (info->channels <= 0) return "Number of channels was invalid\n";
    ogg_int64_t raw = ov_raw_total(decoder, -1);
    if (raw == OV_EINVAL) return "Failed to read the length of the encoded stream\n";
    if (raw <= 0) return "Encoded stream contained no data\n";
    ogg_int64_t pcm = ov_pcm_total(decoder, -1);
    if (pcm == OV_EINVAL) return "Failed to read the length of the decoded stream\n";
    if (pcm <= 0) return "Decoded stream contained no data\n";
    info->duration = static_cast<double>(pcm) / info->sampleRate;
    if (stream) {
        stream->encodedLength = raw;
        stream->decodedLength = pcm;
        stream->loopEnd = pcm;
    }
    return nullptr;
}

}  // namespace

bool VorbisStream::ReadInfo(OggVorbis_File* decoder, CompressedStreamInfo* info, VorbisStream* stream)
{
    const char* failure = ReadInfoFailure(decoder, info, stream);
    if (!failure) return true;
    if (stream)
        stream->Fail(failure);
    else
        VQAL_Log(2, "%s", failure);
    return false;
}

void VorbisStream::FinishOpen()
{
    // Everything the state guards is written before the state says open.
    const char* failure = ReadInfoFailure(&m_decoder, &info, this);
    if (failure) {
        ov_clear(&m_decoder);
        errorText = failure;
        SetState(kFailed);
        return;
    }
    SetState(kOpen);
}

void VorbisStream::Decode(DataBlock* block)
{
    if (GetState() != kOpen) return;
    block->SetFormat(info.sampleRate, info.channels, kBytesPerSample);
    const uint64_t frameBytes = static_cast<uint64_t>(info.channels) * kBytesPerSample;
    block->AddMarker(block->GetUsedBytes() / frameBytes, static_cast<uint64_t>(position));
    for (;;) {
        uint64_t space = block->GetFreeBytes();
        if (space == 0) return;
        if (loop && InLoopRegion())
            space = std::min<uint64_t>(space / frameBytes, static_cast<uint64_t>(loopEnd - position)) * frameBytes;
        // ov_read takes an int; a larger block is filled over several reads.
        int length = static_cast<int>(std::min<uint64_t>(space, INT_MAX / 2));
        int section = 0;
        long n = ov_read(&m_decoder, reinterpret_cast<char*>(block->GetWritePointer()), length, 0, kBytesPerSample, 1,
                         &section);
        if (n == 0) {
            SetState(kAtEnd);
            return;
        }
        if (n < 0) {
            Fail(VorbisErrorText(static_cast<int>(n)));
            return;
        }
        int64_t before = position;
        int64_t end = loopEnd;
        block->Advance(static_cast<uint64_t>(n));
        position = ov_pcm_tell(&m_decoder);
        if (loop && before < end && position >= loopEnd) {
            int result = ov_pcm_seek(&m_decoder, loopStart);
            if (result != 0) {
                Fail(VorbisErrorText(result));
                return;
            }
            position = ov_pcm_tell(&m_decoder);
            block->AddMarker(block->GetUsedBytes() / frameBytes, static_cast<uint64_t>(position));
        }
    }
}

void VorbisStream::Seek(double seconds)
{
    if (!IsOpen()) return;
    int64_t target = FramesOf(seconds);
    if (target == position) return;
    int result = ov_pcm_seek(&m_decoder, target);
    if (result != 0) {
        Fail(VorbisErrorText(result));
        return;
    }
    position = ov_pcm_tell(&m_decoder);
    Recheck();
}

VorbisMemoryStream::VorbisMemoryStream(const void* bytes, uint32_t length) : m_byteLength(length)
{
    source = bytes;
    encodedLength = length;
}

void VorbisMemoryStream::Open()
{
    SetState(kOpening);
    cursor = 0;
    int result = ov_open_callbacks(this, &m_decoder, nullptr, 0, kMemoryCallbacks);
    if (result != 0) {
        Fail(VorbisErrorText(result));
        return;
    }
    FinishOpen();
}

VorbisFileStream::VorbisFileStream(const char* filePath) : path(filePath ? filePath : "") {}

void VorbisFileStream::Open()
{
    SetState(kOpening);
    VQAL_FileOps().open(path.c_str(), this, &VorbisFileStream::OnOpened, &VorbisFileStream::OnFailed);
}

int VorbisFileStream::OnOpened(void* handle, void* userData)
{
    auto* stream = static_cast<VorbisFileStream*>(userData);
    int result = ov_open_callbacks(handle, &stream->m_decoder, nullptr, 0, kFileCallbacks);
    if (result != 0) {
        // A refused open leaves the file with us.
        VQAL_FileOps().close(handle);
        stream->Fail(VorbisErrorText(result));
        return 0;
    }
    stream->source = handle;
    stream->FinishOpen();
    return 0;
}

int VorbisFileStream::OnFailed(void* userData)
{
    static_cast<VorbisFileStream*>(userData)->Fail("Failed to open file stream");
    return 0;
}

// ---- whole-sound decode and probes -----------------------------------------

DataBlock* DecodeWholeMemoryStream(const void* bytes, uint32_t length)
{
    VorbisMemoryStream stream(bytes, length);
    stream.Open();
    if (!stream.IsOpen()) {
        VQAL_Log(2, "%s", stream.errorText.c_str());
        return nullptr;
    }
    // A damaged header can promise any length: the size must fit what a buffer
    // can hold (int32 bytes) before anything is allocated.
    uint64_t size = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(stream.info.channels), static_cast<uint64_t>(stream.decodedLength),
                               &size) ||
        __builtin_mul_overflow(size, static_cast<uint64_t>(kBytesPerSample), &size) || size > INT32_MAX) {
        VQAL_Log(2, "Error: Decoded memory stream is too large (%d channels, %lld frames)\n", stream.info.channels,
                 static_cast<long long>(stream.decodedLength));
        stream.Close();
        return nullptr;
    }
    void* data = VQAL_Allocate(size);
    if (!data) {
        VQAL_Log(2, "Error: Failed to allocate %llu bytes for a decoded memory stream\n",
                 static_cast<unsigned long long>(size));
        stream.Close();
        return nullptr;
    }
    auto block = std::make_unique<DataBlock>();
    DataBlock_Init(block.get(), data, size, -1);
    stream.Decode(block.get());
    if (stream.GetState() == CompressedAudioStream::kFailed) {
        VQAL_Log(2, "%s", stream.errorText.c_str());
        VQAL_Free(data);
        return nullptr;
    }
    if (block->GetFreeBytes() > 0 || stream.position != stream.decodedLength)
        VQAL_Log(3, "Warning: Memory stream did not finish where expected\n");
    stream.Close();
    return block.release();
}

void ReadMemoryStreamInfo(const void* bytes, uint32_t length, CompressedStreamInfo* out)
{
    VorbisMemoryStream stream(bytes, length);
    stream.Open();
    if (stream.IsOpen()) {
        if (out) *out = stream.info;
        stream.Close();
    } else {
        VQAL_Log(2, "%s", stream.errorText.c_str());
    }
}

namespace {

int ProbeOpened(void* handle, void* userData)
{
    OggVorbis_File decoder{};
    int result = ov_open_callbacks(handle, &decoder, nullptr, 0, kFileCallbacks);
    if (result != 0) {
        VQAL_FileOps().close(handle);
        VQAL_Log(2, "Error: Failed to open file stream: %s", VorbisErrorText(result));
        return 0;
    }
    CompressedStreamInfo scratch;
    auto* out = static_cast<CompressedStreamInfo*>(userData);
    VorbisStream::ReadInfo(&decoder, out ? out : &scratch, nullptr);
    ov_clear(&decoder);
    return 0;
}

int ProbeFailed(void*)
{
    VQAL_Log(2, "Error: Failed to open file stream\n");
    return 0;
}

}  // namespace

void ReadFileStreamInfo(const char* path, CompressedStreamInfo* out)
{
    VQAL_FileOps().open(path, out, ProbeOpened, ProbeFailed);
}
