#pragma once
// Entry points of the audio core. They take int32 ids (0 names nothing) and
// property codes; failures only set the last error, which callers read with
// vqalGetError after each step.
#include <cstdint>

class AudioContext;
struct ALCdevice_struct;
class BufferQueue;

// ---- codes -----------------------------------------------------------------

// Errors.
constexpr uint32_t VQAL_NO_ERROR = 0;
constexpr uint32_t VQAL_INVALID_NAME = 0xA001;
constexpr uint32_t VQAL_INVALID_ENUM = 0xA002;
constexpr uint32_t VQAL_INVALID_VALUE = 0xA003;
constexpr uint32_t VQAL_INVALID_OPERATION = 0xA004;
constexpr uint32_t VQAL_OUT_OF_MEMORY = 0xA005;

// Source properties.
constexpr int32_t VQAL_SOURCE_RELATIVE = 0x202;
constexpr int32_t VQAL_CONE_INNER_ANGLE = 0x1001;
constexpr int32_t VQAL_CONE_OUTER_ANGLE = 0x1002;
constexpr int32_t VQAL_PITCH = 0x1003;
constexpr int32_t VQAL_POSITION = 0x1004;
constexpr int32_t VQAL_DIRECTION = 0x1005;
constexpr int32_t VQAL_VELOCITY = 0x1006;
constexpr int32_t VQAL_LOOPING = 0x1007;
constexpr int32_t VQAL_BUFFER = 0x1009;
constexpr int32_t VQAL_GAIN = 0x100A;
constexpr int32_t VQAL_MIN_GAIN = 0x100D;
constexpr int32_t VQAL_MAX_GAIN = 0x100E;
constexpr int32_t VQAL_ORIENTATION = 0x100F;
constexpr int32_t VQAL_SOURCE_STATE = 0x1010;
constexpr int32_t VQAL_BUFFERS_QUEUED = 0x1015;
constexpr int32_t VQAL_BUFFERS_PROCESSED = 0x1016;
constexpr int32_t VQAL_LOOP_START = 0x1018;
constexpr int32_t VQAL_LOOP_END = 0x1019;
constexpr int32_t VQAL_PENDING_STATE = 0x101C;
constexpr int32_t VQAL_REFERENCE_DISTANCE = 0x1020;
constexpr int32_t VQAL_ROLLOFF_FACTOR = 0x1021;
constexpr int32_t VQAL_CONE_OUTER_GAIN = 0x1022;
constexpr int32_t VQAL_MAX_DISTANCE = 0x1023;
constexpr int32_t VQAL_SEC_OFFSET = 0x1024;
constexpr int32_t VQAL_SAMPLE_OFFSET = 0x1025;
constexpr int32_t VQAL_BYTE_OFFSET = 0x1026;
constexpr int32_t VQAL_SOURCE_TYPE = 0x1027;
constexpr int32_t VQAL_BUS = 0x102A;
constexpr int32_t VQAL_BUFFER_QUEUE = 0x102B;
constexpr int32_t VQAL_SYNC_MASTER = 0x102C;
constexpr int32_t VQAL_NOTIFY_BUFFERS = 0x102D;
constexpr int32_t VQAL_DOPPLER_FACTOR = 0xC000;
constexpr int32_t VQAL_DISTANCE_MODEL = 0xD000;
constexpr int32_t VQAL_NON_POSITIONAL = 0xE000;

// Source types.
constexpr int32_t VQAL_STATIC = 0x1028;
constexpr int32_t VQAL_STREAMING = 0x1029;
constexpr int32_t VQAL_UNDETERMINED = 0x1030;

// Source states.
constexpr int32_t VQAL_INITIAL = 0x1011;
constexpr int32_t VQAL_PLAYING = 0x1012;
constexpr int32_t VQAL_PAUSED = 0x1013;
constexpr int32_t VQAL_STOPPED = 0x1014;
constexpr int32_t VQAL_PENDING = 0x101A;
constexpr int32_t VQAL_STOPPING = 0x101B;

// Distance models.
constexpr int32_t VQAL_INVERSE_DISTANCE = 0xD001;
constexpr int32_t VQAL_EXPONENT_DISTANCE_CLAMPED = 0xD008;

// Sample formats.
constexpr int32_t VQAL_FORMAT_MONO8 = 0x1100;
constexpr int32_t VQAL_FORMAT_MONO16 = 0x1101;
constexpr int32_t VQAL_FORMAT_STEREO8 = 0x1102;
constexpr int32_t VQAL_FORMAT_STEREO16 = 0x1103;
constexpr int32_t VQAL_FORMAT_QUAD8 = 0x1204;
constexpr int32_t VQAL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr int32_t VQAL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr int32_t VQAL_FORMAT_MONO_DOUBLE = 0x10012;
constexpr int32_t VQAL_FORMAT_STEREO_DOUBLE = 0x10013;

// ---- context and errors ----------------------------------------------------

AudioContext* vqalCreateContext(ALCdevice_struct* device);
bool vqalSetCurrentContext(AudioContext* context);
AudioContext* vqalGetCurrentContext();
void vqalDestroyContext(AudioContext* context);

uint32_t vqalGetError();
const char* vqalGetErrorName(uint32_t code);
void vqalDistanceModel(int32_t model);

// ---- sources ---------------------------------------------------------------

void vqalGenSources(int32_t n, int32_t* ids);
void vqalDeleteSources(int32_t n, const int32_t* ids);
void vqalSourcef(int32_t id, int32_t code, float value);
void vqalSourcei(int32_t id, int32_t code, int32_t value);
void vqalSource3f(int32_t id, int32_t code, float x, float y, float z);
void vqalSourcePointer(int32_t id, int32_t code, void* pointer);
void vqalSourceListenerMask(int32_t id, uint32_t mask);
void vqalSourceLoopPoint(int32_t id, int32_t code, double seconds);
void vqalGetSourcef(int32_t id, int32_t code, float* out);
void vqalGetSourcei(int32_t id, int32_t code, int32_t* out);

// ---- playback states and queueing ------------------------------------------

void vqalSourcePlay(int32_t id);
void vqalSourcePlayv(int32_t n, const int32_t* ids);
void vqalSourcePause(int32_t id);
void vqalSourcePausev(int32_t n, const int32_t* ids);
void vqalSourceStop(int32_t id);
void vqalSourceStopv(int32_t n, const int32_t* ids);
void vqalSourceFadeStop(int32_t id, bool* stoppedNow);
void vqalSourceFadeStopv(int32_t n, const int32_t* ids, bool* stoppedNow);
void vqalSourceRebuffer(int32_t id);
void vqalSourceQueueBuffers(int32_t id, int32_t n, const int32_t* bufferIds);

// ---- buffers ---------------------------------------------------------------

void vqalGenBuffers(int32_t n, int32_t* ids);
void vqalDeleteBuffers(int32_t n, const int32_t* ids);
bool vqalIsBuffer(int32_t id);
void vqalBufferData(int32_t id, int32_t format, const void* data, int32_t size, int32_t rate);
void vqalBufferOwnData(int32_t id);
void vqalBufferSetName(int32_t id, const char* name);
