// Advancing 1,000 recorded-animation instances by one frame, each posing three lumps with
// translation, rotation and scale curves of 40 keys.

#include "engine/physics/rb2.h"
#include "engine/scene/lump.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Writer {
    std::vector<uint8_t> bytes;
    void Put(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void U16(uint16_t v) { Put(&v, 2); }
    void U32(uint32_t v) { Put(&v, 4); }
    void F32(float v) { Put(&v, 4); }
};

std::vector<uint8_t> AnimationImage(int objects, int keys)
{
    Writer w;
    w.U16(XK::RB2_VERSION);
    w.U16(0);
    w.F32(4.0f);
    w.U32(uint32_t(objects));
    for (int o = 0; o < objects; ++o) {
        for (uint16_t channel = 1; channel <= XK::RB2_CHANNELS; ++channel) {
            w.U16(channel);
            w.U16(uint16_t(keys));
            for (int k = 0; k < keys; ++k) {
                w.F32(4.0f * float(k) / float(keys - 1));
                w.F32(channel >= 7 ? 1.0f : float(k * channel));
                const uint8_t linear = XK::RB2_LINEAR;
                w.Put(&linear, 1);
            }
        }
        w.U16(0);
    }
    w.U32(uint32_t(objects));
    for (int o = 0; o < objects; ++o) {
        char name[XK::RB2_NAME_SIZE] = {};
        std::snprintf(name, sizeof name, "part%d", o);
        w.Put(name, sizeof name);
    }
    return w.bytes;
}

void BM_RB2_UpdateThousandInstances(benchmark::State& state)
{
    constexpr int kObjects = 3;
    const std::vector<uint8_t> image = AnimationImage(kObjects, 40);
    xkRB2Anim* anim = xk_RB2_Parse(image.data(), image.size());
    std::vector<XK::Lump*> roots;
    for (int i = 0; i < 1000; ++i) {
        auto* root = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "part0");
        for (int o = 1; o < kObjects; ++o)
            XK::Lump_AttachToParent(new XK::Lump(XK::XK_LUMP_TYPE_NULL, ("part" + std::to_string(o)).c_str()), root);
        xkRB2Instance* instance = xk_RB2_CreateInstance(anim, root);
        xk_RB2_SetInstanceSpeed(instance, 1.0f + 0.001f * float(i));
        roots.push_back(root);
    }
    for (auto _ : state)
        xk_RB2_UpdateAllBy(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * 1000);
    xk_RB2_Free(anim);
    for (XK::Lump* root : roots)
        delete root;
}
BENCHMARK(BM_RB2_UpdateThousandInstances);

} // namespace
