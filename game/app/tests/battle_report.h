#pragma once
// A battle as the whole-program tests read it: the troops of the input script's "report" lines
// before and after it, and the summary the HUD gives of a battle that conquered.

#include "game/app/tests/program_run.h"

#include <regex>
#include <utility>

namespace XK::ProgramRun {

// The troops a report's "troops C N T S" lines give each country (held), its "attack C N C N"
// line's two countries and its local human's turn state.
struct TroopReport {
  std::map<std::pair<int, int>, int> troops;
  std::pair<int, int> from{-1, -1}, to{-1, -1};
  int turn = -1;
};

inline TroopReport ReadTroops(const fs::path& report)
{
  TroopReport r;
  std::ifstream in(report);
  std::string word;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    fields >> word;
    int a = 0, b = 0, c = 0, d = 0;
    if (word == "state" && fields >> a >> word >> b)
      r.turn = b;
    else if (word == "troops" && fields >> a >> b >> c)
      r.troops[{a, b}] = c;
    else if (word == "attack" && fields >> a >> b >> c >> d) {
      r.from = {a, b};
      r.to = {c, d};
    }
  }
  return r;
}

// The status line's summary of a battle the player at the machine attacked, in English and in
// French (the row reports write the French accents in Latin-1): what the attacker lost (group
// 1), what the defender lost (group 2), then the last dice.
inline constexpr const char* kSummaryInEnglish =
    R"(Battle over: you lost (\d+), they lost (\d+)\. Last dice: [1-6]( [1-6])* against [1-6]( [1-6])*\.)";
inline constexpr const char* kSummaryInFrench =
    R"(Bataille termin\xe9e : vous avez perdu (\d+), l'ennemi (\d+)\. Derniers d\xe9s : [1-6]( [1-6])* contre [1-6]( [1-6])*\.)";

// A battle reported under way (`start`, its attack dialog open) and then won (`end`, in the
// occupy step) is summed up for its attacker: the status line `line` reads as `summary` says,
// with what the two countries lost (the attacker's: the troops that left its country and did not
// arrive in the conquered one), and the occupy dialog's two lines `losses` and `dice` say the
// same.
inline void ExpectConquestSummedUp(const TroopReport& start, const TroopReport& end, const std::string& line, const std::string& losses,
                                   const std::string& dice, const char* summary = kSummaryInEnglish)
{
  ASSERT_GE(start.from.first, 0) << "no attack was under way";
  ASSERT_EQ(end.turn, 20) << "the battle did not conquer";
  const int attackersLost = start.troops.at(start.from) - end.troops.at(start.from) - end.troops.at(start.to);
  const int defendersLost = start.troops.at(start.to);
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(line, parts, std::regex(summary))) << line;
  EXPECT_EQ(std::stoi(parts[1]), attackersLost) << line;
  EXPECT_EQ(std::stoi(parts[2]), defendersLost) << line;
  EXPECT_EQ(losses + " " + dice, line) << "the occupy dialog's summary";
}

} // namespace XK::ProgramRun
