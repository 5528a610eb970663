#include "Files/Time/TimeSource.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "Files/Code/Array.h"
#include "Files/Code/Collector.h"
#include "Files/Code/Method.h"
#include "Files/Code/ObjectContainer.h"
#include "Files/Code/ScriptError.h"
#include "Files/Debug/DebugConsole.h"
#include "Files/Variable/GlobalObject.h"
#include "Platform/MemoryManager.h"

namespace {

uint32_t g_NextId = 3;

// The largest period that survives conversion to a signed 64-bit count.
constexpr double MAX_PERIOD = 9223372036854774784.0;
constexpr double MIN_SECONDS = 0.000001;

CConfigurableTimeSource* AsConfigurable(CTimeSource* source) { return static_cast<CConfigurableTimeSource*>(source); }

}  // namespace

uint32_t TimeSource_TakeId() { return g_NextId++; }
void TimeSource_SetNextId(uint32_t id) { g_NextId = id; }

// ---- TSCallback_GCProxy

TSCallback_GCProxy::TSCallback_GCProxy(VQObjectBase* method) : m_method(method) { GC_WriteBarrier(this, method); }

TSCallback_GCProxy::~TSCallback_GCProxy() { m_method = nullptr; }

bool TSCallback_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount)
{
    const bool marked = VQObjectBase::Mark(bitmap, bitCount);
    if (marked && m_method != nullptr) GC_QueueMark(m_method, false, this);
    return marked;
}

// ---- CTimeSource

CTimeSource::CTimeSource(TimeSourceKind kind, uint32_t id) : m_kind(kind), m_id(id) {}

CTimeSource::~CTimeSource() { DeleteChildren(); }

void CTimeSource::DeleteChildren()
{
    std::vector<CTimeSource*> children;
    children.swap(m_children);
    for (CTimeSource* child : children) delete child;
}

void CTimeSource::RemoveChild(CTimeSource* source)
{
    if (source == this) DeleteChildren();
    else EraseChild(source);
}

CTimeSource* CTimeSource::GetParent() { return this; }

void CTimeSource::Update(uint64_t micros) { m_pending += micros; }

CTimeSource* CTimeSource::FindFiring()
{
    for (CTimeSource* child : m_children)
        if (CTimeSource* found = child->FindFiring()) return found;
    return nullptr;
}

void CTimeSource::MarkForDestruction(bool recursive)
{
    if (!recursive) return;
    for (CTimeSource* child : m_children) child->MarkForDestruction(true);
}

CConfigurableTimeSource* CTimeSource::CreateChild(double period, int32_t units, const RValue* callback,
                                                  const RValue* arguments, int64_t repetitions, int32_t expiry)
{
    auto child = std::make_unique<CConfigurableTimeSource>(this);
    child->Configure(period, units, callback, arguments, repetitions, expiry);
    m_children.push_back(child.get());
    return child.release();
}

CConfigurableTimeSource* CTimeSource::CreateSelfDestructingChild(double period, int32_t units,
                                                                 const RValue* callback, bool loop)
{
    auto child = std::make_unique<CSelfDestructingTimeSource>(this);
    child->Configure(period, units, callback, nullptr, loop ? -1 : 1, int32_t(TIMESOURCE_EXPIRY_AFTER));
    child->m_state = TIMESOURCE_STATE_ACTIVE;
    m_children.push_back(child.get());
    return child.release();
}

void CTimeSource::EraseChild(CTimeSource* source)
{
    auto found = std::find(m_children.begin(), m_children.end(), source);
    if (found == m_children.end()) return;
    m_children.erase(found);
    delete source;
}

void CTimeSource::UpdateChildren()
{
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->Update(m_pending);
    m_pending = 0;
}

