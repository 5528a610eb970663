#pragma once
// The sequence table and the sequence-instance table: slot i holds the object
// whose index is i; creation takes the lowest free slot (growing the table by
// doubling), and the table keeps its objects alive (through the root
// container while the collector tracks objects).
#include <cstdint>
#include <vector>

struct RValue;
class CRoom;
class ChunkReader;
class CSequence;
class CSequenceInstance;

namespace SequenceManager {
CSequence* GetSequence(int32_t index);
CSequenceInstance* GetInstance(int32_t index);
// The first sequence, in index order, whose name is exactly the text.
CSequence* FindSequenceByName(const char* name);
CSequence* CreateSequence();
void DestroySequence(CSequence* sequence);
CSequenceInstance* CreateInstance();
void DestroyInstance(CSequenceInstance* instance);
bool Contains(const CSequence* sequence);
int32_t SequenceCount();
int32_t SequenceCapacity();
int32_t InstanceCount();
int32_t InstanceCapacity();
// Frees every sequence and instance and empties both tables.
void FreeAll();
// The room's listed sequences as elements of a new "Sequence" layer (not
// instantiated: the room's start does that).
void AddRoomSequences(CRoom* room, int32_t count, const uint8_t* indices);
}  // namespace SequenceManager

// A sequence struct, a sequence's name, or a sequence asset reference or index
// (raising the script error of an index outside the table); null otherwise.
CSequence* GetSequenceFromValue(const RValue* value);
// The distinct object indices the sequence's instance tracks name, nested
// sequences included (each sequence walked once), in discovery order.
std::vector<int32_t> Sequence_GetInstanceTrackObjects(CSequence* sequence);
// Shutdown: both tables, then the curve table.
void Sequence_FreeTables();

// "SEQN": every sequence, record i into slot i. False (the load error names
// the chunk) on a damaged record or an unknown track model.
bool SequenceChunk_Load(ChunkReader& chunk);
// Fills a made sequence from the record at the absolute offset, which must lie
// in the chunk (a sprite's sequence is read this way from its own chunk).
bool Sequence_LoadRecord(CSequence* sequence, ChunkReader& chunk, uint32_t record);
// Binds the sequences' event functions and moment keys to method values.
bool Sequence_Prepare();

bool Sequence_IndexExists(int32_t index);
int32_t Sequence_FindByName(const char* name);
const char* Sequence_GetName(int32_t index);
void Sequence_ListIds(std::vector<int32_t>& out);
