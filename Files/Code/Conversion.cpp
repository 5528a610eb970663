#include "Files/Code/Conversion.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Value.h"

int32_t RValue_ToInt32(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL: {
        double real = value->real;
        // The comparisons are false for NaN, which therefore takes the fallback.
        if (real > -2147483649.0 && real < 2147483648.0) return int32_t(real);
        return INT32_MIN;
    }
    case VALUE_PTR:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return int32_t(uint32_t(value->bits));
    default:
        return 0;
    }
}

const RefType g_RefTypes[REFTYPE_COUNT] = {
    {"instance", 0x4000001},
    {"ds_list", 0x2000001},
    {"ds_map", 0x2000002},
    {"ds_grid", 0x2000004},
    {"ds_queue", 0x2000008},
    {"ds_stack", 0x2000010},
    {"ds_priority", 0x2000020},
    {"object", 0x1000000},
    {"sprite", 0x1000001},
    {"sound", 0x1000002},
    {"room", 0x1000003},
    {"path", 0x1000004},
    {"script", 0x1000005},
    {"font", 0x1000006},
    {"timeline", 0x1000007},
    {"shader", 0x1000008},
    {"sequence", 0x1000009},
    {"animcurve", 0x100000A},
    {"particle_system_resource", 0x100000B},
    {"dbgref", 0x4000002},
    {"particle_system_instance", 0x4000004},
    {"particle_emitter", 0x4000008},
    {"particle_type", 0x4000010},
    {"buffer", 0x8000001},
    {"vertex_buffer", 0x8000002},
    {"vertex_format", 0x8000003},
    {"surface", 0x8000004},
    {"time_source", 0x8000005},
    {"layer", 0x8000006},
    {"flexpanel", 0x8000007},
    {"tilemap", 0x100000C},
    {"tileset", 0x100000D},
};

int32_t RefType_FromName(const char* name)
{
    if (name == nullptr) return -1;
    for (const RefType& row : g_RefTypes)
        if (std::strcmp(row.name, name) == 0) return int32_t(row.tag);
    return -1;
}

const char* RefType_Name(uint32_t tag)
{
    for (const RefType& row : g_RefTypes)
        if (row.tag == tag) return row.name;
    return "unknown";
}
