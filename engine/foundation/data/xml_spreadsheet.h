#pragma once
// Reads workbooks saved in the XML spreadsheet format into worksheets of rows of text cells,
// and walks the first worksheet row by row and cell by cell.
//
// Cells skipped by "ss:Index" read as empty texts. Column indices from the file are capped at
// kXMLSSMaxColumns; a cell beyond it is dropped.
//
// Threads: a workbook belongs to one thread at a time.

#include "engine/foundation/core/text.h"
#include "engine/foundation/data/xml_sax.h"

#include <cstddef>
#include <vector>

namespace XK {

constexpr int kXMLSSMaxColumns = 1024;

struct XMLSSRow {
  std::vector<xkText> cells;
  size_t currentCell = 0;
};

struct XMLSSWorksheet {
  xkText name;
  int expandedColumns = 0;
  int expandedRows = 0;
  std::vector<XMLSSRow> rows;
  size_t currentRow = 0;
};

struct XMLSSWorkbook {
  std::vector<XMLSSWorksheet> worksheets;
  size_t currentWorksheet = 0;
};

class XMLSSHandler;
// Clears the handler's parse state (no worksheet, row or cell open; counters at 0).
void xk_XMLSS_Construct(XMLSSHandler* handler);

class XMLSSHandler : public XMLHandler {
public:
  explicit XMLSSHandler(XMLSSWorkbook* workbook) : m_workbook(workbook) { xk_XMLSS_Construct(this); }
  void startElement(const xkText& name, const Attributes& attributes) override;
  void endElement(const xkText& name) override;
  void characters(const char16_t* characters, size_t count) override;

private:
  friend void xk_XMLSS_Construct(XMLSSHandler* handler);
  XMLSSWorkbook* m_workbook;
  XMLSSWorksheet* m_worksheet = nullptr;
  XMLSSRow* m_row = nullptr;
  xkText* m_cell = nullptr;
  int m_rowNumber = 0;
  int m_cellCounter = 0;
  bool m_inData = false;
};

} // namespace XK

// Parses the file into the workbook: 0, or the parse's error code (ERR_FILE_NOT_FOUND when it
// cannot be read). On success every cursor is rewound.
int xk_XMLSS_Load(XK::XMLSSWorkbook* workbook, const char* fileName);
int xk_XMLSS_LoadMemory(XK::XMLSSWorkbook* workbook, const void* bytes, size_t length);
void xk_XMLSS_Rewind(XK::XMLSSWorkbook* workbook);
// The next row (rewind 1: the first); false without moving when already past the last row.
bool xk_XMLSS_NextRow(XK::XMLSSWorkbook* workbook, int rewind);
// Moves to column and row (1-based; 0 keeps the current one); true when that cell exists.
bool xk_XMLSS_SeekCell(XK::XMLSSWorkbook* workbook, int column, int row);
bool xk_XMLSS_SeekColumn(int column, XK::XMLSSWorkbook* workbook); // 0-based
// The current cell's text (owned by the workbook); false with null past the end.
bool xk_XMLSS_CurrentCell(XK::XMLSSWorkbook* workbook, const xkText** out);
// 1-based positions of the current cell and row; 0 for a cursor past the end.
void xk_XMLSS_CellPosition(XK::XMLSSWorkbook* workbook, int* column, int* row);
