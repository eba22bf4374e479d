// text_compile: compiles the localised text spreadsheet into binary text tables.
//   text_compile <spreadsheet.XML> <output base> <language>...
// writes <output base>_NNN.bsf for each language number, holding what the text table would
// load from the spreadsheet for that language.

#include "tools/common/replace_file.h"
#include "engine/foundation/data/text_table.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

bool Write(const XK::TextTable& table, const std::string& path) {
  std::string out = "XKBT";
  Put16(out, 1);  // version
  Put16(out, 2);  // format
  Put16(out, 16); // first entry
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  for (const auto& map : table.maps) {
    for (const auto& [key, text] : map) {
      if (key.size() > 0xFF || text.size() > 0xFFFF) {
        std::fprintf(stderr, "text_compile: entry too long, skipped\n");
        continue;
      }
      out += '\0';
      out += static_cast<char>(key.size());
      Put16(out, static_cast<uint32_t>(text.size()));
      for (char16_t c : key) Put16(out, c);
      for (char16_t c : text) Put16(out, c);
    }
  }
  return xk_Tool_ReplaceFile(path.c_str(), out);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: text_compile <spreadsheet.XML> <output base> <language>...\n");
    return 2;
  }
  for (int i = 3; i < argc; ++i) {
    const int language = std::atoi(argv[i]);
    XK::TextTable table;
    xk_TextTable_Construct(&table);
    table.language = language;
    if (language <= 0 || !xk_TextTable_LoadXml(&table, argv[1])) {
      std::fprintf(stderr, "text_compile: cannot read %s for language %s\n", argv[1], argv[i]);
      xk_TextTable_Destroy(&table);
      return 1;
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%03d.bsf", language);
    const bool ok = Write(table, std::string(argv[2]) + suffix);
    xk_TextTable_Destroy(&table);
    if (!ok) {
      std::fprintf(stderr, "text_compile: cannot write %s%s\n", argv[2], suffix);
      return 1;
    }
  }
  return 0;
}
