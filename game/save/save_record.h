#pragma once
// CSaveRecord: the saved-game record of 892 bytes, decoded into plain fields, and its byte
// form. A record captures a running offline game between decisions: the session settings,
// the players' game data, every country's owner, troops, city and capital, the active
// objectives, the cards, the airfields, the frozen country, the current player and the turn
// state it resumes at.
//
// Layout (little-endian; every byte not named is 0):
//     0 zero (8)                    8 setup type (i32)           12 game type (i32)
//    16 game length type (i32)     20 map index (i8, 1-based)    21 career mission (i8, -1 none)
//    22 private slots, 23 session players (both 0)   24 tutorial   25 option bits   26 zero (2)
//    28 player data blocks (6 x 36)                 244 player types (6 x i32)
//   268 troops (80 x u16)                           428 troop change this turn (80 x i8)
//   508 country bit stream (80 bytes: owner 5, city 1, capital 1, crypt awake 1, MSB first)
//   588 capital owner (80)         668 objective ids (17)        685 reward ids (17)
//   702 cards (42 x stars, holder, index)           828 zero (4)
//   832 airfield A, 840 airfield B, 848 frozen country (continent, country: 2 x i32 each)
//   856 frozen by (255 none)       857 crypts kept (1)  858 zero (6)  864 rules variant (i32)
//   868 resumable turn state (i32) 872 saved at (i64)            880 record marker (u16, 892)
//   882 players  883 current player  884 objectives  885 countries  886 board ready  887 zero
//   888 card sets traded (i32)
//
// "Saved at" is the time of the save in seconds since 1970 (UTC), which the load screen shows;
// records written before it was kept hold 0 there, read as no time. "Crypts kept" is 1 in
// records that keep each crypt's awakening in the country bit stream; records written before
// hold 0 there and a 0 bit, and their load guesses the awakening (save_record_restore.h).
//
// Players are kept in list order (blocks, types, the current player's position). Owners,
// capital owners, card holders and the freezing player are player indices: byte 0 of the
// player's block, the id the board records a player by.
//
// Decoding checks only what the bytes alone can say (the marker and the variant); whether the
// record fits a board and a deck is CheckSaveRecord's job (save_record_restore.h).
// Any thread; no state.

#include <cstddef>
#include <cstdint>

#include "game/rules/country_ref.h"

struct CSaveRecordCard {
  uint8_t stars = 0;
  uint8_t holder = 0;  // player index (block byte 0); kOnPile for the draw pile
  uint8_t index = 0;   // the card's index in its cards file
};

struct CSaveRecord {
  static constexpr size_t kSize = 892;
  static constexpr int kMaxPlayers = 6;
  static constexpr int kMaxCountries = 80;
  static constexpr int kMaxObjectives = 17;
  static constexpr int kMaxCards = 42;
  // Owner ids are 5 bits, and 31 means no owner.
  static constexpr int kMaxOwnerId = 30;
  static constexpr uint8_t kNoOwner = 31;
  static constexpr uint8_t kOnPile = 255;
  static constexpr uint8_t kNoPlayer = 255;
  static constexpr uint16_t kMarker = 892;
  static constexpr int kRulesVariant = 2;
  static constexpr uint8_t kOptionAnimations = 1;
  static constexpr uint8_t kOptionRollAll = 2;
  static constexpr uint8_t kCryptsKept = 1;

  int32_t setupType = 1;
  int32_t gameType = 0;
  int32_t gameLength = 0;
  int8_t mapIndex = 1;
  int8_t careerMission = -1;
  uint8_t tutorial = 0;
  uint8_t options = 0;
  uint8_t playerBlocks[kMaxPlayers][36] = {};
  int32_t playerTypes[kMaxPlayers] = {};
  uint16_t troops[kMaxCountries] = {};
  int8_t troopChange[kMaxCountries] = {};
  uint8_t owner[kMaxCountries] = {};  // player index, kNoOwner for none
  bool city[kMaxCountries] = {};
  bool capital[kMaxCountries] = {};
  bool cryptAwake[kMaxCountries] = {};
  uint8_t capitalOwner[kMaxCountries] = {};
  uint8_t objectiveIds[kMaxObjectives] = {};
  uint8_t rewardIds[kMaxObjectives] = {};
  CSaveRecordCard cards[kMaxCards] = {};
  CCountryRef airfieldA;
  CCountryRef airfieldB;
  CCountryRef frozen;
  uint8_t frozenBy = kNoPlayer;
  uint8_t cryptsKept = kCryptsKept;
  int32_t rulesVariant = kRulesVariant;
  int32_t turnState = 0;
  int64_t savedAt = 0;  // seconds since 1970; 0: not known
  uint16_t marker = kMarker;
  uint8_t numPlayers = 0;
  uint8_t currentPlayer = 0;  // position in the player list
  uint8_t numObjectives = 0;
  uint8_t numCountries = 0;
  uint8_t boardReady = 0;
  int32_t setsTraded = 0;
};

// Writes the record's kSize bytes; numCountries (at most kMaxCountries) sizes the bit stream.
void EncodeSaveRecord(const CSaveRecord& record, uint8_t* out);
// Fills the record from kSize bytes. 0, or SAVE_RECORD_BAD_SIZE, SAVE_RECORD_NO_MARKER or
// SAVE_RECORD_BAD_COUNTS (the record then untouched).
int DecodeSaveRecord(const uint8_t* bytes, size_t size, CSaveRecord* record);

enum ESaveRecordError {
  SAVE_RECORD_OK = 0,
  SAVE_RECORD_BAD_SIZE = 1,
  SAVE_RECORD_NO_MARKER = 2,
  SAVE_RECORD_BAD_COUNTS = 3,
};
