/*
 * Encodes pictures as image map records closed by an end marker. For each record WriteImg asks
 * Payload for the data: KindBytes lays out the pixels for the kind, and a compressed record passes
 * them on to the run-length, tree or predictive coder, plane by plane for kinds 5 and 6. The tree
 * and predictive coders build their bit streams with BitWriter. Coded data that grows too large
 * gives way to the plain bytes.
 */
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <queue>

#include "engine/images/image_map.h"
#include "tools/texture_pack/texture_write.h"

namespace XK::TexturePack {
namespace {

class BitWriter {
 public:
  void Bits(uint32_t value, uint32_t n) {
    for (uint32_t i = n; i-- > 0;) Bit(value >> i & 1);
  }
  // Fills a byte from its top bit down and starts a zero byte when the last is full, so spare bits
  // at the end stay 0: Bits(5, 3) on an empty writer leaves 0xA0.
  void Bit(uint32_t b) {
    if (m_used % 8 == 0) m_bytes.push_back(0);
    if (b) m_bytes.back() |= uint8_t(0x80 >> (m_used % 8));
    ++m_used;
  }
  std::vector<uint8_t>& Bytes() { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
  size_t m_used = 0;
};

struct Node {
  uint32_t weight;
  int symbol;  // -1 for an inner node
  std::unique_ptr<Node> child[2];
};

// Writes a node before its children: 2 bits for an inner node, 12 for a leaf. A leaf's two closing
// zeros stand where an inner node's children would each begin with a 1.
void WriteNode(const Node* n, BitWriter& w) {
  w.Bit(1);
  w.Bit(n->symbol >= 0 ? 1 : 0);  // class 1: a leaf with a one-byte value
  if (n->symbol >= 0) {
    w.Bits(uint32_t(n->symbol), 8);
    w.Bit(0);
    w.Bit(0);
    return;
  }
  WriteNode(n->child[0].get(), w);
  WriteNode(n->child[1].get(), w);
}

// Going left adds a 0 to the code and right a 1. A root that was itself a leaf would get a code of
// no bits, which EncodeTree's second leaf rules out.
void Codes(const Node* n, uint32_t code, uint32_t length, std::pair<uint32_t, uint32_t>* table) {
  if (n->symbol >= 0) {
    table[n->symbol] = {code, length};
    return;
  }
  Codes(n->child[0].get(), code << 1, length + 1, table);
  Codes(n->child[1].get(), code << 1 | 1, length + 1, table);
}

// The pixel bytes of a record in the order its kind stores them.
std::vector<uint8_t> KindBytes(const ImgRecord& r) {
  const Picture& p = r.picture;
  std::vector<uint8_t> out;
  const size_t n = p.argb.size();
  switch (r.kind) {
    case 2:
      for (uint32_t c : p.argb) out.push_back(uint8_t(c >> 24));
      break;
    case 3:
      // Two pixels share a byte, the first in the high half: indexes 3 and 10 give 0x3A. An odd
      // last pixel leaves the low half 0.
      out.assign((n + 1) / 2, 0);
      for (size_t i = 0; i < n; ++i) out[i / 2] |= uint8_t((p.argb[i] & 15) << (i & 1 ? 0 : 4));
      break;
    case 4:
      for (uint32_t c : p.argb) out.push_back(uint8_t(c));
      break;
    case 9:
      for (uint32_t c : p.argb) {
        out.push_back(uint8_t(c >> 24));
        out.push_back(uint8_t(c >> 16));
      }
      break;
    default:
      for (uint32_t c : p.argb) {
        out.push_back(uint8_t(c >> 24));
        out.push_back(uint8_t(c >> 16));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c));
      }
      break;
  }
  return out;
}

std::vector<uint8_t> Encode(uint8_t coding, const uint8_t* bytes, size_t count, size_t itemBytes, size_t rowLength) {
  if (coding == XK_IMG_CODING_RLE) return EncodeRle(bytes, count / itemBytes, itemBytes);
  if (coding == XK_IMG_CODING_TREE) return EncodeTree(bytes, count);
  return EncodePredictive(bytes, count, rowLength);
}

std::vector<uint8_t> Payload(const ImgRecord& r) {
  std::vector<uint8_t> bytes = KindBytes(r);
  if (!(r.flags & XK_IMG_COMPRESSED)) return bytes;
  const uint32_t w = r.picture.width;
  if (r.kind == 5 || r.kind == 6) {
    // With three planes the loop starts at byte 1 and so leaves alpha out.
    const int planes = r.coding == XK_IMG_CODING_RLE || r.kind == 6 ? 4 : 3;
    std::vector<std::vector<uint8_t>> coded;
    for (int p = 4 - planes; p < 4; ++p) {
      std::vector<uint8_t> plane;
      for (size_t i = p; i < bytes.size(); i += 4) plane.push_back(bytes[i]);
      coded.push_back(Encode(r.coding, plane.data(), plane.size(), 1, w));
    }
    std::vector<uint8_t> out;
    for (const auto& c : coded) Put32(out, uint32_t(c.size()));
    for (const auto& c : coded) out.insert(out.end(), c.begin(), c.end());
    return out;
  }
  if (r.kind == 9) {
    // Run-length items of kind 9 are A, R, G, B.
    std::vector<uint8_t> argb;
    for (size_t i = 0; i < bytes.size(); i += 2) argb.insert(argb.end(), {bytes[i], bytes[i + 1], 0, 0});
    return EncodeRle(argb.data(), argb.size() / 4, 4);
  }
  const bool wide = r.kind == 0 || r.kind == 1;
  size_t count = bytes.size();
  if (r.kind == 3 && r.coding != XK_IMG_CODING_RLE) count = r.picture.argb.size() / 2;
  // Bytes in a row, which the predictive coder needs to look up: a picture 64 wide gives 32 for
  // kind 3 and 256 for kinds 0 and 1.
  const size_t row = r.kind == 3 ? w / 2 : wide ? size_t(w) * 4 : w;
  return Encode(r.coding, bytes.data(), count, wide && r.coding == XK_IMG_CODING_RLE ? 4 : 1, row);
}

}  // namespace

