#pragma once
// Private helpers of the network game: little-endian fields of the game messages and the class
// table.

#include <cstdint>

#include "game/net/network_game.h"

class CInGamePlayer;

namespace netgame {

inline uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Read32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
inline void Write16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Write32(uint8_t* p, uint32_t v) {
  Write16(p, v);
  Write16(p + 2, v >> 16);
}

// a is newer than b on a wrapping 16-bit counter.
inline bool SequenceNewer(uint16_t a, uint16_t b) { return a != b && static_cast<uint16_t>(a - b) < 0x8000u; }

// The words of a network player's game block: the player kind (0 human, 1 computer), whether
// the human's profile has a rating, and that rating for the session's game type.
inline constexpr int kBlockHasRating = 4;
inline constexpr int kBlockRating = 8;

// Class flags of the game messages.
inline constexpr uint16_t kGuaranteed = 0x0001;
inline constexpr uint16_t kFixedLength = 0x0008;
inline constexpr uint16_t kOrdered = 0x0200;

// The application's screen modes the network game looks at.
inline constexpr int kModeFrontEnd = 6;
inline constexpr int kModeLoading = 8;
inline constexpr int kModeWaitBeginPlay = 9;
inline constexpr int kModeInGame = 11;
inline constexpr int kModePaused = 12;
inline constexpr int kModeGameOver = 13;

// The bytes of a "Decision" before the decision's own payload.
inline constexpr uint32_t kDecisionHeader = 8;
inline constexpr uint32_t kDecisionMaxPayload = 256;

// A player still in play: alive, not taken out as too slow, and not a departed human's seat
// that the computer plays on.
bool IsActivePlayer(const CInGamePlayer& player);

// The text id that tells who left: a seat whose machine was lost, or one that left.
const char* DepartureText(const CSessionPlayer& seat);

}  // namespace netgame
