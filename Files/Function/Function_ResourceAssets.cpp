// The font, path and object built-ins of the resource family: fonts added
// from files and sprites and their properties, path assets made, edited,
// transformed and sampled, and object definitions read and changed.
#include <string>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/FunctionSupport.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Object/Object.h"
#include "Files/Path/Path.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

#define BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* a)

constexpr uint32_t kFontRefTag = ASSET_REF_TAG | ASSET_FONT;

void SetReal(RValue& result, double value)
{
    RValue_ReleaseIfRef(&result);
    RValue_InitReal(&result, value);
}

void SetRef(RValue& result, int32_t kind, int32_t index)
{
    RValue_ReleaseIfRef(&result);
    AssetRef_Make(&result, kind, index);
}

// ---- Fonts.

// Reported: an index outside the table is a script error; accepted: no
// report; quiet: not even for a wrong kind.
enum class Read { Reported, Accepted, Quiet };

int32_t FontArg(RValue* a, int32_t i, Read mode = Read::Reported)
{
    return ArgAsRefIndexBounded(a, i, kFontRefTag, Font_Count(), nullptr, mode != Read::Reported,
                                mode == Read::Quiet);
}

BUILTIN(FontAdd)
{
    const char* name = ArgAsString(a, 0);
    const float size = ArgAsFloat(a, 1);
    const bool bold = ArgAsBool(a, 2), italic = ArgAsBool(a, 3);
    const int32_t first = ArgAsInt32(a, 4), last = ArgAsInt32(a, 5);
    SetRef(result, ASSET_FONT, Font_AddFromFile(name, size, bold, italic, first, last));
}

BUILTIN(FontAddEnableAa) { Font_SetAddAntialias(ArgAsBool(a, 0)); }
BUILTIN(FontAddGetEnableAa) { SetReal(result, Font_GetAddAntialias() ? 1 : 0); }

// font_add_sprite (first character) and font_add_sprite_ext (string map).
void FontAddSprite(RValue& result, RValue* a, bool withMap)
{
    const int32_t sprite = ArgAsInt32(a, 0);
    const std::string map = withMap ? ArgAsString(a, 1) : std::string();
    const int32_t first = withMap ? 0 : ArgAsInt32(a, 1);
    const int32_t proportional = ArgAsInt32(a, 2), separation = ArgAsInt32(a, 3);
    if (!Sprite_Exists(sprite)) {
        RuntimeError("Trying to create font from non-existing sprite.");
        return;
    }
    SetRef(result, ASSET_FONT,
           withMap ? Font_AddFromSpriteMap(sprite, map.c_str(), proportional, separation)
                   : Font_AddFromSprite(sprite, first, proportional, separation));
}
BUILTIN(FontAddSpriteB) { FontAddSprite(result, a, false); }
BUILTIN(FontAddSpriteExt) { FontAddSprite(result, a, true); }

void FontReplaceSprite(RValue& result, RValue* a, bool withMap)
{
    const int32_t font = FontArg(a, 0);
    const int32_t sprite = ArgAsInt32(a, 1);
    const std::string map = withMap ? ArgAsString(a, 2) : std::string();
    const int32_t first = withMap ? 0 : ArgAsInt32(a, 2);
    const int32_t proportional = ArgAsInt32(a, 3), separation = ArgAsInt32(a, 4);
    SetReal(result, 0);
    // Replacing an empty slot is reported but goes on: the slot is filled again.
    if (!Font_Exists(font)) RuntimeError_Report("Trying to replace non-existing font.");
    if (!Sprite_Exists(sprite)) {
        RuntimeError("Trying to replace font from non-existing sprite.");
        return;
    }
    const bool replaced = withMap ? Font_ReplaceWithSpriteMap(font, sprite, map.c_str(), proportional, separation)
                                  : Font_ReplaceWithSprite(font, sprite, first, proportional, separation);
    SetReal(result, replaced ? 1 : 0);
}
BUILTIN(FontReplaceSpriteB) { FontReplaceSprite(result, a, false); }
BUILTIN(FontReplaceSpriteExt) { FontReplaceSprite(result, a, true); }

