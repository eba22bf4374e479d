#pragma once
// CFaction and CFactionList: the factions players lead, read once from "Factions\factions.txt"
// while the program starts and kept for its life. A faction holds its id (how sessions, saved
// games and network messages name it), its computer players' names, whether a human may choose
// it, its colours and the dice, trails, explosion and sounds of its battles. Main thread (or
// the application's data thread while loading).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CGameDataError;

struct CFactionColour {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
  float alpha = 0.0f;

  // From a packed alpha << 24 | red << 16 | green << 8 | blue, as the engine's colours convert it.
  static CFactionColour FromARGB(std::uint32_t argb);
};

class CFaction {
public:
  static constexpr size_t kMaxName = 32;   // computer names keep at most this many characters
  static constexpr size_t kMaxPath = 127;  // dice folders, trails, effects and sounds

  int GetId() const { return m_id; }
  bool IsUserPlayable() const { return m_userPlayable; }
  const std::string& GetName() const { return m_name; }
  const std::string& GetAltName() const { return m_classicName; }
  const CFactionColour& GetFirstColour() const { return m_colours[0]; }
  const CFactionColour& GetSecondColour() const { return m_colours[1]; }
  const CFactionColour& GetThirdColour() const { return m_colours[2]; }
  const CFactionColour& GetFourthColour() const { return m_colours[3]; }
  std::uint32_t GetThirdColourPacked() const { return m_thirdPacked; }
  std::uint32_t GetFourthColourPacked() const { return m_fourthPacked; }
  const std::string& GetDiceFolder() const { return m_dice; }
  const std::string& GetClassicDiceFolder() const { return m_classicDice; }
  int GetNumDiceTrails() const { return static_cast<int>(m_diceTrails.size()); }
  const std::string& GetDiceTrail(int n) const { return m_diceTrails.at(n); }
  const std::string& GetExplosion() const { return m_explosion; }
  const CFactionColour& GetTroopModelColour(int n) const { return m_troopColours.at(n); }
  const std::string& GetDiceSounds() const { return m_diceSounds; }
  const std::string& GetDieSound() const { return m_dieSound; }

private:
  friend class CFactionReader;

  int m_id = 0;
  bool m_userPlayable = false;
  std::string m_name;
  std::string m_classicName;
  std::array<CFactionColour, 4> m_colours{};
  std::uint32_t m_thirdPacked = 0;
  std::uint32_t m_fourthPacked = 0;
  std::string m_dice;
  std::string m_classicDice;
  std::vector<std::string> m_diceTrails;
  std::string m_explosion;
  std::array<CFactionColour, 6> m_troopColours{};
  std::string m_diceSounds;
  std::string m_dieSound;
};

class CFactionList {
public:
  // Reads the factions file: the list-wide colour, then one "FACTION" section a faction. On
  // failure the list keeps what it held and the result is the error code (0 on success).
  int Load(const char* file, CGameDataError* error = nullptr);

  int GetNumFactions() const { return static_cast<int>(m_factions.size()); }
  const CFaction* GetAt(int position) const;
  const CFaction* FindById(int id) const;
  const CFaction* GetFirst() const { return GetAt(0); }
  bool IsPlayableAt(int position) const;
  // The next (previous) faction in list order, wrapping round, skipping non-playable ones when
  // asked. Next: null when no other faction qualifies or the faction is not in the list.
  // Previous: a faction not in the list counts as standing after the last.
  const CFaction* GetNext(const CFaction* faction, bool playableOnly) const;
  const CFaction* GetPrevious(const CFaction* faction, bool playableOnly) const;
  const CFactionColour& GetListColour() const { return m_listColour; }

private:
  int Find(const CFaction* faction) const;

  std::vector<std::unique_ptr<CFaction>> m_factions;
  CFactionColour m_listColour;
};
