#pragma once
// Timelines: ordered moments, each a step time and an action that runs as an
// event of type 100000 on the instance that holds the timeline.
//
// Least form until timelines are built: the table is empty at start (the
// loader skips "TMLN"), timelines are made with TimeLine_Add and filled with
// CTimeLine::AddMoment.
#include <cstdint>
#include <vector>

class CEvent;

// A moment's action: null (none), an owned CEvent, or a tagged function id,
// (id << 1) | 1, told apart from a pointer by its lowest bit.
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
    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    int32_t GetMomentCount() const { return int32_t(m_actions.size()); }
    // 0 for an index outside the moments.
    int32_t GetMomentTime(int32_t index) const;
    // Null for an index outside the moments.
    TimeLineAction GetMomentAction(int32_t index) const;
    // A new moment running the script, in time order; nothing when a moment
    // with that time exists.
    void AddMoment(int32_t time, int32_t scriptId);
    // As AddMoment with any action (what loading stores); the timeline owns
    // an untagged CEvent from now on.
    void AddMomentAction(int32_t time, TimeLineAction action);

private:
    std::vector<TimeLineAction> m_actions;
    std::vector<int32_t> m_times;
};

// Appends a new empty timeline; returns its index.
int32_t TimeLine_Add();
// Null for an index outside the table or an empty slot.
CTimeLine* TimeLine_Find(int32_t index);
bool TimeLine_Exists(int32_t index);
// Deletes every timeline and empties the table.
void TimeLine_FreeAll();

// As loading and shutdown use them.
inline void TimeLine_Init() { TimeLine_FreeAll(); }
inline bool TimeLine_Prepare() { return true; }
inline void TimeLine_Free() { TimeLine_FreeAll(); }

// Timeline slots (debug_event's resource report).
int32_t TimeLine_Count();
