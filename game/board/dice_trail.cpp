/*
 * Keeps the trail marks in one deque and owns them: a mark is unlinked from the scene before it is
 * deleted.
 */
#include "game/board/dice_trail.h"

#include <deque>

#include "engine/scene/lump.h"

namespace {

// Newest at the front.
std::deque<XK::Lump*>& Marks()
{
  static std::deque<XK::Lump*> marks;
  return marks;
}

void DeleteMark(XK::Lump* mark)
{
  XK::Lump_Unlink(mark);
  delete mark;
}

} // namespace

void CGFX_DiceTrail::Add(XK::Lump* mark)
{
  std::deque<XK::Lump*>& marks = Marks();
  // Trimming before the insert keeps the total within the cap with the new mark included.
  while (int(marks.size()) >= kMaxMarks) {
    DeleteMark(marks.back());
    marks.pop_back();
  }
  marks.push_front(mark);
}

void CGFX_DiceTrail::DeleteAll()
{
  for (XK::Lump* mark : Marks())
    DeleteMark(mark);
  Marks().clear();
}

int CGFX_DiceTrail::Count() { return int(Marks().size()); }

