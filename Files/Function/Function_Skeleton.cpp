// The skeleton built-ins: the calling instance's skeleton animation (tracks,
// frames and positions, mixing, skins, attachments, bones, slots, bounds),
// what a skeleton sprite holds, and skeleton drawing. The glue does the work;
// these check arguments, choose defaults and shape results.
#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Array.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Object/Instance.h"
#include "Files/Particle/SkeletonAnimation.h"
#include "Files/Run/FrameTimer.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"

namespace {

using Args = RValue*;

SkeletonGlue& Glue() { return SkeletonGlue_Get(); }

// Self's skeleton animation; null (after the message when self is no
// instance) when there is none.
void* Animation(CInstance* self)
{
    if (!CheckInstanceContext(AsObject(self))) return nullptr;
    return self->GetSkeletonAnimation();
}

int32_t I(Args a, int32_t i) { return ArgAsInt32(a, i); }
float F(Args a, int32_t i) { return ArgAsFloat(a, i); }
std::string S(Args a, int32_t i) { return ArgAsString(a, i); }

void SetString(RValue& result, const std::string& text)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitString(&result, text.c_str());
}
void SetBool(RValue& result, bool truth) { RValue_SetBool(&result, truth); }

// A float frame number as an integer: NaN gives 0, the rest is truncated
// within the 32-bit range.
int32_t FrameNumber(double frame)
{
    if (!(frame == frame)) return 0;
    if (frame >= 2147483647.0) return 2147483647;
    if (frame <= -2147483648.0) return INT32_MIN;
    return int32_t(frame);
}

// The sprite argument (the reference error reported for a bad index).
CSprite* SpriteArg(Args a, int32_t i)
{
    return Sprite_Get(ArgAsRefIndexBounded(a, i, REFTYPE_TAG_SPRITE, Sprite_SlotCount(), nullptr, false, false));
}

// The sprite of a list built-in, null after the not-a-skeleton message.
CSprite* SkeletonSpriteArg(Args a, const char* message)
{
    CSprite* sprite = SpriteArg(a, 0);
    if (sprite == nullptr) return nullptr;
    if (sprite->kind != SPRITE_KIND_SKELETON) {
        RuntimeError("%s", message);
        return nullptr;
    }
    return sprite;
}

void AppendNames(CDS_List* list, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        LocalValue text;
        RValue_InitString(&text.v, name.c_str());
        list->Add(&text.v);
    }
}

void AppendSlotMaps(CDS_List* list, const std::vector<SkeletonSlotInfo>& slots)
{
    for (const SkeletonSlotInfo& slot : slots) {
        const int32_t index = DS_CreateMap();
        CDS_Map* map = DS_MapAt(index);
        if (map == nullptr) continue;
        map->AddKeyValue("name", 0.0, slot.name.c_str());
        map->AddKeyValue("bone", 0.0, slot.bone.c_str());
        map->AddKeyValue("attachment", 0.0, slot.attachment.c_str());
        RValue ref;
        RValue_InitRef(&ref, DS_TAG_MAP, index);
        list->Add(&ref);
    }
}

void SpriteList(RValue& result, Args a, const char* message,
                std::vector<std::string> (SkeletonGlue::*list)(const CSprite*))
{
    CSprite* sprite = SkeletonSpriteArg(a, message);
    if (sprite == nullptr) return;
    CDS_List* target = DS_GetList(I(a, 1));
    if (target == nullptr) return;
    AppendNames(target, (Glue().*list)(sprite));
    (void)result;
}

#define SKEL(name) void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, Args a)

SKEL(AnimationGet)
{
    SetString(result, "");
    void* anim = Animation(self);
    if (anim != nullptr) SetString(result, Glue().GetTrackAnimationName(anim, argc == 1 ? I(a, 0) : 0));
}

// A zero-duration animation on track 0 puts the instance back at frame 0.
void ResetToFrameZero(void* anim, CInstance* self)
{
    self->i_imageindex = 0.0f;
    Glue().SetTrackFrame(anim, 0, 0);
}

