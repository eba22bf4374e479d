// Advancing 1,000 recorded-animation instances by one frame, each posing three lumps with
// translation, rotation and scale curves of 40 keys.

#include "engine/physics/rb2.h"
#include "engine/physics/writer/anim_writer.h"
#include "engine/scene/lump.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Writes an animation with every channel filled for each object and returns its file image. It
// needs at least two keys, as the key times divide by keys - 1: with 40 keys, key 0 is at 0 and
// key 39 at 4.
std::vector<uint8_t> AnimationImage(int objects, int keys)
{
    XK::Rb2Source source{4.0f, {}};
    for (int o = 0; o < objects; ++o) {
        XK::Rb2ObjectSource object{"part" + std::to_string(o), {}};
        for (uint16_t channel = 1; channel <= XK::RB2_CHANNELS; ++channel) {
            XK::Rb2ChannelSource curve{channel, {}};
            // Channels from 7 up hold a constant 1; the lower ones climb with the key, so channel
            // 2 has the value 10 at key 5.
            for (int k = 0; k < keys; ++k)
                curve.keys.push_back({4.0f * float(k) / float(keys - 1), channel >= 7 ? 1.0f : float(k * channel)});
            object.channels.push_back(curve);
        }
        source.objects.push_back(object);
    }
    std::vector<uint8_t> bytes;
    std::string error;
    XK::xk_RB2_Write(source, &bytes, &error);
    return bytes;
}

void BM_RB2_UpdateThousandInstances(benchmark::State& state)
{
    constexpr int kObjects = 3;
    const std::vector<uint8_t> image = AnimationImage(kObjects, 40);
    xkRB2Anim* anim = xk_RB2_Parse(image.data(), image.size());
    std::vector<XK::Lump*> roots;
    for (int i = 0; i < 1000; ++i) {
        // The lumps carry the same names as the objects in the image, part0 to part2.
        auto* root = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "part0");
        for (int o = 1; o < kObjects; ++o)
            XK::Lump_AttachToParent(new XK::Lump(XK::XK_LUMP_TYPE_NULL, ("part" + std::to_string(o)).c_str()), root);
        xkRB2Instance* instance = xk_RB2_CreateInstance(anim, root);
        // Speeds run from 1.0 to 1.999, so the instances drift apart in time and do not all read
        // the same keys.
        xk_RB2_SetInstanceSpeed(instance, 1.0f + 0.001f * float(i));
        roots.push_back(root);
    }
    for (auto _ : state)
        xk_RB2_UpdateAllBy(1.0f / 60.0f);
    // Counts instances and not passes, so the reported rate is per instance.
    state.SetItemsProcessed(state.iterations() * 1000);
    xk_RB2_Free(anim);
    for (XK::Lump* root : roots)
        delete root;
}
BENCHMARK(BM_RB2_UpdateThousandInstances);

} // namespace
