/*
 * Runs the content check on small made-up data folders. GoodContent gives a passing set as a map
 * from relative path to text, a test edits that text, and Lint writes it to a temporary folder and
 * returns the problems. The edits find their place by exact text, so a change to GoodContent can
 * move or break the cases that search for it.
 */
#include "tools/content_lint/content_lint.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The smallest content that passes: two continents of two countries each.
std::map<std::string, std::string> GoodContent()
{
  std::map<std::string, std::string> files;
  // The -1 is the map's unlocking mission; the unlock case turns it into 1, for which there is no
  // mission file.
  files["Board/maps.txt"] =
    "[MAP]\n2, 2\n-1\n0\n0\n1\n4, 2, 2, 2, 2, 2\nMAP_T\nBoard\\t.txt\nBoard\\t_c.txt\nBoard\\t_o.txt\n";
  // The countries form a chain N_A1, N_A0, N_B0, N_B1, with each link written at both ends. N_A0
  // to N_B0 is the only link between the continents, so dropping one line is enough to break a
  // link rule.
  files["Board/t.txt"] =
    "[CONTINENT]\n0\nC_A\n<COUNTRY>\n0\nN_A0\n0, 1\n1, 0\n<COUNTRY>\n1\nN_A1\n0, 0\n"
    "[CONTINENT]\n1\nC_B\n<COUNTRY>\n0\nN_B0\n0, 0\n1, 1\n<COUNTRY>\n1\nN_B1\n1, 0\n";
  files["Board/t_c.txt"] = "[CONTINENT]\nC_A\n1\n[CONTINENT]\nC_B\n1\n";
  files["Board/All_objectives.txt"] = "[MINOR_OBJECTIVE]\n<CONTROL_CITIES>\n1\n1\n";
  std::string set;
  for (const char* length : {"QUICK", "NORMAL", "EPIC"})
    set += std::string("[") + length + "]\n[MINOR_OBJECTIVES]\n1\n1\n<MINOR_OBJECTIVE>\n1\n2, 2\n[MAJOR_OBJECTIVES]\n0\n";
  files["Board/t_o.txt"] = set;
  std::string reinvented = "[REINVENTED]\n";
  std::string classic = "[CLASSIC]\n";
  // One card for each of the four countries in both decks; the classic deck also gets a wild card,
  // whose country is -1, -1.
  for (const char* ref : {"0, 0", "0, 1", "1, 0", "1, 1"}) {
    reinvented += std::string("[CARD]\n") + ref + "\nN\n1\n";
    classic += std::string("[CARD]\n") + ref + "\nN\n2\n";
  }
  files["Cards/reinvented_cards.txt"] = reinvented;
  files["Cards/classic_cards.txt"] = classic + "[CARD]\n-1, -1\nW\n4\n";
  // The shipped owner colours, each with its shade at rest.
  const char* colours[][2] = {{"184, 15, 25", "171, 14, 23"},   {"0, 54, 215", "0, 50, 200"},
                              {"76, 173, 94", "71, 161, 87"},   {"255, 217, 49", "237, 202, 46"},
                              {"195, 118, 217", "181, 110, 202"}, {"255, 255, 232", "237, 237, 216"}};
  std::string factions = "172, 188, 196, 255\n";
  // Six playable factions whose ids 0 to 5 equal their positions. The entry with id 99 added after
  // them is not playable: one case seats it in a mission, and another renames it to 6 to break the
  // id rule.
  for (int i = 0; i < 6; ++i)
    factions += "[FACTION]\n<ID>\n" + std::to_string(i) + "\n<USER_PLAYABLE>\n<COLOURS>\n" + colours[i][0] +
                ", 255\n" + colours[i][1] + ", 255\n0, 0, 0, 255\n0, 0, 0, 255\n";
  files["Factions/factions.txt"] = factions + "[FACTION]\n<ID>\n99\n";
  // The 19 in the heading must equal the number of values written below it; the weights case
  // lowers it to 18.
  std::string weights = "1\n19\n";
  for (int i = 0; i < 19; ++i)
    weights += "0.5\n";
  files["ai_weights.txt"] = weights;
  std::string text = "<?xml version=\"1.0\"?>\n<Workbook xmlns:ss=\"urn:t\"><Worksheet><Table>\n";
  // A heading row, then the objective's text, the names on the board and a menu script's key, in
  // English, French, Spanish and German (spreadsheet columns 3 to 6).
  text += "<Row><Cell><Data>KEY</Data></Cell></Row>\n";
  for (const char* key : {"OBJECTIVE_1", "MAP_T", "C_A", "C_B", "N_A0", "N_A1", "N_B0", "N_B1"})
    text += std::string("<Row><Cell><Data>") + key + "</Data></Cell><Cell ss:Index=\"3\"><Data>En</Data></Cell>"
            "<Cell><Data>Fr</Data></Cell><Cell><Data>Es</Data></Cell><Cell><Data>De</Data></Cell></Row>\n";
  // This row has words of its own, so a case can remove its German cell by searching for Beenden,
  // while the other rows all share the same four texts.
  text += "<Row><Cell><Data>FE_T</Data></Cell><Cell ss:Index=\"3\"><Data>Quit</Data></Cell><Cell><Data>Quitter</Data></Cell>"
          "<Cell><Data>Salir</Data></Cell><Cell><Data>Beenden</Data></Cell></Row>\n";
  files["text.XML"] = text + "</Table></Worksheet></Workbook>\n";
  files["Lube/menu_boot.lua"] = "local row = { key = \"FE_T\" }\n";
  // Faction 0 owns both countries of continent 0 and faction 1 both of continent 1, each with its
  // capital in the second one. A country entry gives the place, then the owner, then the troops.
  files["Missions/mission_0.txt"] =
    "[MAP]\n1\n[PLAYERS]\n2\n0\n1\n"
    "[TROOPS]\n<COUNTRY>\n0, 0\n0\n3\n<COUNTRY>\n0, 1\n0\n1\n<COUNTRY>\n1, 0\n1\n2\n<COUNTRY>\n1, 1\n1\n2\n"
    "[CAPITALS]\n<CAPITAL>\n0, 1\n0\n<CAPITAL>\n1, 1\n1\n";
  return files;
}

