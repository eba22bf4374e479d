// Writing a legacy record as a version 5.0 material file.
#include <cstring>
#include <string>

#include "engine/foundation/core/error.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/path.h"
#include "engine/images/image.h"
#include "engine/materials/mtl_file.h"

namespace XK {

namespace {

class ByteWriter {
public:
  explicit ByteWriter(std::vector<uint8_t>* out) : m_out(out) {}
  // Appends the value's bytes in memory order, so its width in the file is sizeof(T): changing a
  // field's type moves everything after it.
  template <class T>
  void Put(T value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    m_out->insert(m_out->end(), bytes, bytes + sizeof(T));
  }
  void PutFloats(const float* values, int count) {
    for (int i = 0; i < count; ++i) Put(values[i]);
  }
  void PutText(const std::string& text) { m_out->insert(m_out->end(), text.begin(), text.end()); }
  void Pad(size_t count) { m_out->insert(m_out->end(), count, 0); }

private:
  std::vector<uint8_t>* m_out;
};

// A layer without an image, or with an unnamed one, gives an empty name; the reader then sees
// length 0 and loads no image for it.
std::string TextureName(const xkMaterialLayer& layer) {
  if (!layer.image || !layer.image->name) return {};
  return xk_Path_GetName(layer.image->name);
}

void WriteLayer(ByteWriter& out, const xkMaterialLayer& layer) {
  const std::string name = TextureName(layer);
  out.Put(static_cast<uint32_t>(name.size()));
  out.PutText(name);
  // A 10-character name gets 2 zero bytes and an 8-character name none, matching what ReadLayer
  // skips.
  out.Pad((4 - name.size() % 4) % 4);
  // Blend mode and type are widened to 32 bits because ReadLayer takes each with U32 and narrows
  // it again.
  out.Put(static_cast<uint32_t>(layer.blendMode));
  out.Put(layer.opacity);
  out.Put(static_cast<uint32_t>(layer.type));
  out.Put(layer.flipSpeed);
  out.Put(layer.scrollU);
  out.Put(layer.scrollV);
  // An address of -1 becomes 255 here, and AddressCode turns that back into -1 on reading.
  out.Put(static_cast<uint8_t>(layer.addressU));
  out.Put(static_cast<uint8_t>(layer.addressV));
  out.Put(layer.coordSet);
  out.Put(layer.columns);
  out.Put(layer.rows);
  out.Put(xk_MaterialFile_LayerOptionsToFile(layer.layerFlags));
}

} // namespace

void xk_Material_WriteBuffer(const xkLegacyMaterial& record, std::vector<uint8_t>* bytes) {
  bytes->clear();
  ByteWriter out(bytes);
  out.Put(XK_MTL_VERSION);
  out.Put(static_cast<uint32_t>(record.layers.size()));
  for (const xkMaterialLayer& layer : record.layers) WriteLayer(out, layer);
  out.Put(record.surfaceType);
  // The reader skips this value and the byte after it as 5 bytes together, so their types must
  // keep that total.
  out.Put(record.legacyValue);
  out.Put(record.legacyByte);
  out.Put(record.packedValue);
  out.Put(xk_MaterialFile_FlagsToFile(record.flags, record.flags2));
  out.PutFloats(record.emissive, 3);
  out.PutFloats(record.diffuse, 3);
  out.PutFloats(record.specular, 4);
  out.Put(record.fileValue1);
  out.Put(record.fileValue2);
}

int xk_Material_WriteFile(const char* fileName, const xkLegacyMaterial& record) {
  if (!fileName) return xk_SetLastError(ERR_FILE_NOT_FOUND);
  std::string path(fileName);
  xk_Path_StripExtension(path);
  path += ".MTL";
  std::vector<uint8_t> bytes;
  xk_Material_WriteBuffer(record, &bytes);
  // Written beside the file and renamed over it, so a failed write leaves no half file.
  const std::string partial = path + ".partial";
  FileHandle* file = xk_File_Open(partial.c_str(), "wb");
  if (!file) return xk_SetLastError(ERR_FILE_NOT_FOUND);
  const int size = static_cast<int>(bytes.size());
  // A short write counts as a failure, and the file is closed in either case before the results
  // are tested.
  const bool written = xk_File_Write(bytes.data(), size, file) == size;
  const bool closed = xk_fclose(file) == 0;
  // The order matters: the rename is tried only after a full write and a good close, and a failure
  // at any of the three steps removes the partial file.
  if (!written || !closed || xk_rename(partial.c_str(), path.c_str()) != 0) {
    xk_FileIO_Functions().Remove(partial.c_str());
    return xk_SetLastError(ERR_FILE_NOT_FOUND);
  }
  return 0;
}

} // namespace XK
