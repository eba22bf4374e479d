// The ten transition curves, stepped once per frame in single precision.
#include "engine/menu/transition_manager.h"

#include <algorithm>
#include <cmath>

namespace XK {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// The magnitude of cos 100°: the bounce curve overshoots to 1 / (1 - k) of its change.
constexpr float kBounceFloor = 0.17364818f;

// The quarter-circle easing: 0 at 0, 1 at 1.
float S(float q)
{
    return 1.0f - std::sqrt(1.0f - q * q);
}

float AtMostOne(float q)
{
    return std::min(q, 1.0f);
}

}  // namespace

bool AdvanceTransition(TransitionRecord& record, std::uint32_t dt)
{
    const std::int64_t before = record.remaining;
    const float step = static_cast<float>(std::min<std::int64_t>(dt, before));
    record.remaining = static_cast<std::int32_t>(std::max<std::int64_t>(before - dt, 0));

    const float T = static_cast<float>(record.total);
    const float R = static_cast<float>(record.remaining);
    const float E = T - R;
    // Half the run in whole milliseconds; a one-millisecond run takes half a millisecond so
    // the half-run quotients stay finite.
    const std::uint32_t halfTicks = static_cast<std::uint32_t>(record.total) >> 1;
    const float H = halfTicks != 0 ? static_cast<float>(halfTicks) : 0.5f;
    const float rate = record.rate;
    const float goal = record.goal;
    const float start = goal - rate;
    const float mid = start + rate / 2.0f;
    float& value = *record.target;

    switch (record.kind) {
    case kTransitionLinear:
        value = value + rate * step;
        break;
    case kTransitionVelocity:
        value = value + rate * static_cast<float>(dt);
        break;
    case kTransitionEaseIn:
        value = goal - rate * S(R / T);
        break;
    case kTransitionEaseOut:
        value = start + rate * S(E / T);
        break;
    case kTransitionEaseOutIn:
        value = R > H ? start + rate / 2.0f * S(AtMostOne(E / H)) : goal - rate / 2.0f * S(AtMostOne(R / H));
        break;
    case kTransitionEaseInOut:
        value = R >= H ? mid - rate / 2.0f * S(AtMostOne((R - H) / H)) : mid + rate / 2.0f * S(AtMostOne((H - R) / H));
        break;
    case kTransitionBounce:
        value = start + rate * (1.0f - std::fabs(std::cos(100.0f * E / T * kDegreesToRadians))) / (1.0f - kBounceFloor);
        break;
    case kTransitionAudioEnvelope: {
        const float A = static_cast<float>(T / 5.0);
        if (E < A)
            value = goal + rate * E / A;
        else if (E < 3.0f * A)
            value = goal + rate;
        else
            value = goal + rate * (2.0f * A - (E - 3.0f * A)) / (2.0f * A);
        break;
    }
    case kTransitionEaseArc:
    case kTransitionEaseLob:
        if (R >= H)
            value = goal + rate * (1.0f - S(AtMostOne((R - H) / H)));
        else if (record.kind == kTransitionEaseArc)
            value = goal + rate * (1.0f - S((H - R) / H));
        else
            value = goal + rate - 2.0f * rate * S(AtMostOne((H - R) / H));
        break;
    default:
        break;
    }

    if (record.remaining > 0 || record.kind == kTransitionVelocity)
        return true;
    // The lob rests below its start, where its last step left it.
    if (record.kind != kTransitionEaseLob)
        value = goal;
    return false;
}

}  // namespace XK
