#pragma once
// Playing sequences: the per-step update of every sequence element of the
// room (head advance, playback mode, evaluation, crossed event keys), the
// evaluation tree that layer drawing reads, and the event queues.
#include <cstdint>

#include "Files/Sequence/SequenceTracks.h"

class CRoom;
struct CLayerSequenceElement;
struct AudioPlayParams;
class AudioBusStruct;
class AudioEffectStruct;
class CInstance;
class CSprite;

enum SequencePlaybackMode : int32_t { PlaybackMode_Once = 0, PlaybackMode_Loop = 1, PlaybackMode_PingPong = 2 };
enum SequenceSpeedType : int32_t { SpeedType_FramesPerSecond = 0, SpeedType_FramesPerGameFrame = 1 };

struct TextEffectSettings {
    bool effectsEnabled = false;
    float thickness = 0.0f;
    uint32_t coreColour = 0xFFFFFFFFu;
    float coreAlpha = 1.0f;
    bool glowEnabled = false;
    float glowStart = 0.0f;
    float glowEnd = 32.0f;
    uint32_t glowColour = 0xFFFFFFFFu;
    float glowAlpha = 1.0f;
    bool outlineEnabled = false;
    float outlineDist = 1.0f;
    uint32_t outlineColour = 0xFF000000u;
    float outlineAlpha = 1.0f;
    bool dropShadowEnabled = false;
    float shadowSoftness = 0.0f;
    float shadowOffsetX = 0.0f, shadowOffsetY = 0.0f;
    uint32_t shadowColour = 0xFF000000u;
    float shadowAlpha = 1.0f;
};

// What one drawable track amounts to at the head: made once per position in
// a track list and reused by every later walk.
class TrackEvalNode : public CSequenceBaseClass {
public:
    TrackEvalNode();
    ~TrackEvalNode() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;

    bool Has(int32_t kind) const { return (setKinds >> kind & 1u) != 0; }

