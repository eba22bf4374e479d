// The console's expression evaluator, one line at a time (variables persist between lines, as
// they do in the console).

#include <cstddef>
#include <cstdint>
#include "engine/console/evaluator.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    int error = 0;
    xk_Eval_Evaluate(text.substr(start, end - start).c_str(), &error);
    start = end + 1;
  }
  // A fresh table for the next input, so that every finding replays on its own.
  xk_Eval_Shutdown();
  return 0;
}
