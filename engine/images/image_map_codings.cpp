/*
 * Holds the three decoders for image map payloads: run-length, prefix tree and predictive. Each
 * reads from a bounded input and writes at most count items, placed stride items apart so that
 * separate colour planes can be woven into one pixel buffer. Each returns how many items it wrote;
 * input that ends early or makes no sense stops it there, and what was written stays. They keep no
 * state between calls.
 */
#include "engine/images/image_map_codings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Most significant bit first; reads past the end fail.
class BitReader {
 public:
  BitReader(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_bits(size * 8) {}
  bool Bit(uint32_t* out) {
    if (m_position >= m_bits) return false;
    *out = m_bytes[m_position >> 3] >> (7 - (m_position & 7)) & 1;
    ++m_position;
    return true;
  }
  // For the byte 0xB4 (10110100), Bits(3) gives 5 and a following Bits(5) gives 20. On failure
  // *out is left alone, but the bits read so far are used up.
  bool Bits(uint32_t n, uint32_t* out) {
    uint32_t v = 0, b = 0;
    for (uint32_t i = 0; i < n; ++i) {
      if (!Bit(&b)) return false;
      v = v << 1 | b;
    }
    *out = v;
    return true;
  }
  size_t Left() const { return m_bits - m_position; }

 private:
  const uint8_t* m_bytes;
  size_t m_bits;
  size_t m_position = 0;
};


// Children are indices into the node vector, because pointers would break when it grows; -1 means
// no child. A node without children is a leaf.
struct TreeNode {
  int32_t child[2] = {-1, -1};
  int32_t value = -1;  // first value byte, -1 when the node has none
};

constexpr uint32_t kTreeMagic = 0x42545442;

}  // namespace

size_t xk_ImageMap_DecodeRle(const uint8_t* in, size_t size, uint8_t* out, size_t count, size_t itemBytes,
                             size_t stride) {
  size_t read = 0, written = 0;
  auto put = [&](const uint8_t* item) { std::memcpy(out + written++ * stride * itemBytes, item, itemBytes); };
  while (written < count && read < size) {
    const uint8_t c = in[read++];
    // The low seven bits are a count and the top bit picks the form: 0x83 is followed by three
    // separate items, 0x05 by one item to be written five times.
    const size_t n = c & 0x7F;
    if (c & 0x80) {
      for (size_t i = 0; i < n && written < count; ++i) {
        if (size - read < itemBytes) return written;
        put(in + read);
        read += itemBytes;
      }
    } else {
      if (size - read < itemBytes) return written;
      for (size_t i = 0; i < n && written < count; ++i) put(in + read);
      read += itemBytes;
    }
  }
  return written;
}

