#include "Files/Support/DS_Map.h"

#include <cstdarg>
#include <new>

#include "Files/Code/Conversion.h"
#include "Files/Code/Operators.h"
#include "Files/Code/ScriptError.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Proxy.h"
#include "Platform/Crc32.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kDefaultBuckets = 256;

// A node and its entry live in one block of the memory manager.
struct NodeBlock {
    ValueHashNode node;
    MapEntry entry;
};

ValueHashTable* NewTable(int32_t buckets)
{
    if (buckets < 1) buckets = 1;
    auto* table = static_cast<ValueHashTable*>(MemoryManager_Allocate(sizeof(ValueHashTable), __FILE__, __LINE__, true));
    table->buckets = static_cast<ValueHashBucket*>(
        MemoryManager_Allocate(uint64_t(buckets) * sizeof(ValueHashBucket), __FILE__, __LINE__, true));
    table->mask = buckets - 1;
    table->count = 0;
    return table;
}

bool KeysEqual(const RValue* a, const RValue* b) { return RValue_Compare(a, b, DsPrecision, COMPARE_EQUALITY) == 0; }

// The kinds ds_map_set refuses as keys: vec3, vec4, vec44, accessor, null,
// iterator, and everything above ref (unset included).
bool IsIllegalSetKey(uint32_t kind)
{
    switch (kind) {
    case VALUE_VEC3:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_NULL:
    case VALUE_ITERATOR:
        return true;
    default:
        return kind > VALUE_REF;
    }
}

RValue UndefinedValue()
{
    RValue value;
    value.bits = 0;
    value.flags = 0;
    value.kind = VALUE_UNDEFINED;
    return value;
}

}  // namespace

CDS_Map::CDS_Map() : m_hash(NewTable(kDefaultBuckets)) {}

CDS_Map::CDS_Map(int32_t buckets) : m_hash(NewTable(buckets)) {}

CDS_Map::~CDS_Map()
{
    if (m_hash != nullptr) Destroy();
}

uint32_t CDS_Map::HashKey(const RValue* key)
{
    switch (RValue_Kind(key)) {
    case VALUE_REAL:
        return Crc32_Compute(&key->real, sizeof key->real);
    case VALUE_STRING:
        return Crc32_ComputeString(RValue_StringText(key));
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
        return Crc32_Compute(&key->bits, sizeof key->bits);
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return 0;
    default: {
        // int32, int64, null, bool, iterator, ref: as the real they convert to,
        // so that numbers of every kind find each other.
        double real = RValue_ToReal(key);
        return Crc32_Compute(&real, sizeof real);
    }
    }
}

ValueHashNode* CDS_Map::FindNode(const RValue* key, uint32_t hash) const
{
    if (m_hash == nullptr) return nullptr;
    for (ValueHashNode* node = m_hash->buckets[hash & uint32_t(m_hash->mask)].first; node != nullptr; node = node->next)
        if (uint32_t(node->hash) == hash && KeysEqual(&node->entry->key, key)) return node;
    return nullptr;
}

MapEntry* CDS_Map::Find(const RValue* key) const
{
    ValueHashNode* node = FindNode(key, HashKey(key));
    return node != nullptr ? node->entry : nullptr;
}

void CDS_Map::Append(const RValue* key, const RValue* value, uint32_t hash)
{
    if (m_hash == nullptr) m_hash = NewTable(kDefaultBuckets);
    auto* block = static_cast<NodeBlock*>(MemoryManager_Allocate(sizeof(NodeBlock), __FILE__, __LINE__, true));
    ValueHashNode* node = &block->node;
    node->hash = int32_t(hash);
    node->entry = &block->entry;
    DS_StoreFresh(m_proxy, &block->entry.key, key);
    DS_StoreFresh(m_proxy, &block->entry.value, value);
    ValueHashBucket& bucket = m_hash->buckets[hash & uint32_t(m_hash->mask)];
    node->previous = bucket.last;
    node->next = nullptr;
    if (bucket.last != nullptr)
        bucket.last->next = node;
    else
        bucket.first = node;
    bucket.last = node;
    ++m_hash->count;
}

