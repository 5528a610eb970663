#pragma once
// A set of objects kept alive by the collector as long as the container is,
// and the runtime's root container: the one held by the global object under
// "@@ObjectContainer@@", in which prototypes, method holders and instances
// live without a script reference.
#include "Files/Code/ObjectBase.h"

struct ObjectPtrMap;

class GCObjectContainer : public VQObjectBase {
public:
    GCObjectContainer();
    ~GCObjectContainer() override;

    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCDeferralList* deferrals) override;

    // Enters the object (with the write barrier, the container as holder).
    void Add(VQObjectBase* object);
    bool Remove(VQObjectBase* object);
    bool Contains(VQObjectBase* object) const;

    ObjectPtrMap* m_map;
};

// Base of the collected stand-ins through which runner structures (cameras,
// layers, data structures, time-source callbacks) keep their script values
// alive: registered, of kind "object container" and entered in the root
// container when made; freeing one frees its slots and deletes it. The
// structure lets it go with GC_RemoveFromRootContainer.
class GCRootProxy : public VQObjectBase {
public:
    GCRootProxy();
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCDeferralList* deferrals) override;
};

// Makes the root container and stores it in the global object.
GCObjectContainer* GC_CreateRootContainer(VQObjectBase* globalObject);
// The root container, or null before it exists.
GCObjectContainer* GC_RootContainer();
// Forgets the root container (shutdown drops it with the global object).
void GC_DropRootContainer();
// Keeps an object alive; does nothing before the root container exists.
void GC_AddToRootContainer(VQObjectBase* object);
// Lets an object go again; the container's map shrinks when it is mostly empty.
void GC_RemoveFromRootContainer(VQObjectBase* object);
// Assets held by runner tables: rooted while the collector runs (it then
// owns them once they leave the roots), else owned and deleted by the table.
void GC_RootIfCollecting(VQObjectBase* object);
void GC_ReleaseOrDelete(VQObjectBase* object);
