#pragma once
// Per-instance skeleton animation state as instances use it, and the glue
// the skeleton built-ins call.
//
// Least form until skeletal animation is built: no sprite is of the skeleton
// kind, so no instance ever holds an animation and these are never reached
// with one; the glue answers every call as for "no skeleton". Tests put a
// glue of their own in place with SkeletonGlue_Set.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/ObjectBase.h"

class CInstance;
class CSprite;

inline void SkeletonAnimation_Free(void* /*animation*/) {}
// A new copy of an animation state, or null.
inline void* SkeletonAnimation_Clone(const void* /*animation*/) { return nullptr; }
// The animation for a sprite of the skeleton kind, made on first request;
// null for every other sprite.
inline void* SkeletonAnimation_InitForSprite(int /*spriteIndex*/) { return nullptr; }

// A skin made at run time, held by scripts and by the animations using it.
// The collector's frees delete the wrapper (the skin itself is the glue's).
class CSkeletonSkin : public VQSelfDeletingObject {
public:
    explicit CSkeletonSkin(void* skin) : VQSelfDeletingObject(0, OBJECT_DEFAULT_SLOT_KIND), m_skin(skin)
    {
        Register();
        m_kind = OBJECT_KIND_SKELETON_SKIN;
    }
    void* m_skin;
};

// One slot of a skeleton as the slot lists give it.
struct SkeletonSlotInfo {
    std::string name;
    std::string bone;        // "(none)" when the slot has no bone
    std::string attachment;  // "(none)" when the slot shows nothing
};

// One bounding box of the current pose: its name and polygon (x, y pairs).
struct SkeletonBoundingBox {
    std::string name;
    std::vector<float> points;
};

// The pose and look a skeleton draw asks for.
struct SkeletonDrawArgs {
    const char* animation;
    const char* skin;
    float frameOrTime;
    float x, y, xscale, yscale, angle;
    uint32_t colour;
    float alpha;
};

// The skeleton glue: every call takes the animation state an instance holds
// (or the sprite whose skeleton data is meant).
class SkeletonGlue {
public:
    virtual ~SkeletonGlue() = default;

    // ---- Tracks and animations.
    virtual void UpdateFromInstance(void* /*animation*/, CInstance* /*instance*/) {}
    // The current frame of a track (time x trunc(game speed)); 0 when missing.
    virtual float GetTrackFrame(void* /*animation*/, int32_t /*track*/) { return 0.0f; }
    virtual void SetTrackFrame(void* /*animation*/, int32_t /*track*/, int32_t /*frame*/) {}
    // The duration in seconds of the animation on a track, 0 when missing.
    virtual float GetTrackDuration(void* /*animation*/, int32_t /*track*/) { return 0.0f; }
    // The animation's name on a track, "" when the track is empty.
    virtual std::string GetTrackAnimationName(void* /*animation*/, int32_t /*track*/) { return ""; }
    // True when the new animation has a non-zero duration.
    virtual bool SetAnimation(void* /*animation*/, const char* /*name*/, bool /*loop*/, CInstance* /*instance*/)
    {
        return false;
    }
    virtual bool SetTrackAnimation(void* /*animation*/, const char* /*name*/, int32_t /*track*/, bool /*loop*/,
                                   CInstance* /*instance*/)
    {
        return false;
    }
    virtual void ClearTrack(void* /*animation*/, int32_t /*track*/, bool /*reset*/, float /*duration*/) {}
    virtual void SetMix(void* /*animation*/, const char* /*from*/, const char* /*to*/, float /*duration*/) {}
    virtual bool IsTrackFinished(void* /*animation*/, int32_t /*track*/) { return false; }
    virtual bool IsTrackLooping(void* /*animation*/, int32_t /*track*/) { return false; }
    // Seconds; 0 (after the glue's warning) when missing.
    virtual float GetAnimationDuration(void* /*animation*/, const char* /*name*/) { return 0.0f; }
    // The frames of the events of that name; empty (after a warning) when none.
    virtual std::vector<float> GetEventFrames(void* /*animation*/, const char* /*animationName*/,
                                              const char* /*eventName*/)
    {
        return {};
    }

    // ---- What a skeleton sprite holds.
    virtual std::vector<std::string> ListAnimations(const CSprite* /*sprite*/) { return {}; }
    virtual std::vector<std::string> ListSkins(const CSprite* /*sprite*/) { return {}; }
    virtual std::vector<std::string> ListBones(const CSprite* /*sprite*/) { return {}; }
    virtual std::vector<std::string> ListSlots(const CSprite* /*sprite*/) { return {}; }
    virtual std::vector<SkeletonSlotInfo> ListSlotData(const CSprite* /*sprite*/) { return {}; }
    virtual std::vector<SkeletonSlotInfo> ListSlotDataInstance(void* /*animation*/) { return {}; }

