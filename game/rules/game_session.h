#pragma once
// The settings of the game being played and the seats taking part, as the game reads them.
// The application's front end fills them in (and sends every change to the other machines of
// a network game); the game keeps pointers to them and owns neither.

#include <string>

enum EGameType { GAMETYPE_WORLD_CONQUEST = 0, GAMETYPE_COMMAND_ROOM = 1, GAMETYPE_CLASSIC = 2 };
enum EPlayerType { PLAYERTYPE_LOCAL_HUMAN = 0, PLAYERTYPE_REMOTE_HUMAN = 1, PLAYERTYPE_LOCAL_AI = 2, PLAYERTYPE_REMOTE_AI = 3 };

struct CGameSession {
  enum { OPTION_ANIMATIONS = 1, OPTION_ROLL_ALL = 2 };

  int gameType = GAMETYPE_WORLD_CONQUEST;
  // 0 automatic distribution; 1 the players place (any other value plays as 1 outside Classic).
  int setupType = 0;
  // 0 quick, 1 normal, 2 epic: chooses the map's objective set.
  int gameLength = 1;
  int mapIndex = 0;
  // -1 for none, else the 0-based career mission.
  int careerMission = -1;
  bool tutorial = false;
  int options = OPTION_ANIMATIONS;
  // A network game's seats and the private ones among them (0 outside a network game).
  int numberOfPlayers = 0;
  int privateSlots = 0;
};

class CInGamePlayer;
class ISeatProfile;

// A seat's faction before the host has assigned one.
inline constexpr int kSeatNoFaction = 99;

struct CSessionPlayer {
  int type = PLAYERTYPE_LOCAL_HUMAN;
  // 0..5 once the host has assigned it, kSeatNoFaction before.
  int faction = kSeatNoFaction;
  std::string name;
  // The integer the name record keeps after the name: 0 once a name has been given, -1 in a
  // reset record.
  int nameValue = -1;
  // The engine network player's id, -1 without one.
  int netPlayerIndex = -1;
  // The network member the seat belongs to, -1 offline.
  int member = -1;
  int controller = 0;
  // The seat's rating for the game type, from its player record (ranked network games).
  int rating = 0;
  CInGamePlayer* inGamePlayer = nullptr;
  // The profile of a local human seat (not owned); null for every other seat.
  ISeatProfile* profile = nullptr;
  // Its machine was dropped or timed out (its leaving is told as a disconnection).
  bool disconnected = false;
  // Its machine left while this machine was loading the game: handed to the computer once loaded.
  bool droppedWhileLoading = false;

  bool IsAI() const { return type == PLAYERTYPE_LOCAL_AI || type == PLAYERTYPE_REMOTE_AI; }
  bool IsLocal() const { return type == PLAYERTYPE_LOCAL_HUMAN || type == PLAYERTYPE_LOCAL_AI; }
  bool IsLocalHuman() const { return type == PLAYERTYPE_LOCAL_HUMAN; }
  int GetNameValue() const { return nameValue; }
};
