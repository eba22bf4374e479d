#pragma once
// Running the real tolmaran program for a whole-program test and reading what it left: its
// output and exit status, the PNG screenshots its input script wrote, the application states
// its log records and the script problems it logged.
#include <png.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef XK_TOLMARAN
#error "XK_TOLMARAN names the built program"
#endif

namespace ProgramRun {

struct Result {
  int status = -1;
  std::string out;
};

#ifdef XK_LEAK_SUPPRESSIONS
// The sanitizer build: the leak checker runs when the program ends.
inline const std::string kLeakCheck = " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
                                      " LSAN_OPTIONS=suppressions=" +
                                      std::string(XK_LEAK_SUPPRESSIONS) + ":print_suppressions=0";
#else
inline const std::string kLeakCheck;
#endif

// Runs the program with the display and arguments (output and errors together), ended by
// `timeout` after `seconds` whatever it does.
inline Result Run(const std::string& display, const std::string& arguments, int seconds)
{
  const std::string command = (display.empty() ? "" : " DISPLAY=" + display) + kLeakCheck + " timeout " +
                              std::to_string(seconds) + " " + std::string(XK_TOLMARAN) + " " + arguments + " 2>&1";
  Result result;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe))
    result.out += buffer;
  const int status = pipe ? pclose(pipe) : -1;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  std::array<int, 3> At(int x, int y) const
  {
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  // The pixel at a point of the menus' 1280 x 720 canvas, which the window shows scaled to its
  // width and centred.
  std::array<int, 3> AtCanvas(double x, double y) const
  {
    const double scale = double(width) / 1280.0;
    const double top = (height - 720.0 * scale) / 2.0;
    return At(int(x * scale), int(top + y * scale));
  }
};

inline bool ReadPng(const std::filesystem::path& path, Image* out)
{
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return false;
  image.format = PNG_FORMAT_RGBA;
  out->width = int(image.width);
  out->height = int(image.height);
  out->rgba.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
}

inline bool Near(const std::array<int, 3>& pixel, std::array<int, 3> expected, int tolerance)
{
  for (int i = 0; i < 3; ++i)
    if (std::abs(pixel[i] - expected[i]) > tolerance)
      return false;
  return true;
}

// Whether a colour appears inside a rectangle of the canvas.
inline bool CanvasHasInk(const Image& shot, std::array<int, 3> ink, int x0, int y0, int x1, int y1, int tolerance)
{
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (Near(shot.AtCanvas(x, y), ink, tolerance))
        return true;
  return false;
}

// The application states a run entered, in order, from the log's "APP: state a -> b" lines.
inline std::vector<int> StateTrace(const std::filesystem::path& userDir)
{
  std::ifstream log(userDir / "DUVEZA.TXT");
  std::vector<int> states;
  for (std::string line; std::getline(log, line);) {
    int from = 0, to = 0;
    if (std::sscanf(line.c_str(), "APP: state %d -> %d", &from, &to) == 2)
      states.push_back(to);
  }
  return states;
}

// Whether `wanted` appears in `trace` as consecutive entries.
inline bool HasRun(const std::vector<int>& trace, const std::vector<int>& wanted)
{
  return std::search(trace.begin(), trace.end(), wanted.begin(), wanted.end()) != trace.end();
}

inline std::string TraceText(const std::vector<int>& trace)
{
  std::string text;
  for (int state : trace)
    text += std::to_string(state) + " ";
  return text;
}

// The lines of the log that report a script error or a menu that does not exist.
inline std::string ScriptProblems(const std::filesystem::path& userDir)
{
  std::ifstream log(userDir / "DUVEZA.TXT");
  std::string problems;
  for (std::string line; std::getline(log, line);)
    if (line.find("LUA:") != std::string::npos || line.find("no such menu") != std::string::npos)
      problems += line + "\n";
  return problems;
}

} // namespace ProgramRun
