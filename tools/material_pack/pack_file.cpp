// Packing one source: a layered material source becomes a binary material file, an XML material
// is checked and copied.
#include <strings.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/foundation/data/xml_sax.h"
#include "engine/materials/mtl_file.h"
#include "tools/common/replace_file.h"
#include "tools/material_pack/material_source.h"

namespace XK::MaterialPack {

namespace {

// Counts the document's faults; the packer refuses a document with any.
class WellFormed : public XMLHandlerNarrow {
public:
  // Keeps the first fault, as later ones often follow from it.
  void fatalError(const char* message, int line) override {
    if (reason.empty()) reason = "line " + std::to_string(line) + ": " + message;
  }
  std::string reason;
};

// The parse is only a check: the text is written unchanged, under the source's own file name.
int CopyXml(const std::string& text, const std::filesystem::path& source, const std::string& outDir,
            std::string* error) {
  WellFormed check;
  // The parser's result decides, not the stored reason, which may be empty; the message then
  // leaves out the parentheses.
  if (XML2_ParseMemoryNarrow(text.data(), text.size(), &check) != 0) {
    *error = source.string() + ": not a well-formed XML material" + (check.reason.empty() ? "" : " (" + check.reason + ")");
    return 1;
  }
  const std::string out = (std::filesystem::path(outDir) / source.filename()).string();
  if (!xk_Tool_ReplaceFile(out.c_str(), text)) {
    *error = out + ": cannot be written";
    return 1;
  }
  return 0;
}

int WriteBinary(const std::string& text, const std::filesystem::path& source, const std::string& outDir,
                std::string* error) {
  // The record is named after the source file, while the output takes its name from the mtl line.
  // Both failures below set result instead of returning, so the release at the end is reached on
  // each path.
  xkLegacyMaterial* record = xk_LegacyMaterial_Create(source.stem().string().c_str());
  std::string name, reason;
  int result = 0;
  // Writing is attempted only in the else branch, after the whole source has been read
  // successfully.
  if (!ReadSource(text, record, &name, &reason)) {
    *error = source.string() + ": " + reason;
    result = 1;
  } else if (const std::string out = (std::filesystem::path(outDir) / name).string();
             xk_Material_WriteFile(out.c_str(), *record) != 0) {
    *error = out + ": cannot be written";
    result = 1;
  }
  xk_LegacyMaterial_Release(record);
  return result;
}

} // namespace

int PackFile(const std::string& sourcePath, const std::string& outDir, std::string* error) {
  // Binary mode keeps the bytes as they are, which the XML copy needs.
  std::ifstream in(sourcePath, std::ios::binary);
  if (!in) {
    *error = sourcePath + ": cannot be read";
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  const std::filesystem::path source(sourcePath);
  // The extension is compared without regard to case; any other extension is read as a layered
  // text source.
  if (strcasecmp(source.extension().string().c_str(), ".MT2") == 0) return CopyXml(text, source, outDir, error);
  return WriteBinary(text, source, outDir, error);
}

} // namespace XK::MaterialPack
