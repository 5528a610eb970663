#include "Files/Time/TimeLine.h"

#include "Files/Object/Object.h"

namespace {
std::vector<CTimeLine*> g_TimeLines;
}  // namespace

CTimeLine::~CTimeLine()
{
    for (TimeLineAction action : m_actions)
        if (!TimeLine_IsTagged(action)) delete action;
}

int32_t CTimeLine::GetMomentTime(int32_t index) const
{
    if (index < 0 || index >= GetMomentCount()) return 0;
    return m_times[size_t(index)];
}

TimeLineAction CTimeLine::GetMomentAction(int32_t index) const
{
    if (index < 0 || index >= GetMomentCount()) return nullptr;
    return m_actions[size_t(index)];
}

void CTimeLine::AddMoment(int32_t time, int32_t scriptId) { AddMomentAction(time, TimeLine_TagFunction(scriptId)); }

void CTimeLine::AddMomentAction(int32_t time, TimeLineAction action)
{
    size_t at = 0;
    while (at < m_times.size() && m_times[at] < time) ++at;
    if (at < m_times.size() && m_times[at] == time) {
        // One moment per time: an owned action that is not stored is deleted.
        if (!TimeLine_IsTagged(action)) delete action;
        return;
    }
    m_times.insert(m_times.begin() + ptrdiff_t(at), time);
    m_actions.insert(m_actions.begin() + ptrdiff_t(at), action);
}

int32_t TimeLine_Add()
{
    g_TimeLines.push_back(new CTimeLine);
    return int32_t(g_TimeLines.size()) - 1;
}

CTimeLine* TimeLine_Find(int32_t index)
{
    if (index < 0 || size_t(index) >= g_TimeLines.size()) return nullptr;
    return g_TimeLines[size_t(index)];
}

bool TimeLine_Exists(int32_t index) { return TimeLine_Find(index) != nullptr; }

void TimeLine_FreeAll()
{
    for (CTimeLine* timeLine : g_TimeLines) delete timeLine;
    g_TimeLines.clear();
    g_TimeLines.shrink_to_fit();
}

int32_t TimeLine_Count() { return int32_t(g_TimeLines.size()); }
