/*
 * Runs an XML document held in memory through expat and reports it to a handler object as events.
 * Expat calls the static functions of a glue type, which cast the user pointer back to the handler
 * and forward names, attributes and text, either converted to xkText or as UTF-8. Parse is shared
 * by both forms, and XML2_Load puts a file read in front of the wide one. Results are 0 on success
 * or what xk_SetLastError returns.
 */
#include "engine/foundation/data/xml_sax.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/log/log.h"

#include <expat.h>

#include <cstring>
#include <istream>
#include <limits>

namespace {

xkText Wide(const char* utf8, size_t length) {
  xkText out;
  xk_Text_AssignUtf8N(&out, utf8, length);
  return out;
}

xkText Wide(const char* utf8) { return Wide(utf8, std::strlen(utf8)); }

// The casts are valid only for the exact pointer type given to XML_SetUserData, so a glue must be
// paired with its own handler type in Parse.
struct WideGlue {
  static void Start(void* user, const XML_Char* name, const XML_Char** attributes) {
    XK::XMLHandler::Attributes list;
    // Expat passes names and values alternately with a null at the end: id, 7, null gives one
    // pair.
    for (int i = 0; attributes[i]; i += 2) list.emplace_back(Wide(attributes[i]), Wide(attributes[i + 1]));
    static_cast<XK::XMLHandler*>(user)->startElement(Wide(name), list);
  }
  static void End(void* user, const XML_Char* name) { static_cast<XK::XMLHandler*>(user)->endElement(Wide(name)); }
  static void Characters(void* user, const XML_Char* s, int length) {
    const xkText text = Wide(s, static_cast<size_t>(length));
    static_cast<XK::XMLHandler*>(user)->characters(text.data(), text.size());
  }
};

struct NarrowGlue {
  static void Start(void* user, const XML_Char* name, const XML_Char** attributes) {
    XK::XMLHandlerNarrow::Attributes list;
    for (int i = 0; attributes[i]; i += 2) list.emplace_back(attributes[i], attributes[i + 1]);
    static_cast<XK::XMLHandlerNarrow*>(user)->startElement(name, list);
  }
  static void End(void* user, const XML_Char* name) { static_cast<XK::XMLHandlerNarrow*>(user)->endElement(name); }
  // s has no terminating zero, so length decides; expat may split one run of text over several
  // calls.
  static void Characters(void* user, const XML_Char* s, int length) {
    static_cast<XK::XMLHandlerNarrow*>(user)->characters(s, static_cast<size_t>(length));
  }
};

constexpr int kPieceBytes = 65536;

// Null bytes are accepted only with length 0, and expat then reports an error because there is no
// root element. The argument checks come before the parser is created, so their returns have
// nothing to free.
template <typename Glue, typename Handler>
int Parse(const void* bytes, size_t length, Handler* handler) {
  if (!handler || (!bytes && length)) return xk_SetLastError(XK::ERR_INVALID_PARAMETER);
  if (length > static_cast<size_t>(std::numeric_limits<int>::max())) return xk_SetLastError(XK::ERR_BAD_DATA);
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) return xk_SetLastError(XK::ERR_OUT_OF_MEMORY);
  // Nothing outside the document is ever read: no external DTD subset, no parameter entities
  // and no handler for external entity references.
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetUserData(parser, handler);
  XML_SetElementHandler(parser, Glue::Start, Glue::End);
  XML_SetCharacterDataHandler(parser, Glue::Characters);
  // The reader takes the document through an input stream over the memory block, a piece at a
  // time, straight into the parser's own buffer.
  XK::memory_streambuf buffer(static_cast<const char*>(bytes), length);
  std::istream in(&buffer);
  bool ok = true;
  for (bool last = false; ok && !last;) {
    void* piece = XML_GetBuffer(parser, kPieceBytes);
    if (!piece) {
      ok = false;
      break;
    }
    in.read(static_cast<char*>(piece), kPieceBytes);
    const std::streamsize got = in.gcount();
    // A short read marks the last piece: 70000 bytes come as 65536 and 4464. Exactly 65536 bytes
    // need a second, empty piece to finish.
    last = got < kPieceBytes;
    ok = XML_ParseBuffer(parser, static_cast<int>(got), last) != XML_STATUS_ERROR;
  }
  int result = 0;
  if (!ok) {
    // Code and line must be read before XML_ParserFree. The handler may already have received
    // events for the part before the error.
    const char* message = XML_ErrorString(XML_GetErrorCode(parser));
    const int line = static_cast<int>(XML_GetCurrentLineNumber(parser));
    xk_Log_Printf("XML: parse error at line %d: %s", line, message);
    handler->fatalError(message, line);
    result = xk_SetLastError(XK::ERR_BAD_DATA);
  }
  XML_ParserFree(parser);
  return result;
}

} // namespace

int XML2_ParseMemory(const void* bytes, size_t length, XK::XMLHandler* handler) {
  return Parse<WideGlue>(bytes, length, handler);
}

int XML2_ParseMemoryNarrow(const void* bytes, size_t length, XK::XMLHandlerNarrow* handler) {
  return Parse<NarrowGlue>(bytes, length, handler);
}

// fileName is used as given, with no extension added. The block must live until the parse returns,
// because the stream reads from it.
int XML2_Load(const char* fileName, XK::XMLHandler* handler) {
  int length = 0;
  uint8_t* bytes = fileName ? xk_File_LoadWhole(fileName, &length) : nullptr;
  if (!bytes) {
    xk_Log_Printf("ERROR: XML2_Load: Couldn't open file '%s'", fileName ? fileName : "(null)");
    return xk_SetLastError(XK::ERR_FILE_NOT_FOUND);
  }
  const int result = XML2_ParseMemory(bytes, static_cast<size_t>(length), handler);
  xk_File_FreeWhole(bytes);
  return result;
}