// A control byte of 2 to 127 repeats the one item after it; with the top bit set, it counts the
// items to copy. The limit of 127 keeps counts clear of that bit. One-byte items A A A B C C
// become 03 A 81 B 02 C.
std::vector<uint8_t> EncodeRle(const uint8_t* items, size_t count, size_t itemBytes) {
  std::vector<uint8_t> out;
  auto same = [&](size_t a, size_t b) { return std::memcmp(items + a * itemBytes, items + b * itemBytes, itemBytes) == 0; };
  size_t i = 0;
  while (i < count) {
    size_t run = 1;
    while (i + run < count && run < 127 && same(i, i + run)) ++run;
    if (run >= 2) {
      out.push_back(uint8_t(run));
      out.insert(out.end(), items + i * itemBytes, items + (i + 1) * itemBytes);
      i += run;
      continue;
    }
    size_t literal = 1;
    while (i + literal < count && literal < 127 && !(i + literal + 1 < count && same(i + literal, i + literal + 1)))
      ++literal;
    out.push_back(uint8_t(0x80 | literal));
    out.insert(out.end(), items + i * itemBytes, items + (i + literal) * itemBytes);
    i += literal;
  }
  return out;
}

std::vector<uint8_t> EncodeTree(const uint8_t* bytes, size_t count) {
  uint32_t weights[256] = {};
  for (size_t i = 0; i < count; ++i) ++weights[bytes[i]];
  auto later = [](const Node* a, const Node* b) { return a->weight > b->weight; };
  std::priority_queue<Node*, std::vector<Node*>, decltype(later)> queue(later);
  for (int s = 0; s < 256; ++s)
    if (weights[s]) queue.push(new Node{weights[s], s, {}});
  // At least two leaves, so every output costs a bit.
  for (int s = 0; queue.size() < 2; ++s)
    if (!weights[s]) queue.push(new Node{1, s, {}});
  // Joining the two lightest nodes each time leaves frequent bytes with short codes. The queue's
  // bare pointers pass to their parent here, and the last one to root.
  while (queue.size() > 1) {
    Node* a = queue.top(); queue.pop();
    Node* b = queue.top(); queue.pop();
    queue.push(new Node{a->weight + b->weight, -1, {std::unique_ptr<Node>(a), std::unique_ptr<Node>(b)}});
  }
  std::unique_ptr<Node> root(queue.top());
  BitWriter tree;
  WriteNode(root.get(), tree);
  std::pair<uint32_t, uint32_t> table[256] = {};
  Codes(root.get(), 0, 0, table);
  BitWriter symbols;
  for (size_t i = 0; i < count; ++i) symbols.Bits(table[bytes[i]].first, table[bytes[i]].second);
  std::vector<uint8_t> out;
  // The fields from here to the second 512 fill the 32 header bytes. The tree's byte count shows
  // where the symbols start, on a fresh byte.
  Put32(out, 0x42545442);
  Put32(out, 32);  // header size
  Put16(out, 0x0100);
  Put16(out, 0x08 | 0x10);  // leaves carry values of the maximum length
  Put32(out, uint32_t(tree.Bytes().size()));
  Put32(out, 0);
  Put32(out, 512);
  Put32(out, 1);   // maximum value length
  Put32(out, 512);
  out.insert(out.end(), tree.Bytes().begin(), tree.Bytes().end());
  out.insert(out.end(), symbols.Bytes().begin(), symbols.Bytes().end());
  return out;
}

