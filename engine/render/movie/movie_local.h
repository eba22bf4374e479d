#pragma once
// The movie's process-wide state, shared by its source files.

#include "engine/render/movie/movie_allocator.h"
#include "platform/gpu/gpu_types.h"

#include <memory>

namespace XK {

class IGpuDevice;
class IMoviePlayer;

struct MovieQuad {
  GpuDeclaration declaration{};
  GpuBuffer vertices{};
  GpuProgram vertex{};
  GpuProgram pixel{};
  GpuTexture black{}; // one white texel: the bars are drawn with it, tinted black
};

struct MovieState {
  IGpuDevice* device = nullptr;
  bool powerOfTwo = false;
  std::unique_ptr<IMoviePlayer> player;
  CAllocator* allocator = nullptr;
  bool finished = false;
  double startSeconds = 0.0;
  double shownSeconds = -1.0;
  MovieQuad quad;
};

extern MovieState g_movie;

double xk_Movie_Now();

} // namespace XK
