#include "Files/Time/TimeSource_Main.h"

#include <unordered_map>

#include "Files/Debug/DebugConsole.h"

namespace {

struct BuiltinSources {
    BuiltinSources()
        : game(TIMESOURCE_KIND_STATEFUL, TIMESOURCE_ID_GAME, TIMESOURCE_STATE_ACTIVE),
          global(TIMESOURCE_KIND_PLAIN, TIMESOURCE_ID_GLOBAL),
          callLater(TIMESOURCE_KIND_PLAIN, TIMESOURCE_ID_CALL_LATER)
    {
        // Script-made sources are numbered after the built-in ones.
        TimeSource_SetNextId(TIMESOURCE_ID_CALL_LATER + 1);
        registry[TIMESOURCE_ID_GLOBAL] = &global;
        registry[TIMESOURCE_ID_GAME] = &game;
    }
    CStatefulTimeSource game;
    CTimeSource global;
    CTimeSource callLater;
    std::unordered_map<int32_t, CTimeSource*> registry;
};

// Made on first use and never destroyed: a source deleted at process exit
// would release collector objects after the collector is gone.
BuiltinSources& Sources()
{
    static BuiltinSources* sources = new BuiltinSources();
    return *sources;
}

constexpr const char* kNoSuchSource = "Error: Index %d does not correspond to an existing time source\n";
constexpr const char* kStateless = "Error: Cannot change the state of a stateless built-in time source\n";
constexpr const char* kCannotDestroy = "Error: Cannot destroy a built-in time source\n";
constexpr const char* kCannotReset = "Error: Cannot reset a built-in time source\n";
constexpr const char* kCannotCreate = "Error: Failed to create the time source\n";

// The registered source, or null after the "does not correspond" text.
CTimeSource* Find(int32_t id)
{
    CTimeSource* source = TimeSource_Lookup(id);
    if (source == nullptr) g_DebugConsole.Output(kNoSuchSource, id);
    return source;
}

bool IsScriptMade(const CTimeSource* source)
{
    return source->GetKind() == TIMESOURCE_KIND_CONFIGURABLE || source->GetKind() == TIMESOURCE_KIND_SELF_DESTRUCTING;
}
bool HasState(const CTimeSource* source)
{
    return source->GetKind() == TIMESOURCE_KIND_STATEFUL || source->GetKind() == TIMESOURCE_KIND_CONFIGURABLE;
}

// A script-made source by id; null (with the text when one is given) otherwise.
CConfigurableTimeSource* FindScriptMade(int32_t id, const char* refusal)
{
    CTimeSource* source = Find(id);
    if (source == nullptr) return nullptr;
    if (!IsScriptMade(source)) {
        if (refusal != nullptr) g_DebugConsole.Output("%s", refusal);
        return nullptr;
    }
    return static_cast<CConfigurableTimeSource*>(source);
}

CStatefulTimeSource* FindStateful(int32_t id, bool quiet)
{
    CTimeSource* source = Find(id);
    if (source == nullptr) return nullptr;
    if (!HasState(source)) {
        if (!quiet) g_DebugConsole.Output("%s", kStateless);
        return nullptr;
    }
    return static_cast<CStatefulTimeSource*>(source);
}

// A getter's value for a script-made source, -1 for any other (unreported).
template <typename T, typename Getter>
T Describe(int32_t id, Getter getter)
{
    const CConfigurableTimeSource* source = FindScriptMade(id, nullptr);
    return source != nullptr ? T((source->*getter)()) : T(-1);
}

void UnregisterTree(CTimeSource* source)
{
    for (CTimeSource* child : source->GetChildren()) UnregisterTree(child);
    const int32_t id = int32_t(source->GetId());
    if (id != TIMESOURCE_ID_GLOBAL && id != TIMESOURCE_ID_GAME) Sources().registry.erase(id);
}

// Deletes a source through its parent, or marks it when a callback in the
// way is running (the parent's firing pass deletes it afterwards).
void DeleteOrMark(CTimeSource* source, bool running, bool recursive)
{
    if (running) source->MarkForDestruction(recursive);
    else source->GetParent()->RemoveChild(source);
}

uint64_t NonNegative(int64_t micros) { return micros > 0 ? uint64_t(micros) : 0; }

}  // namespace

CTimeSource* TimeSource_Global() { return &Sources().global; }
CStatefulTimeSource* TimeSource_Game() { return &Sources().game; }
CTimeSource* TimeSource_CallLaterRoot() { return &Sources().callLater; }

CTimeSource* TimeSource_Lookup(int32_t id)
{
    auto& registry = Sources().registry;
    auto found = registry.find(id);
    return found == registry.end() ? nullptr : found->second;
}

int32_t TimeSource_Create(int32_t parentId, double period, int32_t units, const RValue* callback,
                          const RValue* arguments, int64_t repetitions, int32_t expiry)
{
    CTimeSource* parent = Find(parentId);
    if (parent == nullptr) return -1;
    CTimeSource* made = parent->CreateChild(period, units, callback, arguments, repetitions, expiry);
    if (made == nullptr) {
        g_DebugConsole.Output("%s", kCannotCreate);
        return -1;
    }
    Sources().registry[int32_t(made->GetId())] = made;
    return int32_t(made->GetId());
}

void TimeSource_Destroy(int32_t id)
{
    CConfigurableTimeSource* source = FindScriptMade(id, kCannotDestroy);
    if (source == nullptr) return;
    if (source->GetChildCount() != 0) {
        g_DebugConsole.Output("Error: Cannot destroy the time source (index %d) until its children have been destroyed\n",
                              id);
        return;
    }
    Sources().registry.erase(id);
    DeleteOrMark(source, source->IsFiring(), false);
}