SKEL(AnimationSet)
{
    RValue_SetReal(&result, 0.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const std::string name = S(a, 0);
    if (!Glue().SetAnimation(anim, name.c_str(), argc > 1 ? ArgAsBool(a, 1) : true, self)) ResetToFrameZero(anim, self);
    RValue_SetReal(&result, 1.0);
}

SKEL(AnimationSetExt)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const std::string name = S(a, 0);
    const int32_t track = I(a, 1);
    if (!Glue().SetTrackAnimation(anim, name.c_str(), track, argc > 2 ? ArgAsBool(a, 2) : true, self) && track == 0)
        ResetToFrameZero(anim, self);
    RValue_SetReal(&result, 1.0);
}

SKEL(AnimationClear)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    Glue().ClearTrack(anim, I(a, 0), argc > 1 && ArgAsBool(a, 1), argc > 2 ? F(a, 2) : 0.0f);
    RValue_SetReal(&result, 0.0);
}

SKEL(AnimationMix)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const std::string from = S(a, 0), to = S(a, 1);
    Glue().SetMix(anim, from.c_str(), to.c_str(), F(a, 2));
    RValue_SetReal(&result, 1.0);
}

SKEL(AnimationGetFrame)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    Glue().UpdateFromInstance(anim, self);
    RValue_SetReal(&result, Glue().GetTrackFrame(anim, I(a, 0)));
}

SKEL(AnimationSetFrame)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    Glue().SetTrackFrame(anim, I(a, 0), FrameNumber(F(a, 1)));
    RValue_SetReal(&result, 0.0);
}

// Frames of the animation on a track at the game speed, truncated.
int32_t TrackFrames(void* anim, int32_t track)
{
    return FrameNumber(double(Glue().GetTrackDuration(anim, track)) * FrameTimer_GetFPS());
}

SKEL(AnimationGetPosition)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const int32_t track = I(a, 0);
    Glue().UpdateFromInstance(anim, self);
    const int32_t frames = TrackFrames(anim, track);
    if (frames == 0) return;
    const double frame = std::trunc(double(Glue().GetTrackFrame(anim, track)));
    double position = frame / double(frames);
    if (position < 0.0) position = 0.0;
    if (position > 1.0) position = 1.0;
    RValue_SetReal(&result, position);
}

SKEL(AnimationSetPosition)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    RValue_SetReal(&result, 0.0);
    const int32_t track = I(a, 0);
    const float position = F(a, 1);
    float p = position - std::trunc(position);
    if (p < 0.0f) p += 1.0f;
    const int32_t frames = TrackFrames(anim, track);
    if (frames == 0) return;
    const double exact = std::trunc(double(frames) * double(p));
    int32_t frame = !(exact >= 0.0) ? 0 : FrameNumber(exact);
    if (frame >= frames) frame = frames - 1;
    Glue().SetTrackFrame(anim, track, frame);
}

