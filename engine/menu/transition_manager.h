// Property transitions: a part's animated floats driven towards goals along ten curves.
//
// Each menu item part owns one CTransitionManager, a list of records of at most one per float.
// Records never own the float they drive: removing a record leaves the float as it is unless the
// end of a run writes it. Durations are whole milliseconds. Main thread of the owning menu system.
#pragma once

#include <cstdint>

class IStack;

namespace XK {

// Curve kinds; every name but kTransitionVelocity is published to scripts as "transition".
enum TransitionKind : std::int32_t {
    kTransitionNone = 0,
    kTransitionLinear = 1,
    kTransitionVelocity = 2,  // a constant velocity that never ends; native callers only
    kTransitionEaseIn = 3,
    kTransitionEaseOut = 4,
    kTransitionEaseOutIn = 5,
    kTransitionEaseInOut = 6,
    kTransitionBounce = 7,
    kTransitionAudioEnvelope = 8,
    kTransitionEaseArc = 9,
    kTransitionEaseLob = 10,
};

struct TransitionRecord {
    TransitionRecord* next;
    TransitionRecord* previous;
    float* target;  // the float this record drives; the key of the record
    std::int32_t total;
    std::int32_t remaining;
    std::int32_t kind;
    float rate;  // kinds 1, 2: change per millisecond; 3 to 7: the whole change; 8 to 10: amplitude
    float goal;  // kinds 8 to 10: the start value; kind 2: the value when it started; else the end
};

// Moves the record's float by dt milliseconds along its curve; answers whether the run goes on.
bool AdvanceTransition(TransitionRecord& record, std::uint32_t dt);

class CTransitionManager {
public:
    CTransitionManager() = default;
    ~CTransitionManager() { Clear(); }
    CTransitionManager(const CTransitionManager&) = delete;
    CTransitionManager& operator=(const CTransitionManager&) = delete;

    // The record of a target, linked at the front with only its links and target set when new.
    TransitionRecord* FindOrAddTransition(float* target);
    // Frees the record of a target, leaving the float at its current value; whether there was one.
    bool StopTransition(const float* target);
    // Starts moving the float by change from its current value. A change of 0 starts nothing;
    // a duration of 0 applies the change at once.
    void StartTransition(float* target, std::int32_t duration, float change, std::int32_t kind);
    // Stops the float's transition, then either starts one towards value (a duration and a kind
    // other than none and velocity; answers false) or writes value at once (answers true).
    bool SetOrTransition(std::int32_t duration, float* target, float value, std::int32_t kind);
    // Advances every record by dt milliseconds and frees the ended ones; whether any ran.
    bool AdvanceAll(std::uint32_t dt);
    // Frees every record without touching the floats.
    void Clear();
    // The running record of a target float, or null.
    const TransitionRecord* FindTransition(const float* target) const { return Find(target); }

    // Reads the optional "seconds [, kind]" that follow a script setter's values. Nothing is
    // written when the stream is empty; a time without a kind gives kTransitionLinear.
    static void ReadTransitionArgs(IStack& stack, std::int32_t& kind, std::int32_t& duration);

private:
    TransitionRecord* Find(const float* target) const;
    void Unlink(TransitionRecord* record);

    TransitionRecord* first = nullptr;
    TransitionRecord* last = nullptr;
};

}  // namespace XK