size_t xk_ImageMap_DecodeTree(const uint8_t* in, size_t size, uint8_t* out, size_t count, size_t stride) {
  if (size < 32 || xk_ImageMap_ReadU32(in) != kTreeMagic) return 0;
  const uint32_t headerSize = xk_ImageMap_ReadU32(in + 4);
  const uint16_t version = uint16_t(in[8] | in[9] << 8);
  const uint16_t flags = uint16_t(in[10] | in[11] << 8);
  const uint32_t treeSize = xk_ImageMap_ReadU32(in + 12);
  const uint32_t maxLength = xk_ImageMap_ReadU32(in + 24);
  // headerSize is compared first, so the subtraction after it cannot wrap.
  if (version != 0x0100 || maxLength > 0xFFFFFF || headerSize > size || treeSize > size - headerSize) return 0;

  // The tree, read without recursion: a stack of child slots still to fill. Every node takes at
  // least two bits, so the node count is bounded by the tree's size.
  BitReader tree(in + headerSize, treeSize);
  std::vector<TreeNode> nodes;
  std::vector<std::pair<int32_t, int>> pending{{-1, 0}};  // (parent, child index)
  while (!pending.empty()) {
    const auto [parent, side] = pending.back();
    pending.pop_back();
    uint32_t present = 0, nodeClass = 0, field = 0;
    if (!tree.Bit(&present)) return 0;
    // An absent child takes this one bit, and its slot in the parent stays -1.
    if (!present) {
      if (parent < 0) return 0;  // no root
      continue;
    }
    if (!tree.Bit(&nodeClass)) return 0;
    if ((nodeClass == 0 && (flags & 0x01)) || (nodeClass == 1 && (flags & 0x02))) {
      // The value is not used, but its four bits must be read to stay in step with the stream.
      if (!tree.Bits(4, &field)) return 0;
    }
    TreeNode node;
    if ((nodeClass == 0 && (flags & 0x04)) || (nodeClass == 1 && (flags & 0x08))) {
      uint32_t length = maxLength;
      if (!(flags & 0x10)) {
        uint32_t b0 = 0, b1 = 0, b2 = 0;
        if (!tree.Bits(8, &b0) || !tree.Bits(8, &b1) || !tree.Bits(8, &b2)) return 0;
        // The first of the three bytes is skipped and the other two are low byte first: 0, 2, 1
        // give a length of 258.
        length = b1 + 256 * b2;
      }
      // Checked for the whole value at once, which is why the reads in the loop below need no
      // test.
      if (length > maxLength || length * 8ull > tree.Left()) return 0;
      for (uint32_t i = 0; i < length; ++i) {
        uint32_t byte = 0;
        tree.Bits(8, &byte);
        if (i == 0) node.value = int32_t(byte);
      }
    }
    const int32_t index = int32_t(nodes.size());
    nodes.push_back(node);
    if (parent >= 0) nodes[size_t(parent)].child[side] = index;
    // First child first: pushed last.
    pending.push_back({index, 1});
    pending.push_back({index, 0});
  }

  BitReader symbols(in + headerSize + treeSize, size - headerSize - treeSize);
  size_t written = 0;
  while (written < count) {
    // Node 0 is the root and exists, since a tree without one has already returned. If the root is
    // itself a leaf, no bits are read and its value fills the whole output.
    int32_t at = 0;
    while (nodes[size_t(at)].child[0] >= 0 || nodes[size_t(at)].child[1] >= 0) {
      uint32_t bit = 0;
      if (!symbols.Bit(&bit)) return written;
      at = nodes[size_t(at)].child[bit];
      if (at < 0) return written;
    }
    if (nodes[size_t(at)].value < 0) return written;
    out[written++ * stride] = uint8_t(nodes[size_t(at)].value);
  }
  return written;
}

size_t xk_ImageMap_DecodePredictive(const uint8_t* in, size_t size, uint8_t* out, size_t count, size_t stride,
                                    size_t rowLength) {
  if (!rowLength) return 0;
  BitReader bits(in, size);
  // Predictions come from samples already written to the output, so decoding has to run strictly
  // in order.
  auto sample = [&](size_t j) { return int(out[j * stride]); };
  for (size_t j = 0; j < count; ++j) {
    const size_t row = j / rowLength, x = j % rowLength;
    uint32_t v = 0;
    // The first two samples are stored as plain 8-bit values, since the prediction in the first
    // row needs two predecessors.
    if (j < 2) {
      if (!bits.Bits(8, &v)) return j;
      out[j * stride] = uint8_t(v);
      continue;
    }
    int a = 0, b = 0;
    if (row == 0) {
      a = sample(j - 1), b = sample(j - 2);
    } else if (x == 0) {
      a = sample(j - rowLength);
      // With rows of one sample there is no upper right neighbour; that position would be the
      // sample being decoded.
      b = rowLength > 1 ? sample(j - rowLength + 1) : a;
    } else {
      a = sample(j - 1), b = sample(j - rowLength);
    }
    const int lo = std::min(a, b), hi = std::max(a, b);
    uint32_t inRange = 0;
    if (!bits.Bit(&inRange)) return j;
    int value = 0;
    if (inRange) {
      uint32_t width = 0;
      // Counts the bits needed for the gap between the neighbours: a gap of 5 takes 3 bits, and
      // equal neighbours still take 1.
      for (uint32_t d = uint32_t(hi - lo) | 1; d; d >>= 1) ++width;
      if (!bits.Bits(width, &v)) return j;
      value = lo + int(v);
    } else {
      uint32_t above = 0, one = 0, t = 0, u = 0;
      if (!bits.Bit(&above)) return j;
      while (true) {
        if (!bits.Bit(&one)) return j;
        if (!one) break;
        ++t;
      }
      if (!bits.Bits(3, &u)) return j;
      // A run of ones counts eights and three more bits add the rest. With hi = 100 and the upward
      // bit set, 1 0 101 gives step 13 and the value 114; the extra 1 is there because hi itself
      // is coded as in range.
      const int step = int((8 * t + u) & 0xFF);
      value = above ? hi + step + 1 : lo - step - 1;
    }
    out[j * stride] = uint8_t(value & 0xFF);
  }
  return count;
}
