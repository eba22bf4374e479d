// Localised text tables: the binary table, and the spreadsheet form read by name.

#include <cstddef>
#include <cstdint>
#include "engine/foundation/data/text_table.h"
#include "fuzz/fuzz_support.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XK::Fuzz::Init();
  XK::TextTable table;
  xk_TextTable_Construct(&table);
  // The first byte chooses the form: binary from memory, or the spreadsheet file.
  if (size > 0 && (data[0] & 1)) {
    XK::Fuzz::WriteFile("TEXT.XML", data + 1, size - 1);
    xk_TextTable_LoadXml(&table, "TEXT");
  } else {
    xk_TextTable_LoadBsfMemory(&table, data, size);
  }
  xk_TextTable_LookupAscii(&table, "KEY");
  xk_TextTable_HasKey(&table, "PC_KEY");
  xk_TextTable_Destroy(&table);
  return 0;
}
