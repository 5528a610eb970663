#pragma once
// Keyframes and keyframe stores. A keyframe covers [frame, frame + length] of
// the timeline and holds one key per channel; a store keeps a track's (or a
// sequence's event) keyframes in strictly ascending frame order and answers
// which keyframe covers a time and which keyframes the head crossed while it
// moved, in once, loop and ping-pong modes.
//
// The queries are shared by every key class (KeyframeBase, IKeyframeStore);
// Keyframe<T> and CKeyFrameStore<T> add the typed access.
#include <cstdint>
#include <vector>

#include "Files/Room/IntHashMap.h"
#include "Files/Sequence/SequenceBase.h"
#include "Files/Sequence/SequenceKeys.h"

// Channel number -> key.
using KeyframeChannelMap = IntHashMapT<int32_t>;

// A new empty channel map (one bucket).
KeyframeChannelMap* KeyframeChannelMap_Create();
// Frees a map that no keyframe took, with its keys when the collector does
// not track objects (else the collector frees them).
void KeyframeChannelMap_Discard(KeyframeChannelMap* map);

class KeyframeBase : public CSequenceBaseClass {
public:
    KeyframeBase();
    ~KeyframeBase() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void RefreshChangeStamp() override;

    CTrackKeyBase* GetKey(int32_t channel) const { return channels->GetAs<CTrackKeyBase>(channel); }
    // The first key in the map's slot order, or null.
    CTrackKeyBase* FirstKey() const;
    // Takes the map (the keyframe's own empty one is freed).
    void TakeChannels(KeyframeChannelMap* map);

    float frame = 0.0f;
    float length = 0.0f;
    bool stretch = false;
    bool disabled = false;
    KeyframeChannelMap* channels;

protected:
    // Real and audio-effect keyframes follow the table curves of their keys
    // rather than the keys themselves.
    bool m_followTableCurves = false;
};

template <typename T>
class Keyframe : public KeyframeBase {
public:
    Keyframe()
    {
        m_followTableCurves = T::Kind == KeyKind_Real || T::Kind == KeyKind_AudioEffect;
    }
    T* Key(int32_t channel) const { return static_cast<T*>(GetKey(channel)); }
};

class IKeyframeStore : public CSequenceBaseClass {
public:
    explicit IKeyframeStore(int32_t keyKind);
    ~IKeyframeStore() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void RefreshChangeStamp() override;

    virtual int32_t GetKeyframeCount() const { return int32_t(keyframeList.size()); }
    // The keyframes the head touched moving from `from` to `to`: up to two
    // runs (first[i] to last[i], visited in that order); an absent run is -1.
    virtual bool GetKeyframesInRange(int32_t mode, float inverseStep, float length, float from, float to,
                                     float direction, int32_t first[2], int32_t last[2], bool includeEnds,
                                     bool wrapped) const;

    // The keyframe covering t (the last one also when it ends exactly on the
    // end time), or -1.
    int32_t FindKeyframeAtTime(float t, float endTime) const;
    bool FindKeyframeSpan(float a, float b, int32_t& first, int32_t& last, float direction, bool includeEdge,
                          float edge) const;
    // Inserts a made keyframe in frame order; false (nothing changes, the
    // keyframe stays the caller's) when one has the same frame.
    bool Insert(KeyframeBase* keyframe);

    KeyframeBase* At(int32_t i) const { return keyframeList[size_t(i)]; }
    int32_t KeyKind() const { return m_keyKind; }

    std::vector<KeyframeBase*> keyframeList;

private:
    float EffectiveEnd(size_t i) const;
    bool Covers(size_t i, float t) const;
    int32_t m_keyKind;
};

template <typename T>
class CKeyFrameStore : public IKeyframeStore {
public:
    CKeyFrameStore() : IKeyframeStore(T::Kind) {}
    // A new keyframe taking `channels` in frame order; false, with the map
    // left to the caller, when a keyframe has that frame already.
    bool AddKeyframe(float frame, float length, bool stretch, bool disabled, KeyframeChannelMap* channels)
    {
        for (const KeyframeBase* k : keyframeList)
            if (k->frame == frame) return false;
        auto* keyframe = new Keyframe<T>();
        keyframe->frame = frame;
        keyframe->length = length;
        keyframe->stretch = stretch;
        keyframe->disabled = disabled;
        keyframe->TakeChannels(channels);
        Insert(keyframe);
        return true;
    }
    Keyframe<T>* KeyframeAt(int32_t i) const { return static_cast<Keyframe<T>*>(At(i)); }
};
