// Opening, pumping and closing the movie, and its status.

#include "engine/render/movie/movie.h"
#include "engine/render/movie/movie_local.h"

#include "engine/foundation/files/file_io.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/system/render_lock.h"
#include "platform/gpu/gpu.h"
#include "engine/foundation/time/clock.h"
#include "platform/movie/movie.h"

#include <cstdio>

namespace XK {

MovieState g_movie;

namespace {

// Null means engine time; xk_Movie_SetClock can put another source of seconds in its place.
double (*g_clock)() = nullptr;

// The movie file through the engine's file layer, so a movie may sit in an archive.
class EngineFileSource final : public IMovieSource {
 public:
  // Takes over the handle and closes it on destruction, so xk_Movie_Open does not close the file
  // itself, even when no player comes of it.
  explicit EngineFileSource(FileHandle* file) : m_file(file) {}
  ~EngineFileSource() override { xk_fclose(m_file); }
  int Read(uint8_t* buffer, int bytes) override {
    return int(xk_FileIO_Functions().Fread(buffer, 1, size_t(bytes), m_file));
  }
  int64_t Seek(int64_t offset, int whence) override {
    // xk_fseek answers 0 for success, while this answers the new position, or -1 on failure.
    return xk_fseek(m_file, long(offset), whence) == 0 ? int64_t(xk_ftell(m_file)) : -1;
  }
  int64_t Size() override { return xk_File_HandleLength(m_file); }

 private:
  FileHandle* m_file;
};

} // namespace

double xk_Movie_Now() {
  return g_clock ? g_clock() : double(xk_Time_EngineMicroseconds()) * 1e-6;
}

void xk_Movie_SetClock(double (*clock)()) {
  g_clock = clock;
}

void xk_Movie_SetDevice(IGpuDevice* device, bool powerOfTwoTextures) {
  // The movie is closed first because its allocator releases its texture through the old device.
  // The old device must therefore still exist when this is called.
  xk_Movie_Close();
  if (g_movie.device && g_movie.quad.pixel.id) {
    RenderLockScope render;
    MovieQuad& q = g_movie.quad;
    g_movie.device->ReleaseBuffer(q.vertices);
    g_movie.device->ReleaseTexture(q.black);
    g_movie.device->ReleaseProgram(q.vertex);
    g_movie.device->ReleaseProgram(q.pixel);
  }
  g_movie.quad = MovieQuad();
  g_movie.device = device;
  g_movie.powerOfTwo = powerOfTwoTextures;
}

int xk_Movie_Open(const char* path) {
  xk_Movie_Close();
  FileHandle* file = path ? xk_File_Open(path, "rb") : nullptr;
  if (!file) {
    xk_Log_Printf("Movie '%s': file not found", path ? path : "");
    return kMovieErrorVideo;
  }
  std::string error;
  g_movie.player = xk_Movie_OpenPlayer(std::make_unique<EngineFileSource>(file), &error);
  if (!g_movie.player) {
    xk_Log_Printf("Movie '%s': %s", path, error.c_str());
    return kMovieErrorVideo;
  }
  // Headless (no device): the movie decodes and finishes without a texture.
  if (g_movie.device) xk_Movie_CreateAllocator(g_movie.device);
  // The start is taken after the player has opened, so time spent opening does not skip frames. A
  // shown time of -1 lies before a first frame at 0.
  g_movie.startSeconds = xk_Movie_Now();
  g_movie.shownSeconds = -1.0;
  return 0;
}

int xk_Movie_CreateAllocator(IGpuDevice* device) {
  if (!device) return kMovieErrorVideo;
  // The new allocator has no texture yet; xk_Movie_Draw sizes one from the first frame. Its
  // initial reference belongs to g_movie and is given up in xk_Movie_Close.
  CAllocator* allocator = new CAllocator(device, g_movie.powerOfTwo);
  if (g_movie.allocator) g_movie.allocator->Release();
  g_movie.allocator = allocator;
  return 0;
}

int xk_Movie_Play(const char* path) {
  // Cleared so that an end noted for the previous movie is not reported for this one.
  g_movie.finished = false;
  return xk_Movie_Open(path) == 0 ? 0 : kMovieErrorVideo;
}

void xk_Movie_ProcessEvents() {
  // Only notes the end; the player stays open until xk_Movie_GetStatus reports it. Without this
  // call the status would stay at playing.
  if (g_movie.player && g_movie.player->Finished()) {
    g_movie.finished = true;
  }
}

int xk_Movie_GetStatus() {
  // Finished is answered once: asking closes the movie and clears the flag, so the next call
  // answers idle.
  if (g_movie.finished) {
    xk_Movie_Close();
    g_movie.finished = false;
    return kMovieStatusFinished;
  }
  return g_movie.player ? kMovieStatusPlaying : kMovieStatusIdle;
}

void xk_Movie_Stop() {
  xk_Movie_Close();
}

void xk_Movie_Close() {
  // Works with nothing open too, which lets opening, stopping and changing the device all start
  // from here.
  g_movie.player.reset(); // joins the decoder thread
  if (g_movie.allocator) {
    g_movie.allocator->Release();
    g_movie.allocator = nullptr;
  }
}

} // namespace XK
