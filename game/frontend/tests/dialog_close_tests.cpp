// The messages and questions a turn clock that ran out (or a game that ended) closes unanswered:
// each is closed as Escape would close it, so a question answers its "no" and the screens under
// it are left as that answer leaves them.
#include "game/frontend/tests/content_screens.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using DialogClose = FrontEndTest::ContentScreens;

// A question answers its "no" (the display mode's question goes back to the mode kept before),
// the message under it is read, and the screen under them, the main menu or the game's pause
// menu, is in front again as the answer leaves it, with nothing else asked of the game.
TEST_F(DialogClose, ClosingTheDialogsGivesEachItsUnansweredPath)
{
  Boot();
  XK::CLube* main = m_frontEnd->GetMainSystem();
  // The rows called are recorded; the display settings are a stand-in.
  ASSERT_EQ(Run("rows, answers = {}, {} real_call = fe_call "
                "fe_call = function(object, row, ...) rows[#rows + 1] = row return real_call(object, row, ...) end "
                "config = { RevertToFallback = function() end, DiscardTheoldFallbacks = function() end } "
                "function focus() return ui:get_focus_menu() and ui:get_focus_menu():get_name() end "
                "function called(name) local n = 0 for _, row in ipairs(rows) do if row == name then n = n + 1 end end return n end"),
            "");
  struct Case {
    const char* name;
    const char* open;      // the dialogs opened over the screen under them
    const char* answered;  // what the unanswered path leaves: the rows called, the answers given
  };
  const Case cases[] = {
      {"a question over a message",
       "fe_message('read') fe_question('sure?', function() answers[#answers + 1] = 'yes' end, function() answers[#answers + 1] = 'no' end)",
       "assert(#answers == 1 and answers[1] == 'no', table.concat(answers, ' '))"},
      {"the display mode's question", "make_dialogue_keepnewsettings('keep?', 'Keep', 'Back')",
       "assert(called('RevertToFallback') == 1 and called('DiscardTheoldFallbacks') == 0, table.concat(rows, ' '))"},
      {"the leave question over a message",
       "fe_message(tr('HUD_SAVE_NETWORK')) fe_question(tr('HUD_QUIT_QUESTION'), function() fe_game('abandon_game') end)",
       "assert(called('abandon_game') == 0, 'the game was left')"},
  };
  for (const Case& c : cases) {
    for (const char* under : {"main", "pause_menu"}) {
      SCOPED_TRACE(std::string(c.name) + " over " + under);
      ASSERT_EQ(Run(std::string("ui:pop_all() fe_open('") + under + "')"), "");
      main->Update();
      ASSERT_EQ(Run(std::string(c.open) + " rows, answers = {}, {}"), "");
      main->Update();
      ASSERT_TRUE(m_frontEnd->IsMessageActive());
      m_frontEnd->DestroyAllDialogs();
      main->Update();
      EXPECT_FALSE(m_frontEnd->IsMessageActive());
      EXPECT_EQ(Run(c.answered), "");
      EXPECT_EQ(Run(std::string("assert(focus() == '") + under + "', tostring(focus()))"), "");
    }
  }
}

} // namespace
