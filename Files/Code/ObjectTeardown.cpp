#include "Files/Code/ObjectTeardown.h"

#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/Method.h"
#include "Files/Code/Nursery.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ObjectModel.h"
#include "Files/Code/ObjectTable.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/StructObject.h"
#include "Files/Script/Script.h"
#include "Files/Variable/GlobalObject.h"

// The instances' shared prototype (Files/Object/Instance.h).
void Instance_DropPrototypeHolder();
// The curve views' prototypes (Files/Sequence/AnimCurve.h).
void AnimCurve_DropPrototypeHolders();
// The audio bus and effect prototypes (Files/Sound/Audio_Structs.h).
void AudioStructs_DropPrototypeHolders();
// The nine-slice prototype (Files/Sprite/Sprite_Class.h).
void NineSlice_DropPrototypeHolder();
// The sequence, track, keyframe, key and evaluation-node views (Files/Sequence/SequenceViews.h).
void SequenceViews_DropPrototypeHolders();

void Objects_DestroyAllForTests()
{
    // A sweep or compaction in progress and the objects the collector thread is
    // freeing are finished first.
    GC_FinishCollectionInProgress();
    GC_WaitForThread();
    // Values held outside objects go first, while their objects still exist.
    ScriptError_ResetForTests();
    GC_ClearMarkQueue();
    // With copy-on-write on, releasing an element touches the count of the
    // array it holds, which may already be gone.
    g_ArrayCopyOnWrite = false;
    for (int32_t i = 0; i < g_GCObjectTable.Capacity(); ++i) {
        VQObjectBase* object = g_GCObjectTable.At(i);
        if (object != nullptr) object->FreeObject(false);
    }
    ObjectPool_Clear();
    Method_ForgetObjects();
    Script_ForgetObjects();
    g_GCObjectTable.Reset();
    Variable_DropGlobalObject();
    GC_DropRootContainer();
    JS_DropRootPrototype();
    StructObject_DropPrototypeHolder();
    Instance_DropPrototypeHolder();
    AnimCurve_DropPrototypeHolders();
    AudioStructs_DropPrototypeHolders();
    NineSlice_DropPrototypeHolder();
    SequenceViews_DropPrototypeHolders();
    g_LastElementOwner = nullptr;
    g_PendingIndexError = PendingIndexError{0, 0, 0, 0, -1};
    g_ArrayCurrentOwnerStamp = 0;
    ContextStack_Pop(ContextStack_Depth());
    GC_ResetStateForTests();
    Nursery_Reset();
}
