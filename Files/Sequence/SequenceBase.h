#pragma once
// The common base of every sequence and animation-curve object: a collected
// object with two change stamps.
//
// Every cache of derived data (a curve channel's samples, a parameter track's
// samples) remembers the counter value at which it was built and asks the
// objects it depends on whether they changed since. `MarkChanged` advances the
// one global counter, so a change is seen at the next question, while between
// two changes an object refreshes its own stamp from its dependents only once.
#include <cstdint>

#include "Files/Code/ObjectBase.h"

int32_t SequenceChangeCounter_Current();
// The current value, then the counter moves on by one.
int32_t SequenceChangeCounter_Next();

class CSequenceBaseClass : public VQSelfDeletingObject {
public:
    // Registered in the object table, both stamps from one counter step.
    CSequenceBaseClass();
    ~CSequenceBaseClass() override;

    // Raises `changeStamp` from the objects this one depends on.
    virtual void RefreshChangeStamp() {}
    // Refreshes once per counter value, then: changed after `stamp`?
    virtual bool HasChangedSince(int32_t stamp);
    virtual void MarkChanged();

    int32_t changeStamp;
    int32_t checkedStamp;
};

// Text copies owned by sequence objects (null stays null).
char* Sequence_CopyText(const char* text);
void Sequence_FreeText(char*& text);