SKEL(AnimationGetDuration)
{
    RValue_SetReal(&result, 0.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const std::string name = S(a, 0);
    RValue_SetReal(&result, Glue().GetAnimationDuration(anim, name.c_str()));
}

SKEL(AnimationGetFrames)
{
    RValue_SetReal(&result, 0.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const std::string name = S(a, 0);
    const double duration = Glue().GetAnimationDuration(anim, name.c_str());
    RValue_SetReal(&result, std::trunc(std::trunc(FrameTimer_GetFPS()) * duration + 0.5));
}

SKEL(AnimationIsFinished)
{
    SetBool(result, false);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    Glue().UpdateFromInstance(anim, self);
    SetBool(result, Glue().IsTrackFinished(anim, I(a, 0)));
}

SKEL(AnimationIsLooping)
{
    SetBool(result, false);
    void* anim = Animation(self);
    if (anim != nullptr) SetBool(result, Glue().IsTrackLooping(anim, I(a, 0)));
}

SKEL(AnimationGetEventFrames)
{
    const double none = -1.0;
    RValueArray_CreateReals(&result, 1, &none);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const std::string animation = S(a, 0), event = S(a, 1);
    const std::vector<float> frames = Glue().GetEventFrames(anim, animation.c_str(), event.c_str());
    if (frames.empty()) return;
    const std::vector<double> reals(frames.begin(), frames.end());
    RValueArray_CreateReals(&result, int32_t(reals.size()), reals.data());
}

SKEL(AnimationList)
{
    RValue_SetReal(&result, -1.0);
    SpriteList(result, a, "skeleton_animation_list: Sprite is not a Skeleton", &SkeletonGlue::ListAnimations);
}
SKEL(SkinList)
{
    RValue_SetReal(&result, -1.0);
    SpriteList(result, a, "skeleton_skin_list: Sprite is not a Skeleton", &SkeletonGlue::ListSkins);
}
SKEL(BoneList)
{
    RValue_SetReal(&result, -1.0);
    SpriteList(result, a, "skeleton_bone_list: Sprite is not a Skeleton", &SkeletonGlue::ListBones);
}
SKEL(SlotList)
{
    RValue_SetReal(&result, -1.0);
    SpriteList(result, a, "skeleton_slot_list: Sprite is not a Skeleton", &SkeletonGlue::ListSlots);
}

SKEL(SlotData)
{
    RValue_SetReal(&result, -1.0);
    CSprite* sprite = SkeletonSpriteArg(a, "skeleton_slot_map: Sprite is not a Skeleton");
    if (sprite == nullptr) return;
    CDS_List* list = DS_GetList(I(a, 1));
    if (list == nullptr) return;
    AppendSlotMaps(list, Glue().ListSlotData(sprite));
    RValue_SetReal(&result, 1.0);
}

SKEL(SlotDataInstance)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    CDS_List* list = DS_GetList(I(a, 0));
    if (list == nullptr) return;
    AppendSlotMaps(list, Glue().ListSlotDataInstance(anim));
    RValue_SetReal(&result, 1.0);
}

SKEL(SkinGet)
{
    SetString(result, "");
    void* anim = Animation(self);
    if (anim != nullptr) SetString(result, Glue().GetSkinName(anim));
}

SKEL(SkinSet)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    if (RValue_Kind(&a[0]) == VALUE_OBJECT && a[0].obj != nullptr && a[0].obj->m_kind == OBJECT_KIND_SKELETON_SKIN) {
        Glue().SetSkinObject(anim, static_cast<CSkeletonSkin*>(a[0].obj));
        return;
    }
    const std::string name = S(a, 0);
    Glue().SetSkinByName(anim, name.c_str());
    RValue_SetReal(&result, 1.0);
}

SKEL(SkinCreate)
{
    void* anim = Animation(self);
    if (anim == nullptr) return;
    if (RValue_Kind(&a[1]) != VALUE_ARRAY) {
        RuntimeError("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array", RValue_KindName(&a[1]));
        return;
    }
    std::vector<std::string> skins;
    for (int32_t i = 0; i < ArrayRef_Length(a[1].arr); ++i) {
        const RValue* item = ArrayRef_ItemAt(a[1].arr, i);
        if (RValue_Kind(item) != VALUE_STRING) {
            RuntimeError("skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a String", i,
                         RValue_KindName(item));
            continue;
        }
        skins.push_back(RValue_StringTextOrEmpty(item));
    }
    const std::string name = S(a, 0);
    if (CSkeletonSkin* skin = Glue().CreateSkin(anim, name.c_str(), skins)) RValue_SetObject(&result, skin);
}

SKEL(AttachmentGet)
{
    SetString(result, "");
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const std::string slot = S(a, 0);
    SetString(result, Glue().GetSlotAttachment(anim, slot.c_str()));
}

SKEL(AttachmentSet)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const std::string slot = S(a, 0);
    const uint32_t kind = RValue_Kind(&a[1]);
    if (kind == VALUE_STRING) {
        const std::string name = S(a, 1);
        Glue().SetSlotAttachment(anim, slot.c_str(), name.c_str());
    } else if ((kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64) && ArgAsReal(a, 1) == -1.0) {
        Glue().SetSlotAttachment(anim, slot.c_str(), nullptr);
    } else {
        CSprite* sprite = SpriteArg(a, 1);
        if (sprite == nullptr) return;
        const char* name = sprite->name != nullptr ? sprite->name : "";
        if (!Glue().FindAttachment(anim, name))
            Glue().CreateSpriteAttachment(anim, name, sprite, 0, float(sprite->xorigin), float(sprite->yorigin), 1.0f,
                                          1.0f, 0.0f, 0xFFFFFFFFu, 1.0f, false);
        Glue().SetSlotAttachment(anim, slot.c_str(), name);
    }
    RValue_SetReal(&result, 1.0);
}