void CDS_Map::Unlink(ValueHashNode* node)
{
    ValueHashBucket& bucket = m_hash->buckets[uint32_t(node->hash) & uint32_t(m_hash->mask)];
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        bucket.first = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    else
        bucket.last = node->previous;
    --m_hash->count;
}

bool CDS_Map::Add(const RValue* key, const RValue* value)
{
    uint32_t hash = HashKey(key);
    if (FindNode(key, hash) != nullptr) return false;
    DS_EnsureProxy(&m_proxy, DS_KIND_MAP, this, key, value);
    Append(key, value, hash);
    return true;
}

bool CDS_Map::Replace(const RValue* key, const RValue* value)
{
    uint32_t hash = HashKey(key);
    ValueHashNode* node = FindNode(key, hash);
    if (node == nullptr) {
        DS_EnsureProxy(&m_proxy, DS_KIND_MAP, this, key, value);
        Append(key, value, hash);
        return false;
    }
    DS_EnsureProxy(&m_proxy, DS_KIND_MAP, this, value);
    DS_StoreOver(m_proxy, &node->entry->value, value);
    return true;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* out)
{
    if (IsIllegalSetKey(RValue_Kind(key))) RuntimeError("Illegal key type for ds_map");
    DS_EnsureProxy(&m_proxy, DS_KIND_MAP, this, key, value);
    uint32_t hash = HashKey(key);
    ValueHashNode* node = FindNode(key, hash);
    if (node == nullptr) {
        if (out != nullptr) RValue_Assign(out, value);
        Append(key, value, hash);
        return;
    }
    if (out != nullptr) RValue_Assign(out, &node->entry->value);
    // The new key replaces the stored one: setting the int32 1 over the real 1
    // leaves the int32 as the key. Both hash alike, so the node stays put.
    DS_StoreOver(m_proxy, &node->entry->key, key);
    DS_StoreOver(m_proxy, &node->entry->value, value);
}

void CDS_Map::Delete(const RValue* key)
{
    ValueHashNode* node = FindNode(key, HashKey(key));
    if (node == nullptr) return;
    Unlink(node);
    DS_ReleaseSlot(&node->entry->key);
    DS_ReleaseSlot(&node->entry->value);
    MemoryManager_Free(node);
}

MapEntry* CDS_Map::FindFirst() const
{
    if (m_hash == nullptr) return nullptr;
    for (int32_t b = 0; b <= m_hash->mask; ++b)
        if (m_hash->buckets[b].first != nullptr) return m_hash->buckets[b].first->entry;
    return nullptr;
}

MapEntry* CDS_Map::FindLast() const
{
    if (m_hash == nullptr) return nullptr;
    for (int32_t b = m_hash->mask; b >= 0; --b)
        if (m_hash->buckets[b].last != nullptr) return m_hash->buckets[b].last->entry;
    return nullptr;
}

MapEntry* CDS_Map::FindNext(const RValue* key) const
{
    if (m_hash == nullptr) return nullptr;
    uint32_t hash = HashKey(key);
    bool matched = false;
    for (int32_t b = 0; b <= m_hash->mask; ++b) {
        for (ValueHashNode* node = m_hash->buckets[b].first; node != nullptr; node = node->next) {
            if (matched) return node->entry;
            matched = KeysEqual(key, &node->entry->key) && uint32_t(node->hash) == hash;
        }
    }
    return nullptr;
}

MapEntry* CDS_Map::FindPrevious(const RValue* key) const
{
    if (m_hash == nullptr) return nullptr;
    ValueHashNode* previous = nullptr;
    for (int32_t b = 0; b <= m_hash->mask; ++b) {
        for (ValueHashNode* node = m_hash->buckets[b].first; node != nullptr; node = node->next) {
            if (KeysEqual(key, &node->entry->key)) return previous != nullptr ? previous->entry : nullptr;
            previous = node;
        }
    }
    return nullptr;
}