void CTimeSource::FireDue()
{
    // Callbacks may create and delete sources: the pass walks a copy, skips
    // an entry that is no longer a live child (told by address and id, so a
    // new source at a freed address is not taken for it), and looks at new
    // sources in the next frame.
    std::vector<std::pair<CTimeSource*, uint32_t>> snapshot;
    snapshot.reserve(m_children.size());
    for (CTimeSource* child : m_children) snapshot.emplace_back(child, child->GetId());
    for (const auto& [entry, id] : snapshot) {
        if (std::find(m_children.begin(), m_children.end(), entry) == m_children.end() || entry->GetId() != id)
            continue;
        CConfigurableTimeSource* source = AsConfigurable(entry);
        if (source->m_destroyPending) {
            EraseChild(source);
            continue;
        }
        if (source->IsDue()) source->Fire();
        source->FireDue();
        if (source->m_destroyPending) EraseChild(source);
    }
}

CTimeSource* CTimeSource::FindById(uint32_t id)
{
    if (m_id == id) return this;
    for (CTimeSource* child : m_children)
        if (CTimeSource* found = child->FindById(id)) return found;
    return nullptr;
}

// ---- CStatefulTimeSource

CStatefulTimeSource::CStatefulTimeSource(TimeSourceKind kind, uint32_t id, TimeSourceState state)
    : CTimeSource(kind, id), m_state(state)
{
}

template <typename Fn>
void CStatefulTimeSource::ForEachBelow(Fn&& fn)
{
    for (CTimeSource* child : m_children) {
        CConfigurableTimeSource* source = AsConfigurable(child);
        fn(source);
        source->ForEachBelow(fn);
    }
}

void CStatefulTimeSource::Start() { SetStateTree(TIMESOURCE_STATE_ACTIVE); }

void CStatefulTimeSource::SetStateTree(TimeSourceState state)
{
    m_state = state;
    ForEachBelow([state](CConfigurableTimeSource* source) { source->m_state = state; });
}

void CStatefulTimeSource::Pause()
{
    auto pause = [](CStatefulTimeSource* source) {
        if (source->m_state == TIMESOURCE_STATE_ACTIVE) source->m_state = TIMESOURCE_STATE_PAUSED;
    };
    pause(this);
    ForEachBelow(pause);
}

void CStatefulTimeSource::Resume()
{
    auto resume = [](CStatefulTimeSource* source) {
        if (source->m_state == TIMESOURCE_STATE_PAUSED) source->m_state = TIMESOURCE_STATE_ACTIVE;
    };
    resume(this);
    ForEachBelow(resume);
}

// ---- CConfigurableTimeSource

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* parent)
    : CStatefulTimeSource(TIMESOURCE_KIND_CONFIGURABLE, TimeSource_TakeId(), TIMESOURCE_STATE_INITIAL),
      m_parent(parent)
{
    RValue_InitUndefined(&m_callback);
}

CConfigurableTimeSource::~CConfigurableTimeSource()
{
    ReleaseCallback();
    ReleaseArguments();
}

void CConfigurableTimeSource::ReleaseCallback()
{
    if (m_keeper != nullptr) {
        // The collector frees the keeper once nothing holds it.
        m_keeper->m_method = nullptr;
        GC_RemoveFromRootContainer(m_keeper);
        m_keeper = nullptr;
    } else {
        RValue_ReleaseIfRef(&m_callback);
    }
    RValue_InitUnset(&m_callback);
    m_callback.flags = 0;
}

void CConfigurableTimeSource::ReleaseArguments()
{
    MemoryManager_Free(m_argumentPointers);
    m_argumentPointers = nullptr;
    m_argumentCount = 0;
    if (m_arguments != nullptr && m_arguments->owner != nullptr) GC_RemoveFromRootContainer(m_arguments->owner);
    m_arguments = nullptr;
}

void CConfigurableTimeSource::RemoveChild(CTimeSource* source)
{
    if (source != this) EraseChild(source);
}

void CConfigurableTimeSource::Update(uint64_t micros)
{
    m_received = micros;
    if (m_state == TIMESOURCE_STATE_ACTIVE) {
        if (m_units == TIMESOURCE_UNITS_SECONDS) m_elapsed += int64_t(std::min<uint64_t>(micros, INT64_MAX));
        else m_elapsed += 1;
    }
    for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->Update(micros);
}

