// XML: the document reader's element and attribute cursors, and the SAX reader behind the
// spreadsheet.

#include <cstddef>
#include <cstdint>
#include "engine/foundation/data/xml.h"
#include "engine/foundation/data/xml_spreadsheet.h"

#include <climits>

namespace {

// Visits elements from the start of the document, at most 4096 of them, and runs the name, text,
// number and attribute readers on each.
void Walk(XK::XMLDocument* doc) {
  int visited = 0;
  for (XK::XMLElement* e = xk_XML_NextElement(nullptr, nullptr, doc); e && visited < 4096;
       e = xk_XML_NextElement(e, nullptr, doc), ++visited) {
    char buffer[65];
    xk_XML_ReadName(e, sizeof buffer, buffer, doc);
    // The limit given is 64 for a buffer of 65, so a terminator after 64 characters would still
    // fit.
    xk_XML_ReadString(buffer, e, doc, 64);
    xk_XML_ElementText(e, doc);
    int value = 0;
    xk_XML_ReadElementInt(e, &value, doc);
    // Done before the attribute cursor starts, which begins from null and then continues from the
    // attribute it last returned.
    xk_XML_ParseAttributes(doc, e);
    for (XK::XMLAttribute* a = xk_XML_NextAttribute(doc, e, nullptr); a; a = xk_XML_NextAttribute(doc, e, a)) {
      xk_XML_ReadAttributeName(a, buffer, sizeof buffer);
      xk_XML_ReadAttributeValue(a, buffer, sizeof buffer);
      xk_XML_ReadInt(a);
      xk_XML_ReadFloat(a);
    }
    xk_XML_FindAttribute("ID", e, doc);
  }
  xk_XML_FindElement("Row", doc, nullptr, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > INT_MAX) return 0;
  if (XK::XMLDocument* doc = xk_XML_LoadMemory(data, int(size))) {
    Walk(doc);
    // The walk has to be over by now, since its element and attribute pointers come from this
    // document.
    xk_XML_Free(doc);
  }
  XK::XMLSSWorkbook workbook;
  if (xk_XMLSS_LoadMemory(&workbook, data, size) == 0) {
    // The last argument is true for row 0 only, marking the first call of the walk.
    for (int row = 0; row < 4096 && xk_XMLSS_NextRow(&workbook, row == 0); ++row) {
      const xkText* cell = nullptr;
      for (int column = 0; column < 8; ++column) {
        // The cell is asked for only when the seek to its column succeeds.
        if (xk_XMLSS_SeekColumn(column, &workbook)) xk_XMLSS_CurrentCell(&workbook, &cell);
      }
    }
    xk_XMLSS_SeekCell(&workbook, 3, 2);
  }
  return 0;
}
