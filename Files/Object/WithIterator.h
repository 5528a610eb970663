#pragma once
// With-blocks: the targets a value names are collected into a list before
// the body first runs, so creating or destroying instances in the body does
// not disturb the walk. Compiled code calls begin; when it gives more than 0
// it runs the body, then repeats it while next gives true; end always runs
// (FreeList when an exception leaves the block).
#include <cstdint>

struct RValue;
class VQObjectBase;

struct WithIterator {
    VQObjectBase* savedSelf = nullptr;
    VQObjectBase* savedOther = nullptr;
    VQObjectBase** list = nullptr;  // a null entry, then every target but the first
    VQObjectBase** cursor = nullptr;
};

int32_t WithIterator_Begin(WithIterator* it, VQObjectBase** self, VQObjectBase** other, const RValue* target);
bool WithIterator_Next(WithIterator* it, VQObjectBase** self);
void WithIterator_End(WithIterator* it, VQObjectBase** self, VQObjectBase** other);
void WithIterator_FreeList(WithIterator* it);
int32_t WithTargets_CollectObject(WithIterator* it, VQObjectBase** self, VQObjectBase** other, int32_t objectIndex);
