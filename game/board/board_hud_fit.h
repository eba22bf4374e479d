#pragma once
// CBoardHudFit: where a camera must stand so that given board points lie in the part of the
// picture the HUD leaves free. The turn panel holds the window's top right corner and the hint
// line its foot, both sized as the menus' 1280 x 720 canvas scaled whole into the window, so the
// free part is L-shaped: left of the panel, and the whole width below its foot, above the hint
// line. Every point keeps half a troop badge of room inside it.
//
// A camera is described by its look-at point (x, 0, z), its height h and a fixed direction d
// with d.y = 1: the eye stands at (x, 0, z) + h·d. The overview and the framings look down the
// usual tilt, d = (0, 1, −K); an arrow view keeps its own bearing and pitch.
//
// Built on the stack for one fit; the viewport is read, never changed. Main thread only.

#include <cstddef>
#include <vector>

#include "engine/maths/types.h"

namespace XK {
struct Viewport;
}

// A rectangle of pixels.
struct CBoardScreenRect {
  float x0, y0, x1, y1;
  // How far a point lies outside (0 inside).
  float Outside(const XK::xkV2& p) const;
  CBoardScreenRect Grown(float by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
};

// The free part of a window of the given size, without any room for badges: the part left of
// the panel (`beside`) and the one below its foot (`below`), both down to the hint line.
// `clearTop` (canvas pixels) keeps the part beside the panel below a box standing at the top
// left, such as a tip over the board.
struct CBoardFreePart {
  CBoardScreenRect beside;
  CBoardScreenRect below;
  // One canvas pixel in window pixels.
  float scale;
  static CBoardFreePart ForWindow(float width, float height, float clearTop = 0.0f);
  bool Contains(const XK::xkV2& p) const;
};

class CBoardHudFit {
public:
  // Fails (Ready() false) without a viewport that has a camera, a scene and a size. `clearTop`
  // as the free part's (CBoardFreePart::ForWindow).
  CBoardHudFit(XK::Viewport* viewport, const XK::xkV3& direction, float clearTop = 0.0f);
  bool Ready() const { return m_ready; }

  // A label point: it keeps half a badge inside the free part. An edge point (the land's
  // corners) may reach the free part's own edge.
  void AddLabel(const XK::xkV3& point) { m_points.insert(m_points.begin() + std::ptrdiff_t(m_labelCount++), point); }
  void AddEdge(const XK::xkV3& point) { m_points.push_back(point); }
  // The edge points keep to the part left of the panel, none below its foot: a map that wraps
  // ends there, with nothing of it under the panel.
  void KeepEdgesBesidePanel() { m_edgesBeside = true; }
  bool Empty() const { return m_points.empty(); }
  // The points' middle on the ground.
  XK::xkV3 Middle() const;

  // How far the points lie outside the free part, summed (0 when all are in; 1e9 when one is
  // behind the camera), seen from (x, h, z); `spread` gets their extent on the picture.
  float Outside(float h, float x, float z, CBoardScreenRect* spread = nullptr) const;
  // Moves (x, z) at height h by a pattern search until every point is in, or no step helps.
  float Search(float h, float* x, float* z) const;
  // The lowest height from `lowest` up to `highest` (growing a fiftieth at a time) at which the
  // points fit, with its centre, the search starting from (x, z); false (and the best tried in
  // the outputs) when none fits.
  bool Lowest(float lowest, float highest, float* h, float* x, float* z) const;
  // From a fitting (h, x, z), the camera rises (up to `highest`) until the points, centred top
  // to bottom in the free part, still fit: nearer the camera the land looks larger, so the
  // lowest fit sits against one edge.
  void Centre(float highest, float* h, float* x, float* z) const;
  // The lowest height from `lowest` up to `highest` (to a thousandth) at which the points fit
  // with their spread centred top to bottom in the free part (or in its part below the panel's
  // foot, where that lets the camera come lower) and the centre midway in the room left across;
  // false (and `highest`, centred, in the outputs) when none fits. The land seen
  // from a given height is drawn largest low in the picture and smallest high up (it lies
  // nearer the eye there), so centring it shares the sea above and below without shrinking it
  // as much as the lowest fit, which pushes it to the top, does.
  bool LowestCentred(float lowest, float highest, float* h, float* x, float* z) const;

  const CBoardFreePart& FreePart() const { return m_free; }
  // The world-to-clip matrix of the camera at (x, h, z).
  XK::xkM44 WorldToClip(float h, float x, float z) const;

private:
  // The ground directions that run up the picture and across it.
  XK::xkV3 UpThePicture() const;
  XK::xkV3 AcrossThePicture() const;
  // The same with the spread's middle at the picture row `middle`.
  bool LowestCentredAbout(float middle, float lowest, float highest, float* h, float* x, float* z) const;
  // At height h, (x, z) moved up or down the picture until the points' spread has its middle at
  // the picture row `middle`; false when a point falls behind the camera.
  bool CentreUpright(float h, float middle, float* x, float* z) const;
  // At height h, (x, z) moved across the picture to the least miss, then midway between the
  // furthest the points fit either way; returns the miss.
  float CentreAcross(float h, float* x, float* z) const;
  // How far (x, z) may move along a ground direction at height h with the points still in.
  float Reach(float h, float x, float z, const XK::xkV3& along) const;

  XK::Viewport* m_viewport;
  XK::xkV3 m_direction;
  XK::xkM44 m_projection{};
  CBoardFreePart m_free{};
  float m_width = 0.0f, m_height = 0.0f;
  // Labels first, then the edges.
  std::vector<XK::xkV3> m_points;
  size_t m_labelCount = 0;
  bool m_edgesBeside = false;
  bool m_ready = false;
};
