#pragma once
// The shipped map sources and props, read once for the board builder's tests.

#include "tools/board_builder/board_props.h"
#include "tools/map_builder/map_source.h"

#include <fstream>
#include <sstream>
#include <string>

namespace BoardBuilder::Test {

inline std::string ReadContent(const std::string& relative) {
  std::ifstream in(std::string(XK_CONTENT_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline MapSource::Map ShippedMap(const char* source) {
  MapSource::Map map;
  std::string error;
  if (!MapSource::Parse(ReadContent(std::string("map_sources/") + source), &map, &error)) ADD_FAILURE() << error;
  return map;
}

inline const char* const kShippedMaps[] = {"world.txt", "features.txt"};

} // namespace BoardBuilder::Test