CTimeSource* CConfigurableTimeSource::FindFiring()
{
    if (m_firing) return this;
    return CTimeSource::FindFiring();
}

void CConfigurableTimeSource::MarkForDestruction(bool recursive)
{
    m_destroyPending = true;
    CTimeSource::MarkForDestruction(recursive);
}

void CConfigurableTimeSource::Start()
{
    if (m_remaining == 0) {
        m_remaining = m_repetitions;
        m_elapsed = 0;
    }
    CStatefulTimeSource::Start();
}

void CConfigurableTimeSource::Stop()
{
    auto stop = [](CConfigurableTimeSource* source) {
        if (source->m_state == TIMESOURCE_STATE_INITIAL || source->m_remaining == 0) return;
        source->m_state = TIMESOURCE_STATE_STOPPED;
        source->m_elapsed = 0;
    };
    stop(this);
    ForEachBelow(stop);
}

void CConfigurableTimeSource::Reset()
{
    SetStateTree(TIMESOURCE_STATE_INITIAL);
    m_remaining = m_repetitions;
    m_elapsed = 0;
    m_fireCount = 0;
}

void CConfigurableTimeSource::Configure(double period, int32_t units, const RValue* callback,
                                        const RValue* arguments, int64_t repetitions, int32_t expiry)
{
    if (units != int32_t(TIMESOURCE_UNITS_SECONDS) && units != int32_t(TIMESOURCE_UNITS_FRAMES))
        RuntimeError("Illegal time source unit type: %d", units);
    if (units == int32_t(TIMESOURCE_UNITS_SECONDS)) {
        if (period < MIN_SECONDS)
            g_DebugConsole.Output("Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
    } else if (units == int32_t(TIMESOURCE_UNITS_FRAMES)) {
        if (period < 1.0)
            g_DebugConsole.Output("Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
        else if (period != std::floor(period))
            g_DebugConsole.Output("Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
    } else {
        g_DebugConsole.Output("Error: Time source units were invalid and so the period could not be validated.\n");
        RuntimeError("Illegal time source unit type: %d", units);
    }
    if (!Value_IsFunction(callback)) RuntimeError("Time source callback must be a method or function");
    const bool arrayGiven = arguments != nullptr && RValue_Kind(arguments) == VALUE_ARRAY && arguments->arr != nullptr;
    if (arguments != nullptr &&
        (!arrayGiven || (arguments->arr->items == nullptr && arguments->arr->length > 0)))
        RuntimeError("Time source callback arguments must be an array");
    if (repetitions == 0 || repetitions < -1)
        RuntimeError("Illegal time source repetition value: %lld", static_cast<long long>(repetitions));
    if (expiry != int32_t(TIMESOURCE_EXPIRY_NEAREST) && expiry != int32_t(TIMESOURCE_EXPIRY_AFTER))
        RuntimeError("Illegal time source expiry type: %d", expiry);

    const bool seconds = units == int32_t(TIMESOURCE_UNITS_SECONDS);
    double stored = seconds ? MIN_SECONDS : 1.0;
    if (!std::isnan(period)) stored = std::max(period, stored);
    if (seconds) stored *= 1000000.0;
    m_period = stored > MAX_PERIOD ? int64_t(MAX_PERIOD) : int64_t(stored);

    m_units = TimeSourceUnits(uint32_t(units));
    m_repetitions = repetitions;
    m_expiry = uint32_t(expiry);
    SetCallback(callback);

    ReleaseArguments();
    if (arrayGiven && (arguments->arr->items != nullptr || arguments->arr->length == 0)) {
        ArrayRef* source = arguments->arr;
        ArrayRef* copy = ArrayRef_Create();
        GC_AddToRootContainer(copy->owner);
        m_arguments = copy;
        RValueArray_Resize(copy, source->length);
        {
            ContextStackScope holder(copy->owner);
            for (int32_t i = 0; i < copy->length; ++i)
                RValue_Assign(ArrayRef_ItemAt(copy, i), ArrayRef_ItemAt(source, i));
        }
        m_argumentCount = copy->length;
        if (m_argumentCount > 0) {
            m_argumentPointers = static_cast<RValue**>(
                MemoryManager_Allocate(sizeof(RValue*) * uint64_t(m_argumentCount), __FILE__, __LINE__, true));
            for (int32_t i = 0; i < m_argumentCount; ++i) m_argumentPointers[i] = ArrayRef_ItemAt(copy, i);
        }
    }

    SetStateTree(TIMESOURCE_STATE_INITIAL);
    m_elapsed = 0;
    m_fireCount = 0;
    m_remaining = repetitions;
}

void CConfigurableTimeSource::SetCallback(const RValue* value)
{
    ReleaseCallback();
    if (RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr) {
        m_keeper = new TSCallback_GCProxy(value->obj);
        RValue_InitObject(&m_callback, value->obj);
        m_callback.flags = 0;
        return;
    }
    RValue_CopyConstruct(&m_callback, value);
}

bool CConfigurableTimeSource::IsDue() const
{
    if (m_state != TIMESOURCE_STATE_ACTIVE) return false;
    if (m_elapsed >= m_period) return true;
    if (m_expiry != TIMESOURCE_EXPIRY_NEAREST || m_units != TIMESOURCE_UNITS_SECONDS) return false;
    // Early when the end of the period lies nearer to this frame than to the
    // next one.
    const int64_t left = m_period - m_elapsed;
    const int64_t received = int64_t(std::min<uint64_t>(m_received, INT64_MAX));
    return left <= received && left < received - left;
}

void CConfigurableTimeSource::Fire() { FireRepetition(false); }

void CConfigurableTimeSource::FireRepetition(bool lastDestroys)
{
    ++m_fireCount;
    if (m_remaining > 0) --m_remaining;
    if (m_remaining == 0) {
        if (lastDestroys) {
            m_destroyPending = true;
        } else {
            m_state = TIMESOURCE_STATE_STOPPED;
            m_elapsed = m_period;
        }
    } else if (m_elapsed < m_period) {
        m_elapsed -= m_period;  // an early fire carries the difference into the next period
    } else {
        m_elapsed %= m_period;  // at most one fire per frame
    }

    // The callback may reconfigure this source: the call keeps its own copy
    // of the callback and of the argument pointers.
    RValue callback;
    RValue_CopyConstruct(&callback, &m_callback);
    std::vector<RValue*> arguments(m_argumentPointers, m_argumentPointers + m_argumentCount);
    struct Firing {
        CConfigurableTimeSource* source;
        RValue* callback;
        ~Firing()
        {
            source->m_firing = false;
            RValue_ReleaseIfRef(callback);
        }
    } firing{this, &callback};
    m_firing = true;
    LocalValue result;
    CInstance* global = AsInstance(g_GlobalObject);
    Method_Call(global, global, &result.v, int32_t(arguments.size()), &callback, arguments.data());
}

double CConfigurableTimeSource::GetPeriodInUnits() const
{
    return m_units == TIMESOURCE_UNITS_SECONDS ? double(m_period) / 1000000.0 : double(m_period);
}

double CConfigurableTimeSource::GetTimeRemainingInUnits() const
{
    const int64_t left = std::max<int64_t>(m_period - m_elapsed, 0);
    return m_units == TIMESOURCE_UNITS_SECONDS ? double(left) / 1000000.0 : double(left);
}

// ---- CSelfDestructingTimeSource

CSelfDestructingTimeSource::CSelfDestructingTimeSource(CTimeSource* parent) : CConfigurableTimeSource(parent)
{
    m_kind = TIMESOURCE_KIND_SELF_DESTRUCTING;
}

void CSelfDestructingTimeSource::Fire() { FireRepetition(true); }
