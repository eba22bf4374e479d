#pragma once
// Trail marks that moving battle dice leave on the table: one program-wide list, newest first,
// kept until the player's turn ends (DeleteAll). The list is capped: a roll-all attack throws
// dozens of times a turn and each throw leaves marks, so past kMaxMarks the oldest mark is
// deleted as a new one is laid. Main thread only.

namespace XK {
class Lump;
}

class CGFX_DiceTrail {
public:
  static constexpr int kMaxMarks = 96;

  // Takes ownership of the mark's lump (already attached where it is drawn); deletes the oldest
  // mark when the list is full.
  static void Add(XK::Lump* mark);
  // Deletes every mark of the list.
  static void DeleteAll();
  static int Count();
};
