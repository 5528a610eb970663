#include "Files/Time/TimeLine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Files/Code/String.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object.h"
#include "Files/Runner/ChunkReader.h"
#include "Files/Script/Code.h"
#include "Platform/MemoryManager.h"

namespace {

struct TimeLineName {
    const char* text = nullptr;
    bool owned = false;  // a memory-manager copy; else it points into the file image
};

std::vector<CTimeLine*> g_TimeLines;
std::vector<TimeLineName> g_TimeLineNames;
uint64_t g_NextSerial = 1;

// Owned actions that are running, innermost last; one deleted meanwhile is
// freed when its run ends.
struct RunningAction {
    CEvent* action;
    bool deleted;
};
std::vector<RunningAction> g_Running;

void FreeEvent(CEvent* event)
{
    delete event->code;
    delete event;
}

// Deletes an owned action, or leaves it to the run that is using it.
void ReleaseAction(TimeLineAction action)
{
    if (action == nullptr || TimeLine_IsTagged(action)) return;
    for (auto it = g_Running.rbegin(); it != g_Running.rend(); ++it) {
        if (it->action == action) {
            it->deleted = true;
            return;
        }
    }
    FreeEvent(action);
}

void ReleaseName(TimeLineName& name)
{
    if (name.owned) MemoryManager_Free(const_cast<char*>(name.text));
    name = TimeLineName();
}

void FreeTable()
{
    for (CTimeLine*& timeLine : g_TimeLines) {
        delete timeLine;
        timeLine = nullptr;
    }
    for (TimeLineName& name : g_TimeLineNames) ReleaseName(name);
    g_TimeLines = std::vector<CTimeLine*>();
    g_TimeLineNames = std::vector<TimeLineName>();
}

bool InTable(int32_t index) { return index >= 0 && size_t(index) < g_TimeLines.size(); }

// The code of the event record at `record` (an object event's layout: number,
// action count, first action's offset; the action names its code at +32).
bool LoadMomentCode(ChunkReader& chunk, uint32_t record, CEvent* event)
{
    if (record == 0) return true;
    uint32_t actions = 0, action = 0, codeId = 0;
    if (!chunk.FileU32(uint64_t(record) + 4, actions, "moment event's action count")) return false;
    if (actions == 0) return true;
    if (!chunk.FileU32(uint64_t(record) + 8, action, "moment event's action")) return false;
    if (action == 0) return true;
    if (!chunk.FileU32(uint64_t(action) + 32, codeId, "moment action's code id")) return false;
    if (int32_t(codeId) != -1) event->code = new CCode(int32_t(codeId), 0);
    return true;
}

}  // namespace

// ---- CTimeLine

CTimeLine::CTimeLine() : m_serial(g_NextSerial++) {}

CTimeLine::~CTimeLine() { Clear(); }

void CTimeLine::Clear()
{
    // Taken out first: an action whose freeing waits for its run must not be
    // reachable from the timeline meanwhile.
    std::vector<TimeLineAction> actions;
    actions.swap(m_actions);
    m_times.clear();
    for (TimeLineAction action : actions) ReleaseAction(action);
}

bool CTimeLine::LoadFromChunk(ChunkReader& chunk, uint32_t record)
{
    Clear();
    uint32_t count = 0;
    if (!chunk.FileU32(uint64_t(record) + 4, count, "timeline moment count")) return false;
    if (int32_t(count) < 0) return chunk.Fail("timeline at %u has a negative moment count", record);
    if (!chunk.FileRange(uint64_t(record) + 8, uint64_t(count) * 8, "timeline moments")) return false;
    m_actions.assign(count, nullptr);
    m_times.assign(count, 0);
    const uint8_t* entries = chunk.Image() + record + 8;
    for (uint32_t i = 0; i < count; ++i) {
        m_times[i] = int32_t(ReadLE32(entries + 8 * i));
        auto* event = new CEvent();
        m_actions[i] = event;
        if (!LoadMomentCode(chunk, ReadLE32(entries + 8 * i + 4), event)) return false;
    }
    return true;
}

