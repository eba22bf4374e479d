#pragma once
// The SAX layer: hands an XML file or memory block to expat with one of the engine's
// handlers. External entities and parameter entities are never read, so a document can
// only describe itself. A malformed document is reported (ERR_BAD_DATA and one log line).
//
// Threads: a parse runs on the calling thread; handlers are not shared between parses.

#include "engine/foundation/core/text.h"

#include <cstddef>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace XK {

// A read-only stream buffer whose get area is a whole memory block (not copied, not owned);
// reading past it reports the end of the data.
class memory_streambuf : public std::streambuf {
public:
  memory_streambuf(const char* data, size_t size) {
    char* begin = const_cast<char*>(data); // the get area is only ever read
    setg(begin, begin, begin + size);
  }

protected:
  int_type underflow() override { return traits_type::eof(); }
};

// Base of the engine's handlers with wide-string names and values; every operation is empty.
class XMLHandler {
public:
  using Attributes = std::vector<std::pair<xkText, xkText>>;
  virtual ~XMLHandler() = default;
  virtual void startElement(const xkText& name, const Attributes& attributes) { (void)name, (void)attributes; }
  virtual void endElement(const xkText& name) { (void)name; }
  virtual void characters(const char16_t* characters, size_t count) { (void)characters, (void)count; }
  virtual void ignorableWhitespace(const char16_t* characters, size_t count) { (void)characters, (void)count; }
  virtual void fatalError(const char* message, int line) { (void)message, (void)line; }
};

// The same with 8-bit (UTF-8) names and values.
class XMLHandlerNarrow {
public:
  using Attributes = std::vector<std::pair<std::string, std::string>>;
  virtual ~XMLHandlerNarrow() = default;
  virtual void startElement(const std::string& name, const Attributes& attributes) { (void)name, (void)attributes; }
  virtual void endElement(const std::string& name) { (void)name; }
  virtual void characters(const char* characters, size_t count) { (void)characters, (void)count; }
  virtual void fatalError(const char* message, int line) { (void)message, (void)line; }
};

} // namespace XK

// Reads the file whole through the file layer and parses it: 0, ERR_FILE_NOT_FOUND when it
// cannot be opened or read whole (or is empty), ERR_BAD_DATA when it is not well-formed.
int XML2_Load(const char* fileName, XK::XMLHandler* handler);
int XML2_ParseMemory(const void* bytes, size_t length, XK::XMLHandler* handler);
int XML2_ParseMemoryNarrow(const void* bytes, size_t length, XK::XMLHandlerNarrow* handler);
