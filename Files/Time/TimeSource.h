#pragma once
// Time sources: timers that call a function or method after a period, once,
// a given number of times or forever.
//
// They form a tree below three built-in roots. Each frame the time that
// passed is handed down the tree, then every active source whose period has
// run out fires, in tree order. Pausing, resuming, starting and stopping act
// on a source and everything below it. A source is deleted by its parent; one
// whose callback (or a callback below it) is running is only marked, and the
// parent's firing pass deletes it once the callback has returned.
#include <cstdint>
#include <vector>

#include "Files/Code/ObjectContainer.h"
#include "Files/Code/Value.h"

enum TimeSourceKind : uint32_t {
    TIMESOURCE_KIND_PLAIN = 0,             // built-in, stateless
    TIMESOURCE_KIND_STATEFUL = 1,          // built-in
    TIMESOURCE_KIND_CONFIGURABLE = 2,      // time_source_create
    TIMESOURCE_KIND_SELF_DESTRUCTING = 3,  // call_later
};

enum TimeSourceState : uint32_t {
    TIMESOURCE_STATE_INITIAL = 0,
    TIMESOURCE_STATE_ACTIVE = 1,  // only an active source gathers elapsed time
    TIMESOURCE_STATE_PAUSED = 2,
    TIMESOURCE_STATE_STOPPED = 3,
};

enum TimeSourceUnits : uint32_t {
    TIMESOURCE_UNITS_SECONDS = 0,
    TIMESOURCE_UNITS_FRAMES = 1,
};

// Expiry types: nearest may fire in the frame closest to the end of the
// period; after fires only once the whole period has passed.
constexpr uint32_t TIMESOURCE_EXPIRY_NEAREST = 0;
constexpr uint32_t TIMESOURCE_EXPIRY_AFTER = 1;

class CConfigurableTimeSource;

class CTimeSource {
public:
    CTimeSource(TimeSourceKind kind, uint32_t id);
    // Deletes every child.
    virtual ~CTimeSource();
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;

    // This source: deletes every child. A child: deletes it and takes it out.
    virtual void RemoveChild(CTimeSource* source);
    // A root returns itself.
    virtual CTimeSource* GetParent();
    // Gathers microseconds for the next UpdateChildren.
    virtual void Update(uint64_t micros);
    // The source whose callback is running, searched through the tree; null.
    virtual CTimeSource* FindFiring();
    // Marks the sources below (with the flag) for deletion by their parents'
    // next firing pass.
    virtual void MarkForDestruction(bool recursive);

    // A new configurable child, configured (a configuration error raised by
    // Configure leaves no child behind) and appended.
    CConfigurableTimeSource* CreateChild(double period, int32_t units, const RValue* callback,
                                         const RValue* arguments, int64_t repetitions, int32_t expiry);
    // A new self-destructing child, active from the start: once, or forever
    // with the loop flag.
    CConfigurableTimeSource* CreateSelfDestructingChild(double period, int32_t units, const RValue* callback,
                                                        bool loop);
    // Deletes the child and takes it out; nothing for a source that is none.
    void EraseChild(CTimeSource* source);
    // Hands the gathered time to every child, then starts gathering afresh.
    void UpdateChildren();
    // The firing pass over the children, recursive.
    void FireDue();
    // This source or the first one below it (depth first) with the id.
    CTimeSource* FindById(uint32_t id);

    const std::vector<CTimeSource*>& GetChildren() const { return m_children; }
    size_t GetChildCount() const { return m_children.size(); }
    uint32_t GetId() const { return m_id; }
    TimeSourceKind GetKind() const { return m_kind; }
    uint64_t GetPending() const { return m_pending; }

protected:
    void DeleteChildren();

    uint64_t m_pending = 0;
    std::vector<CTimeSource*> m_children;
    TimeSourceKind m_kind;
    uint32_t m_id;
};

// A source with a state: the built-in game source, and the base of every
// script-made source. Every source below a stateful one is configurable.
class CStatefulTimeSource : public CTimeSource {
public:
    CStatefulTimeSource(TimeSourceKind kind, uint32_t id, TimeSourceState state);

    // Active, and every source below active too.
    virtual void Start();

