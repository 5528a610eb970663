// Layer scripts, the layer's effect value and the collected proxy that keeps
// those values alive; the shared instance that is self while layer scripts run.
#include "Files/Code/Collector.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ScriptError.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/GameData.h"
#include "Platform/MemoryManager.h"

// ---- Proxy.

Layer_GCProxy::Layer_GCProxy(CLayer* layer) : m_layer(layer) {}

Layer_GCProxy::~Layer_GCProxy()
{
    // Freed while still attached (a teardown that frees every object): the
    // layer must not keep a dangling proxy.
    if (m_layer != nullptr && m_layer->gcProxy == this) m_layer->gcProxy = nullptr;
    m_layer = nullptr;
}

bool Layer_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount)
{
    bool go = VQObjectBase::Mark(bitmap, bitCount);
    if (go && m_layer != nullptr) {
        GC_QueueMarkValue(&m_layer->beginScript, this);
        GC_QueueMarkValue(&m_layer->endScript, this);
        GC_QueueMarkValue(&m_layer->effect, this);
    }
    return go;
}

void Layer_GCProxy::Detach(Layer_GCProxy* proxy)
{
    if (proxy == nullptr) return;
    proxy->m_layer = nullptr;
    GC_RemoveFromRootContainer(proxy);
}

// ---- Script and effect values.

namespace {

bool IsScriptReference(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL: return true;
    case VALUE_OBJECT: return value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_SCRIPTREF;
    case VALUE_REF: return uint32_t(value->bits >> 32) == REFTYPE_TAG_SCRIPT;
    default: return false;
    }
}

// Stores through the proxy (made first for an object value), so the collector's
// write rule sees the proxy as the holder.
void StoreLayerValue(CLayer* layer, RValue* slot, const RValue* value)
{
    if (slot == value) return;
    if (RValue_Kind(value) == VALUE_OBJECT && layer->gcProxy == nullptr) layer->gcProxy = new Layer_GCProxy(layer);
    if (layer->gcProxy != nullptr) {
        ContextStackScope holder(layer->gcProxy);
        RValue_ReleaseAndCopy(slot, value);
    } else {
        RValue_ReleaseAndCopy(slot, value);
    }
}

void SetScript(CLayer* layer, RValue* slot, const RValue* value, const char* name)
{
    if (layer == nullptr || value == nullptr) return;
    if (!IsScriptReference(value)) RuntimeError("%s :: invalid script reference", name);
    StoreLayerValue(layer, slot, value);
}

bool HasScript(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT) return RValue_ToInt32(value) >= 0;
    return value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_SCRIPTREF;
}

CInstance* g_LayerScriptInstance = nullptr;

}  // namespace

void CLayer::SetScriptBegin(CLayer* layer, const RValue* value)
{
    if (layer != nullptr) SetScript(layer, &layer->beginScript, value, "layer_script_begin");
}

void CLayer::SetScriptEnd(CLayer* layer, const RValue* value)
{
    if (layer != nullptr) SetScript(layer, &layer->endScript, value, "layer_script_end");
}

bool CLayer::HasScriptBegin(const CLayer* layer) { return layer != nullptr && HasScript(&layer->beginScript); }

bool CLayer::HasScriptEnd(const CLayer* layer) { return layer != nullptr && HasScript(&layer->endScript); }

void CLayer::SetEffect(CLayer* layer, const RValue* value)
{
    if (layer != nullptr && value != nullptr) StoreLayerValue(layer, &layer->effect, value);
}

// ---- The shared layer-script instance.

CInstance* Layer_ScriptInstance() { return g_LayerScriptInstance; }

void Layer_EnsureScriptInstance(const CLayer* layer)
{
    if (g_LayerScriptInstance != nullptr) return;
    if (!CLayer::HasScriptBegin(layer) && !CLayer::HasScriptEnd(layer)) return;
    g_LayerScriptInstance = new CInstance(0.0f, 0.0f, 0, Object_InternalIndex(), false);
}

void Layer_AddScratchRoots(GCGeneration* record)
{
    if (g_LayerScriptInstance != nullptr && Room_Current() != nullptr) GC_AddRoot(record, g_LayerScriptInstance);
}

void Layer_DropScriptInstance()
{
    CInstance* instance = g_LayerScriptInstance;
    g_LayerScriptInstance = nullptr;
    // With the collector running it owns the instance and frees it itself.
    if (instance != nullptr && !GC_IsEnabled()) instance->FreeObject(false);
}

// ---- Releasing a layer.

void Layer_Destroy(CLayer* layer, bool deleteRecord)
{
    if (layer == nullptr) return;
    if (layer->name != nullptr && !IsStaticString(layer->name))
        MemoryManager_Free(const_cast<char*>(layer->name));
    layer->name = nullptr;
    LayerEffectInfo_Free(layer->effectInfo);
    layer->effectInfo = nullptr;
    Layer_GCProxy::Detach(layer->gcProxy);
    layer->gcProxy = nullptr;
    // The values go with the layer; a later reset makes them fresh.
    RValue_ReleaseIfRef(&layer->beginScript);
    RValue_InitReal(&layer->beginScript, -1.0);
    RValue_ReleaseIfRef(&layer->endScript);
    RValue_InitReal(&layer->endScript, -1.0);
    RValue_ReleaseIfRef(&layer->effect);
    RValue_InitUndefined(&layer->effect);
    while (layer->elements.head != nullptr) {
        CLayerElement* element = layer->elements.head;
        layer->elements.Unlink(element);
        LayerElement_ReleaseOwned(element);
        LayerElementPool_Return(element);
    }
    if (deleteRecord) delete layer;
}
