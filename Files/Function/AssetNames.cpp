#include "Files/Function/AssetNames.h"

#include <cstdint>

#include "Files/Code/Conversion.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script.h"
#include "Files/Support/DS_Handles.h"

namespace {
AssetNameProvider g_provider = nullptr;

// Asset kinds as the reference tags' low 16 bits give them.
constexpr int kKindObject = 0;
constexpr int kKindRoom = 3;
constexpr int kKindScript = 5;
}  // namespace

const char* Asset_GetName(int index, int assetKind)
{
    return g_provider != nullptr ? g_provider(index, assetKind) : nullptr;
}

void Asset_SetNameProvider(AssetNameProvider provider) { g_provider = provider; }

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
    int kind = int(tag & 0xFFFFu);
    if (kind == kKindObject) return Object_Exists(index);
    if (kind == kKindRoom) return Room_Exists(index);
    if (kind == kKindScript) return Script_Exists(index);
    return Asset_GetName(index, kind) != nullptr;
}
