#pragma once
// Timelines: ordered moments, each a step time and an action that runs as an
// event of type 100000 on the instance that holds the timeline.
//
// The table's index is the timeline's asset index. Deleting a timeline moves
// every later one down one index and leaves an empty last slot, so the table
// never shrinks. Names read from the game data file point into the file image;
// names made at run time are owned copies.
#include <cstdint>
#include <vector>

class CEvent;
class CInstance;
class ChunkReader;

// A moment's action: null (none), an owned CEvent, or a tagged function id,
// (id << 1) | 1, told apart from a pointer by its lowest bit. A tagged entry
// is never deleted as an object.
using TimeLineAction = CEvent*;

inline TimeLineAction TimeLine_TagFunction(int32_t id)
{
    return reinterpret_cast<TimeLineAction>((uintptr_t(uint32_t(id)) << 1) | 1u);
}
inline bool TimeLine_IsTagged(TimeLineAction action) { return (reinterpret_cast<uintptr_t>(action) & 1u) != 0; }
inline int32_t TimeLine_TaggedId(TimeLineAction action)
{
    return int32_t(uint32_t(reinterpret_cast<uintptr_t>(action) >> 1));
}

class CTimeLine {
public:
    CTimeLine();
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Deletes every owned action and empties the moments.
    void Clear();
    // Fills the timeline from its record at absolute file offset `record`;
    // false (the chunk's load error set) when the record or one of its
    // moments lies outside the file.
    bool LoadFromChunk(ChunkReader& chunk, uint32_t record);

    int32_t GetMomentCount() const { return int32_t(m_actions.size()); }
    // 0 for an index outside the moments.
    int32_t GetMomentTime(int32_t index) const;
    // Null for an index outside the moments.
    TimeLineAction GetMomentAction(int32_t index) const;
    // The first moment at exactly that time, -1 when none.
    int32_t FindMoment(int32_t time) const;
    // The smallest index whose time is at or after x (the count when x lies
    // past the last moment, 0 without moments).
    int32_t FirstMomentAtOrAfter(double x) const;
    // The largest index whose time is at or before x (-1 when none).
    int32_t LastMomentAtOrBefore(double x) const;
    // A new moment running the script, in time order; nothing when a moment
    // with that time exists.
    void AddMoment(int32_t time, int32_t scriptId);
    // As AddMoment with any action; the timeline owns an untagged CEvent
    // (and its code) from now on, and deletes one it does not store.
    void AddMomentAction(int32_t time, TimeLineAction action);
    // The moment at exactly that time runs the script instead of its action.
    void SetMomentScript(int32_t time, int32_t scriptId);
    // Removes the moment at exactly that time: the later moments move down
    // and the lists keep their length (the last action becomes null, the last
    // time stays).
    void ClearMoment(int32_t time);

    // Unique for the life of the process: tells a timeline from one made
    // later at the same address.
    uint64_t Serial() const { return m_serial; }

private:
    std::vector<TimeLineAction> m_actions;
    std::vector<int32_t> m_times;
    uint64_t m_serial;
};

// ---- The table.

// Deletes the table, its timelines and names, and starts an empty one.
void TimeLine_Init();
// Fills the table from the "TMLN" chunk; false (the load error names the
// chunk) when a count or offset points outside the file.
bool TimeLine_LoadChunk(ChunkReader& chunk);
// Prepares every moment with the event globals naming it; true.
bool TimeLine_Prepare();
// Deletes the table, every timeline and the names.
void TimeLine_Free();
// Appends an empty timeline named "__newtimeline<index>"; returns its index.
int32_t TimeLine_Add();
// False for an index outside the table or an empty slot.
bool TimeLine_Delete(int32_t index);
// Null for an index outside the table or an empty slot.
CTimeLine* TimeLine_Find(int32_t index);
bool TimeLine_Exists(int32_t index);
// "<undefined>" for a slot that does not exist.
const char* TimeLine_GetName(int32_t index);
// The first existing timeline of exactly that name, -1 when none.
int32_t TimeLine_FindByName(const char* name);
// Slots, empty ones included.
int32_t TimeLine_Count();
// Slots that hold a timeline (debug_event's resource report).
int32_t TimeLine_CountExisting();
// Appends the index of every non-empty slot in ascending order.
void TimeLine_ListIndices(std::vector<int32_t>& out);

// Runs a moment's owned action. An action deleted while it runs (its moment
// or its timeline cleared or deleted by its own code) is freed once it returns.
void TimeLine_RunAction(CEvent* action, CInstance* self, CInstance* other);
