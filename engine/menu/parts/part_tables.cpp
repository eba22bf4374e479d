#include "engine/menu/parts/part_tables.h"

#include "engine/script/stack.h"

namespace XK {

std::vector<float> xk_LubePart_PopNumbers(IStack& stream)
{
    std::vector<float> numbers;
    if (stream.Size() == 0)
        return numbers;
    if (!stream.IsTable(1)) {
        stream.DropBottom(1);
        return numbers;
    }
    // The table is read entry by entry up to its first nil: its length cannot be asked while a
    // time and a transition still follow it.
    for (int key = 1;; ++key) {
        stream.IndexTopTable(key);
        if (stream.IsNil(1)) {
            stream.DropBottom(1);
            break;
        }
        float value = 0.0f;
        stream.PopScalar(value);
        numbers.push_back(value);
    }
    stream.DropBottom(1);
    return numbers;
}

std::vector<xkV2> xk_LubePart_PopPairs(IStack& stream)
{
    const std::vector<float> numbers = xk_LubePart_PopNumbers(stream);
    std::vector<xkV2> points(numbers.size(), xkV2{0.0f, 0.0f});
    for (std::size_t k = 0; k + 1 < numbers.size(); k += 2)
        points[k / 2] = {numbers[k], numbers[k + 1]};
    return points;
}

}  // namespace XK