BUILTIN(FontDelete)
{
    const int32_t font = FontArg(a, 0);
    SetReal(result, 0);
    if (!Font_Delete(font)) {
        RuntimeError("Trying to delete non-existing font.");
        return;
    }
    SetReal(result, 1);
}

BUILTIN(FontExists) { SetReal(result, Font_Exists(FontArg(a, 0, Read::Quiet)) ? 1 : 0); }
BUILTIN(FontGetName) { SetResultText(&result, Font_GetName(FontArg(a, 0, Read::Accepted))); }

BUILTIN(FontGetFontname)
{
    const CFontBX* font = Font_Get(FontArg(a, 0));
    SetResultText(&result, font != nullptr ? font->GetName() : "");
}

// A property of the font, or the default when the index names none.
template <typename F>
void FontQuery(RValue& result, RValue* a, double fallback, F field)
{
    const CFontBX* font = Font_Get(FontArg(a, 0));
    SetReal(result, font != nullptr ? double(field(font)) : fallback);
}
BUILTIN(FontGetSize) { FontQuery(result, a, 0, [](const CFontBX* f) { return f->GetSize(); }); }
BUILTIN(FontGetBold) { FontQuery(result, a, 0, [](const CFontBX* f) { return f->GetBold() ? 1 : 0; }); }
BUILTIN(FontGetItalic) { FontQuery(result, a, 0, [](const CFontBX* f) { return f->GetItalic() ? 1 : 0; }); }
BUILTIN(FontGetFirst) { FontQuery(result, a, -1, [](const CFontBX* f) { return f->GetFirst(); }); }
BUILTIN(FontGetLast) { FontQuery(result, a, -1, [](const CFontBX* f) { return f->GetLast(); }); }
BUILTIN(FontSetCacheSize) { SetReal(result, 0); }

// ---- Paths.

int32_t PathArg(RValue* a, int32_t i, Read mode = Read::Reported)
{
    return ArgAsRefIndexBounded(a, i, REFTYPE_TAG_PATH, Path_Count(), nullptr, mode != Read::Reported,
                                mode == Read::Quiet);
}

CPath* PathAt(RValue* a, int32_t i) { return Path_Find(PathArg(a, i)); }

BUILTIN(PathAdd) { SetRef(result, ASSET_PATH, Path_Add()); }

BUILTIN(PathDuplicate)
{
    const int32_t index = PathArg(a, 0);
    SetReal(result, 0);
    if (!Path_Exists(index)) {
        RuntimeError("Trying to duplicate non-existing path.");
        return;
    }
    SetReal(result, Path_Duplicate(index));
}

BUILTIN(PathAssign)
{
    const int32_t target = PathArg(a, 0), source = PathArg(a, 1);
    if (target == source) RuntimeError_Report("ERROR: Can not assign a path to itself!");
    if (!Path_Assign(target, source)) RuntimeError("Error assigning a path.");
}

BUILTIN(PathAppend)
{
    CPath* path = PathAt(a, 0);
    const CPath* other = PathAt(a, 1);
    if (path == nullptr) {
        RuntimeError("Appending to non-existing path.");
        return;
    }
    if (other == nullptr) {
        RuntimeError("Appending a non-existing path.");
        return;
    }
    path->Append(other);
}

BUILTIN(PathDelete)
{
    const int32_t index = PathArg(a, 0);
    SetReal(result, 0);
    if (!Path_Delete(index)) {
        RuntimeError("Trying to delete non-existing path.");
        return;
    }
    SetReal(result, 1);
}

BUILTIN(PathExists) { SetReal(result, Path_Exists(PathArg(a, 0, Read::Quiet)) ? 1 : 0); }
BUILTIN(PathGetName) { SetResultText(&result, Path_GetName(PathArg(a, 0, Read::Accepted))); }

// An edit of a path that exists; a missing path is left alone.
template <typename F>
void PathEdit(RValue* a, F edit)
{
    if (CPath* path = PathAt(a, 0)) edit(path);
}

