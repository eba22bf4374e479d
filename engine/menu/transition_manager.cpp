// The list of running transitions of one part, and the script setters' optional arguments.
#include "engine/menu/transition_manager.h"
#include "engine/menu/script_numbers.h"

#include "engine/script/stack.h"

#include <algorithm>
#include <cmath>

namespace XK {

TransitionRecord* CTransitionManager::Find(const float* target) const
{
    // FindOrAddTransition adds a record only after this search fails, so a target has at most one
    // and the first match is the only one.
    for (TransitionRecord* record = first; record != nullptr; record = record->next)
        if (record->target == target)
            return record;
    return nullptr;
}

TransitionRecord* CTransitionManager::FindOrAddTransition(float* target)
{
    if (TransitionRecord* record = Find(target))
        return record;
    // Value-initialised, so the links, times, kind and rate begin at zero. A null previous
    // matters: Unlink takes it to mean that the record is first in the list.
    TransitionRecord* record = new TransitionRecord{};
    record->target = target;
    record->next = first;
    if (first != nullptr)
        first->previous = record;
    else
        last = record;
    first = record;
    return record;
}

void CTransitionManager::Unlink(TransitionRecord* record)
{
    if (record->previous != nullptr)
        record->previous->next = record->next;
    else
        first = record->next;
    if (record->next != nullptr)
        record->next->previous = record->previous;
    else
        last = record->previous;
    delete record;
}

bool CTransitionManager::StopTransition(const float* target)
{
    TransitionRecord* record = Find(target);
    if (record == nullptr)
        return false;
    Unlink(record);
    return true;
}

void CTransitionManager::StartTransition(float* target, std::int32_t duration, float change, std::int32_t kind)
{
    // A zero change returns before the lookup, so a transition already running on the target
    // carries on. A zero velocity gets through and replaces the running motion with a standstill.
    if (change == 0.0f && kind != kTransitionVelocity)
        return;
    TransitionRecord* record = FindOrAddTransition(target);
    // Keeps a zero duration away from the division for the linear rate below and from the
    // quotients by total in AdvanceTransition.
    if (duration == 0 && kind != kTransitionVelocity)
        kind = kTransitionNone;
    record->kind = kind;
    const float current = *target;
    switch (kind) {
    case kTransitionNone:
        *target = current + change;
        // The record stays linked with no time remaining. The next AdvanceAll writes goal to the
        // float once more and frees it.
        record->goal = *target;
        record->total = record->remaining = 0;
        return;
    case kTransitionLinear:
        record->goal = current + change;
        // For example, a change of 10 over 500 ms gives 0.02 per millisecond, so a 16 ms frame
        // moves the float by 0.32.
        record->rate = change / static_cast<float>(static_cast<std::uint32_t>(duration));
        break;
    case kTransitionVelocity:
        record->rate = change;
        record->goal = current;
        // Returns without setting the times, because AdvanceTransition keeps a velocity running
        // whatever remains and scales it by the full dt.
        return;
    case kTransitionAudioEnvelope:
    case kTransitionEaseArc:
    case kTransitionEaseLob:
        record->goal = current;
        record->rate = change;
        break;
    default:
        record->goal = current + change;
        record->rate = change;
        break;
    }
    record->total = record->remaining = duration;
}

bool CTransitionManager::SetOrTransition(std::int32_t duration, float* target, float value, std::int32_t kind)
{
    // Stopping leaves the float where it is, so the change below counts from the present value: at
    // 3 on the way to 10, a new value of 5 gives a change of 2.
    StopTransition(target);
    if (duration != 0 && kind != kTransitionNone && kind != kTransitionVelocity) {
        StartTransition(target, duration, value - *target, kind);
        return false;
    }
    *target = value;
    return true;
}

bool CTransitionManager::AdvanceAll(std::uint32_t dt)
{
    // Sampled before the loop, so the call that ends the last transition still answers true and
    // the following one answers false.
    const bool anyRunning = first != nullptr;
    for (TransitionRecord* record = first; record != nullptr;) {
        // Read before advancing, because Unlink deletes the record.
        TransitionRecord* next = record->next;
        if (!AdvanceTransition(*record, dt))
            Unlink(record);
        record = next;
    }
    return anyRunning;
}

void CTransitionManager::Clear()
{
    while (first != nullptr)
        Unlink(first);
}

void CTransitionManager::ReadTransitionArgs(IStack& stack, std::int32_t& kind, std::int32_t& duration)
{
    if (stack.Size() == 0)
        return;
    float seconds = 0.0f;
    // The time is taken first and the kind second. The linear default is written in between, so it
    // stands only when nothing follows the time.
    stack.PopScalar(seconds);
    duration = xk_Lube_ScriptMilliseconds(seconds);
    kind = kTransitionLinear;
    if (stack.Size() != 0)
        stack.PopS32(kind);
}

}  // namespace XK
