// text_compile: compiles the localised text spreadsheet into binary text tables.
// `text_compile --help` lists the arguments. It writes <output base>_NNN.bsf for each language number, holding what the text table would
// load from the spreadsheet for that language.

#include "tools/common/replace_file.h"
#include "engine/foundation/data/text_table.h"

#include "tools/common/command_line.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// The table's bytes; false (after naming the entry) when an entry does not fit the format, whose
// lengths are one byte for the key and two for the text.
bool Encode(const XK::TextTable& table, std::string* bytes) {
  std::string& out = *bytes;
  out = "XKBT";
  Put16(out, 1);  // version
  Put16(out, 2);  // format
  Put16(out, 16); // first entry
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 0);
  for (const auto& map : table.maps) {
    for (const auto& [key, text] : map) {
      if (key.size() > 0xFF || text.size() > 0xFFFF) {
        std::fprintf(stderr, "text_compile: language %d: an entry's key (%zu characters) or text (%zu) is too long\n",
                     table.language, key.size(), text.size());
        return false;
      }
      out += '\0';
      out += static_cast<char>(key.size());
      Put16(out, static_cast<uint32_t>(text.size()));
      for (char16_t c : key) Put16(out, c);
      for (char16_t c : text) Put16(out, c);
    }
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  std::string spreadsheet, base;
  std::vector<int> languages;
  CLI::App app{"Compiles the localised text spreadsheet into one binary text table a language.", "text_compile"};
  xk_Tool_SetExitStatus(app, "when every table was written", "when the spreadsheet could not be read, an entry is too long or a table was not written");
  app.add_option("spreadsheet", spreadsheet, "the text spreadsheet (.XML)")->required()->check(CLI::ExistingFile);
  app.add_option("base", base, "the output base: <base>_NNN.bsf is written for language NNN")->required();
  app.add_option("languages", languages, "the language numbers")->required()->check(xk_Tool_Range(1, 999));
  if (const int status = xk_Tool_Parse(app, argc, argv); status >= 0) return status;
  for (const int language : languages) {
    XK::TextTable table;
    xk_TextTable_Construct(&table);
    table.language = language;
    if (!xk_TextTable_LoadXml(&table, spreadsheet.c_str())) {
      std::fprintf(stderr, "text_compile: cannot read %s for language %d\n", spreadsheet.c_str(), language);
      xk_TextTable_Destroy(&table);
      return kToolExitFailed;
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%03d.bsf", language);
    std::string bytes;
    const bool encoded = Encode(table, &bytes);
    xk_TextTable_Destroy(&table);
    if (!encoded) return kToolExitFailed;
    if (!xk_Tool_ReplaceFile((base + suffix).c_str(), bytes)) {
      std::fprintf(stderr, "text_compile: cannot write %s%s\n", base.c_str(), suffix);
      return kToolExitFailed;
    }
  }
  return kToolExitOk;
}