BUILTIN(PathAddPoint)
{
    PathEdit(a, [a](CPath* p) { p->AddPoint(ArgAsFloat(a, 1), ArgAsFloat(a, 2), ArgAsFloat(a, 3)); });
}
BUILTIN(PathInsertPoint)
{
    PathEdit(a, [a](CPath* p) {
        p->InsertPoint(ArgAsInt32(a, 1), ArgAsFloat(a, 2), ArgAsFloat(a, 3), ArgAsFloat(a, 4));
    });
}
BUILTIN(PathChangePoint)
{
    PathEdit(a, [a](CPath* p) {
        p->ChangePoint(ArgAsInt32(a, 1), ArgAsFloat(a, 2), ArgAsFloat(a, 3), ArgAsFloat(a, 4));
    });
}
BUILTIN(PathDeletePoint) { PathEdit(a, [a](CPath* p) { p->DeletePoint(ArgAsInt32(a, 1)); }); }
BUILTIN(PathClearPoints) { PathEdit(a, [](CPath* p) { p->Clear(); }); }
BUILTIN(PathReverse) { PathEdit(a, [](CPath* p) { p->Reverse(); }); }
BUILTIN(PathMirror) { PathEdit(a, [](CPath* p) { p->Mirror(); }); }
BUILTIN(PathFlip) { PathEdit(a, [](CPath* p) { p->Flip(); }); }
BUILTIN(PathRotate) { PathEdit(a, [a](CPath* p) { p->Rotate(ArgAsFloat(a, 1)); }); }
BUILTIN(PathRescale) { PathEdit(a, [a](CPath* p) { p->Scale(ArgAsFloat(a, 1), ArgAsFloat(a, 2)); }); }
BUILTIN(PathShift) { PathEdit(a, [a](CPath* p) { p->Shift(ArgAsFloat(a, 1), ArgAsFloat(a, 2)); }); }
BUILTIN(PathSetKind) { PathEdit(a, [a](CPath* p) { p->SetKind(ArgAsInt32(a, 1)); }); }
BUILTIN(PathSetClosed) { PathEdit(a, [a](CPath* p) { p->SetClosed(ArgAsBool(a, 1)); }); }
BUILTIN(PathSetPrecision) { PathEdit(a, [a](CPath* p) { p->SetPrecision(ArgAsInt32(a, 1)); }); }

// A property of the path, or the default when it is missing.
template <typename F>
void PathQuery(RValue& result, RValue* a, double fallback, F field)
{
    const CPath* path = PathAt(a, 0);
    SetReal(result, path != nullptr ? double(field(path)) : fallback);
}

BUILTIN(PathGetKind) { PathQuery(result, a, -1, [](const CPath* p) { return p->GetKind(); }); }
BUILTIN(PathGetClosed) { PathQuery(result, a, 0, [](const CPath* p) { return p->IsClosed() ? 1 : 0; }); }
BUILTIN(PathGetPrecision) { PathQuery(result, a, -1, [](const CPath* p) { return p->GetPrecision(); }); }
BUILTIN(PathGetNumber) { PathQuery(result, a, -1, [](const CPath* p) { return p->GetCount(); }); }
BUILTIN(PathGetLength) { PathQuery(result, a, -1, [](const CPath* p) { return p->GetLength(); }); }
BUILTIN(PathGetPointX) { PathQuery(result, a, -1, [a](const CPath* p) { return p->GetPoint(ArgAsInt32(a, 1)).x; }); }
BUILTIN(PathGetPointY) { PathQuery(result, a, -1, [a](const CPath* p) { return p->GetPoint(ArgAsInt32(a, 1)).y; }); }
BUILTIN(PathGetPointSpeed)
{
    PathQuery(result, a, -1, [a](const CPath* p) { return p->GetPoint(ArgAsInt32(a, 1)).speed; });
}
BUILTIN(PathGetX) { PathQuery(result, a, -1, [a](const CPath* p) { return p->GetX(ArgAsFloat(a, 1)); }); }
BUILTIN(PathGetY) { PathQuery(result, a, -1, [a](const CPath* p) { return p->GetY(ArgAsFloat(a, 1)); }); }
BUILTIN(PathGetSpeed) { PathQuery(result, a, -1, [a](const CPath* p) { return p->GetSpeed(ArgAsFloat(a, 1)); }); }

// ---- Objects.

