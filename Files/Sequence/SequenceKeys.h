#pragma once
// Track keys: the value one keyframe gives to one channel of a track. Keys
// are small collected objects filed under their channel in a keyframe's
// channel map; the key kind numbers reuse the track kinds, plus 15 (message
// events) and 16 (moments).
#include <cstdint>

#include "Files/Sequence/SequenceBase.h"

class CAnimCurve;

enum SequenceKeyKind : int32_t {
    KeyKind_Graphic = 1,
    KeyKind_Audio = 2,
    KeyKind_Real = 3,
    KeyKind_Colour = 4,
    KeyKind_Bool = 5,
    KeyKind_String = 6,
    KeyKind_Sequence = 7,
    KeyKind_SpriteFrames = 13,
    KeyKind_Instance = 14,
    KeyKind_Message = 15,
    KeyKind_Moment = 16,
    KeyKind_Text = 17,
    KeyKind_Particle = 18,
    KeyKind_AudioEffect = 19,
};

class CTrackKeyBase : public CSequenceBaseClass {
public:
    explicit CTrackKeyBase(const char* viewName = "SequenceKeyframeData");
    // Builds the key's script view (its struct name; properties come with the
    // keyframe views).
    virtual void InitScriptProperties();

    int32_t channel = -1;

protected:
    const char* m_viewName;
};

// The real, colour and audio-effect keys: a value and an optional curve, an
// entry of the curve table or one embedded in the key.
class CCurveTrackKey : public CTrackKeyBase {
public:
    using CTrackKeyBase::CTrackKeyBase;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    // The embedded curve when flagged and set, else the table entry, else null.
    CAnimCurve* GetCurve() const;
    bool HasCurve() const { return curve != -1 || (embedded != 0 && embeddedCurve != nullptr); }

    int32_t embedded = 0;
    int32_t curve = -1;
    CAnimCurve* embeddedCurve = nullptr;
};

class CGraphicTrackKey : public CTrackKeyBase {
public:
    CGraphicTrackKey() : CTrackKeyBase("SequenceGraphicKeyframeData") {}
    static constexpr int32_t Kind = KeyKind_Graphic;
    int32_t spriteIndex = -1;
};

class CAudioTrackKey : public CTrackKeyBase {
public:
    CAudioTrackKey() : CTrackKeyBase("SequenceAudioKeyframeData") {}
    static constexpr int32_t Kind = KeyKind_Audio;
    int32_t soundIndex = -1;
    int32_t emitterIndex = -1;
    int32_t playbackMode = 0;
};

class CRealTrackKey : public CCurveTrackKey {
public:
    CRealTrackKey() : CCurveTrackKey("SequenceRealKeyframeData") {}
    static constexpr int32_t Kind = KeyKind_Real;
    float value = 0.0f;
};

class CColorTrackKey : public CCurveTrackKey {
public:
    CColorTrackKey() : CCurveTrackKey("SequenceColourKeyframeData") {}
    static constexpr int32_t Kind = KeyKind_Colour;
    uint32_t colour = 0xFFFFFFFFu;
};

class CAudioEffectTrackKey : public CCurveTrackKey {
public:
    CAudioEffectTrackKey() : CCurveTrackKey("SequenceAudioEffectKeyframeData") {}
    static constexpr int32_t Kind = KeyKind_AudioEffect;
    float value = 0.0f;
};

class CBoolTrackKey : public CTrackKeyBase {
public:
    CBoolTrackKey() : CTrackKeyBase("SequenceBoolKeyframeData") {}
    static constexpr int32_t Kind = KeyKind_Bool;
    bool value = false;
};

class CStringTrackKey : public CTrackKeyBase {
public:
    CStringTrackKey() : CTrackKeyBase("SequenceStringKeyframeData") {}
    ~CStringTrackKey() override { Sequence_FreeText(value); }
    static constexpr int32_t Kind = KeyKind_String;
    char* value = nullptr;
};

class CSequenceTrackKey : public CTrackKeyBase {
public:
    CSequenceTrackKey() : CTrackKeyBase("SequenceSequenceKeyframeData") {}
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    static constexpr int32_t Kind = KeyKind_Sequence;
    int32_t sequence = -1;
};

class CSpriteFramesTrackKey : public CTrackKeyBase {
public:
    CSpriteFramesTrackKey() : CTrackKeyBase("SequenceSpriteFramesKeyframeData") {}
    static constexpr int32_t Kind = KeyKind_SpriteFrames;
    int32_t imageIndex = 0;
};

class CInstanceTrackKey : public CTrackKeyBase {
public:
    CInstanceTrackKey() : CTrackKeyBase("SequenceInstanceKeyframeData") {}
    static constexpr int32_t Kind = KeyKind_Instance;
    int32_t objectIndex = -1;
};

class CMessageEventKey : public CTrackKeyBase {
public:
    CMessageEventKey() : CTrackKeyBase("SequenceMessageEventKeyframeData") {}
    ~CMessageEventKey() override;
    static constexpr int32_t Kind = KeyKind_Message;
    // Takes `count` owned texts (entries may be null).
    void SetEvents(char** texts, int32_t count);
    int32_t eventCount = 0;
    char** events = nullptr;
};

class CMomentEventKey : public CTrackKeyBase {
public:
    // Also the struct property "event", -1 until preparation binds a method.
    CMomentEventKey();
    ~CMomentEventKey() override { Sequence_FreeText(event); }
    static constexpr int32_t Kind = KeyKind_Moment;
    char* event = nullptr;  // the script function's name until preparation
};

class CTextTrackKey : public CTrackKeyBase {
public:
    CTextTrackKey() : CTrackKeyBase("SequenceTextKeyframeData") {}
    ~CTextTrackKey() override { Sequence_FreeText(text); }
    static constexpr int32_t Kind = KeyKind_Text;
    char* text = nullptr;
    bool wrap = false;
    uint32_t alignment = 0;  // horizontal in bits 0-7, vertical in bits 8-15
    int32_t fontIndex = -1;
};

class CParticleTrackKey : public CTrackKeyBase {
public:
    CParticleTrackKey() : CTrackKeyBase("SequenceParticleKeyframeData") {}
    static constexpr int32_t Kind = KeyKind_Particle;
    int32_t particleSystemIndex = -1;
};