std::vector<uint8_t> EncodePredictive(const uint8_t* bytes, size_t count, size_t rowLength) {
  BitWriter w;
  for (size_t j = 0; j < count; ++j) {
    if (j < 2) {
      w.Bits(bytes[j], 8);
      continue;
    }
    const size_t row = j / rowLength, x = j % rowLength;
    int a = 0, b = 0;
    // Both neighbours must be bytes already coded, as a decoder has no others. At a row's start
    // they are the byte above and the one to its right; in rows of one byte that would be the
    // current byte, so the one above serves twice.
    if (row == 0) a = bytes[j - 1], b = bytes[j - 2];
    else if (x == 0) a = bytes[j - rowLength], b = rowLength > 1 ? bytes[j - rowLength + 1] : a;
    else a = bytes[j - 1], b = bytes[j - rowLength];
    const int lo = std::min(a, b), hi = std::max(a, b), v = bytes[j];
    // The offset takes just the bits that the neighbours' distance needs, at least one: for 10 and
    // 20, a value of 13 writes 1, then 3 in four bits.
    if (v >= lo && v <= hi) {
      uint32_t width = 0;
      for (uint32_t d = uint32_t(hi - lo) | 1; d; d >>= 1) ++width;
      w.Bit(1);
      w.Bits(uint32_t(v - lo), width);
      continue;
    }
    w.Bit(0);
    const bool above = v > hi;
    // One less than the distance, since a value equal to a neighbour is handled above. For 10 and
    // 20, a value of 40 gives 19: two ones for the eights, a 0, then 3 in three bits.
    const int step = above ? v - hi - 1 : lo - v - 1;
    w.Bit(above);
    for (int t = 0; t < step / 8; ++t) w.Bit(1);
    w.Bit(0);
    w.Bits(uint32_t(step % 8), 3);
  }
  return w.Bytes();
}

std::vector<uint8_t> WriteImg(const std::vector<ImgRecord>& records) {
  std::vector<uint8_t> out;
  for (const ImgRecord& r : records) {
    std::vector<uint8_t> payload = Payload(r);
    uint8_t flags = uint8_t(r.flags | (r.dataBlock.empty() ? 0 : XK_IMG_DATA_BLOCK));
    // A payload may be no larger than four bytes a pixel: one that codes badly is stored plain.
    if (payload.size() > size_t(r.picture.width) * r.picture.height * 4) {
      // The flag must go with the coded bytes, or the header would call plain data compressed.
      // Plain bytes fit, at four a pixel at most. A 4 by 2 picture allows 32 bytes, which the tree
      // header alone uses up.
      flags &= uint8_t(~XK_IMG_COMPRESSED);
      payload = KindBytes(r);
    }
    const char tag[] = "IMAGEMAP";
    out.insert(out.end(), tag, tag + 8);
    Put16(out, r.version);
    out.push_back(flags);
    out.push_back(r.coding);
    out.push_back(r.kind);
    out.push_back(0);
    Put16(out, 0);
    Put32(out, uint32_t(payload.size()));
    Put16(out, r.picture.width);
    Put16(out, r.picture.height);
    if (r.version >= 0x0101) Put32(out, r.userValue);
    if (r.kind == 3 || r.kind == 4) {
      // Palette planes: the index in the low byte of each word, colours from a fixed ramp.
      const int count = r.kind == 3 ? 16 : 256;
      for (int plane = 0; plane < 3; ++plane)
        for (int i = 0; i < count; ++i) out.push_back(uint8_t(i * (256 / count) + plane * 16));
    }
    out.insert(out.end(), payload.begin(), payload.end());
    if (!r.dataBlock.empty()) {
      Put32(out, uint32_t(r.dataBlock.size()));
      out.insert(out.end(), r.dataBlock.begin(), r.dataBlock.end());
    }
  }
  const char end[] = "IMAGEEND";
  out.insert(out.end(), end, end + 8);
  return out;
}

}  // namespace XK::TexturePack
