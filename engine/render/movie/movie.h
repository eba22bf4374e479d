#pragma once
// Full-screen movie playback. xk_Movie_Play opens a movie (an engine path, so archives work)
// and starts its decoder thread; each frame the front end pumps xk_Movie_ProcessEvents and
// reads xk_Movie_GetStatus, and the overlay pass calls xk_Movie_Draw, which uploads the newest
// due frame into the "MovieTexture" and draws it letterboxed over a black screen.
//
// Threads: everything here runs on the thread that renders, under the render lock where it
// touches the device; the decoder thread only fills CPU frames.

#include <cstdint>

namespace XK {

class IGpuDevice;

constexpr int kMovieStatusIdle = 0;
constexpr int kMovieStatusPlaying = 2;
constexpr int kMovieStatusFinished = 3;
constexpr int kMovieErrorVideo = 9; // "Unsupported Video mode"

// The device the movie draws with (the display sets it; null while there is none), and
// whether its textures must have power-of-two sizes.
void xk_Movie_SetDevice(IGpuDevice* device, bool powerOfTwoTextures);
// The clock playback follows, in seconds (engine time by default); null restores it.
void xk_Movie_SetClock(double (*clock)());

// 0, or 9 when the movie cannot be opened.
int xk_Movie_Play(const char* path);
// Opens and starts the movie: 0, or 9 with the reason logged.
int xk_Movie_Open(const char* path);
// Makes the allocator that owns the movie's texture on the device, replacing any earlier one.
// 0, or kMovieErrorVideo without a device.
int xk_Movie_CreateAllocator(IGpuDevice* device);
void xk_Movie_ProcessEvents();
// 3 once after the movie finished (it is closed then), 2 while it plays, else 0.
int xk_Movie_GetStatus();
void xk_Movie_Stop();
void xk_Movie_Close();
void xk_Movie_Draw();
// The presentation time of the frame the movie texture holds (negative before the first).
double xk_Movie_ShownSeconds();

// Layout helpers the draw uses.
struct MovieRect {
  float x, y, width, height;
};
// The picture's rectangle on a screen: the video's aspect kept, centred.
MovieRect xk_Movie_Letterbox(float videoWidth, float videoHeight, float screenWidth, float screenHeight);
// The texture size for a video: the same, or each side rounded up to a power of two.
void xk_Movie_TextureSize(uint32_t width, uint32_t height, bool powerOfTwo, uint32_t* outWidth, uint32_t* outHeight);

} // namespace XK