    CSequenceBaseTrack* track = nullptr;
    float matrix[16] = {};
    float evaluatedHead = -1.0f;
    uint8_t overrideBits = 0;
    uint64_t heldKinds = 0;
    uint64_t setKinds = 0;
    float posx = 0.0f, posy = 0.0f;
    float rotation = 0.0f;
    float scalex = 1.0f, scaley = 1.0f;
    float colormultiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // red, green, blue, alpha
    float coloradd[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float xorigin = 0.0f, yorigin = 0.0f;
    float gain = 1.0f;
    float pitch = 1.0f;
    float falloffRef = 100.0f, falloffMax = 10000.0f, falloffFactor = 1.0f;
    float imageindex = 0.0f;
    float imagespeed = 1.0f;
    float imageSpeedTime = 0.0f;
    TextEffectSettings* textEffects;
    // The payload by track kind.
    int32_t spriteIndex = -1;
    int32_t emitterIndex = -1, soundIndex = -1;
    int32_t instanceID = -4;
    int32_t particleSystemID = -1;
    CSequence* sequence = nullptr;
    int32_t sequenceID = -1;
    float frameSizeX = 0.0f, frameSizeY = 0.0f, characterSpacing = 0.0f, lineSpacing = 0.0f,
          paragraphSpacing = 0.0f;
    TrackEvalNode* next = nullptr;
    TrackEvalNode* parent = nullptr;
    TrackEvalNode* firstChild = nullptr;
};

constexpr uint8_t NODE_OVERRIDE_XORIGIN = 0x1;
constexpr uint8_t NODE_OVERRIDE_YORIGIN = 0x2;
constexpr uint8_t NODE_HAS_IMAGE_SPEED = 0x4;
constexpr uint8_t NODE_HAS_IMAGE_INDEX = 0x8;

// The instance's script view ("SequenceInstance").
void CSequenceInstance_InitScriptProperties(CSequenceInstance* instance);
// The node's script view ("SequenceEvalNode").
void TrackEvalNode_InitScriptProperties(TrackEvalNode* node);
// matrix = matrix x T(-origin) x S(scale) x R(rotation) x T(position).
void TrackEvalNode_BuildLocalMatrix(float matrix[16], float posx, float posy, float scalex, float scaley,
                                    float rotation, float xorigin, float yorigin);
void Matrix_SetIdentity(float m[16]);

// The audio calls sequences make, through the guarded audio interface by
// default; tests put a recording stand-in in their place.
struct SequenceAudioCalls {
    int32_t (*emitterCreate)();
    bool (*emitterExists)(int32_t emitter);
    void (*emitterFree)(int32_t emitter);
    void (*emitterSetGain)(int32_t emitter, double gain);
    void (*emitterSetPitch)(int32_t emitter, double pitch);
    void (*emitterSetFalloff)(int32_t emitter, double reference, double maximum, double factor);
    void (*emitterSetPosition)(int32_t emitter, double x, double y, double z);
    AudioBusStruct* (*emitterGetBus)(int32_t emitter);
    void (*emitterSetBus)(int32_t emitter, AudioBusStruct* bus);
    AudioBusStruct* (*mainBus)();
    void (*busClearEmitters)(AudioBusStruct* bus);
    int32_t (*soundPlay)(const AudioPlayParams* params);
    void (*soundStop)(int32_t sound);
    void (*soundPause)(int32_t sound);
    void (*soundResume)(int32_t sound);
    bool (*soundIsPaused)(int32_t sound);
    AudioBusStruct* (*busCreate)();
    AudioEffectStruct* (*effectCreate)(int32_t type);
    AudioEffectStruct* (*busGetEffect)(AudioBusStruct* bus, int32_t slot);
    void (*busSetEffect)(AudioBusStruct* bus, int32_t slot, AudioEffectStruct* effect);
};
SequenceAudioCalls& Sequence_Audio();
void Sequence_ResetAudioCalls();

// ---- Playback.
namespace SequenceManager {
// Every sequence element of the room: update, then the queued messages and moments.
void Step(CRoom* room);
void UpdateElement(CLayerSequenceElement* element, bool drawPass);
// Event methods ("event_create", ...) of one instance, or of every playing
// instance of the room. Types: 0 create, 1 destroy, 12 clean-up, 3 step
// (numbers 0, 1, 2), 7 other (75 async system, 76 broadcast message).
void DispatchSequenceEvent(CSequenceInstance* instance, int32_t type, int32_t number);
void DispatchRoomEvent(CRoom* room, int32_t type, int32_t number);
}  // namespace SequenceManager

// The playback mode applied to a head: clamps (once), wraps (loop) or
// reflects (ping-pong). `finished` is reset first; `wrapped` only ever set.
void Sequence_WrapHeadPosition(const CSequence* sequence, float* head, float* direction, bool* finished,
                               bool* wrapped);
// The wrap of a nested sequence's local time (which also turns ping-pong's
// direction); a length of 0 or less leaves 0.
float Sequence_WrapLocalTime(float x, float length, int32_t mode, float* direction);
// The sprite-frames rule: the image index at head x, -1 outside every keyframe.
float SequenceTrack_GetSpriteFrameAt(CSequenceBaseTrack* track, float x);
bool SequenceTrack_IsVisible(const CSequenceBaseTrack* track);
bool SequenceTrack_IsEnabled(const CSequenceBaseTrack* track);
// A keyframe's length for timing: a stretched one reaches to one frame
// before the next keyframe (or the end); 0 for an index outside the store.
float Keyframe_EffectiveLength(const IKeyframeStore* store, int32_t index, float length);

// ---- Evaluation.
void Sequence_EvaluateTrackList(CLayerSequenceElement* element, CSequence* sequence, CSequenceInstance* instance,
                                TrackEvalNode** slot, VQObjectBase* parentObject, float world[16],
                                CSequenceBaseTrack* parentTrack, CSequenceBaseTrack* firstTrack, float head,
                                float previousHead, float direction, bool force);
void Sequence_SampleParameterTracks(CSequenceBaseTrack* owner, float head, float length, TrackEvalNode* node,
                                    uint64_t holdMask);
void Sequence_EvaluateAudioTrack(CSequence* sequence, CSequenceInstance* instance, TrackEvalNode* node,
                                 const float world[16], CSequenceAudioTrack* track, float head, float previousHead,
                                 float direction);
// Audio-effect parameters of a sub-track (kinds 34 to 45).
void Sequence_SampleAudioEffectTrack(CSequenceAudioEffectTrack* track, float head, float length);
// The frame rule of a sprite whose image is sequence q, at local time x inside
// level sequence `level`; false when q has no sprite-frames track.
bool Sequence_SpriteFrameAtLocalTime(const CSequence* q, const CSequence* level, float x, float* frame);

// ---- Events.
void CSequenceInstance_QueueMessageEvents(CSequenceInstance* instance, CSequence* sequence, int32_t elementId,
                                          double gameSpeed);
void CSequenceInstance_QueueMomentEvents(CSequenceInstance* instance, CSequence* sequence, int32_t elementId,
                                         double gameSpeed);
void Sequence_QueueCrossedEventKeys(CSequence* sequence, int32_t id, double stepsPerSecond, float speedScale,
                                    float direction, float previousHead, float head);
void Sequence_DispatchMessageEvents();
void Sequence_DispatchMomentEvents();
void Sequence_DispatchSpriteMessageEvents();
void Sequence_ClearSpriteMessageQueue();
void Sequence_ClearEventQueues();
int32_t Sequence_QueuedMessageCount();
int32_t Sequence_QueuedMomentCount();

// ---- Instances whose sprite is a sequence (the rest in Sequence_Main.h).
void CInstance_SetSequenceHead(CInstance* instance, float position, bool jump);
