#pragma once
// The content the network game tests load their boards from.

#include <algorithm>
#include <string>

// A data file's path from its engine name ("Board\\maps.txt").
inline std::string NetTestDataPath(std::string relative) {
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return std::string(XK_TEST_DATA_ROOT) + "/" + relative;
}
