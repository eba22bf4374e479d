/*
 * Walks the header packets of an Ogg Vorbis stream bit by bit and refuses any field that would
 * later index or size something out of range. xk_Vorbis_CheckHeaders collects three packets
 * through libogg, takes the channel count from the first and hands the third to
 * xk_Vorbis_CheckSetup. That function moves one shared Bits cursor through the packet, so each
 * reader must consume exactly its own fields, even those it does not judge. The order is fixed by
 * the references: floors and residues name codebooks, mappings name floors and residues, and modes
 * name mappings.
 */
#include "engine/sound/vorbis_setup.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace XK {

namespace {

constexpr size_t kHeaderReadLimit = 1u << 20;
// Counts the two end posts that ReadFloor1 puts in itself, so at most 63 can come from the packet.
constexpr int kMaxFloor1Posts = 65;

// The number of bits needed to hold v: 0 for 0, 3 for 7, 4 for 8.
int ILog(uint32_t v) {
  int bits = 0;
  while (v) {
    ++bits;
    v >>= 1;
  }
  return bits;
}

// A bit reader that fails for good at the first read past the end.
class Bits {
 public:
  Bits(const uint8_t* data, size_t bytes) { oggpack_readinit(&m_pack, const_cast<unsigned char*>(data), long(bytes)); }
  Bits(const Bits&) = delete;
  Bits& operator=(const Bits&) = delete;
  // 0 to 32 bits, or -1 past the end.
  int64_t Read(int bits) {
    // Once failed, each later read gives -1, so callers may read several fields and test the
    // result or Failed() afterwards.
    if (m_failed) return -1;
    if (bits == 0) return 0;
    const long v = oggpack_read(&m_pack, bits);
    if (v < 0) m_failed = true;
    return m_failed ? -1 : int64_t(uint32_t(v));
  }
  bool Failed() const { return m_failed; }