    // ---- Skins.
    virtual std::string GetSkinName(void* /*animation*/) { return ""; }
    virtual void SetSkinByName(void* /*animation*/, const char* /*name*/) {}
    virtual void SetSkinObject(void* /*animation*/, CSkeletonSkin* /*skin*/) {}
    // A new skin holding every named skin, or null.
    virtual CSkeletonSkin* CreateSkin(void* /*animation*/, const char* /*name*/,
                                      const std::vector<std::string>& /*skins*/)
    {
        return nullptr;
    }

    // ---- Attachments.
    virtual std::string GetSlotAttachment(void* /*animation*/, const char* /*slot*/) { return ""; }
    // Null clears the slot.
    virtual void SetSlotAttachment(void* /*animation*/, const char* /*slot*/, const char* /*name*/) {}
    virtual bool FindAttachment(void* /*animation*/, const char* /*name*/) { return false; }
    virtual void CreateSpriteAttachment(void* /*animation*/, const char* /*name*/, CSprite* /*sprite*/,
                                        int32_t /*frame*/, float /*xorigin*/, float /*yorigin*/, float /*xscale*/,
                                        float /*yscale*/, float /*angle*/, uint32_t /*colour*/, float /*alpha*/,
                                        bool /*replace*/)
    {
    }
    virtual bool DestroyAttachment(void* /*animation*/, const char* /*name*/) { return false; }

    // ---- Bones (into and out of ds_maps by index); false when the bone or map is missing.
    virtual bool GetBoneData(void* /*animation*/, const char* /*bone*/, int32_t /*map*/) { return false; }
    virtual bool SetBoneData(void* /*animation*/, const char* /*bone*/, int32_t /*map*/) { return false; }
    virtual bool GetBoneState(void* /*animation*/, const char* /*bone*/, int32_t /*map*/) { return false; }
    virtual bool SetBoneState(void* /*animation*/, const char* /*bone*/, int32_t /*map*/) { return false; }

    // ---- Slots. The colour word carries alpha 0xFF; -1 for a missing slot.
    virtual int64_t GetSlotColour(void* /*animation*/, const char* /*slot*/) { return -1; }
    virtual float GetSlotAlpha(void* /*animation*/, const char* /*slot*/) { return 1.0f; }
    virtual void SetSlotColour(void* /*animation*/, const char* /*slot*/, uint32_t /*colour*/) {}
    virtual void SetSlotAlpha(void* /*animation*/, const char* /*slot*/, float /*alpha*/) {}
    // The names of the slots under the point.
    virtual std::vector<std::string> FindSlotsAtPoint(CInstance* /*instance*/, CSprite* /*sprite*/, float /*x*/,
                                                      float /*y*/)
    {
        return {};
    }

    // ---- Bounds of the current pose.
    virtual bool GetBoundsMinMax(void* /*animation*/, float /*box*/[4]) { return false; }
    virtual int32_t GetBoundingBoxCount(void* /*animation*/) { return 0; }
    virtual bool GetBoundingBox(void* /*animation*/, int32_t /*index*/, SkeletonBoundingBox& /*out*/) { return false; }
    virtual void SetDrawCollision(void* /*animation*/, bool /*on*/) {}

    // ---- Drawing.
    virtual void DrawAnimation(CSprite* /*sprite*/, CInstance* /*instance*/, const SkeletonDrawArgs& /*args*/) {}
    virtual void DrawTime(CSprite* /*sprite*/, const SkeletonDrawArgs& /*args*/) {}
    virtual void DrawInstance(CSprite* /*sprite*/, CInstance* /*instance*/, const SkeletonDrawArgs& /*args*/) {}
    virtual void DrawCollision(CSprite* /*sprite*/, const SkeletonDrawArgs& /*args*/) {}
};

inline SkeletonGlue g_SkeletonGlueLeast;
inline SkeletonGlue* g_SkeletonGlue = &g_SkeletonGlueLeast;
inline SkeletonGlue& SkeletonGlue_Get() { return *g_SkeletonGlue; }
// Null puts the least form back.
inline void SkeletonGlue_Set(SkeletonGlue* glue) { g_SkeletonGlue = glue != nullptr ? glue : &g_SkeletonGlueLeast; }
