// Reading menu animation data: a file of 16 layers of 256 records, each a move with two numbers,
// a time and a transition name, parsed whole.
#include "engine/menu/anim/animation_data.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each record takes 19 bytes: three of header, three 5-byte numbers and one string byte. The whole
// file is 77897 bytes, 9 of them the string table.
std::vector<std::uint8_t> MakeFile()
{
    // One string: the length 7 covers six letters and the closing zero, so "linear" is string 0.
    std::vector<std::uint8_t> bytes = {1, 7, 'l', 'i', 'n', 'e', 'a', 'r', 0};
    auto number = [&bytes](float value) {
        std::uint8_t raw[4];
        std::memcpy(raw, &value, sizeof raw);
        bytes.push_back(0);
        bytes.insert(bytes.end(), raw, raw + 4);
    };
    for (int layer = 0; layer < 16; ++layer) {
        bytes.push_back(std::uint8_t(layer));
        for (int record = 0; record < 256; ++record) {
            bytes.insert(bytes.end(), {4, 4, std::uint8_t(record)});
            number(float(record) * 1.5f);
            number(-float(record));
            number(0.25f);
            // String 0 with bit 7 set; a plain zero byte would announce a float instead.
            bytes.push_back(0x80);
        }
        // Ends the layer; without it the next layer's number would be read as an opcode.
        bytes.insert(bytes.end(), {101, 0, 0});
    }
    return bytes;
}

void BM_ParseAnimationData(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = MakeFile();
    XK::CLubeAnimationData set;
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.Parse(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(BM_ParseAnimationData);

}  // namespace