 private:
  oggpack_buffer m_pack{};
  bool m_failed = false;
};

struct Book {
  int64_t dimensions = 0, entries = 0;
  // Set for lookup types 1 and 2; ValueBook demands it of the books that floor 0 and the residue
  // passes use.
  bool hasValues = false;
};

// The greatest r with r^dimensions <= entries (dimensions >= 1).
int64_t Lookup1Values(int64_t entries, int64_t dimensions) {
  const auto Power = [&](int64_t r) {
    int64_t acc = 1;
    for (int64_t i = 0; i < dimensions; ++i) {
      // Dividing first finds the excess before the product can overflow; entries + 1 just means
      // "too large". With 10 entries and 2 dimensions, 3 gives 9 and 4 gives 11, so the answer is
      // 3.
      if (acc > entries / std::max<int64_t>(r, 1)) return entries + 1;
      acc *= r;
    }
    return acc;
  };
  // The floating-point root is only a first guess that may land one off; the two loops below
  // settle it with integers.
  int64_t r = std::max<int64_t>(1, int64_t(std::floor(std::pow(double(entries), 1.0 / double(dimensions)))));
  while (r > 1 && Power(r) > entries) --r;
  while (Power(r + 1) <= entries) ++r;
  return r;
}

// The code lengths must make a complete prefix code (a single used entry is a code of its own).
bool CheckLengths(const std::vector<uint8_t>& lengths) {
  // A code of length n fills 2^(32-n) of 2^32 units, so lengths 1, 2, 2 fill it exactly. A smaller
  // sum leaves bit patterns without an entry, a larger one means codes overlap. A book with no
  // used entry is refused as well.
  uint64_t sum = 0;
  int used = 0;
  for (const int length : lengths) {
    if (length == 0) continue;
    ++used;
    sum += uint64_t(1) << (32 - length);
  }
  return used == 1 || (used > 1 && sum == (uint64_t(1) << 32));
}

bool ReadBook(Bits& b, Book* book) {
  if (b.Read(24) != 0x564342) return false;
  book->dimensions = b.Read(16);
  book->entries = b.Read(24);
  if (book->dimensions < 1 || book->entries < 1) return false;
  // Keeps entries × dimensions below 2^24, which bounds both the lengths vector and the value loop
  // further down. 256 entries (9 bits) of 4 dimensions (3 bits) make 12 and pass.
  if (ILog(uint32_t(book->dimensions)) + ILog(uint32_t(book->entries)) > 24) return false;
  std::vector<uint8_t> lengths(size_t(book->entries), 0);
  if (b.Read(1) == 0) {
    const bool sparse = b.Read(1) == 1;
    for (uint8_t& length : lengths) {
      if (b.Failed()) return false;
      // A clear flag in a sparse book leaves length 0, which marks the entry unused; stored
      // lengths are 1 to 32.
      if (!sparse || b.Read(1) == 1) length = uint8_t(b.Read(5) + 1);
    }
  } else {
    int64_t entry = 0;
    int64_t length = b.Read(5) + 1;
    while (entry < book->entries && !b.Failed()) {
      // Lengths come as runs: each count covers the next entries, then the length grows by one.
      // For 3 entries starting at length 1, counts 1 and 2 give lengths 1, 2, 2.
      const int64_t count = b.Read(ILog(uint32_t(book->entries - entry)));
      // A count of zero is allowed and only skips a length, so the limit of 32 is also what ends a
      // row of zero counts.
      if (count < 0 || entry + count > book->entries || length > 32) return false;
      std::fill_n(lengths.begin() + entry, count, uint8_t(length));
      entry += count;
      ++length;
    }
  }
  if (b.Failed() || !CheckLengths(lengths)) return false;
  const int64_t lookup = b.Read(4);
  if (lookup == 1 || lookup == 2) {
    b.Read(32);
    b.Read(32);
    const int64_t valueBits = b.Read(4) + 1;
    b.Read(1);
    // Type 1 stores one short list shared by all dimensions, type 2 a value for each entry and
    // dimension: 81 entries of 4 dimensions read 3 values or 324.
    const int64_t values = lookup == 1 ? Lookup1Values(book->entries, book->dimensions) : book->entries * book->dimensions;
    for (int64_t i = 0; i < values && !b.Failed(); ++i) b.Read(int(valueBits));
    book->hasValues = true;
  } else if (lookup != 0) {
    return false;
  }
  return !b.Failed();
}

// A failed read arrives here as index -1 and is refused like any other bad index.
bool ValueBook(const std::vector<Book>& books, int64_t index) {
  return index >= 0 && index < int64_t(books.size()) && books[size_t(index)].hasValues;
}
bool AnyBook(const std::vector<Book>& books, int64_t index) { return index >= 0 && index < int64_t(books.size()); }

bool ReadFloor0(Bits& b, const std::vector<Book>& books) {
  // Each declarator is a full expression, so these reads run left to right; as arguments of one
  // call they would have no fixed order.
  const int64_t order = b.Read(8), rate = b.Read(16), barkMap = b.Read(16);
  b.Read(6);
  b.Read(8);
  const int64_t count = b.Read(4) + 1;
  if (order < 1 || rate < 1 || barkMap < 1) return false;
  for (int64_t i = 0; i < count; ++i) {
    if (!ValueBook(books, b.Read(8))) return false;
  }
  return !b.Failed();
}

bool ReadFloor1(Bits& b, const std::vector<Book>& books) {
  const int64_t partitions = b.Read(5);
  // A 5-bit count and 4-bit class numbers cannot exceed these arrays of 31 and 16.
  std::array<int64_t, 31> partitionClass{};
  int64_t classes = 0;
  for (int64_t i = 0; i < partitions; ++i) {
    partitionClass[size_t(i)] = b.Read(4);
    classes = std::max(classes, partitionClass[size_t(i)] + 1);
  }
  if (b.Failed()) return false;
  std::array<int64_t, 16> dimensions{};
  for (int64_t c = 0; c < classes; ++c) {
    dimensions[size_t(c)] = b.Read(3) + 1;
    const int64_t subclasses = b.Read(2);
    if (b.Failed()) return false;
    if (subclasses > 0 && !AnyBook(books, b.Read(8))) return false;
    for (int64_t s = 0; s < (int64_t(1) << subclasses); ++s) {
      // Stored as book number plus one, so 0 means no book. A read past the end becomes -2 and is
      // refused.
      const int64_t book = b.Read(8) - 1;
      if (book != -1 && !AnyBook(books, book)) return false;
    }
  }
  b.Read(2);
  const int64_t rangeBits = b.Read(4);
  if (b.Failed()) return false;
  std::vector<int64_t> xs{0, int64_t(1) << rangeBits};
  for (int64_t i = 0; i < partitions; ++i) {
    for (int64_t k = 0; k < dimensions[size_t(partitionClass[size_t(i)])]; ++k) {
      xs.push_back(b.Read(int(rangeBits)));
      if (int(xs.size()) > kMaxFloor1Posts) return false;
    }
  }
  // Two posts at one x would give a line of no length.
  std::vector<int64_t> sorted = xs;
  // The end posts take part: with 7 range bits they lie at 0 and 128, so a post read as 0 is a
  // duplicate.
  std::sort(sorted.begin(), sorted.end());
  return !b.Failed() && std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

bool ReadResidue(Bits& b, const std::vector<Book>& books) {
  if (b.Read(16) > 2) return false;
  b.Read(24);
  b.Read(24);
  b.Read(24);
  const int64_t classifications = b.Read(6) + 1;
  const int64_t classBook = b.Read(8);
  if (!AnyBook(books, classBook)) return false;
  // Every partition value the class book can give must name a classification.
  int64_t partitionValues = 1;
  for (int64_t d = 0; d < books[size_t(classBook)].dimensions; ++d) {
    partitionValues *= classifications;
    // Returning as soon as the product passes the entry count also keeps it from overflowing. 4
    // classifications in 3 dimensions need a book of at least 64 entries.
    if (partitionValues > books[size_t(classBook)].entries) return false;
  }
  std::vector<int64_t> cascade(static_cast<size_t>(classifications));
  for (int64_t& c : cascade) {
    const int64_t low = b.Read(3);
    const int64_t high = b.Read(1) == 1 ? b.Read(5) : 0;
    // A mask of up to eight passes, one book per set bit: low 5 and high 1 give 13, so passes 0, 2
    // and 3 each read a book. All masks precede the book numbers, hence two loops.
    c = high * 8 + low;
  }
  for (int64_t c : cascade) {
    for (int pass = 0; pass < 8; ++pass) {
      if ((c >> pass) & 1 && !ValueBook(books, b.Read(8))) return false;
    }
  }
  return !b.Failed();
}

bool ReadMapping(Bits& b, int channels, int64_t floors, int64_t residues) {
  if (b.Read(16) != 0) return false;
  const int64_t submaps = b.Read(1) == 1 ? b.Read(4) + 1 : 1;
  if (b.Read(1) == 1) {
    const int64_t steps = b.Read(8) + 1;
    const int bits = ILog(uint32_t(channels - 1));
    for (int64_t i = 0; i < steps; ++i) {
      const int64_t magnitude = b.Read(bits), angle = b.Read(bits);
      // With one channel both reads take 0 bits and give 0, so any coupling step is refused. Six
      // channels use 3 bits, which can also hold 6 and 7, hence the range tests.
      if (magnitude == angle || magnitude >= channels || angle >= channels) return false;
    }
  }
  if (b.Read(2) != 0) return false;
  if (submaps > 1) {
    for (int c = 0; c < channels; ++c) {
      if (b.Read(4) >= submaps) return false;
    }
  }
  for (int64_t s = 0; s < submaps; ++s) {
    b.Read(8);
    const int64_t floor = b.Read(8), residue = b.Read(8);
    if (floor < 0 || floor >= floors || residue < 0 || residue >= residues) return false;
  }
  return !b.Failed();
}

bool CheckIdentification(const std::vector<uint8_t>& p, int* channels) {
  // The fields below take 177 bits, or 23 bytes after the 7-byte signature, so with 30 bytes no
  // read here can fail.
  if (p.size() < 30 || p[0] != 1 || std::memcmp(p.data() + 1, "vorbis", 6) != 0) return false;
  Bits b(p.data() + 7, p.size() - 7);
  const int64_t version = b.Read(32), count = b.Read(8), rate = b.Read(32);
  b.Read(32);
  b.Read(32);
  b.Read(32);
  const int64_t small = b.Read(4), large = b.Read(4);
  *channels = int(count);
  // Block sizes are exponents of two, 64 to 8192 samples. The closing bit is read last, once the
  // rest has passed.
  return version == 0 && count >= 1 && rate >= 1 && small >= 6 && large <= 13 && small <= large && b.Read(1) == 1;
}

// The first three packets of the first logical stream.
bool ReadHeaderPackets(VorbisHeaderRead read, void* datasource, std::array<std::vector<uint8_t>, 3>* packets) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  ogg_stream_state stream;
  bool streamOpen = false;
  size_t total = 0;
  int got = 0;
  bool ok = true;
  while (ok && got < 3) {
    ogg_page page;
    // Anything but 1 means no whole page yet, or bytes skipped to find one; both are answered by
    // reading more.
    while (ok && ogg_sync_pageout(&sync, &page) != 1) {
      char* buffer = ogg_sync_buffer(&sync, 4096);
      const size_t n = buffer ? read(buffer, 1, 4096, datasource) : 0;
      total += n;
      ok = n > 0 && total <= kHeaderReadLimit && ogg_sync_wrote(&sync, long(n)) == 0;
    }
    if (!ok) break;
    if (!streamOpen) {
      ogg_stream_init(&stream, ogg_page_serialno(&page));
      streamOpen = true;
    }
    // Pages of other streams interleaved with the first are passed over.
    if (ogg_page_serialno(&page) != stream.serialno) continue;
    ok = ogg_stream_pagein(&stream, &page) == 0;
    ogg_packet packet;
    int result = 0;
    while (ok && got < 3 && (result = ogg_stream_packetout(&stream, &packet)) != 0) {
      ok = result > 0;
      // Copied because the packet points into the stream's own buffer, which later pages reuse.
      if (ok) (*packets)[size_t(got++)].assign(packet.packet, packet.packet + packet.bytes);
    }
  }
  // The stream exists only after a first page. Failures leave the loop rather than return, so both
  // clears are reached.
  if (streamOpen) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return ok && got == 3;
}

} // namespace

