// The file's flag word: its own bit for each stored material bit.
#include "engine/materials/mtl_file.h"

namespace XK {

namespace {

// One row ties a bit of the file word to a bit of flags or, when second is set, of flags2.
struct FlagPair {
  uint32_t file;
  uint32_t material;
  bool second; // a bit of flags2
};

// Both directions use this one table, so they cannot drift apart. A bit without a row is lost in
// either direction. Only the 0x00000100 row refers to flags2.
constexpr FlagPair kFlagPairs[] = {
    {0x00000001, XK_MATFLAG_OBJECT_COLOUR, false},      {0x00000002, XK_MATFLAG_FORCE_TRANSLUCENT, false},
    {0x00000004, XK_MATFLAG_MATERIAL_COLOUR, false},    {0x00000008, XK_MATFLAG_ALPHA_TEST, false},
    {0x00000010, XK_MATFLAG_SPECULAR, false},           {0x00000020, XK_MATFLAG_NO_RECEIVE_SHADOWS, false},
    {0x00000040, XK_MATFLAG_FILE_2000, false},          {0x00000080, XK_MATFLAG_NO_CAST_SHADOWS, false},
    {0x00000100, XK_MATFLAG2_PER_PIXEL, true},          {0x00000200, XK_MATFLAG_FILE_0200, false},
    {0x00000400, XK_MATFLAG_LIT, false},                {0x00000800, XK_MATFLAG_VERTEX_COLOUR, false},
    {0x00010000, XK_MATFLAG_NO_SORT, false},            {0x00040000, XK_MATFLAG_DOUBLE_SIDED, false},
    {0x00080000, XK_MATFLAG_NO_COLLISION, false},       {0x00800000, XK_MATFLAG_INVISIBLE, false},
    {0x02000000, XK_MATFLAG_MIPMAP, false},             {0x08000000, XK_MATFLAG_ALPHA_FOG, false},
    {0x10000000, XK_MATFLAG_FOG, false},                {0x20000000, XK_MATFLAG_FILTERED, false},
};

// Read only: each replaces the four colour and lighting bits with one.
constexpr uint32_t kFileVertexColourOnly = 0x00100000;
constexpr uint32_t kFileMaterialColourOnly = 0x00008000;
constexpr uint32_t kColourBits =
    XK_MATFLAG_OBJECT_COLOUR | XK_MATFLAG_MATERIAL_COLOUR | XK_MATFLAG_VERTEX_COLOUR | XK_MATFLAG_LIT;

// The position in the array is the bit number in the stored option byte, so reordering the entries
// would change the file format.
constexpr uint8_t kLayerOptionBits[] = {XK_LAYERFLAG_FILE_OPTION, XK_LAYERFLAG_FLIP_BY_TIME, XK_LAYERFLAG_SCROLL,
                                        XK_LAYERFLAG_VERTEX_ALPHA};

} // namespace

// Layer flags without an option bit are dropped: 0x90, bits 4 and 7, gives options 0x0C.
uint8_t xk_MaterialFile_LayerOptionsToFile(uint8_t layerFlags) {
  uint8_t options = 0;
  for (int bit = 0; bit < 4; ++bit)
    if (layerFlags & kLayerOptionBits[bit]) options |= static_cast<uint8_t>(1u << bit);
  return options;
}

// Builds from zero and ignores the upper four bits of the byte, so 0x0C gives 0x90 again. Callers
// that have flags set already must combine the result themselves.
uint8_t xk_MaterialFile_LayerOptionsFromFile(uint8_t options) {
  uint8_t layerFlags = 0;
  for (int bit = 0; bit < 4; ++bit)
    if (options & (1u << bit)) layerFlags |= kLayerOptionBits[bit];
  return layerFlags;
}

// The two read-only colour bits are not written back as such: a word read with 0x00008000 comes
// out with 0x00000004, the ordinary material colour bit.
uint32_t xk_MaterialFile_FlagsToFile(uint32_t flags, uint32_t flags2) {
  uint32_t file = 0;
  for (const FlagPair& pair : kFlagPairs)
    if ((pair.second ? flags2 : flags) & pair.material) file |= pair.file;
  return file;
}

// Adds bits to both words without clearing them first, so the caller must start from zero to get
// exactly the file's flags.
void xk_MaterialFile_FlagsFromFile(uint32_t fileFlags, uint32_t* flags, uint32_t* flags2) {
  for (const FlagPair& pair : kFlagPairs)
    if (fileFlags & pair.file) *(pair.second ? flags2 : flags) |= pair.material;
  // This must follow the table loop, as it overrides colour bits set there. A word of 0x00100401
  // first sets object colour and lit, then ends with vertex colour alone. When both read-only bits
  // are set, vertex colour wins.
  if (!(fileFlags & (kFileVertexColourOnly | kFileMaterialColourOnly))) return;
  *flags &= ~kColourBits;
  *flags |= (fileFlags & kFileVertexColourOnly) ? XK_MATFLAG_VERTEX_COLOUR : XK_MATFLAG_MATERIAL_COLOUR;
}

} // namespace XK
