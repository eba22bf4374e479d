/*
 * Turns a packed vertex format word into a byte size, an FVF code and a device declaration with
 * its shader input text. Registration searches g_entries for the word and, on a miss, builds the
 * elements, has the device create the declaration and appends the entry. Callers keep 1-based
 * positions in that vector, and the shared current index lets a repeated selection skip the device
 * call. Size, FVF code and declaration each decode the bit fields themselves, so a change of
 * layout has to reach all three.
 */
#include "engine/render/vertex_format.h"

#include <cstdio>

#include "engine/render/render_device.h"
#include "engine/render/state_cache.h"

namespace XK {
namespace {

std::vector<VertexFormatEntry> g_entries;

uint32_t Field(xkVertexFormat f, int shift, uint32_t mask) { return (f >> shift) & mask; }

uint32_t BoneBytes(uint32_t bones) { return bones == 0 ? 0 : bones <= 2 ? 4 : 8; }

// Appends elements and their text as the word's fields ask, in the table's order.
class Builder {
 public:
  Builder(std::vector<GpuVertexElement>* elements, std::string* text) : m_elements(elements), m_text(text) {}

  // Takes the next bytes of stream 0 and the next v register, so the order of calls fixes both.
  // The text index is separate because tangent and binormal are written as normal1 and normal2.
  void Add(GpuDeclType type, uint16_t size, GpuDeclUsage usage, uint8_t index, const char* name, uint8_t textIndex) {
    m_elements->push_back({0, m_offset, type, 0, usage, index});
    m_offset = uint16_t(m_offset + size);
    char line[48];
    std::snprintf(line, sizeof line, "dcl_%s%u v%u\n", name, unsigned(textIndex), unsigned(m_register++));
    *m_text += line;
  }
  void SkipTo(uint16_t offset) {
    if (offset > m_offset) m_offset = offset;
  }
  // Stream 1 counts its offsets from 0, and its elements get neither a text line nor a register.
  void AddInstance(GpuDeclType type, uint16_t size, GpuDeclUsage usage, uint8_t index) {
    m_elements->push_back({1, m_instanceOffset, type, 0, usage, index});
    m_instanceOffset = uint16_t(m_instanceOffset + size);
  }

