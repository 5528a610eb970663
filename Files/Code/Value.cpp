#include "Files/Code/Value.h"

#include "Files/Code/Conversion.h"

namespace {
// Asset type number of instance constants, and the tags that ref values carry.
constexpr uint32_t ASSET_TYPE_INSTANCE = 14;
constexpr uint32_t REFTAG_ASSET_GROUP = REFTYPE_GROUP_ASSET << 24;
}  // namespace

void RValue_InitAssetRef(RValue* value, int32_t assetConstant)
{
    uint32_t constant = uint32_t(assetConstant);
    uint32_t assetType = constant >> 24;
    uint32_t tag = assetType == ASSET_TYPE_INSTANCE ? REFTYPE_TAG_INSTANCE : (REFTAG_ASSET_GROUP | assetType);
    RValue_InitRef(value, tag, int32_t(constant & 0xFFFFFFu));
}

const char* RValue_KindName(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL: return "number";
    case VALUE_STRING: return "string";
    case VALUE_ARRAY: return "array";
    case VALUE_PTR: return "ptr";
    case VALUE_VEC3: return "vec3";
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_OBJECT:
        return value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_SCRIPTREF ? "method" : "struct";
    case VALUE_INT32: return "int32";
    case VALUE_VEC4: return "vec4";
    case VALUE_VEC44: return "vec44";
    case VALUE_INT64: return "int64";
    case VALUE_ACCESSOR: return "accessor";
    case VALUE_NULL: return "null";
    case VALUE_BOOL: return "bool";
    case VALUE_ITERATOR: return "iterator";
    case VALUE_REF: return "ref";
    default: return "unknown";
    }
}

RValue* VQObjectBase_FindOrAddSlot(VQObjectBase* object, int32_t slotId)
{
    return object->FindOrAddSlot(slotId);
}

RValue* VQObjectBase_FindSlotInherited(VQObjectBase* object, int32_t slotId)
{
    return object->FindSlotInherited(slotId);
}