bool xk_Vorbis_CheckSetup(const uint8_t* packet, size_t bytes, int channels) {
  if (!packet || bytes < 7 || packet[0] != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0 || channels < 1) return false;
  Bits b(packet + 7, bytes - 7);
  // A packet that ends right after its signature gives 0 books and 0 for each later count, and is
  // refused by the last read.
  std::vector<Book> books(size_t(b.Read(8) + 1));
  for (Book& book : books) {
    if (!ReadBook(b, &book)) return false;
  }
  const int64_t times = b.Read(6) + 1;
  for (int64_t i = 0; i < times; ++i) {
    if (b.Read(16) != 0) return false;
  }
  const int64_t floors = b.Read(6) + 1;
  for (int64_t i = 0; i < floors; ++i) {
    const int64_t type = b.Read(16);
    if (type == 0 ? !ReadFloor0(b, books) : type == 1 ? !ReadFloor1(b, books) : true) return false;
  }
  const int64_t residues = b.Read(6) + 1;
  for (int64_t i = 0; i < residues; ++i) {
    if (!ReadResidue(b, books)) return false;
  }
  const int64_t mappings = b.Read(6) + 1;
  for (int64_t i = 0; i < mappings; ++i) {
    if (!ReadMapping(b, channels, floors, residues)) return false;
  }
  const int64_t modes = b.Read(6) + 1;
  for (int64_t i = 0; i < modes; ++i) {
    b.Read(1);
    if (b.Read(16) != 0 || b.Read(16) != 0) return false;
    const int64_t mapping = b.Read(8);
    if (mapping < 0 || mapping >= mappings) return false;
  }
  // The closing bit must be set; a reader that ran out earlier gives -1 here and fails too.
  return b.Read(1) == 1;
}

bool xk_Vorbis_CheckHeaders(VorbisHeaderRead read, void* datasource) {
  std::array<std::vector<uint8_t>, 3> packets;
  int channels = 0;
  // The order matters: the packets must be filled first, and channels is set before the setup
  // check uses it.
  return ReadHeaderPackets(read, datasource, &packets) && CheckIdentification(packets[0], &channels) &&
         packets[1].size() >= 7 && packets[1][0] == 3 && std::memcmp(packets[1].data() + 1, "vorbis", 6) == 0 &&
         xk_Vorbis_CheckSetup(packets[2].data(), packets[2].size(), channels);
}

} // namespace XK
