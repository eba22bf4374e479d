// Advancing 1,000 keyframe-animation instances by one frame, each posing three lumps with a
// Hermite translation track and an eased rotation track of 40 keys.

#include "engine/physics/rba.h"
#include "engine/physics/writer/anim_writer.h"
#include "engine/scene/lump.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Writes an animation with two tracks per object and returns its file image. At least two keys are
// needed, since the times divide by keys - 1: of 40 keys the last falls on 4.
std::vector<uint8_t> AnimationImage(int objects, int keys)
{
    XK::RbaSource source{4.0f, {}};
    for (int o = 0; o < objects; ++o) {
        XK::RbaObjectSource object{"part" + std::to_string(o), {{1, 2, {}}, {2, 3, {}}}};
        for (int k = 0; k < keys; ++k) {
            const float t = 4.0f * float(k) / float(keys - 1);
            // Half the rotation angle about y, growing faster for later objects: key 10 of object
            // 1 gives 0.05 x 20 = 1 radian, a turn of 2.
            const float h = 0.05f * float(k * (o + 1));
            object.tracks[0].keys.push_back({t, 0, {float(k), float(o), 0, 1, 0, 0, 1, 0, 0}});
            // The same unit quaternion (0, sin h, 0, cos h) is written three times in each key,
            // followed by two values of 0.1.
            object.tracks[1].keys.push_back(
                {t, 0, {0, std::sin(h), 0, std::cos(h), 0, std::sin(h), 0, std::cos(h), 0, std::sin(h), 0, std::cos(h), 0.1f, 0.1f}});
        }
        source.objects.push_back(object);
    }
    std::vector<uint8_t> bytes;
    std::string error;
    XK::xk_RBA_Write(source, &bytes, &error);
    return bytes;
}

void BM_RBA_UpdateThousandInstances(benchmark::State& state)
{
    constexpr int kObjects = 3;
    const std::vector<uint8_t> image = AnimationImage(kObjects, 40);
    xkRBAAnim* anim = xk_RBA_Parse(image.data(), image.size());
    std::vector<XK::Lump*> roots;
    for (int i = 0; i < 1000; ++i) {
        // Root and children are named after the image's objects, part0 to part2.
        auto* root = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "part0");
        for (int o = 1; o < kObjects; ++o)
            XK::Lump_AttachToParent(new XK::Lump(XK::XK_LUMP_TYPE_NULL, ("part" + std::to_string(o)).c_str()), root);
        xkRBAInstance* instance = xk_RBA_CreateInstance(anim, root);
        // Speeds from 1.0 to 1.999 spread the instances over different times, so they do not all
        // pose from the same keys.
        instance->speed = 1.0f + 0.001f * float(i);
        roots.push_back(root);
    }
    for (auto _ : state)
        xk_RBA_UpdateAllBy(1.0f / 60.0f);
    // One pass advances 1,000 instances, so the rate is per instance.
    state.SetItemsProcessed(state.iterations() * 1000);
    xk_RBA_Free(anim);
    for (XK::Lump* root : roots)
        delete root;
}
BENCHMARK(BM_RBA_UpdateThousandInstances);

} // namespace