int32_t CTimeLine::GetMomentTime(int32_t index) const
{
    if (index < 0 || index >= GetMomentCount() || size_t(index) >= m_times.size()) return 0;
    return m_times[size_t(index)];
}

TimeLineAction CTimeLine::GetMomentAction(int32_t index) const
{
    if (index < 0 || index >= GetMomentCount()) return nullptr;
    return m_actions[size_t(index)];
}

int32_t CTimeLine::FindMoment(int32_t time) const
{
    for (int32_t i = 0; i < GetMomentCount(); ++i)
        if (m_times[size_t(i)] == time) return i;
    return -1;
}

int32_t CTimeLine::FirstMomentAtOrAfter(double x) const
{
    const int32_t count = GetMomentCount();
    for (int32_t i = 0; i < count; ++i)
        if (x <= double(m_times[size_t(i)])) return i;
    return count;
}

int32_t CTimeLine::LastMomentAtOrBefore(double x) const
{
    for (int32_t i = GetMomentCount() - 1; i >= 0; --i)
        if (double(m_times[size_t(i)]) <= x) return i;
    return -1;
}

void CTimeLine::AddMoment(int32_t time, int32_t scriptId) { AddMomentAction(time, TimeLine_TagFunction(scriptId)); }

void CTimeLine::AddMomentAction(int32_t time, TimeLineAction action)
{
    if (FindMoment(time) >= 0) {
        ReleaseAction(action);
        return;
    }
    // Right after the last moment whose time is below the new one.
    int32_t at = GetMomentCount();
    while (at > 0 && m_times[size_t(at - 1)] >= time) --at;
    m_times.insert(m_times.begin() + at, time);
    m_actions.insert(m_actions.begin() + at, action);
}

void CTimeLine::SetMomentScript(int32_t time, int32_t scriptId)
{
    const int32_t moment = FindMoment(time);
    if (moment < 0) return;
    TimeLineAction old = m_actions[size_t(moment)];
    m_actions[size_t(moment)] = TimeLine_TagFunction(scriptId);
    ReleaseAction(old);
}

void CTimeLine::ClearMoment(int32_t time)
{
    const int32_t count = GetMomentCount();
    if (count <= 0) return;
    int32_t moment = FirstMomentAtOrAfter(double(time));
    if (moment >= count) moment = count - 1;
    if (m_times[size_t(moment)] != time) return;
    TimeLineAction old = m_actions[size_t(moment)];
    for (int32_t i = moment; i + 1 < count; ++i) {
        m_actions[size_t(i)] = m_actions[size_t(i) + 1];
        m_times[size_t(i)] = m_times[size_t(i) + 1];
    }
    m_actions[size_t(count) - 1] = nullptr;
    ReleaseAction(old);
}

// ---- The table

void TimeLine_Init() { FreeTable(); }

void TimeLine_Free() { FreeTable(); }

bool TimeLine_LoadChunk(ChunkReader& chunk)
{
    uint32_t slots = 0;
    if (!chunk.U32(0, slots, "timeline count") || !chunk.CountFits(4, slots, 4, "timeline offsets")) return false;
    g_TimeLines.resize(std::max<size_t>(g_TimeLines.size(), slots), nullptr);
    g_TimeLineNames.resize(g_TimeLines.size());
    for (uint32_t i = 0; i < slots; ++i) {
        const uint32_t record = ReadLE32(chunk.Image() + chunk.Payload() + 4 + 4 * i);
        delete g_TimeLines[i];
        g_TimeLines[i] = nullptr;
        ReleaseName(g_TimeLineNames[i]);
        if (record == 0) continue;
        uint32_t nameOffset = 0;
        const char* name = nullptr;
        if (!chunk.FileU32(record, nameOffset, "timeline name offset") ||
            !chunk.Text(nameOffset, name, "timeline name"))
            return false;
        auto* timeLine = new CTimeLine();
        g_TimeLines[i] = timeLine;
        g_TimeLineNames[i].text = name;
        if (!timeLine->LoadFromChunk(chunk, record)) return false;
    }
    // The table is exactly as long as the chunk says.
    for (size_t i = slots; i < g_TimeLines.size(); ++i) {
        delete g_TimeLines[i];
        ReleaseName(g_TimeLineNames[i]);
    }
    g_TimeLines.resize(slots);
    g_TimeLineNames.resize(slots);
    return true;
}

