// movie_make: renders the intro animatic from its scene description and encodes it.
//
//   movie_make SCENE.txt OUTPUT_MOVIE [--shot FRAME PNG]
//
// --shot also writes one frame as a PNG, to look at.

#include "platform/gpu/gpu.h"
#include "platform/movie/movie.h"
#include "tools/movie_make/animatic.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 6) {
    std::fprintf(stderr, "usage: movie_make SCENE.txt OUTPUT_MOVIE [--shot FRAME PNG]\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "movie_make: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  XK::AnimaticScene scene;
  std::string error;
  if (!XK::xk_Animatic_Parse(text.str(), &scene, &error)) {
    std::fprintf(stderr, "movie_make: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const int frames = int(scene.seconds * float(scene.fps));
  if (argc == 6) {
    const int shot = std::atoi(argv[4]);
    std::vector<uint8_t> bgra(size_t(scene.width) * scene.height * 4);
    XK::xk_Animatic_Draw(scene, shot, bgra.data());
    XK::xk_Gpu_WritePng(argv[5], bgra.data(), scene.width, scene.height);
  }
  // Encoded beside the output and renamed over it, so a failed run leaves no half-written movie.
  const std::filesystem::path output = argv[2];
  const std::filesystem::path partial = output.parent_path() / ("partial-" + output.filename().string());
  std::error_code ec;
  std::filesystem::create_directories(output.parent_path(), ec);
  if (!XK::xk_Movie_Encode(partial.string(), scene.width, scene.height, scene.fps, frames,
                           [&](int index, uint8_t* bgra) { XK::xk_Animatic_Draw(scene, index, bgra); }, &error)) {
    std::filesystem::remove(partial, ec);
    std::fprintf(stderr, "movie_make: %s\n", error.c_str());
    return 1;
  }
  std::filesystem::rename(partial, output, ec);
  if (ec) {
    std::fprintf(stderr, "movie_make: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