CObject* ObjectAt(RValue* a, int32_t i)
{
    return Object_Get(ArgAsRefIndexBounded(a, i, REFTYPE_TAG_OBJECT, Object_Count(), nullptr, false, false));
}

BUILTIN(ObjectExists)
{
    const int32_t index = ArgAsRefIndexBounded(a, 0, REFTYPE_TAG_OBJECT, Object_Count(), nullptr, true, true);
    RValue_ReleaseIfRef(&result);
    RValue_InitBool(&result, Object_Exists(index));
}

BUILTIN(ObjectGetName)
{
    const int32_t index = ArgAsRefIndexBounded(a, 0, REFTYPE_TAG_OBJECT, Object_Count(), nullptr, true, false);
    SetResultText(&result, Object_GetName(index));
}

BUILTIN(ObjectGetSprite)
{
    const CObject* object = ObjectAt(a, 0);
    SetRef(result, ASSET_SPRITE, object != nullptr ? object->spriteIndex : -1);
}
BUILTIN(ObjectGetMask)
{
    const CObject* object = ObjectAt(a, 0);
    SetRef(result, ASSET_SPRITE, object != nullptr ? object->maskIndex : -1);
}
BUILTIN(ObjectGetParent)
{
    const CObject* object = ObjectAt(a, 0);
    SetRef(result, ASSET_OBJECT, object != nullptr ? object->parentIndex : -1);
}

void ObjectFlag(RValue& result, RValue* a, uint32_t flag)
{
    const CObject* object = ObjectAt(a, 0);
    SetReal(result, object != nullptr && (object->flags & flag) != 0 ? 1 : 0);
}
BUILTIN(ObjectGetSolid) { ObjectFlag(result, a, OBJECT_SOLID); }
BUILTIN(ObjectGetVisible) { ObjectFlag(result, a, OBJECT_VISIBLE); }
BUILTIN(ObjectGetPersistent) { ObjectFlag(result, a, OBJECT_PERSISTENT); }
BUILTIN(ObjectGetPhysics)
{
    const CObject* object = ObjectAt(a, 0);
    SetReal(result, object != nullptr && object->usesPhysics ? 1 : 0);
}

BUILTIN(ObjectIsAncestor)
{
    const CObject* object = ObjectAt(a, 0);
    const int32_t ancestor = ArgAsRefIndexBounded(a, 1, REFTYPE_TAG_OBJECT, Object_Count(), nullptr, false, false);
    SetReal(result, 0);
    // A chain of definitions can hold no more links than there are objects.
    for (int32_t steps = 0; object != nullptr && steps <= Object_Count(); ++steps) {
        if (object->parentIndex == ancestor) {
            SetReal(result, 1);
            return;
        }
        object = Object_Get(object->parentIndex);
    }
}

// object_set_sprite and object_set_mask: the index stored unchecked.
void SetObjectSprite(RValue* a, int32_t CObject::*field)
{
    CObject* object = ObjectAt(a, 0);
    const int32_t sprite = ArgAsInt32(a, 1);
    if (object != nullptr) object->*field = sprite;
}
BUILTIN(ObjectSetSprite) { SetObjectSprite(a, &CObject::spriteIndex); }
BUILTIN(ObjectSetMask) { SetObjectSprite(a, &CObject::maskIndex); }

void SetObjectFlag(RValue* a, uint32_t flag)
{
    CObject* object = ObjectAt(a, 0);
    const bool on = ArgAsBool(a, 1);
    if (object == nullptr) return;
    object->flags = on ? object->flags | flag : object->flags & ~flag;
}
BUILTIN(ObjectSetSolid) { SetObjectFlag(a, OBJECT_SOLID); }
BUILTIN(ObjectSetVisible) { SetObjectFlag(a, OBJECT_VISIBLE); }
BUILTIN(ObjectSetPersistent) { SetObjectFlag(a, OBJECT_PERSISTENT); }

}  // namespace

