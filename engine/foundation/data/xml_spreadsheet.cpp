/*
 * Turns parser events into a workbook and then walks it with cursors kept inside the workbook.
 * XMLSSHandler appends a worksheet, row or cell as each element opens, adds text to the open cell,
 * and drops its pointers as elements close. A successful load ends in a rewind. The seek and step
 * functions then move the cursors, which may stand past the end, so the reading functions check
 * them against the sizes first.
 */
#include "engine/foundation/data/xml_spreadsheet.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

bool Is(const xkText& name, const char16_t* wanted) { return name == wanted; }

// The attribute's value as an integer; `fallback` when absent or not a number.
int NumberAttribute(const XK::XMLHandler::Attributes& attributes, const char16_t* name, int fallback, bool* present) {
  // A value that does not start with a number ends the search and counts as absent. A leading
  // number is enough: "12abc" gives 12.
  for (const auto& [key, value] : attributes) {
    if (key != name) continue;
    std::string narrow;
    xk_Text_ToString(&value, &narrow);
    int number = 0;
    if (std::sscanf(narrow.c_str(), "%d", &number) != 1) break;
    if (present) *present = true;
    return number;
  }
  if (present) *present = false;
  return fallback;
}

XK::XMLSSWorksheet* Sheet(XK::XMLSSWorkbook* w) {
  return w && w->currentWorksheet < w->worksheets.size() ? &w->worksheets[w->currentWorksheet] : nullptr;
}

// Moves `current` to the 1-based `wanted` when it is above 0; otherwise keeps it, and is false
// when it already stands past the end.
bool SeekIndex(size_t* current, int wanted, size_t count) {
  // A positive index is stored without a look at `count`, so callers check the cursor afterwards.
  // Seeking row 5 of 3 leaves the cursor at 4, and Row() then gives null.
  if (wanted > 0) {
    *current = static_cast<size_t>(wanted - 1);
    return true;
  }
  return *current < count;
}

XK::XMLSSRow* Row(XK::XMLSSWorkbook* w) {
  XK::XMLSSWorksheet* s = Sheet(w);
  return s && s->currentRow < s->rows.size() ? &s->rows[s->currentRow] : nullptr;
}

} // namespace

namespace XK {

void xk_XMLSS_Construct(XMLSSHandler* handler) {
  handler->m_worksheet = nullptr;
  handler->m_row = nullptr;
  handler->m_cell = nullptr;
  handler->m_rowNumber = 0;
  handler->m_cellCounter = 0;
  handler->m_inData = false;
}

void XMLSSHandler::startElement(const xkText& name, const Attributes& attributes) {
  if (Is(name, u"Worksheet")) {
    // Growing the vector can move the earlier worksheets, so the pointer is taken afresh and the
    // row and cell pointers are cleared below.
    m_worksheet = &m_workbook->worksheets.emplace_back();
    for (const auto& [key, value] : attributes) {
      if (key == u"ss:Name") m_worksheet->name = value;
    }
    m_row = nullptr;
    m_cell = nullptr;
    m_rowNumber = 0;
  } else if (Is(name, u"Table") && m_worksheet) {
    m_worksheet->expandedColumns = NumberAttribute(attributes, u"ss:ExpandedColumnCount", 0, nullptr);
    m_worksheet->expandedRows = NumberAttribute(attributes, u"ss:ExpandedRowCount", 0, nullptr);
  } else if (Is(name, u"Row") && m_worksheet) {
    m_row = &m_worksheet->rows.emplace_back();
    m_cell = nullptr;
    bool indexed = false;
    const int index = NumberAttribute(attributes, u"ss:Index", 0, &indexed);
    m_rowNumber = indexed ? index : m_rowNumber + 1;
    m_cellCounter = 0;
  } else if (Is(name, u"Cell") && m_row) {
    bool indexed = false;
    int index = NumberAttribute(attributes, u"ss:Index", 0, &indexed);
    if (indexed) {
      // With one cell present, index 4 appends two empty cells here and the named one below, so
      // cells[3] is column 4. The clamp to one past the maximum bounds the padding: index 2000
      // becomes 1025, pads up to 1024 cells and drops the cell itself.
      index = std::clamp(index, 1, kXMLSSMaxColumns + 1);
      while (index - m_cellCounter > 1 && m_cellCounter < kXMLSSMaxColumns) {
        m_row->cells.emplace_back();
        ++m_cellCounter;
      }
      m_cellCounter = index;
    } else {
      ++m_cellCounter;
    }
    m_cell = nullptr;
    // Past the last allowed column m_cell stays null, so the Data element and its text are
    // ignored.
    if (m_cellCounter <= kXMLSSMaxColumns) m_cell = &m_row->cells.emplace_back();
  } else if ((Is(name, u"Data") || Is(name, u"ss:Data")) && m_cell) {
    m_inData = true;
  }
}

void XMLSSHandler::endElement(const xkText& name) {
  if (Is(name, u"Data") || Is(name, u"ss:Data")) {
    m_inData = false;
  } else if (Is(name, u"Cell")) {
    m_cell = nullptr;
  } else if (Is(name, u"Row")) {
    m_row = nullptr;
    m_cell = nullptr;
  } else if (Is(name, u"Worksheet")) {
    m_worksheet = nullptr;
    m_row = nullptr;
    m_cell = nullptr;
  }
}

void XMLSSHandler::characters(const char16_t* characters, size_t count) {
  // The parser may deliver one text in several pieces, so each is appended rather than assigned.
  if (m_inData && m_cell) m_cell->append(characters, count);
}

} // namespace XK