void TimeSource_DestroyTree(int32_t id)
{
    CTimeSource* source = Find(id);
    if (source == nullptr) return;
    UnregisterTree(source);
    DeleteOrMark(source, source->FindFiring() != nullptr, true);
}

void TimeSource_Start(int32_t id)
{
    if (CStatefulTimeSource* source = FindStateful(id, false)) source->Start();
}

void TimeSource_Stop(int32_t id)
{
    if (CConfigurableTimeSource* source = FindScriptMade(id, "Error: Cannot stop a built-in time source\n"))
        source->Stop();
}

void TimeSource_Pause(int32_t id)
{
    if (CStatefulTimeSource* source = FindStateful(id, false)) source->Pause();
}

void TimeSource_Resume(int32_t id)
{
    if (CStatefulTimeSource* source = FindStateful(id, false)) source->Resume();
}

void TimeSource_Reset(int32_t id)
{
    if (CConfigurableTimeSource* source = FindScriptMade(id, kCannotReset)) source->Reset();
}

void TimeSource_Reconfigure(int32_t id, double period, int32_t units, const RValue* callback,
                            const RValue* arguments, int64_t repetitions, int32_t expiry)
{
    if (CConfigurableTimeSource* source = FindScriptMade(id, kCannotReset))
        source->Configure(period, units, callback, arguments, repetitions, expiry);
}

double TimeSource_GetPeriod(int32_t id) { return Describe<double>(id, &CConfigurableTimeSource::GetPeriodInUnits); }
double TimeSource_GetTimeRemaining(int32_t id)
{
    return Describe<double>(id, &CConfigurableTimeSource::GetTimeRemainingInUnits);
}
int64_t TimeSource_GetRepsCompleted(int32_t id) { return Describe<int64_t>(id, &CConfigurableTimeSource::GetFireCount); }
int64_t TimeSource_GetRepsRemaining(int32_t id) { return Describe<int64_t>(id, &CConfigurableTimeSource::GetRemaining); }
int32_t TimeSource_GetUnits(int32_t id) { return Describe<int32_t>(id, &CConfigurableTimeSource::GetUnits); }

int32_t TimeSource_GetState(int32_t id)
{
    const CStatefulTimeSource* source = FindStateful(id, true);
    return source != nullptr ? int32_t(source->GetState()) : -1;
}

int32_t TimeSource_GetParent(int32_t id)
{
    CConfigurableTimeSource* source = FindScriptMade(id, nullptr);
    return source != nullptr ? int32_t(source->GetParent()->GetId()) : -1;
}

const std::vector<CTimeSource*>* TimeSource_GetChildren(int32_t id)
{
    const CTimeSource* source = Find(id);
    return source != nullptr ? &source->GetChildren() : nullptr;
}

bool TimeSource_Exists(int32_t id) { return TimeSource_Lookup(id) != nullptr; }

int32_t TimeSource_CallLater(double period, int32_t units, const RValue* callback, bool loop)
{
    CTimeSource* made = TimeSource_CallLaterRoot()->CreateSelfDestructingChild(period, units, callback, loop);
    if (made == nullptr) {
        g_DebugConsole.Output("%s", kCannotCreate);
        return -1;
    }
    return int32_t(made->GetId());
}

void TimeSource_CancelCall(int32_t id)
{
    CTimeSource* source = TimeSource_CallLaterRoot()->FindById(uint32_t(id));
    if (source == nullptr) {
        g_DebugConsole.Output(kNoSuchSource, id);
        return;
    }
    if (!IsScriptMade(source)) {
        g_DebugConsole.Output("%s", kCannotDestroy);
        return;
    }
    DeleteOrMark(source, static_cast<CConfigurableTimeSource*>(source)->IsFiring(), false);
}

void TimeSource_Unregister(int32_t id)
{
    if (CTimeSource* source = TimeSource_Lookup(id)) UnregisterTree(source);
}

int32_t TimeSource_Count()
{
    return int32_t(TimeSource_CallLaterRoot()->GetChildCount() + Sources().registry.size()) - 2;
}

void TimeSource_DestroyAll()
{
    BuiltinSources& sources = Sources();
    // The registry forgets what goes, so no id names a deleted source.
    UnregisterTree(&sources.global);
    UnregisterTree(&sources.game);
    sources.global.RemoveChild(&sources.global);
    sources.game.RemoveChild(&sources.game);
    sources.callLater.RemoveChild(&sources.callLater);
}

void TimeSources_AdvanceRealTime(int64_t micros)
{
    TimeSource_Global()->Update(NonNegative(micros));
    TimeSource_CallLaterRoot()->Update(NonNegative(micros));
}

void TimeSources_Update(int64_t deltaMicros)
{
    BuiltinSources& sources = Sources();
    sources.global.UpdateChildren();
    sources.callLater.UpdateChildren();
    sources.game.Update(NonNegative(deltaMicros));
    sources.game.UpdateChildren();
    sources.global.FireDue();
    sources.callLater.FireDue();
    sources.game.FireDue();
}

void TimeSources_EndGame() { TimeSource_CallLaterRoot()->RemoveChild(TimeSource_CallLaterRoot()); }

void TimeSource_ResetForTests()
{
    TimeSource_DestroyAll();
    BuiltinSources& sources = Sources();
    sources.game.SetStateTree(TIMESOURCE_STATE_ACTIVE);
    sources.global.UpdateChildren();
    sources.game.UpdateChildren();
    sources.callLater.UpdateChildren();
    TimeSource_SetNextId(3);
}
