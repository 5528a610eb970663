// The effects manager, the FilterHost and EffectInstance objects, and the
// helpers the layer drawing and the effect built-ins reach them through.
#include "Files/Shader/EffectsManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Files/Code/Array.h"
#include "Files/Code/CallConstruct.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ObjectTable.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/String.h"
#include "Files/Code/Value.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Timing.h"

EffectsManager g_EffectsManager;
int32_t EffectInstance::s_nextSerial = 0;

namespace {

VQObjectBase* g_filterHostPrototype = nullptr;

constexpr const char* kConstantNames[FILTER_CONSTANT_COUNT] = {
    "bx_vTime", "bx_pTime", "bx_pSurfaceDimensions", "bx_pSurfaceTexelSize", "bx_pCamOffset", "bx_pPreMultiplyAlpha",
};

bool StartsWith(const char* text, const char* prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void InitInt32(RValue* value, int32_t number)
{
    value->v64 = 0;
    value->v32 = number;
    value->flags = 0;
    value->kind = VALUE_INT32;
}

bool IsSet(const RValue* value) { return value != nullptr && RValue_Kind(value) != VALUE_UNSET; }

// The member slot, made when missing; its old value released, undefined.
RValue* ResetMember(VQObjectBase* object, const char* name)
{
    RValue* slot = object->GetOrCreateProperty(name);
    if (slot == nullptr) return nullptr;
    RValue_Release(slot);
    RValue_InitUndefined(slot);
    return slot;
}

void SetInt32Member(VQObjectBase* object, const char* name, int32_t number)
{
    LocalValue value;
    InitInt32(&value.v, number);
    object->SetPropertyValue(name, &value.v, 0);
}

// Value i of a raw block of the given type, as its member form: floats
// widened to reals, ints and bools as int32, sprite names as sprite indices.
void InitFromRaw(RValue* out, int32_t type, const void* values, int32_t i)
{
    switch (type) {
    case EFFECT_PARAM_FLOAT:
        RValue_InitReal(out, double(static_cast<const float*>(values)[i]));
        break;
    case EFFECT_PARAM_INT:
        InitInt32(out, static_cast<const int32_t*>(values)[i]);
        break;
    case EFFECT_PARAM_BOOL:
        InitInt32(out, static_cast<const uint8_t*>(values)[i] != 0 ? 1 : 0);
        break;
    case EFFECT_PARAM_SAMPLER: {
        const char* name = static_cast<const char* const*>(values)[i];
        InitInt32(out, name != nullptr ? Sprite_Find(name) : -1);
        break;
    }
    default:
        RValue_InitUndefined(out);
        break;
    }
}

// Writes a parameter member from count raw values: undefined for none, one
// value for one, else a new array owned by the object.
void WriteRawMember(VQObjectBase* object, const char* name, int32_t type, int32_t count, const void* values)
{
    RValue* slot = ResetMember(object, name);
    if (slot == nullptr || count <= 0) return;
    if (count == 1) {
        InitFromRaw(slot, type, values, 0);
        return;
    }
    LocalValue array;
    RValue_InitNewArray(&array.v, count);
    for (int32_t i = 0; i < count; ++i) InitFromRaw(ArrayRef_ItemAt(array.v.arr, i), type, values, i);
    object->SetPropertyValue(name, &array.v, 0);
    GC_WriteBarrier(object, array.v.arr->owner);
}

// The raw block of a description's value block, for its type.
const void* RawValues(const EffectValues& block, int32_t type, std::vector<const char*>& names)
{
    switch (type) {
    case EFFECT_PARAM_FLOAT:
        return block.floats.data();
    case EFFECT_PARAM_INT:
        return block.ints.data();
    case EFFECT_PARAM_BOOL:
        return block.bools.data();
    case EFFECT_PARAM_SAMPLER:
        names.clear();
        for (const std::string& n : block.names) names.push_back(n.c_str());
        return names.data();
    default:
        return nullptr;
    }
}

bool IsParameter(const EffectDescription* description, const char* name)
{
    if (description == nullptr || name == nullptr) return false;
    for (const EffectParameter& p : description->params)
        if (p.name && *p.name == name) return true;
    return false;
}

// ---- FilterHost methods.

FilterHost* HostOf(CInstance* self)
{
    VQObjectBase* object = AsObject(self);
    return object != nullptr && object->m_kind == OBJECT_KIND_FILTER_HOST ? static_cast<FilterHost*>(object) : nullptr;
}

void HostCleanup(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    if (FilterHost* host = HostOf(self)) host->tempSurface = -1;
}

void HostStep(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    FilterHost* host = HostOf(self);
    if (host == nullptr) return;
    const int64_t now = Timing_NowMicros();
    if (host->startTime < 0) host->startTime = now;
    else host->elapsed = now - host->startTime;
}

void HostLayerBegin(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    if (FilterHost* host = HostOf(self)) FilterHost_LayerBegin(host);
}

void HostLayerEnd(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    if (FilterHost* host = HostOf(self)) FilterHost_LayerEnd(host);
}

void HostRoomStart(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

void HostRoomEnd(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    FilterHost* host = HostOf(self);
    if (host == nullptr) return;
    if (host->tempSurface >= 0) Surface_Free(host->tempSurface, false);
    host->tempSurface = -1;
}

// An effect struct's dispose: its own "cleanup" method, when it has one.
void EffectDispose(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    CallObjectMethodByName(AsObject(self), "cleanup", 0, nullptr);
}

void InstallMethod(VQObjectBase* object, const char* name, BuiltinFunction native, int32_t args)
{
    object->SetPropertyObject(name, JS_MakeNativeFunction(native, args, false), 0);
}

// ---- The description of a parameter struct's prototype.

VQObjectBase* NewParameterPrototype()
{
    VQObjectBase* prototype = VQObjectBase_CreatePooled(0, OBJECT_DEFAULT_SLOT_KIND, OBJECT_KIND_PROTOTYPE, false);
    prototype->m_prototype = nullptr;
    prototype->m_className = "[[EffectParameterObject]]";
    prototype->SetPropertyObject("toString", JS_MakeNativeFunction(&Struct_DefaultToString, 0, false), 0);
    return prototype;
}

EffectInstance* EffectValueInstance(const RValue* value)
{
    return IsEffectInstanceValue(value) ? static_cast<EffectInstance*>(value->obj) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- EffectScriptObject

EffectScriptObject::EffectScriptObject() : VQSelfDeletingObject(0, OBJECT_DEFAULT_SLOT_KIND) { Register(); }

EffectScriptObject::~EffectScriptObject()
{
    if (m_tableIndex >= 0) {
        GC_NoteObjectFreed(this);
        g_GCObjectTable.Recycle(m_tableIndex);
        m_tableIndex = -1;
    }
}

// ---------------------------------------------------------------- FilterHost

FilterHost::FilterHost(CShader* shaderRecord, EffectDescription* desc) : shader(shaderRecord), description(desc)
{
    m_kind = OBJECT_KIND_FILTER_HOST;
    InitPrototype(&g_filterHostPrototype, "FilterHost", "FilterHostPrototype", nullptr, 0);
    InstallMethod(this, "cleanup", &HostCleanup, 0);
    InstallMethod(this, "step", &HostStep, 0);
    InstallMethod(this, "layer_begin", &HostLayerBegin, 1);
    InstallMethod(this, "layer_end", &HostLayerEnd, 1);
    InstallMethod(this, "room_start", &HostRoomStart, 0);
    InstallMethod(this, "room_end", &HostRoomEnd, 0);
    InstallMethod(this, "@@Dispose@@", &HostCleanup, 0);
    if (shader == nullptr) return;
    for (int32_t i = 0; i < FILTER_CONSTANT_COUNT; ++i) constants[i] = Shader_GetUniformIndex(shader, kConstantNames[i]);
    if (description == nullptr) return;
    const size_t n = description->params.size();
    paramHandles.assign(n, -1);
    dimensionHandles.assign(n, -1);
    texelHandles.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const EffectParameter& p = description->params[i];
        const std::string name = p.name.value_or("");
        if (p.type == EFFECT_PARAM_SAMPLER) {
            paramHandles[i] = Shader_GetSamplerIndex(shader, name.c_str());
            dimensionHandles[i] = Shader_GetUniformIndex(shader, (name + "Dimensions").c_str());
            texelHandles[i] = Shader_GetUniformIndex(shader, (name + "TexelSize").c_str());
        } else {
            paramHandles[i] = Shader_GetUniformIndex(shader, name.c_str());
        }
    }
}

// ---------------------------------------------------------------- EffectInstance

EffectInstance::EffectInstance() { m_kind = OBJECT_KIND_EFFECT_INSTANCE; }

bool EffectInstance::Mark(uint32_t* bitmap, int32_t bitCount)
{
    if (!VQObjectBase::Mark(bitmap, bitCount)) return false;
    if (scriptObject != nullptr) GC_QueueMark(scriptObject, false, this);
    return true;
}

void EffectInstance::PreFree()
{
    scriptObject = nullptr;
    VQObjectBase::PreFree();
}

void EffectInstance::GetParameterNames(EffectInstance* instance, RValue* result)
{
    if (instance == nullptr || instance->scriptObject == nullptr || instance->description == nullptr ||
        instance->description->params.empty())
        return;
    const auto& params = instance->description->params;
    RValue_Release(result);
    RValue_InitNewArray(result, int32_t(params.size()));
    for (size_t i = 0; i < params.size(); ++i)
        RValue_InitString(ArrayRef_ItemAt(result->arr, int32_t(i)), params[i].name ? params[i].name->c_str() : "");
}

RValue* EffectInstance::GetParameter(EffectInstance* instance, const char* name)
{
    if (instance == nullptr || instance->scriptObject == nullptr || !IsParameter(instance->description, name))
        return nullptr;
    return instance->scriptObject->GetOrCreateProperty(name);
}

VQObjectBase* EffectInstance::GetParameters(EffectInstance* instance)
{
    if (instance == nullptr || instance->scriptObject == nullptr || instance->description == nullptr ||
        instance->description->params.empty())
        return nullptr;
    LocalValue made;
    JS_NewObject(&made.v);
    VQObjectBase* out = made.v.obj;
    out->m_className = "EffectParameterObject";
    out->m_prototype = NewParameterPrototype();
    GC_WriteBarrier(out, out->m_prototype);
    for (const EffectParameter& p : instance->description->params) {
        if (!p.name) continue;
        RValue* member = instance->scriptObject->GetOrCreateProperty(p.name->c_str());
        if (member != nullptr) out->SetPropertyValue(p.name->c_str(), member, 0);
    }
    return out;
}

RValue* EffectInstance::GetMember(EffectInstance* instance, const char* name)
{
    if (instance == nullptr) return nullptr;
    bool found = false;
    return FindPropertyIfSet(instance->scriptObject, name, &found);
}

bool EffectInstance::SetParameter(EffectInstance* instance, const char* name, const RValue* value)
{
    if (instance == nullptr || instance->scriptObject == nullptr || !IsParameter(instance->description, name))
        return false;
    instance->scriptObject->SetPropertyValue(name, value, 0);
    return true;
}

bool EffectInstance::SetParameters(EffectInstance* instance, VQObjectBase* values)
{
    if (instance == nullptr || instance->scriptObject == nullptr || instance->description == nullptr ||
        instance->description->params.empty() || values == nullptr)
        return false;
    for (const EffectParameter& p : instance->description->params) {
        if (!p.name) continue;
        bool found = false;
        RValue* member = FindPropertyIfSet(values, p.name->c_str(), &found);
        if (found) instance->scriptObject->SetPropertyValue(p.name->c_str(), member, 0);
    }
    return true;
}

void EffectInstance::SetSingleLayer(EffectInstance* instance, bool on)
{
    if (instance != nullptr && instance->scriptObject != nullptr)
        SetInt32Member(instance->scriptObject, kSingleLayerMember, on ? 1 : 0);
}

void EffectInstance::ApplyDefaults(EffectInstance* instance)
{
    if (instance == nullptr || instance->scriptObject == nullptr || instance->description == nullptr) return;
    std::vector<const char*> names;
    for (const EffectParameter& p : instance->description->params) {
        if (!p.name || !p.defaults) continue;
        const int64_t wanted = int64_t(p.elements) * std::max(p.arraySize, 1);
        // The block holds what the description could read; never read past it.
        const int64_t held = int64_t(p.defaults->Count(p.type));
        const int32_t count = int32_t(std::max<int64_t>(0, std::min(wanted, held)));
        WriteRawMember(instance->scriptObject, p.name->c_str(), p.type, count, RawValues(*p.defaults, p.type, names));
    }
}

void EffectInstance::SetParameterRaw(EffectInstance* instance, const char* name, int32_t type, int32_t count,
                                     const void* values)
{
    if (instance == nullptr || instance->scriptObject == nullptr || name == nullptr || values == nullptr) return;
    WriteRawMember(instance->scriptObject, name, type, count, values);
}

// ---------------------------------------------------------------- value helpers

bool IsEffectInstanceValue(const RValue* value)
{
    return value != nullptr && RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr &&
           value->obj->m_kind == OBJECT_KIND_EFFECT_INSTANCE;
}

VQObjectBase* GetFilterHostFromValue(const RValue* value)
{
    EffectInstance* instance = EffectValueInstance(value);
    return instance != nullptr ? instance->scriptObject : nullptr;
}

void CallObjectMethodByName(VQObjectBase* object, const char* name, int32_t argc, RValue* args)
{
    if (object == nullptr) return;
    bool found = false;
    RValue* member = FindPropertyIfSet(object, name, &found);
    if (!found || RValue_Kind(member) != VALUE_OBJECT || member->obj == nullptr ||
        member->obj->m_kind != OBJECT_KIND_SCRIPTREF)
        return;
    // Held while it runs: the method may overwrite its own member.
    LocalValue callable;
    RValue_CopyInto(&callable.v, member);
    LocalValue result;
    Method_CallIfCallable(object, &result.v, &callable.v, argc, args);
}

RValue* FindPropertyIfSet(VQObjectBase* object, const char* name, bool* found)
{
    RValue* member = object != nullptr && name != nullptr ? object->FindProperty(name) : nullptr;
    const bool set = IsSet(member);
    if (found != nullptr) *found = set;
    return set ? member : nullptr;
}

// ---------------------------------------------------------------- the manager

EffectInstance* EffectsManager::CreateEffect(const char* typeName)
{
    if (typeName == nullptr) return nullptr;
    EffectDescription* description = EffectsManager_GetDescription(typeName);
    VQObjectBase* scriptObject = nullptr;
    LocalValue made;  // holds the effect struct until the instance does
    if (description->kind == EFFECT_KIND_EFFECT) {
        const int32_t script = description->target ? Script_FindByName(description->target->c_str()) : -1;
        if (script < 0) return nullptr;
        RValue argument;
        RValue_InitReal(&argument, script);
        NewPKXObject(made.v, dummyInstance, dummyInstance, 1, &argument);
        if (RValue_Kind(&made.v) != VALUE_OBJECT || made.v.obj == nullptr) return nullptr;
        scriptObject = made.v.obj;
        InstallMethod(scriptObject, "@@Dispose@@", &EffectDispose, 0);
    } else if (description->kind == EFFECT_KIND_FILTER) {
        const int32_t id = description->target ? Shader_FindByName(description->target->c_str()) : -1;
        CShader* shader = id >= 0 ? Shader_Get(id) : nullptr;
        if (shader == nullptr) return nullptr;
        scriptObject = new FilterHost(shader, description);
    } else {
        return nullptr;
    }
    auto* instance = new EffectInstance();
    instance->scriptObject = scriptObject;
    GC_WriteBarrier(instance, scriptObject);
    instance->description = description;
    instance->serial = EffectInstance::s_nextSerial;
    EffectInstance::s_nextSerial =
        EffectInstance::s_nextSerial == INT32_MAX ? 0 : EffectInstance::s_nextSerial + 1;
    instance->lastStepFrame = -1;
    EffectInstance::ApplyDefaults(instance);
    SetInt32Member(scriptObject, kSingleLayerMember, 0);
    return instance;
}

void EffectsManager::Init()
{
    if (initialised) return;
    if (dummyInstance != nullptr) GC_RemoveFromRootContainer(AsObject(dummyInstance));
    dummyInstance = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
    GC_AddToRootContainer(AsObject(dummyInstance));
    for (int32_t i = 0; i < Room_Count(); ++i) {
        CRoom* room = Room_Get(i);
        if (room == nullptr) continue;
        for (CLayer* layer = room->layers.head; layer != nullptr; layer = layer->next) {
            if (layer->effectInfo == nullptr && (StartsWith(layer->name, "effect_") || StartsWith(layer->name, "filter_")))
                EffectsManager_GetDescription((std::string("_") + layer->name).c_str());
            SetupRoomLayerEffect(room, layer);
        }
    }
    initialised = true;
}

void EffectsManager::SetupRoomLayerEffect(CRoom* room, CLayer* layer)
{
    if (room == nullptr || layer == nullptr) return;
    const LayerEffectInfo* info = layer->effectInfo;
    EffectInstance* instance = nullptr;
    int32_t singleLayer = 0;
    if (info != nullptr) {
        instance = CreateEffect(info->name);
        if (instance == nullptr) return;
        singleLayer = info->singleLayerOnly != 0 ? 1 : 0;
    } else if ((StartsWith(layer->name, "effect_") || StartsWith(layer->name, "filter_")) &&
               RValue_Kind(&layer->effect) == VALUE_UNDEFINED) {
        instance = CreateEffect((std::string("_") + layer->name).c_str());
        if (instance == nullptr) return;
    } else {
        return;
    }
    LocalValue value;
    RValue_InitObject(&value.v, instance);
    CLayer::SetEffect(layer, &value.v);
    room->AddUniqueLayerId(layer->id);
    if (info != nullptr)
        for (int32_t i = 0; i < info->paramCount; ++i) {
            const LayerEffectParam& p = info->effectParams[i];
            EffectInstance::SetParameterRaw(instance, p.name, p.kind, p.count, p.values);
        }
    SetInt32Member(instance->scriptObject, kSingleLayerMember, singleLayer);
}

void EffectsManager::Step(CRoom* room)
{
    if (room == nullptr) room = Room_Current();
    if (room != nullptr) {
        for (int32_t i = 0; i < room->effectLayerIds.count; ++i) {
            CLayer* layer = CRoom_FindLayer(room, room->effectLayerIds.items[i]);
            if (layer == nullptr) continue;
            layer->effectEnabled = layer->effectToBeEnabled;
            if (!layer->visible || !layer->effectEnabled) continue;
            EffectInstance* instance = EffectValueInstance(&layer->effect);
            if (instance == nullptr || instance->lastStepFrame == frameCounter) continue;
            CallObjectMethodByName(instance->scriptObject, "step", 0, nullptr);
            instance->lastStepFrame = frameCounter;
        }
    }
    for (size_t i = 0; i < pool.size();) {
        const TempSurface& t = pool[i];
        const bool keep = (t.inUse || frameCounter - t.lastRelease <= 1) && Surface_Exists(t.surface);
        if (keep) {
            ++i;
            continue;
        }
        Surface_Free(t.surface, false);
        pool[i] = pool.back();
        pool.pop_back();
    }
    ++frameCounter;
}

void EffectsManager::CallRoomEvent(const char* method, CRoom* room, bool visibleOnly)
{
    if (room == nullptr) return;
    for (int32_t i = 0; i < room->effectLayerIds.count; ++i) {
        CLayer* layer = CRoom_FindLayer(room, room->effectLayerIds.items[i]);
        if (layer == nullptr || (visibleOnly && !layer->visible)) continue;
        CallObjectMethodByName(GetFilterHostFromValue(&layer->effect), method, 0, nullptr);
    }
}

void EffectsManager::Shutdown()
{
    for (int32_t i = 0; i < Room_Count(); ++i) {
        CRoom* room = Room_Get(i);
        if (room == nullptr) continue;
        LocalValue undefined;
        RValue_InitUndefined(&undefined.v);
        for (int32_t k = 0; k < room->effectLayerIds.count; ++k)
            if (CLayer* layer = CRoom_FindLayer(room, room->effectLayerIds.items[k])) CLayer::SetEffect(layer, &undefined.v);
        room->ClearEffectLayerIds();
    }
    if (dummyInstance != nullptr) {
        GC_RemoveFromRootContainer(AsObject(dummyInstance));
        // Without the collector nobody else would free it.
        if (!GC_IsEnabled()) AsObject(dummyInstance)->FreeObject(false);
        dummyInstance = nullptr;
    }
    for (const TempSurface& t : pool) Surface_Free(t.surface, false);
    pool.clear();
    pool.shrink_to_fit();
    initialised = false;
}

int32_t EffectsManager::AcquireTempSurface(int32_t width, int32_t height)
{
    for (TempSurface& t : pool)
        if (!t.inUse && t.width == width && t.height == height && Surface_Exists(t.surface)) {
            t.inUse = true;
            return t.surface;
        }
    const int32_t id = Surface_Create(width, height, -1, SURFACE_RGBA8UNORM);
    // A surface that could not be made is no pool entry.
    if (id < 0) return -1;
    TempSurface t;
    t.width = width;
    t.height = height;
    t.surface = id;
    t.lastRelease = -1;
    t.inUse = true;
    pool.push_back(t);
    return id;
}

void EffectsManager::ReleaseTempSurface(int32_t id)
{
    for (TempSurface& t : pool) {
        if (t.surface != id) continue;
        if (t.inUse) {
            t.inUse = false;
            t.lastRelease = frameCounter;
        } else {
            DebugConsole().Output("Warning: releasing temporary surface %d which is not in use\n", id);
        }
    }
}

void EffectsManager_ResetForTests()
{
    g_EffectsManager.Shutdown();
    g_EffectsManager.frameCounter = 0;
    EffectInstance::s_nextSerial = 0;
    g_filterHostPrototype = nullptr;
}