 private:
  std::vector<GpuVertexElement>* m_elements;
  std::string* m_text;
  uint16_t m_offset = 0, m_instanceOffset = 0;
  uint32_t m_register = 0;
};

}  // namespace

// Stream 1 bytes are counted too. Example: 0x2A81 has one position, one packed normal, one colour
// and one FLOAT2 set, so 12 + 4 + 4 + 8 = 28.
uint32_t xk_VertexFormat_GetVertexSize(xkVertexFormat f) {
  const uint32_t positions = Field(f, 0, 3) + Field(f, 2, 3);
  const uint32_t normals = Field(f, 7, 3) * (Field(f, 9, 3) ? 4 : 12);
  const uint32_t texcoords = Field(f, 13, 0xF) * ((f & 0x20000) ? 4 : 8);
  uint32_t instance = 0;
  if (f & 0x200000) instance += 64;
  else if (f & 0x400000) instance += 48;
  if (f & 0x800000) instance += 16;
  return 12 * positions + normals + 4 * Field(f, 11, 3) + 2 * Field(f, 18, 7) + texcoords +
         BoneBytes(Field(f, 4, 7)) + instance;
}

uint32_t xk_VertexFormat_ToFVF(xkVertexFormat f) {
  static constexpr uint32_t kXyz = 0x2, kXyzB[] = {0x2, 0x6, 0x8, 0xA, 0xC};
  // Bone counts matter only when count A is zero, and those above 4 fall back to entry 0 to stay
  // inside the table.
  uint32_t fvf = Field(f, 0, 3) ? kXyz : kXyzB[Field(f, 4, 7) <= 4 ? Field(f, 4, 7) : 0];
  if (Field(f, 7, 3)) fvf |= 0x10;
  const uint32_t colours = Field(f, 11, 3);
  if (colours == 1) fvf |= 0x40;
  if (colours == 2) fvf |= 0x40 | 0x80;
  return fvf | Field(f, 13, 0xF) << 8;
}

void xk_VertexFormat_BuildDeclaration(xkVertexFormat f, std::vector<GpuVertexElement>* elements, std::string* text) {
  elements->clear();
  text->clear();
  Builder b(elements, text);
  using T = GpuDeclType;
  using U = GpuDeclUsage;
  // Positions: the bytes of bit 1 carry no element of their own.
  uint8_t position = 0;
  if (f & 0x5) b.Add(T::Float3, 12, U::Position, position, "position", position), ++position;
  if (f & 0x8) {
    for (int i = 0; i < 2; ++i, ++position) b.Add(T::Float3, 12, U::Position, position, "position", position);
  }
  // Covers position bytes that have no element, so offsets agree with GetVertexSize: count A = 3
  // alone makes one element at 0 and puts the next data at 36.
  b.SkipTo(uint16_t(12 * (Field(f, 0, 3) + Field(f, 2, 3))));
  const uint32_t bones = Field(f, 4, 7);
  for (uint8_t i = 0; i < (bones == 0 ? 0 : bones <= 2 ? 1 : 2); ++i)
    b.Add(T::UByte4N, 4, U::BlendIndices, i, "blendindices", i);
  const uint32_t frame = Field(f, 7, 3);
  const bool packed = Field(f, 9, 3) != 0;
  const T normalType = packed ? T::Color : T::Float3;
  const uint16_t normalSize = packed ? 4 : 12;
  if (frame == 1) b.Add(normalType, normalSize, U::Normal, 0, "normal", 0);
  if (frame == 2) {
    b.Add(normalType, normalSize, U::Normal, 0, "normal", 0);
    b.Add(normalType, normalSize, U::Normal, 1, "normal", 1);
  }
  if (frame == 3) {
    b.Add(normalType, normalSize, U::Normal, 0, "normal", 0);
    b.Add(normalType, normalSize, U::Tangent, 0, "normal", 1);
    b.Add(normalType, normalSize, U::Binormal, 0, "normal", 2);
  }
  for (uint8_t i = 0; i < Field(f, 11, 3); ++i) b.Add(T::Color, 4, U::Color, i, "color", i);
  const bool compact = (f & 0x20000) != 0;
  for (uint8_t i = 0; i < Field(f, 13, 0xF); ++i)
    b.Add(compact ? T::Short2 : T::Float2, compact ? 4 : 8, U::TexCoord, i, "texcoord", i);
  if (f & 0x200000) {
    for (uint8_t i = 0; i < 4; ++i) b.AddInstance(T::Float4, 16, U::Position, uint8_t(2 + i));
  } else if (f & 0x400000) {
    for (uint8_t i = 0; i < 3; ++i) b.AddInstance(T::Float4, 16, U::Position, uint8_t(2 + i));
  }
  if (f & 0x800000) b.AddInstance(T::Float4, 16, U::Color, 2);
  // The device gets only a pointer, so this marker is what ends the list.
  elements->push_back(kGpuDeclEnd);
}

uint32_t xk_VertexFormat_Register(xkVertexFormat format) {
  // Searched before the size check so that known words still resolve when the registry is full.
  for (size_t i = 0; i < g_entries.size(); ++i)
    if (g_entries[i].format == format) return uint32_t(i + 1);
  if (g_entries.size() >= kVertexFormatRegistrySize) return 0;
  VertexFormatEntry entry;
  xk_VertexFormat_BuildDeclaration(format, &entry.elements, &entry.text);
  entry.format = format;
  entry.textSize = uint32_t(entry.text.size() + 1);
  IGpuDevice* device = xk_Render_Device();
  // A refused word is not stored, so the next request tries again.
  if (!device || device->CreateVertexDeclaration(entry.elements.data(), &entry.declaration) != kGpuOk) return 0;
  g_entries.push_back(std::move(entry));
  return uint32_t(g_entries.size());
}

uint32_t xk_VertexFormat_Select(xkVertexFormat format) {
  const uint32_t index = xk_VertexFormat_Register(format);
  if (index) xk_SetVertexDeclarationCached(index);
  return index;
}

void xk_SetVertexDeclarationCached(uint32_t index) {
  int32_t& current = xk_CurrentDeclarationIndex();
  if (current == int32_t(index) || index == 0 || index > g_entries.size()) return;
  current = int32_t(index);
  if (IGpuDevice* device = xk_Render_Device()) device->SetVertexDeclaration(g_entries[index - 1].declaration);
}

// The pointer reaches into the vector: a registration that grows it, or a release, leaves it
// dangling.
const VertexFormatEntry* xk_VertexFormat_Entry(uint32_t index) {
  return index >= 1 && index <= g_entries.size() ? &g_entries[index - 1] : nullptr;
}

uint32_t xk_VertexFormat_Count() { return uint32_t(g_entries.size()); }

void xk_VertexFormat_ReleaseAll() {
  g_entries.clear();
  // New entries count from 1 again, so a kept index could match one of them and suppress its
  // device call; -1 matches none.
  xk_CurrentDeclarationIndex() = -1;
}

}  // namespace XK
