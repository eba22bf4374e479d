// The movie layer: a decoder thread turns a movie file into CPU frames (BGRA bytes, the
// layout of GpuFormat::A8R8G8B8), which the thread that renders takes and uploads. The
// decoder never touches the GPU device.
//
// The file is read through an IMovieSource, so movies can come from the engine's archives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace XK {

class IMovieSource {
 public:
  virtual ~IMovieSource() = default;
  // Bytes read (0 at the end, negative on an error).
  virtual int Read(uint8_t* buffer, int bytes) = 0;
  // SEEK_SET / SEEK_CUR / SEEK_END; the new position, or negative.
  virtual int64_t Seek(int64_t offset, int whence) = 0;
  virtual int64_t Size() = 0;
};

struct MovieFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  double seconds = 0.0;       // presentation time from the start
  std::vector<uint8_t> bgra;  // width * height * 4 bytes, rows top first
};

class IMoviePlayer {
 public:
  virtual ~IMoviePlayer() = default;
  virtual uint32_t Width() const = 0;
  virtual uint32_t Height() const = 0;
  // Moves the newest frame due at `seconds` into `out` (frames before it are dropped);
  // false when no new frame is due.
  virtual bool TakeFrame(double seconds, MovieFrame* out) = 0;
  // Decoding has ended (end of stream or a damaged stream) and every frame was taken.
  virtual bool Finished() const = 0;
  // Decoding stopped on an error.
  virtual bool Failed() const = 0;
};

// Opens the movie and starts its decoder thread; null (with the reason in `error`) when the
// file cannot be read as a movie with a video stream.
std::unique_ptr<IMoviePlayer> xk_Movie_OpenPlayer(std::unique_ptr<IMovieSource> source, std::string* error);
// Writes a movie of `frames` frames at `fps` (container chosen by the file's extension,
// MPEG-4 part 2 video); `draw(index, bgra)` fills each frame. False on failure.
bool xk_Movie_Encode(const std::string& path, uint32_t width, uint32_t height, int fps, int frames,
                     const std::function<void(int index, uint8_t* bgra)>& draw, std::string* error);

} // namespace XK