    // This source and everything below.
    void SetStateTree(TimeSourceState state);
    // Recursive: active ones become paused, the others keep their state.
    void Pause();
    // Recursive: paused ones become active.
    void Resume();
    TimeSourceState GetState() const { return m_state; }

protected:
    template <typename Fn>
    void ForEachBelow(Fn&& fn);

    TimeSourceState m_state;
};

class TSCallback_GCProxy;

// Made by time_source_create (and, as the derived class, by call_later).
class CConfigurableTimeSource : public CStatefulTimeSource {
public:
    // Kind 2, a new id, period 1, expiry after, state initial, no callback.
    explicit CConfigurableTimeSource(CTimeSource* parent);
    // Lets the callback and the argument copy go, then deletes the children.
    ~CConfigurableTimeSource() override;

    // Deletes and takes out that child only (passing itself does nothing).
    void RemoveChild(CTimeSource* source) override;
    CTimeSource* GetParent() override { return m_parent; }
    void Update(uint64_t micros) override;
    CTimeSource* FindFiring() override;
    void MarkForDestruction(bool recursive) override;
    // A finished source starts its repetitions again.
    void Start() override;
    virtual void Fire();

    // Checks everything first, raising a runtime error for a bad value (the
    // settings are not touched when it aborts the call), then stores the
    // settings and makes this source and everything below initial. The
    // arguments, when given, are copied: later changes to the script's array
    // do not reach the callback.
    void Configure(double period, int32_t units, const RValue* callback, const RValue* arguments,
                   int64_t repetitions, int32_t expiry);
    void SetCallback(const RValue* value);
    // Recursive: a started source with repetitions left becomes stopped.
    void Stop();
    // Initial, this source's counters back to the start (the sources below
    // keep theirs).
    void Reset();

    // In the source's units (seconds, or frames).
    double GetPeriodInUnits() const;
    double GetTimeRemainingInUnits() const;
    uint64_t GetFireCount() const { return m_fireCount; }
    int64_t GetRemaining() const { return m_remaining; }
    TimeSourceUnits GetUnits() const { return m_units; }
    bool IsFiring() const { return m_firing; }
    bool IsDestroyPending() const { return m_destroyPending; }
    // Microseconds or frames.
    int64_t GetElapsed() const { return m_elapsed; }
    int64_t GetPeriod() const { return m_period; }

protected:
    friend class CTimeSource;
    // Counts the repetition, carries the time over, and calls the callback
    // with the global struct as self and other. `lastDestroys`: the last
    // repetition asks for deletion instead of stopping the source.
    void FireRepetition(bool lastDestroys);
    // Lets the argument copy go.
    void ReleaseArguments();
    // Lets the callback go; it is unset afterwards.
    void ReleaseCallback();
    // Whether the firing pass fires it now.
    bool IsDue() const;

    int64_t m_elapsed = 0;
    int64_t m_period = 1;
    bool m_destroyPending = false;
    CTimeSource* m_parent;
    TSCallback_GCProxy* m_keeper = nullptr;
    RValue m_callback;
    ArrayRef* m_arguments = nullptr;
    RValue** m_argumentPointers = nullptr;
    int32_t m_argumentCount = 0;
    TimeSourceUnits m_units = TIMESOURCE_UNITS_SECONDS;
    int64_t m_repetitions = 0;
    int64_t m_remaining = 0;
    uint64_t m_fireCount = 0;
    uint32_t m_expiry = TIMESOURCE_EXPIRY_AFTER;
    bool m_firing = false;
    uint64_t m_received = 0;  // microseconds handed to it by this frame's update
};

// Made by call_later: deleted by the firing pass right after its last
// repetition.
class CSelfDestructingTimeSource : public CConfigurableTimeSource {
public:
    explicit CSelfDestructingTimeSource(CTimeSource* parent);
    ~CSelfDestructingTimeSource() override = default;
    void Fire() override;
};

// Keeps a method callback alive: it sits in the collector's root container
// while a source holds the method, and marks the method with itself.
class TSCallback_GCProxy : public GCRootProxy {
public:
    explicit TSCallback_GCProxy(VQObjectBase* method);
    ~TSCallback_GCProxy() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;

    VQObjectBase* m_method;
};

// The next id a script-made source gets (3 after start-up; ids are never
// reused).
uint32_t TimeSource_TakeId();
void TimeSource_SetNextId(uint32_t id);