SKEL(AttachmentExists)
{
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const std::string name = S(a, 0);
    SetBool(result, Glue().FindAttachment(anim, name.c_str()));
}

void CreateAttachment(RValue& result, CInstance* self, Args a, bool coloured, bool replace)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    CSprite* sprite = Sprite_Get(ArgAsRefIndexBounded(a, 1, REFTYPE_TAG_SPRITE, Sprite_SlotCount(), nullptr, true, true));
    const int32_t frame = I(a, 2);
    if (sprite == nullptr || frame < 0) return;
    if (sprite->kind != SPRITE_KIND_BITMAP) {
        RunnerConsole().Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                               sprite->name != nullptr ? sprite->name : "");
        return;
    }
    const std::string name = S(a, 0);
    const uint32_t colour = coloured ? uint32_t(I(a, 8)) : 0xFFFFFFFFu;
    const float alpha = coloured ? F(a, 9) : 1.0f;
    Glue().CreateSpriteAttachment(anim, name.c_str(), sprite, frame, F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), colour,
                                  alpha, replace);
    RValue_SetReal(&result, 1.0);
}
SKEL(AttachmentCreate) { CreateAttachment(result, self, a, false, false); }
SKEL(AttachmentCreateColour) { CreateAttachment(result, self, a, true, false); }
SKEL(AttachmentReplace) { CreateAttachment(result, self, a, false, true); }
SKEL(AttachmentReplaceColour) { CreateAttachment(result, self, a, true, true); }

SKEL(AttachmentDestroy)
{
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const std::string name = S(a, 0);
    if (!Glue().DestroyAttachment(anim, name.c_str()))
        DebugConsole().Output("skeleton_attachment_destroy: Attempted to destroy non-existant attachment '%s'\n",
                              name.c_str());
}

void BoneCall(RValue& result, CInstance* self, Args a, bool (SkeletonGlue::*call)(void*, const char*, int32_t))
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const std::string bone = S(a, 0);
    RValue_SetReal(&result, (Glue().*call)(anim, bone.c_str(), I(a, 1)) ? 1.0 : 0.0);
}
SKEL(BoneDataGet) { BoneCall(result, self, a, &SkeletonGlue::GetBoneData); }
SKEL(BoneDataSet) { BoneCall(result, self, a, &SkeletonGlue::SetBoneData); }
SKEL(BoneStateGet) { BoneCall(result, self, a, &SkeletonGlue::GetBoneState); }
SKEL(BoneStateSet) { BoneCall(result, self, a, &SkeletonGlue::SetBoneState); }

SKEL(SlotColourGet)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const std::string slot = S(a, 0);
    const int64_t colour = Glue().GetSlotColour(anim, slot.c_str());
    RValue_SetReal(&result, colour < 0 ? 4294967295.0 : double(colour));
}

SKEL(SlotColourSet)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const std::string slot = S(a, 0);
    Glue().SetSlotColour(anim, slot.c_str(), uint32_t(I(a, 1)));
    Glue().SetSlotAlpha(anim, slot.c_str(), F(a, 2));
    RValue_SetReal(&result, 1.0);
}

SKEL(SlotAlphaGet)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    const std::string slot = S(a, 0);
    RValue_SetReal(&result, Glue().GetSlotAlpha(anim, slot.c_str()));
}

SKEL(FindSlot)
{
    void* anim = Animation(self);
    if (anim == nullptr) return;
    CDS_List* list = DS_GetList(I(a, 2));
    if (list == nullptr) return;
    CSprite* sprite = Sprite_Get(self->i_spriteindex);
    if (sprite != nullptr) AppendNames(list, Glue().FindSlotsAtPoint(self, sprite, F(a, 0), F(a, 1)));
}

SKEL(GetMinMax)
{
    double box[4] = {0, 0, 0, 0};
    RValueArray_CreateReals(&result, 4, box);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    float bounds[4];
    if (!Glue().GetBoundsMinMax(anim, bounds)) return;
    for (int32_t i = 0; i < 4; ++i) box[i] = bounds[i];
    RValueArray_CreateReals(&result, 4, box);
}