namespace {

int Finish(XK::XMLSSWorkbook* workbook, int result) {
  // A failed parse leaves the cursors as they were.
  if (result == 0) xk_XMLSS_Rewind(workbook);
  return result;
}

} // namespace

int xk_XMLSS_Load(XK::XMLSSWorkbook* workbook, const char* fileName) {
  XK::XMLSSHandler handler(workbook);
  return Finish(workbook, XML2_Load(fileName, &handler));
}

int xk_XMLSS_LoadMemory(XK::XMLSSWorkbook* workbook, const void* bytes, size_t length) {
  XK::XMLSSHandler handler(workbook);
  return Finish(workbook, XML2_ParseMemory(bytes, length, &handler));
}

void xk_XMLSS_Rewind(XK::XMLSSWorkbook* workbook) {
  workbook->currentWorksheet = 0;
  for (XK::XMLSSWorksheet& sheet : workbook->worksheets) {
    for (XK::XMLSSRow& row : sheet.rows) row.currentCell = 0;
    sheet.currentRow = 0;
  }
}

bool xk_XMLSS_NextRow(XK::XMLSSWorkbook* workbook, int rewind) {
  XK::XMLSSWorksheet* s = Sheet(workbook);
  if (!s || s->currentRow >= s->rows.size()) return false;
  // Stepping off the last row leaves the cursor equal to the row count. With three rows the third
  // step from the start returns false, and later calls fail even with rewind 1 until a rewind or a
  // seek to a given row.
  s->currentRow = rewind == 1 ? 0 : s->currentRow + 1;
  return s->currentRow < s->rows.size();
}

bool xk_XMLSS_SeekCell(XK::XMLSSWorkbook* workbook, int column, int row) {
  XK::XMLSSWorksheet* s = Sheet(workbook);
  // The row must be settled first, because Row() looks it up through the cursor moved here.
  if (!s || !SeekIndex(&s->currentRow, row, s->rows.size())) return false;
  XK::XMLSSRow* r = Row(workbook);
  return r && SeekIndex(&r->currentCell, column, r->cells.size()) && r->currentCell < r->cells.size();
}

bool xk_XMLSS_SeekColumn(int column, XK::XMLSSWorkbook* workbook) {
  XK::XMLSSRow* r = Row(workbook);
  // A column equal to the cell count is accepted and parks the cursor just past the end, with
  // false as the result. Larger ones leave it unmoved.
  if (!r || column < 0 || static_cast<size_t>(column) > r->cells.size()) return false;
  r->currentCell = static_cast<size_t>(column);
  return r->currentCell < r->cells.size();
}

bool xk_XMLSS_CurrentCell(XK::XMLSSWorkbook* workbook, const xkText** out) {
  *out = nullptr;
  XK::XMLSSRow* r = Row(workbook);
  if (!r || r->currentCell >= r->cells.size()) return false;
  *out = &r->cells[r->currentCell];
  return true;
}

void xk_XMLSS_CellPosition(XK::XMLSSWorkbook* workbook, int* column, int* row) {
  *column = 0;
  *row = 0;
  XK::XMLSSWorksheet* s = Sheet(workbook);
  if (!s || s->currentRow >= s->rows.size()) return;
  *row = static_cast<int>(s->currentRow) + 1;
  const XK::XMLSSRow& r = s->rows[s->currentRow];
  // The row number is reported even when its cell cursor is past the end; only the column stays 0.
  if (r.currentCell < r.cells.size()) *column = static_cast<int>(r.currentCell) + 1;
}
