#pragma once
// A headless stage for the shipped boards: the engine on the null OS layer with headless GL at
// 1280 x 720, the built board content as its data path, one viewport with its own camera and
// scene root, and a CGFX_Board_PC loaded into it and flown through its opening to rest (on a
// hand-stepped clock, so no frame needs drawing until then). The GL tests and the benchmarks
// share it. Main thread; one stage at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/maths/types.h"
#include "game/board/camera_clock.h"

class CBoard;
class CGame;
class CGFX_Board_PC;
struct CGFX_CountryRecord;

namespace XK {
struct Font;
class Lump;
struct Viewport;
struct EngineSettings;
class IOs;
}

namespace BoardGl {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Picture {
  std::vector<uint8_t> argb; // bytes blue, green, red, alpha per pixel, rows from the top
  uint32_t width = 0, height = 0;
  // Red, green and blue from 0 to 1.
  void At(int x, int y, float rgb[3]) const;
};

class SteppedClock final : public CCameraClock {
public:
  float FrameSeconds() const override { return step; }
  float PreviousFrameSeconds() const override { return step; }
  float step = 0.1f;
};

class Stage {
public:
  // Starts the engine with the user folder given (log and shader cache); Ok() tells whether the
  // engine and the headless device came up.
  explicit Stage(const std::string& userDir);
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
  bool Ok() const { return m_ok; }

  // Loads the map's board file ("World", "Proving_Grounds") into a new board for the game given
  // (none by default) and steps it until it is ready; null when the load fails or the board
  // never becomes ready.
  CGFX_Board_PC* LoadBoard(const char* map, CGame* game = nullptr);
  // From now on each frame's draw runs the label pass of this board model with the font (none:
  // no labels; nor after a new board). The 2D a draw queues (the labels, the dice's own pass
  // over them) is drawn by the engine frame right after it, so from the first call on a
  // picture's frame has a draw of its own as well.
  void DrawLabelsOf(CBoard* rules, XK::Font* font)
  {
    m_rules = rules;
    m_font = font;
    m_drawInPicture = true;
  }
  // Drops the board and its viewport.
  void ReleaseBoard();
  // One engine frame with the board's update and draw; the picture read back between the render
  // and the frame's end when asked for, and the shot written when a path is given.
  bool Frame(Picture* picture = nullptr, const std::string& shot = "");
  // One frame as the program runs it: the board's update and draw, then the engine's frame.
  void Step();
  // The pixel of a world point, false when the camera cannot see it or it lies off the picture.
  bool Project(const XK::xkV3& point, XK::xkV2* pixel) const;

  CGFX_Board_PC* Board() const { return m_board.get(); }
  SteppedClock& Clock() { return m_clock; }

private:
  bool EngineFrame(Picture* picture, const std::string& shot);

  bool m_ok = false;
  std::unique_ptr<XK::IOs> m_os;
  std::unique_ptr<XK::EngineSettings> m_settings;
  SteppedClock m_clock;
  XK::Lump* m_root = nullptr;
  XK::Lump* m_camera = nullptr;
  XK::Viewport* m_viewport = nullptr;
  std::unique_ptr<CGFX_Board_PC> m_board;
  CBoard* m_rules = nullptr;
  XK::Font* m_font = nullptr;
  bool m_drawInPicture = false;
};

// Where a country's colour shows: its troop anchor (the label point), else its lump.
XK::xkV3 CountryPoint(const CGFX_CountryRecord& record);

} // namespace BoardGl