SKEL(GetNumBounds)
{
    RValue_SetReal(&result, 0.0);
    void* anim = Animation(self);
    if (anim != nullptr) RValue_SetReal(&result, Glue().GetBoundingBoxCount(anim));
}

SKEL(GetBounds)
{
    SkeletonBoundingBox box;
    void* anim = Animation(self);
    const bool found = anim != nullptr && Glue().GetBoundingBox(anim, I(a, 0), box);
    const int32_t n = found ? int32_t(box.points.size() / 2) : 0;
    RValue_ReleaseIfRef(&result);
    RValue_InitNewArray(&result, 2 + n * 2);
    RValue_InitReal(ArrayRef_ItemAt(result.arr, 0), n);
    RValue_InitString(ArrayRef_ItemAt(result.arr, 1), found ? box.name.c_str() : "");
    for (int32_t i = 0; i < n * 2; ++i) RValue_InitReal(ArrayRef_ItemAt(result.arr, 2 + i), box.points[size_t(i)]);
}

SKEL(CollisionDrawSet)
{
    RValue_SetReal(&result, -1.0);
    void* anim = Animation(self);
    if (anim == nullptr) return;
    Glue().SetDrawCollision(anim, ArgAsBool(a, 0));
    RValue_SetReal(&result, 1.0);
}

bool IsInstance(const CInstance* self)
{
    return self != nullptr && static_cast<const VQObjectBase*>(self)->m_kind == OBJECT_KIND_INSTANCE;
}

// The draw arguments after the sprite: animation, skin, frame or time, x, y,
// xscale, yscale, angle, colour, alpha.
struct DrawText {
    std::string animation, skin;
};
SkeletonDrawArgs DrawArgs(Args a, DrawText& text)
{
    text.animation = S(a, 1);
    text.skin = S(a, 2);
    return SkeletonDrawArgs{text.animation.c_str(), text.skin.c_str(), F(a, 3), F(a, 4), F(a, 5), F(a, 6),
                            F(a, 7),          F(a, 8),          uint32_t(I(a, 9)), F(a, 10)};
}

CSprite* DrawSprite(RValue& result, Args a)
{
    RValue_SetReal(&result, -1.0);
    CSprite* sprite = SpriteArg(a, 0);
    return sprite != nullptr && sprite->kind == SPRITE_KIND_SKELETON ? sprite : nullptr;
}

SKEL(DrawSkeleton)
{
    CSprite* sprite = DrawSprite(result, a);
    if (sprite == nullptr) return;
    DrawText text;
    CInstance* own = IsInstance(self) && self->i_spriteindex == sprite->index ? self : nullptr;
    Glue().DrawAnimation(sprite, own, DrawArgs(a, text));
}

SKEL(DrawSkeletonTime)
{
    CSprite* sprite = DrawSprite(result, a);
    if (sprite == nullptr) return;
    DrawText text;
    Glue().DrawTime(sprite, DrawArgs(a, text));
}