void CDS_Map::FreeEntries(bool cascade)
{
    if (m_hash == nullptr) return;
    for (int32_t b = 0; b <= m_hash->mask; ++b) {
        ValueHashBucket& bucket = m_hash->buckets[b];
        ValueHashNode* node = bucket.first;
        while (node != nullptr) {
            ValueHashNode* next = node->next;
            if (cascade) DS_CascadeMarked(&node->entry->value);
            node->entry->value.kind &= ~DS_MARK_BITS;
            DS_ReleaseSlot(&node->entry->key);
            DS_ReleaseSlot(&node->entry->value);
            MemoryManager_Free(node);
            node = next;
        }
        bucket.first = nullptr;
        bucket.last = nullptr;
    }
    m_hash->count = 0;
}

void CDS_Map::Clear()
{
    DsLock lock;
    bool wasBusy = m_busy;
    m_busy = true;
    FreeEntries(true);
    DS_ReleaseProxy(&m_proxy);
    m_busy = wasBusy;
}

void CDS_Map::Destroy()
{
    DsLock lock;
    m_busy = true;
    Clear();
    if (m_hash != nullptr) {
        MemoryManager_Free(m_hash->buckets);
        MemoryManager_Free(m_hash);
        m_hash = nullptr;
    }
    DS_ReleaseProxy(&m_proxy);
}

void CDS_Map::Copy(const CDS_Map* source)
{
    if (source == this || source == nullptr) return;
    FreeEntries(false);
    if (m_proxy == nullptr && source->m_proxy != nullptr) DS_MakeProxy(&m_proxy, DS_KIND_MAP, this);
    if (source->m_hash == nullptr) return;
    for (int32_t b = 0; b <= source->m_hash->mask; ++b)
        for (ValueHashNode* node = source->m_hash->buckets[b].first; node != nullptr; node = node->next) {
            DS_EnsureProxy(&m_proxy, DS_KIND_MAP, this, &node->entry->key, &node->entry->value);
            Append(&node->entry->key, &node->entry->value, uint32_t(node->hash));
        }
}

bool CDS_Map::AddKeyValue(const char* key, double real, const char* text)
{
    RValue keyValue;
    RValue_InitString(&keyValue, key);
    RValue value = UndefinedValue();
    if (text != nullptr)
        RValue_InitString(&value, text);
    else
        RValue_InitReal(&value, real);
    bool added = Add(&keyValue, &value);
    RValue_ReleaseIfRef(&keyValue);
    RValue_ReleaseIfRef(&value);
    return added;
}

void CDS_Map::MarkValues(VQObjectBase* owner) const
{
    ForEach([owner](const MapEntry* entry) {
        GC_QueueMarkValue(&entry->key, owner);
        GC_QueueMarkValue(&entry->value, owner);
    });
}

// ---- Runner-side helpers.

int32_t CreateDsMap(int32_t count, ...)
{
    auto* map = new CDS_Map();
    va_list args;
    va_start(args, count);
    for (int32_t i = 0; i < count; ++i) {
        const char* key = va_arg(args, const char*);
        double real = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        // The first entry of a key wins.
        map->AddKeyValue(key, real, text);
    }
    va_end(args);
    DsLock lock;
    int32_t index = DsTable_AllocSlot(&g_DsMapTable);
    g_DsMapTable.items[index] = map;
    return index;
}

bool DsMap_AddRealChecked(int32_t mapIndex, const char* key, double real)
{
    DsLock lock;
    CDS_Map* map = DS_MapAt(mapIndex);
    if (key == nullptr || map == nullptr) return false;
    map->AddKeyValue(key, real, nullptr);
    return true;
}

bool DsMap_AddBoolChecked(int32_t mapIndex, const char* key, bool truth)
{
    DsLock lock;
    CDS_Map* map = DS_MapAt(mapIndex);
    if (key == nullptr || map == nullptr) return false;
    RValue keyValue;
    RValue_InitString(&keyValue, key);
    RValue value = UndefinedValue();
    RValue_InitBool(&value, truth);
    map->Add(&keyValue, &value);
    RValue_ReleaseIfRef(&keyValue);
    return true;
}

void DsMapDestroyIfExists(int32_t mapIndex)
{
    DsLock lock;
    if (DS_MapAt(mapIndex) != nullptr) DS_DestroyMap(mapIndex);
}