// The cards case puts 40 of these in place of the single wild card, which makes 44 cards with
// those of the four countries.
std::string WildCards(int count)
{
  std::string cards;
  for (int i = 0; i < count; ++i)
    cards += "[CARD]\n-1, -1\nW\n4\n";
  return cards;
}

// The problems carry their own strings, so they outlive the temporary folder.
std::vector<CLintProblem> Lint(const std::map<std::string, std::string>& files)
{
  XK::Test::TempDir dir;
  for (const auto& [name, text] : files)
    dir.Write(name, text);
  return LintContent(dir.Path().string());
}

// Changes the first match only, so the searched text must be long enough to hit the intended
// place: "0\n1\n" in the mission file first matches the two seated factions. ASSERT_NE needs a
// function that returns void, hence the pointer, and its failure leaves only this helper, not the
// calling test.
void Replace(std::string* text, const std::string& from, const std::string& to)
{
  const size_t at = text->find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text->replace(at, from.size(), to);
}

// The other tests rest on this one: if the unedited content had a problem, a case could no longer
// tie its report to its own edit.
TEST(ContentLint, MinimalContentPasses)
{
  for (const CLintProblem& problem : Lint(GoodContent()))
    ADD_FAILURE() << problem.rule << ": " << problem.detail;
}

TEST(ContentLint, EachBrokenRuleIsNamed)
{
  struct Case {
    const char* rule;
    const char* file;
    const char* from;
    // A std::string and not a pointer, because one case builds its text with WildCards and the
    // text must live as long as the table.
    std::string to;
  };
  const Case cases[] = {
    {"one-way link", "Board/t.txt", "N_A1\n0, 0\n", "N_A1\n"},
    {"map does not load", "Board/t.txt", "N_A1\n0, 0\n", "N_A1\n0, 0\n4, 4\n"},
    {"continent without outside link", "Board/t.txt", "0, 1\n1, 0\n", "0, 1\n"},
    {"too few non-city countries", "Board/maps.txt", "-1\n0\n0\n", "-1\n0\n1\n"},
    {"starting troops too low", "Board/maps.txt", "4, 2, 2", "4, 1, 2"},
    {"missing text key", "text.XML", "<Data>N_B1</Data>", "<Data>N_B9</Data>"},
    {"duplicate name", "Board/t.txt", "N_B1", "N_A0"},
    {"faction ids", "Factions/factions.txt", "<ID>\n99\n", "<ID>\n6\n"},
    {"faction colours", "Factions/factions.txt", "255, 217, 49, 255", "190, 20, 30, 255"},
    // Unclaimed land as light as the ivory owner.
    {"faction colours", "Factions/factions.txt", "172, 188, 196, 255\n", "255, 255, 245, 255\n"},
    // A shade at rest far from the owner's own colour.
    {"faction colours", "Factions/factions.txt", "0, 54, 215, 255\n0, 50, 200", "0, 54, 215, 255\n20, 20, 90"},
    {"continent bonus", "Board/t_c.txt", "C_B\n1\n", "C_Z\n1\n"},
    {"cards", "Cards/reinvented_cards.txt", "1, 1\n", "1, 0\n"},
    {"cards", "Cards/reinvented_cards.txt", "[CARD]\n1, 0\nN\n1\n[CARD]\n1, 1\nN\n1\n", ""},
    {"cards", "Cards/classic_cards.txt", "[CARD]\n-1, -1\nW\n4\n", WildCards(40)},
    {"objective set", "Board/t_o.txt", "<MINOR_OBJECTIVE>\n1\n2, 2\n[MAJOR_OBJECTIVES]\n0\n[NORMAL]",
     "<MINOR_OBJECTIVE>\n1\n3, 4\n[MAJOR_OBJECTIVES]\n0\n[NORMAL]"},
    {"objectives does not load", "Board/All_objectives.txt", "<CONTROL_CITIES>\n1\n1\n",
     "<CONTROL_CITIES>\n1\n1\n[MAJOR_OBJECTIVE]\n<CONQUER_ALL>\n2\n1\n"},
    {"objective set does not load", "Board/t_o.txt", "1\n1\n<MINOR_OBJECTIVE>\n1\n2, 2\n",
     "1\n2\n<MINOR_OBJECTIVE>\n1\n2, 2\n<MINOR_OBJECTIVE>\n9\n2, 2\n"},
    {"weights", "ai_weights.txt", "1\n19\n", "1\n18\n"},
    {"untranslated text key", "text.XML", "<Cell><Data>Beenden</Data></Cell>", ""},
    {"mission does not load", "Missions/mission_0.txt", "[PLAYERS]\n2\n0\n1\n", "[PLAYERS]\n2\n0\n"},
    {"mission map", "Missions/mission_0.txt", "[MAP]\n1\n", "[MAP]\n2\n"},
    {"mission players", "Missions/mission_0.txt", "[PLAYERS]\n2\n0\n1\n", "[PLAYERS]\n1\n0\n"},
    {"mission factions", "Missions/mission_0.txt", "0\n1\n", "0\n0\n"},
    {"mission factions", "Missions/mission_0.txt", "0\n1\n", "0\n99\n"},
    {"mission unlock", "Board/maps.txt", "2, 2\n-1\n", "2, 2\n1\n"},
    {"mission scenario", "Missions/mission_0.txt", "<COUNTRY>\n1, 1\n", "<COUNTRY>\n1, 2\n"},
    {"mission scenario", "Missions/mission_0.txt", "1, 0\n1\n2\n", "1, 0\n2\n2\n"},
    {"mission scenario", "Missions/mission_0.txt", "<COUNTRY>\n1, 1\n1\n2\n", ""},
    {"mission scenario", "Missions/mission_0.txt", "<CAPITAL>\n1, 1\n1\n", "<CAPITAL>\n0, 0\n1\n"},
    {"duplicate text key", "text.XML", "</Table>",
     "<Row><Cell><Data>FE_T</Data></Cell><Cell ss:Index=\"3\"><Data>Other</Data></Cell><Cell><Data>Autre</Data></Cell>"
     "<Cell><Data>Otro</Data></Cell><Cell><Data>Andere</Data></Cell></Row>\n</Table>"},
    {"untranslated text key", "Lube/menu_boot.lua", "FE_T", "FE_GONE"},
    {"untranslated text key", "Lube/menu_boot.lua", "FE_T", "HUD_GONE"},
    {"untranslated text key", "text.XML", "<Data>N_B0</Data></Cell><Cell ss:Index=\"3\"><Data>En</Data></Cell><Cell><Data>Fr</Data></Cell>",
     "<Data>N_B0</Data></Cell><Cell ss:Index=\"3\"><Data>En</Data></Cell><Cell><Data></Data></Cell>"},
    {"untranslated text key", "text.XML", "<Data>OBJECTIVE_1</Data></Cell><Cell ss:Index=\"3\"><Data>En</Data></Cell><Cell><Data>Fr</Data></Cell>",
     "<Data>OBJECTIVE_1</Data></Cell><Cell ss:Index=\"3\"><Data>En</Data></Cell><Cell><Data></Data></Cell>"},
    {"untranslated text key", "text.XML", "<Data>MAP_T</Data></Cell><Cell ss:Index=\"3\"><Data>En</Data></Cell><Cell><Data>Fr</Data></Cell><Cell><Data>Es</Data></Cell><Cell><Data>De</Data></Cell>",
     "<Data>MAP_T</Data></Cell><Cell ss:Index=\"3\"><Data>En</Data></Cell>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // Each case starts from fresh content, so edits never add up.
    std::map<std::string, std::string> files = GoodContent();
    Replace(&files[c.file], c.from, c.to);
    const std::vector<CLintProblem> problems = Lint(files);
    // Stops before front() is called on an empty list, which would be undefined.
    ASSERT_FALSE(problems.empty());
    // Only the first problem counts, as one edit can break several rules: without the link from
    // N_A0 to N_B0, the link back is one-way as well, yet the continent rule is expected first.
    // Reordering the checks in LintContent can therefore fail cases here.
    EXPECT_EQ(problems.front().rule, c.rule) << problems.front().detail;
  }
}

// Mission files are numbered from 0 without a gap, within what a profile keeps, and only they
// lie in the missions folder.
TEST(ContentLint, MissionFilesAreNumberedFromZeroWithoutAGap)
{
  std::map<std::string, std::string> files = GoodContent();
  const std::string mission = files["Missions/mission_0.txt"];
  // The copies are sound missions, so whatever is reported comes from their file names alone.
  files["Missions/mission_2.txt"] = mission;
  files["Missions/mission_40.txt"] = mission;
  files["Missions/mission_x.txt"] = mission;
  // Compares without regard to order, yet still notices a problem reported twice.
  std::multiset<std::string> rules;
  for (const CLintProblem& problem : Lint(files))
    rules.insert(problem.rule + ": " + problem.detail);
  // After mission 0 the check expects 1 and finds 2, then expects 3 and finds 40. Mission 40 is
  // reported twice, for the gap before it and for lying beyond 31.
  const std::multiset<std::string> expected = {
      "mission file name: Missions/mission_x.txt is not named mission_<n>.txt",
      "mission numbering: no Missions/mission_1.txt before mission_2.txt",
      "mission numbering: no Missions/mission_3.txt before mission_40.txt",
      "mission numbering: Missions/mission_40.txt: a profile keeps the results of missions 0 to 31 only",
  };
  EXPECT_EQ(rules, expected);
}

// A board one country larger than a saved game holds: continent B grows a chain of countries, each
// linked to the one before, with their names in the four languages.
TEST(ContentLint, BoardLargerThanASaveIsRefused)
{
  std::map<std::string, std::string> files = GoodContent();
  std::string countries, names;
  // Adds countries 2 to 78 of continent B, which is 77, and with the four already there the board
  // has 81.
  for (int i = 2; i < 79; ++i) {
    const std::string name = "N_X" + std::to_string(i);
    countries += "<COUNTRY>\n" + std::to_string(i) + "\n" + name + "\n1, " + std::to_string(i - 1) + "\n";
    // Country 78 ends the chain; a link to 79 would point at a country that does not exist.
    if (i < 78)
      countries += "1, " + std::to_string(i + 1) + "\n";
    names += "<Row><Cell><Data>" + name + "</Data></Cell><Cell ss:Index=\"3\"><Data>En</Data></Cell>"
             "<Cell><Data>Fr</Data></Cell><Cell><Data>Es</Data></Cell><Cell><Data>De</Data></Cell></Row>\n";
  }
  // N_B1 also gains the link to country 2, the other end of the link that country 2 has back to
  // it.
  Replace(&files["Board/t.txt"], "N_B1\n1, 0\n", "N_B1\n1, 0\n1, 2\n" + countries);
  Replace(&files["text.XML"], "</Table>", names + "</Table>");
  // With 81 countries for two players one of them claims 41, so the starting troops rise to 41;
  // otherwise the troop rule would be broken too.
  Replace(&files["Board/maps.txt"], "4, 2, 2", "4, 41, 2");
  files.erase("Missions/mission_0.txt");  // its scenario does not cover the grown board
  const std::vector<CLintProblem> problems = Lint(files);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems.front().rule, "too many countries") << problems.front().detail;
}

} // namespace