SKEL(DrawSkeletonInstance)
{
    RValue_SetReal(&result, -1.0);
    const int32_t id = I(a, 0);
    CInstance* instance = CInstance_FindById(id);
    if (instance == nullptr) {
        DebugConsole().Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    if (instance->GetSkeletonAnimation() == nullptr) {
        DebugConsole().Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    CSprite* sprite = Sprite_Get(instance->i_spriteindex);
    if (sprite == nullptr || sprite->kind != SPRITE_KIND_SKELETON) return;
    DrawText text;
    Glue().DrawInstance(sprite, instance, DrawArgs(a, text));
}

SKEL(DrawSkeletonCollision)
{
    CSprite* sprite = DrawSprite(result, a);
    if (sprite == nullptr) return;
    const std::string animation = S(a, 1);
    const SkeletonDrawArgs args{animation.c_str(), nullptr, F(a, 2), F(a, 3), F(a, 4),
                                F(a, 5),           F(a, 6), F(a, 7), uint32_t(I(a, 8)), 1.0f};
    Glue().DrawCollision(sprite, args);
}

#undef SKEL

}  // namespace

void Skeleton_RegisterBuiltins()
{
    Function_Register("skeleton_animation_get", AnimationGet, 0);
    Function_Register("skeleton_animation_get_ext", AnimationGet, 1);
    Function_Register("skeleton_animation_set", AnimationSet, -1);
    Function_Register("skeleton_animation_set_ext", AnimationSetExt, -1);
    Function_Register("skeleton_animation_clear", AnimationClear, -1);
    Function_Register("skeleton_animation_mix", AnimationMix, 3);
    Function_Register("skeleton_animation_get_frame", AnimationGetFrame, 1);
    Function_Register("skeleton_animation_set_frame", AnimationSetFrame, 2);
    Function_Register("skeleton_animation_get_position", AnimationGetPosition, 1);
    Function_Register("skeleton_animation_set_position", AnimationSetPosition, 2);
    Function_Register("skeleton_animation_get_duration", AnimationGetDuration, 1);
    Function_Register("skeleton_animation_get_frames", AnimationGetFrames, 1);
    Function_Register("skeleton_animation_is_finished", AnimationIsFinished, 1);
    Function_Register("skeleton_animation_is_looping", AnimationIsLooping, 1);
    Function_Register("skeleton_animation_get_event_frames", AnimationGetEventFrames, 2);
    Function_Register("skeleton_animation_list", AnimationList, 2);
    Function_Register("skeleton_skin_list", SkinList, 2);
    Function_Register("skeleton_bone_list", BoneList, 2);
    Function_Register("skeleton_slot_list", SlotList, 2);
    Function_Register("skeleton_slot_data", SlotData, 2);
    Function_Register("skeleton_slot_data_instance", SlotDataInstance, 1);
    Function_Register("skeleton_skin_get", SkinGet, 0);
    Function_Register("skeleton_skin_set", SkinSet, 1);
    Function_Register("skeleton_skin_create", SkinCreate, 2);
    Function_Register("skeleton_attachment_get", AttachmentGet, 1);
    Function_Register("skeleton_attachment_set", AttachmentSet, 2);
    Function_Register("skeleton_attachment_exists", AttachmentExists, 1);
    Function_Register("skeleton_attachment_create", AttachmentCreate, 8);
    Function_Register("skeleton_attachment_create_colour", AttachmentCreateColour, 10);
    Function_Register("skeleton_attachment_create_color", AttachmentCreateColour, 10);
    Function_Register("skeleton_attachment_replace", AttachmentReplace, 8);
    Function_Register("skeleton_attachment_replace_colour", AttachmentReplaceColour, 10);
    Function_Register("skeleton_attachment_replace_color", AttachmentReplaceColour, 10);
    Function_Register("skeleton_attachment_destroy", AttachmentDestroy, 1);
    Function_Register("skeleton_bone_data_get", BoneDataGet, 2);
    Function_Register("skeleton_bone_data_set", BoneDataSet, 2);
    Function_Register("skeleton_bone_state_get", BoneStateGet, 2);
    Function_Register("skeleton_bone_state_set", BoneStateSet, 2);
    Function_Register("skeleton_slot_colour_get", SlotColourGet, 1);
    Function_Register("skeleton_slot_color_get", SlotColourGet, 1);
    Function_Register("skeleton_slot_colour_set", SlotColourSet, 3);
    Function_Register("skeleton_slot_color_set", SlotColourSet, 3);
    Function_Register("skeleton_slot_alpha_get", SlotAlphaGet, 1);
    Function_Register("skeleton_find_slot", FindSlot, 3);
    Function_Register("skeleton_get_minmax", GetMinMax, 0);
    Function_Register("skeleton_get_num_bounds", GetNumBounds, 0);
    Function_Register("skeleton_get_bounds", GetBounds, 1);
    Function_Register("skeleton_collision_draw_set", CollisionDrawSet, 1);
    Function_Register("draw_skeleton", DrawSkeleton, 11);
    Function_Register("draw_skeleton_time", DrawSkeletonTime, 11);
    Function_Register("draw_skeleton_instance", DrawSkeletonInstance, 11);
    Function_Register("draw_skeleton_collision", DrawSkeletonCollision, 9);
}