void Font_RegisterAssetBuiltins()
{
    Function_Register("font_add", &FontAdd, 6);
    Function_Register("font_add_enable_aa", &FontAddEnableAa, 1);
    Function_Register("font_add_get_enable_aa", &FontAddGetEnableAa, 0);
    Function_Register("font_add_sprite", &FontAddSpriteB, 4);
    Function_Register("font_add_sprite_ext", &FontAddSpriteExt, 4);
    Function_Register("font_replace_sprite", &FontReplaceSpriteB, 5);
    Function_Register("font_replace_sprite_ext", &FontReplaceSpriteExt, 5);
    Function_Register("font_delete", &FontDelete, 1);
    Function_Register("font_exists", &FontExists, 1);
    Function_Register("font_get_name", &FontGetName, 1);
    Function_Register("font_get_fontname", &FontGetFontname, 1);
    Function_Register("font_get_size", &FontGetSize, 1);
    Function_Register("font_get_bold", &FontGetBold, 1);
    Function_Register("font_get_italic", &FontGetItalic, 1);
    Function_Register("font_get_first", &FontGetFirst, 1);
    Function_Register("font_get_last", &FontGetLast, 1);
    Function_Register("font_set_cache_size", &FontSetCacheSize, 2);
}

void Path_RegisterBuiltins()
{
    Function_Register("path_add", &PathAdd, 0);
    Function_Register("path_duplicate", &PathDuplicate, 1);
    Function_Register("path_assign", &PathAssign, 2);
    Function_Register("path_append", &PathAppend, 2);
    Function_Register("path_delete", &PathDelete, 1);
    Function_Register("path_exists", &PathExists, 1);
    Function_Register("path_add_point", &PathAddPoint, 4);
    Function_Register("path_insert_point", &PathInsertPoint, 5);
    Function_Register("path_change_point", &PathChangePoint, 5);
    Function_Register("path_delete_point", &PathDeletePoint, 2);
    Function_Register("path_clear_points", &PathClearPoints, 1);
    Function_Register("path_reverse", &PathReverse, 1);
    Function_Register("path_mirror", &PathMirror, 1);
    Function_Register("path_flip", &PathFlip, 1);
    Function_Register("path_rotate", &PathRotate, 2);
    Function_Register("path_rescale", &PathRescale, 3);
    Function_Register("path_shift", &PathShift, 3);
    Function_Register("path_set_kind", &PathSetKind, 2);
    Function_Register("path_set_closed", &PathSetClosed, 2);
    Function_Register("path_set_precision", &PathSetPrecision, 2);
    Function_Register("path_get_name", &PathGetName, 1);
    Function_Register("path_get_kind", &PathGetKind, 1);
    Function_Register("path_get_closed", &PathGetClosed, 1);
    Function_Register("path_get_precision", &PathGetPrecision, 1);
    Function_Register("path_get_number", &PathGetNumber, 1);
    Function_Register("path_get_length", &PathGetLength, 1);
    Function_Register("path_get_point_x", &PathGetPointX, 2);
    Function_Register("path_get_point_y", &PathGetPointY, 2);
    Function_Register("path_get_point_speed", &PathGetPointSpeed, 2);
    Function_Register("path_get_x", &PathGetX, 2);
    Function_Register("path_get_y", &PathGetY, 2);
    Function_Register("path_get_speed", &PathGetSpeed, 2);
}

void Object_RegisterBuiltins()
{
    Function_Register("object_exists", &ObjectExists, 1);
    Function_Register("object_get_name", &ObjectGetName, 1);
    Function_Register("object_get_sprite", &ObjectGetSprite, 1);
    Function_Register("object_get_mask", &ObjectGetMask, 1);
    Function_Register("object_get_parent", &ObjectGetParent, 1);
    Function_Register("object_get_solid", &ObjectGetSolid, 1);
    Function_Register("object_get_visible", &ObjectGetVisible, 1);
    Function_Register("object_get_persistent", &ObjectGetPersistent, 1);
    Function_Register("object_get_physics", &ObjectGetPhysics, 1);
    Function_Register("object_is_ancestor", &ObjectIsAncestor, 2);
    Function_Register("object_set_sprite", &ObjectSetSprite, 2);
    Function_Register("object_set_mask", &ObjectSetMask, 2);
    Function_Register("object_set_solid", &ObjectSetSolid, 2);
    Function_Register("object_set_visible", &ObjectSetVisible, 2);
    Function_Register("object_set_persistent", &ObjectSetPersistent, 2);
}
