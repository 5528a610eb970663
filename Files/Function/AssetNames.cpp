#include "Files/Function/AssetNames.h"

#include <cstdint>

#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Path/Path.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/AnimCurve.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Time/TimeLine.h"

const char* Asset_GetName(int index, int assetKind)
{
    if (index < 0) return nullptr;
    switch (assetKind) {
    case ASSET_OBJECT: return Object_Exists(index) ? Object_GetName(index) : nullptr;
    case ASSET_SPRITE: return Sprite_Exists(index) ? Sprite_GetName(index) : nullptr;
    case ASSET_ROOM: return Room_Exists(index) ? Room_GetName(index) : nullptr;
    case ASSET_PATH: return Path_Exists(index) ? Path_GetName(index) : nullptr;
    case ASSET_SCRIPT:
        if (index >= FUNCTION_ID_SCRIPT_BASE)
            return Script_GetByIndex(index - FUNCTION_ID_SCRIPT_BASE) != nullptr ? Script_GetName(index) : nullptr;
        return index < Function_Count() ? Function_Entry(index)->name : nullptr;
    case ASSET_TIMELINE: return TimeLine_Exists(index) ? TimeLine_GetName(index) : nullptr;
    case ASSET_SEQUENCE: return Sequence_GetName(index);
    case ASSET_ANIMATION_CURVE: return AnimCurve_IndexExists(index) ? AnimCurve_GetName(index) : nullptr;
    default:
        // Sounds, fonts, shaders, particle systems and tile sets are not loaded
        // by this runner yet; kind 12 and unknown kinds name nothing.
        return nullptr;
    }
}

bool Ref_Exists(unsigned tag, int index)
{
    switch (tag) {
    case DS_TAG_LIST: return DS_ListAt(index) != nullptr;
    case DS_TAG_MAP: return DS_MapAt(index) != nullptr;
    case DS_TAG_GRID: return DS_GridAt(index) != nullptr;
    case DS_TAG_QUEUE: return DS_QueueAt(index) != nullptr;
    case DS_TAG_STACK: return DS_StackAt(index) != nullptr;
    case DS_TAG_PRIORITY: return DS_PriorityAt(index) != nullptr;
    case REFTYPE_TAG_INSTANCE: return CInstance_FindById(index) != nullptr;
    default: break;
    }
    if ((tag >> 24) != REFTYPE_GROUP_ASSET || index < 0) return false;
    return Asset_GetName(index, int(tag & 0xFFFFu)) != nullptr;
}