bool TimeLine_Prepare()
{
    for (size_t i = 0; i < g_TimeLines.size(); ++i) {
        const CTimeLine* timeLine = g_TimeLines[i];
        if (timeLine == nullptr) continue;
        // An error report while preparing names the timeline and the moment.
        g_EventObject = int32_t(i);
        g_EventType = EVENT_TIMELINE_MOMENT;
        for (int32_t m = 0; m < timeLine->GetMomentCount(); ++m) g_EventNumber = timeLine->GetMomentTime(m);
    }
    return true;
}

int32_t TimeLine_Add()
{
    const int32_t index = int32_t(g_TimeLines.size());
    char text[32];
    std::snprintf(text, sizeof text, "__newtimeline%d", index);
    g_TimeLineNames.push_back(TimeLineName{String_Duplicate(text), true});
    g_TimeLines.push_back(new CTimeLine());
    return index;
}

bool TimeLine_Delete(int32_t index)
{
    if (!TimeLine_Exists(index)) return false;
    const size_t at = size_t(index);
    CTimeLine* gone = g_TimeLines[at];
    TimeLineName name = g_TimeLineNames[at];
    g_TimeLines.erase(g_TimeLines.begin() + ptrdiff_t(at));
    g_TimeLines.push_back(nullptr);
    g_TimeLineNames.erase(g_TimeLineNames.begin() + ptrdiff_t(at));
    g_TimeLineNames.push_back(TimeLineName());
    delete gone;
    ReleaseName(name);
    return true;
}

CTimeLine* TimeLine_Find(int32_t index) { return InTable(index) ? g_TimeLines[size_t(index)] : nullptr; }

bool TimeLine_Exists(int32_t index) { return TimeLine_Find(index) != nullptr; }

const char* TimeLine_GetName(int32_t index)
{
    if (!TimeLine_Exists(index)) return "<undefined>";
    const char* name = g_TimeLineNames[size_t(index)].text;
    return name != nullptr ? name : "";
}

int32_t TimeLine_FindByName(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < g_TimeLines.size(); ++i) {
        const char* own = g_TimeLineNames[i].text;
        if (g_TimeLines[i] != nullptr && own != nullptr && std::strcmp(own, name) == 0) return int32_t(i);
    }
    return -1;
}

int32_t TimeLine_Count() { return int32_t(g_TimeLines.size()); }

int32_t TimeLine_CountExisting()
{
    int32_t count = 0;
    for (const CTimeLine* timeLine : g_TimeLines) count += timeLine != nullptr ? 1 : 0;
    return count;
}

void TimeLine_ListIndices(std::vector<int32_t>& out)
{
    for (size_t i = 0; i < g_TimeLines.size(); ++i)
        if (g_TimeLines[i] != nullptr) out.push_back(int32_t(i));
}

void TimeLine_RunAction(CEvent* action, CInstance* self, CInstance* other)
{
    g_Running.push_back(RunningAction{action, false});
    struct Finish {
        ~Finish()
        {
            const RunningAction done = g_Running.back();
            g_Running.pop_back();
            // Deleted while it ran: an outer run of the same action frees it
            // when that one ends, else it goes now.
            if (done.deleted) ReleaseAction(done.action);
        }
    } finish;
    action->Run(self, other);
}
