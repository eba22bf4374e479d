#pragma once
// Seconds of the engine's frame clock. Tests inject their own to step transitions exactly.
class CCameraClock {
public:
  virtual ~CCameraClock() = default;
  // The last frame's unsmoothed duration.
  virtual float FrameSeconds() const;
  // The duration of the frame before it (the pan glide uses it).
  virtual float PreviousFrameSeconds() const;
  // The clock that reads the engine; lives for the whole program.
  static const CCameraClock* Engine();
};
