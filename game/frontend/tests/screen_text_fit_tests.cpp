// Every text of every front-end and HUD screen inside its box, in the four languages: the game's
// own scripts booted on the built fonts and the text table, each screen opened (each choice
// stepped through its values, each message shown in the message box), and each text part drawn
// alone. The ink of a text (its glyph quads) must lie within its row's face (the item's first
// picture, which the player sees as the row), clear of its top and bottom edges, and must not
// run into another text of the row or of another row.
#include "game/frontend/front_end.h"

#include "game/app/halden.h"
#include "game/app/tests/stand_in_platform.h"
#include "game/frontend/tests/content_front_end.h"
#include "game/frontend/tests/content_screens.h"
#include "game/state/app_state.h"

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/data/text_table.h"
#include "engine/maths/matrix23.h"
#include "engine/menu/lube.h"
#include "engine/menu/lube_fonts.h"
#include "engine/menu/menu.h"
#include "engine/menu/menu_item.h"
#include "engine/menu/parts/menu_parts.h"
#include "engine/menu/parts/text_block.h"
#include "engine/menu/parts/text_part.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/render_device.h"
#include "engine/render/text/font.h"
#include "engine/render/text/text_layout.h"
#include "engine/script/lua_host.h"
#include "engine/script/script_lock.h"
#include "engine/script/wide_string.h"
#include "platform/gpu/gpu.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <lua5.1/lua.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

struct Box {
  float left, top, right, bottom;
};

// The languages of the program's switches, as the text table numbers them.
struct Language {
  const char* name;
  int number;
};
constexpr Language kLanguages[] = {{"english", 3}, {"french", 4}, {"german", 5}, {"spanish", 6}};

// Ink may reach a pixel past a box: the glyph quads of the text layer start half a pixel before
// their glyph and a filtered edge is not ink.
constexpr float kSlack = 1.0f;
// A text keeps off its row's top and bottom edges: text sitting on an edge reads as squashed.
constexpr float kEdge = 2.0f;
// A message keeps this far from its box's left and right ends.
constexpr float kMessageMargin = 16.0f;
constexpr float kCanvasW = 1280.0f, kCanvasH = 720.0f;
// The item of a screen's backdrop (fe_look.lua): the panel the rows stand on, its title and hint.
constexpr int kBackdropId = 100;

std::string Utf8(const xkText& text)
{
  std::string out;
  xk_Text_ToUtf8(text, &out);
  return out;
}

// The ink of the text commands queued since the list was last emptied, in the drawing's space.
bool QueuedInk(Box* ink)
{
  bool any = false;
  *ink = {1e9f, 1e9f, -1e9f, -1e9f};
  for (const XK::DrawCommand* c = XK::xk_DrawList_Head(); c; c = c->next) {
    if (c->kind != XK::XK_DRAW_TEXT_BUFFER || !c->data.buffer.buffer)
      continue;
    void* bytes = nullptr;
    const XK::GpuBuffer buffer = c->data.buffer.buffer->buffer;
    if (XK::xk_Render_Device()->LockBuffer(buffer, 0, 0, 0, &bytes) != XK::kGpuOk)
      continue;
    const auto* v = static_cast<const XK::DrawVertex*>(bytes) + c->data.buffer.firstVertex;
    for (int32_t i = 0; i < c->data.buffer.triangleCount * 3; ++i) {
      ink->left = std::min(ink->left, v[i].x);
      ink->right = std::max(ink->right, v[i].x);
      ink->top = std::min(ink->top, v[i].y);
      ink->bottom = std::max(ink->bottom, v[i].y);
      any = true;
    }
    XK::xk_Render_Device()->UnlockBuffer(buffer);
  }
  XK::xk_DrawList_Discard();
  return any;
}

bool Overlap(const Box& a, const Box& b)
{
  return a.left + kSlack < b.right && b.left + kSlack < a.right && a.top + kSlack < b.bottom && b.top + kSlack < a.bottom;
}

// Where each line of a paragraph's text begins when it wraps at its part's width.
std::vector<int32_t> LineStarts(XK::CLubeMIPText& part)
{
  const xkText* shown = part.Text().GetDisplayed();
  if (!shown || shown->empty() || !part.Text().m_font)
    return {};
  std::lock_guard lock(XK::xk_Text_Lock());
  XK::TextLayout layout;
  XK::xk_Text_InitLayout(&layout, shown->data(), int32_t(shown->size()), part.Text().m_font->font, 0, part.m_size.x);
  XK::xk_Text_LayoutLines(&layout);
  std::vector<int32_t> starts;
  for (int32_t line = 0; line < layout.lineCount; ++line)
    starts.push_back(std::max(layout.runs[layout.lines[line].firstRun].start, 0));
  return starts;
}

// What is wrong with where a paragraph's lines part (words part at a space or a no-break space):
// a last line of one word, which reads as a stray word, or a line that begins with a mark that
// belongs to the word before it. "" when nothing is.
std::string BadLineBreak(XK::CLubeMIPText& part)
{
  const std::vector<int32_t> starts = LineStarts(part);
  if (starts.empty())
    return "";
  const xkText& shown = *part.Text().GetDisplayed();
  for (const int32_t start : starts) {
    size_t first = size_t(start);
    while (first < shown.size() && shown[first] == u' ')
      ++first;
    if (first < shown.size() && std::u16string_view(u":;?!").find(shown[first]) != std::u16string_view::npos)
      return "a line begins with its mark";
  }
  int words = 0;
  bool inWord = false;
  for (size_t i = size_t(starts.back()); i < shown.size(); ++i) {
    const bool gap = shown[i] == u' ' || shown[i] == u'\u00a0';
    words += !gap && !inWord ? 1 : 0;
    inWord = !gap;
  }
  return words == 1 ? "its last line holds one word" : "";
}

std::string Describe(const Box& b)
{
  std::ostringstream out;
  out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
  return out.str();
}

class ScreenTextFit : public FrontEndTest::ContentScreens {
protected:
  // The number a global holds after a chunk ran; -1 when it holds none.
  int Number(const std::string& source)
  {
    if (!Run("fit_result = " + source).empty())
      return -1;
    XK::ScriptLock lock;
    lua_State* L = m_frontEnd->GetMainSystem()->GetMenuHost()->GetState().GetLuaState();
    lua_getglobal(L, "fit_result");
    const int n = lua_isnumber(L, -1) ? int(lua_tonumber(L, -1)) : -1;
    lua_pop(L, 1);
    return n;
  }

  std::vector<std::string> ScreenNames()
  {
    std::vector<std::string> names;
    EXPECT_EQ(Run("fit_names = {} for name in pairs(Screens) do fit_names[#fit_names + 1] = name end "
                  "table.sort(fit_names)"),
              "");
    const int count = Number("#fit_names");
    for (int n = 1; n <= count; ++n) {
      XK::ScriptLock lock;
      lua_State* L = m_frontEnd->GetMainSystem()->GetMenuHost()->GetState().GetLuaState();
      lua_getglobal(L, "fit_names");
      lua_rawgeti(L, -1, n);
      names.emplace_back(lua_tostring(L, -1));
      lua_pop(L, 2);
    }
    return names;
  }

  void SetLanguage(const Language& language)
  {
    xk_TextTable_SetLanguage(&m_table, language.number);
    m_app->ChangeLanguage(language.number);
  }

  // Every text of the menu's shown rows against its row's face and the row's other texts; one
  // line for each text that leaves its box or runs into another.
  void CheckMenu(const std::string& where, XK::CLubeMenu* menu, std::vector<std::string>* faults)
  {
    const XK::xkM23& identity = *XK::xk_M23_GetIdentity();
    // Every text's ink on the canvas, by row: rows must not run into each other either.
    std::vector<std::tuple<Box, std::string, int>> canvasInks;
    // Every row's face on the canvas but the backdrop's, which the rows stand on: no text may lie
    // under another row's face (the backdrop's hint under the lowest row, say).
    std::vector<std::pair<Box, int>> canvasFaces;
    for (XK::CLubeMenuItem* item : menu->Items()) {
      const auto& parts = item->Root().Children();
      if (!item->Root().m_visible || parts.empty() || item->m_itemId == kBackdropId)
        continue;
      XK::xkM23 itemAt, faceAt;
      item->Root().GetLocalTransform(itemAt, identity);
      parts[0]->GetLocalTransform(faceAt, identity);
      canvasFaces.push_back({{itemAt.tx + faceAt.tx, itemAt.ty + faceAt.ty, itemAt.tx + faceAt.tx + parts[0]->m_size.x,
                              itemAt.ty + faceAt.ty + parts[0]->m_size.y},
                             item->m_itemId});
    }
    for (XK::CLubeMenuItem* item : menu->Items()) {
      if (!item->Root().m_visible)
        continue;
      const auto& parts = item->Root().Children();
      if (parts.empty())
        continue;
      XK::xkM23 faceAt;
      parts[0]->GetLocalTransform(faceAt, identity);
      const Box face = {faceAt.tx, faceAt.ty, faceAt.tx + parts[0]->m_size.x, faceAt.ty + parts[0]->m_size.y};
      std::vector<std::pair<Box, std::string>> inks;
      for (XK::CLubeMenuItemPart* part : parts) {
        auto* text = dynamic_cast<XK::CLubeMIPText*>(part);
        if (!text || !part->m_visible || !text->Text().GetDisplayed() || text->Text().GetDisplayed()->empty())
          continue;
        XK::xkM23 at;
        part->GetLocalTransform(at, identity);
        XK::xk_DrawList_Discard();
        part->Render(at, 255);
        Box ink;
        if (!QueuedInk(&ink))
          continue;
        const std::string shown = Utf8(*text->Text().GetDisplayed());
        const std::string id = where + " row " + std::to_string(item->m_itemId) + " \"" + shown + "\"";
        if (ink.left < face.left - kSlack || ink.right > face.right + kSlack || ink.top < face.top + kEdge - kSlack ||
            ink.bottom > face.bottom - kEdge + kSlack)
          faults->push_back(id + ": ink " + Describe(ink) + " outside the row " + Describe(face));
        for (const auto& [other, otherText] : inks)
          if (Overlap(ink, other))
            faults->push_back(id + ": ink " + Describe(ink) + " runs into \"" + otherText + "\" " + Describe(other));
        // A row less than two font lines tall is one line: a text wrapped there crowds its
        // lines against each other and the row's edges, however its ink fits.
        const int lines = text->Text().TotalLines();
        if (lines > 1 && face.bottom - face.top < 2.0f * XK::LubeTextBlock::LineStep(text->Text().m_font))
          faults->push_back(id + ": wraps onto " + std::to_string(lines) + " lines in the one-line row " + Describe(face));
        inks.emplace_back(ink, shown);
        XK::xkM23 itemAt;
        item->Root().GetLocalTransform(itemAt, identity);
        const Box onCanvas = {ink.left + itemAt.tx, ink.top + itemAt.ty, ink.right + itemAt.tx, ink.bottom + itemAt.ty};
        if (onCanvas.left < -kSlack || onCanvas.top < -kSlack || onCanvas.right > kCanvasW + kSlack || onCanvas.bottom > kCanvasH + kSlack)
          faults->push_back(id + ": ink " + Describe(onCanvas) + " off the canvas");
        for (const auto& [other, otherText, otherRow] : canvasInks)
          if (otherRow != item->m_itemId && Overlap(onCanvas, other))
            faults->push_back(id + ": ink " + Describe(onCanvas) + " runs into row " + std::to_string(otherRow) + "'s \"" +
                              otherText + "\" " + Describe(other));
        // As clear of another row's edges as of its own.
        const Box clearance = {onCanvas.left, onCanvas.top - kEdge, onCanvas.right, onCanvas.bottom + kEdge};
        for (const auto& [otherFace, otherRow] : canvasFaces)
          if (otherRow != item->m_itemId && Overlap(clearance, otherFace))
            faults->push_back(id + ": ink " + Describe(onCanvas) + " lies under row " + std::to_string(otherRow) + " " +
                              Describe(otherFace));
        canvasInks.emplace_back(onCanvas, shown, item->m_itemId);
      }
    }
  }

  // Opens a screen alone on the stack with its rows refreshed.
  void Open(const std::string& name)
  {
    ASSERT_EQ(Run("ui:pop_all() Dialog.queue = {} fe_open('" + name + "')"), "") << name;
    Settle(name);
  }

  // A frame of the menus (a pushed menu makes its rows then), then the screen's rows refreshed.
  void Settle(const std::string& name)
  {
    m_frontEnd->GetMainSystem()->Update();
    ASSERT_EQ(Run("fe_refresh(Screens['" + name + "'].menu)"), "") << name;
  }

  // The screen as it opens and with each of its choices at each of its values.
  void CheckScreen(const std::string& name, const std::string& language, std::vector<std::string>* faults)
  {
    XK::CLubeMenu* menu = Menu(name);
    ASSERT_NE(menu, nullptr) << name;
    Open(name);
    const std::string where = language + " " + name;
    CheckMenu(where, menu, faults);
    const int rows = Number("#Screens['" + name + "'].rows");
    for (int row = 1; row <= rows; ++row) {
      const std::string spec = "Screens['" + name + "'].rows[" + std::to_string(row) + "]";
      const int values = Number("(" + spec + ".values and " + spec + ".set and #" + spec + ".values()) or 0");
      for (int value = 1; value <= std::min(values, 40); ++value) {
        // A choice may answer with a message; the screen is checked under it.
        ASSERT_EQ(Run(spec + ".set(" + std::to_string(value) + ", 1) Dialog.queue = {} "
                      "if ui:get_focus_menu() ~= Screens['" + name + "'].menu then ui:pop_all() fe_open('" + name + "') end"),
                  "")
            << where << " row " << row;
        Settle(name);
        CheckMenu(where + " (row " + std::to_string(row) + " at value " + std::to_string(value) + ")", menu, faults);
      }
    }
  }

  XK::Test::TempDir m_dir;
  XK::Test::LogCapture m_log{m_dir.Path().string()};
  // A screen whose script failed shows less than the player would: the check would pass on it.
  void ExpectNoScriptErrors()
  {
    const std::string log = m_log.Read();
    EXPECT_EQ(log.find("LUA:"), std::string::npos) << log;
  }
};

std::string Listed(const std::vector<std::string>& faults)
{
  std::string out;
  for (const std::string& fault : faults)
    out += fault + "\n";
  return out;
}

TEST_F(ScreenTextFit, EveryScreensTextFitsItsRowsInEachLanguage)
{
  Boot();
  const std::vector<std::string> screens = ScreenNames();
  ASSERT_GT(screens.size(), 20u);
  std::vector<std::string> faults;
  for (const Language& language : kLanguages) {
    SetLanguage(language);
    for (const std::string& name : screens)
      CheckScreen(name, language.name, &faults);
    // The chapter's closing screen after each mission, won for the first time or again.
    for (int mission = 1; mission <= 12; ++mission) {
      for (const char* first : {"true", "false"}) {
        ASSERT_EQ(Run("Chapter.mission, Chapter.first = " + std::to_string(mission) + ", " + first), "");
        Open("chapter_complete");
        CheckMenu(std::string(language.name) + " chapter_complete after mission " + std::to_string(mission),
                  Menu("chapter_complete"), &faults);
      }
    }
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts outside their boxes:\n" << Listed(faults);
  ExpectNoScriptErrors();
}

// A found game's name and its settings share a row of the search list: a long name moves the
// settings right and narrows them rather than running into them.
TEST_F(ScreenTextFit, AFoundGamesNameKeepsClearOfItsSettingsInEachLanguage)
{
  Boot();
  std::vector<std::string> faults;
  for (const Language& language : kLanguages) {
    SetLanguage(language);
    Open("mp_search");
    ASSERT_EQ(Run("local function answer(value) return function() return value end end "
                  "local found = { get_name = answer(\"Maximilianus's Game\"), get_type = answer('World Conquest'), "
                  "get_number_of_players = answer(1), get_max_players = answer(6), get_ranked = answer(true) } "
                  "Lan.sessions = { found } fe_refresh(Screens['mp_search'].menu)"),
              "");
    CheckMenu(std::string(language.name) + " mp_search with a game found", Menu("mp_search"), &faults);
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts outside their boxes:\n" << Listed(faults);
  ExpectNoScriptErrors();
}

// The messages the game and the screens show, as they show them: a player's name in "%0", a
// locked map's mission, the system's reason a save failed.
// The message box's text as the scripts hold it (Dialog.text), each character as it is.
xkText MessageText(XK::CLube* menus)
{
  XK::ScriptLock lock;
  lua_State* L = menus->GetMenuHost()->GetState().GetLuaState();
  const int top = lua_gettop(L);
  xkText text;
  lua_getglobal(L, "Dialog");
  lua_getfield(L, -1, "text");
  XK::WideStrHolder* object = nullptr;
  if (lua_type(L, -1) == LUA_TSTRING) {
    size_t size = 0;
    const char* bytes = lua_tolstring(L, -1, &size);
    for (size_t i = 0; i < size; ++i)
      text.push_back(char16_t(static_cast<unsigned char>(bytes[i])));
  } else if (xk_Lua_PeekWideStr(L, -1, &object) && object && object->text) {
    text = *object->text;
  }
  lua_settop(L, top);
  return text;
}

TEST_F(ScreenTextFit, EveryMessageFitsTheMessageBoxInEachLanguage)
{
  Boot();
  const char* keys[] = {"FREEZE_LAST_TERRITORY", "LOAD_PROFILE_FAILED", "MP_LOBBY_NOT_EXIST", "NET_CREATE_SESSION_FAIL",
                        "NET_GAME_ALREADY_STARTED", "NET_GAME_FULL", "NET_GAME_GONE", "NET_GAME_STALLED", "NET_HOST_BAD_FACTION",
                        "NET_LOST_SESSION", "NET_PLAYER_LEFT", "NET_PLAYER_DISCONNECTED", "SAVE_GAME_CORRUPT",
                        "SAVE_GAME_FAILED", "FE_MISSION_LOCKED", "FE_MP_ONLINE_UNAVAILABLE", "FE_NO_SAVED_GAME",
                        "FE_PROFILE_CHOSEN", "FE_PROFILE_SAVE_FAILED", "FE_DISPLAY_SAVE_FAILED", "FE_SAVED_GAME_DAMAGED", "HUD_SAVE_NOT_NOW",
                        "HUD_SAVE_HOT_SEAT", "HUD_SAVE_NETWORK", "HUD_QUIT_RESUMED_QUESTION",
                        "HUD_QUIT_LOST_QUESTION", "HUD_QUIT_RESUMED_LOST_QUESTION", "KEEP_SETTINGS_QUESTION",
                        "NET_PLAYER_TOO_SLOW", "NET_PLAYER_TOO_SLOW_GAME_ENDS", "HUD_TOO_SLOW_KICKED", "HUD_TOO_SLOW_KICKED_GAME_ENDS"};
  std::vector<std::string> faults;
  for (const Language& language : kLanguages) {
    SetLanguage(language);
    std::vector<std::string> messages;
    // A long name and a short one: a message that names a player wraps differently for each.
    for (const char* name : {"Annabelle-Marie", "Ann"})
      for (const char* key : keys)
        messages.push_back("(string.gsub(tostring(tr('" + std::string(key) + "')), '%%0', '" + name + "'))");
    for (int mission = 1; mission <= 12; ++mission)
      messages.push_back("tr('FE_MAP_LOCKED_START') .. ' ' .. tr(CAMPAIGN.missions[" + std::to_string(mission) + "].key)");
    messages.push_back("tr('SAVE_GAME_FAILED') .. ' No space left on device.'");
    // The text table's own text objects, as most messages come (one with quotes no plain string
    // holds).
    for (const char* key : {"HUD_SAVE_NETWORK", "HUD_SAVE_NOT_NOW", "PROFILE_DAMAGED", "NET_LOST_SESSION"})
      messages.push_back("tr('" + std::string(key) + "')");
    for (const std::string& message : messages) {
      for (const char* box : {"fe_dialog", "fe_question"}) {
        ASSERT_EQ(Run("Dialog.text = " + message), "") << message;
        Open(box);
        CheckMenu(std::string(language.name) + " " + box + " " + message, Menu(box), &faults);
        // A paragraph's lines part between words that may part: its last line is never a word
        // alone, and no line begins with a mark. The words kept together are the message's own,
        // but for the space between them.
        XK::CLubeMenuItem* text = Menu(box)->FindItemById(1);
        for (XK::CLubeMenuItemPart* part : text ? text->Root().Children() : std::vector<XK::CLubeMenuItemPart*>{}) {
          auto* paragraph = dynamic_cast<XK::CLubeMIPText*>(part);
          if (!paragraph || !paragraph->Text().GetDisplayed())
            continue;
          if (const std::string bad = BadLineBreak(*paragraph); !bad.empty())
            faults.push_back(std::string(language.name) + " " + box + " " + message + ": " + bad);
          // Clear of the box's ends as a one-line row's text is: a line that runs from end to
          // end reads as cramped.
          const auto& parts = text->Root().Children();
          XK::xkM23 at, faceAt;
          part->GetLocalTransform(at, *XK::xk_M23_GetIdentity());
          parts[0]->GetLocalTransform(faceAt, *XK::xk_M23_GetIdentity());
          XK::xk_DrawList_Discard();
          part->Render(at, 255);
          Box ink;
          if (QueuedInk(&ink) && (ink.left < faceAt.tx + kMessageMargin || ink.right > faceAt.tx + parts[0]->m_size.x - kMessageMargin))
            faults.push_back(std::string(language.name) + " " + box + " " + message + ": ink " + Describe(ink) +
                             " within " + std::to_string(int(kMessageMargin)) + " of the box's ends");
          xkText shown = *paragraph->Text().GetDisplayed(), held = MessageText(m_frontEnd->GetMainSystem());
          for (xkText* text : {&shown, &held})
            std::replace(text->begin(), text->end(), u'\u00a0', u' ');
          if (shown != held)
            faults.push_back(std::string(language.name) + " " + box + " " + message + ": shows \"" + Utf8(shown) + "\"");
        }
      }
    }
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts outside their boxes:\n" << Listed(faults);
  ExpectNoScriptErrors();
}

// The HUD in a game the scripts are told about: the application says a game runs, the hints are
// on, and the game's rows answer long names and two-digit counts. The turn panel is checked at
// every turn state, for the local human's turn and another player's, in a Classic game and
// another; every other screen once.
constexpr const char* kGameStandIn = R"(
allow_hints_and_tips()
fit_real_call = fit_real_call or fe_call
fit_state = { turn = 0, other = false, classic = false }
function fit_answer(row)
    if row == "is_current_player_not_local_human" then return fit_state.other end
    if row == "get_turn_state" or row == "get_all_turn_state" then return fit_state.turn end
    if row == "is_game_classic" then return fit_state.classic end
    if row == "get_game_state" then return 2 end
    if row == "get_current_player_id" then return 1 end
    if row == "get_feature_dialog" then return 0 end
    if row:find("name") then return "Annabelle-Marie" end
    if row:find("num") or row:find("troops") or row == "get_max" then return 88 end
    return nil
end
fe_call = function(object, row, ...)
    -- The application's state in a game.
    if object == game and row == "get_game_state" then return 11 end
    if object == dialog_sys then return fit_answer(row) end
    return fit_real_call(object, row, ...)
end
)";

TEST_F(ScreenTextFit, TheHudsTextFitsItsRowsThroughATurnInEachLanguage)
{
  Boot();
  ASSERT_EQ(Run(kGameStandIn), "");
  const std::vector<std::string> screens = ScreenNames();
  std::vector<std::string> faults;
  for (const Language& language : kLanguages) {
    SetLanguage(language);
    for (const std::string& name : screens) {
      Open(name);
      CheckMenu(std::string(language.name) + " " + name + " in a game", Menu(name), &faults);
    }
    for (int turn = 0; turn <= 31; ++turn) {
      for (const char* other : {"false", "true"}) {
        for (const char* classic : {"false", "true"}) {
          ASSERT_EQ(Run("fit_state = { turn = " + std::to_string(turn) + ", other = " + other + ", classic = " + classic + " }"), "");
          Open("hud");
          CheckMenu(std::string(language.name) + " hud at turn state " + std::to_string(turn) + (other[0] == 't' ? ", another's turn" : "") +
                        (classic[0] == 't' ? ", Classic" : ""),
                    Menu("hud"), &faults);
        }
      }
    }
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts outside their boxes:\n" << Listed(faults);
  ExpectNoScriptErrors();
}

// Every text the hint line under the board shows besides a step's own hint (the turn states
// above show those): announcements, refusals, the tutorial's reminders, another player's turn and
// map-feature zoom, a battle's summary; a player's name at its longest.
TEST_F(ScreenTextFit, EveryHintLineTextFitsTheLineInEachLanguage)
{
  Boot();
  ASSERT_EQ(Run(kGameStandIn), "");
  const std::string name = "'Annabelle-Marie'";
  std::vector<std::string> texts = {
      "tr('HUD_HINT_EVENT')", "tr('HUD_NEXT_AFTER_EVENT')", "tr('HUD_AI_TURNS_NOW_FAST')", "tr('HUD_AI_TURNS_NOW_NORMAL')",
      name + " .. ' ' .. tr('HUD_HINT_OTHER_PLAYING') .. ' ' .. tr('HUD_AI_TURNS_FAST_NOTE')",
      "string.format(tostring(tr('HUD_BATTLE_SUMMARY')), 88, 88) .. ' ' .. string.format(tostring(tr('HUD_BATTLE_LAST_DICE')), '6 6 6 6', '6 6 6')",
      "string.format(tostring(tr('HUD_BATTLE_SUMMARY_OTHERS')), " + name + ", 88, " + name +
          ", 88) .. ' ' .. string.format(tostring(tr('HUD_BATTLE_LAST_DICE')), '6 6 6 6', '6 6 6')"};
  for (const char* key : {"HUD_MOVE_REFUSED_ONE_TROOP", "HUD_MOVE_REFUSED_NOT_YOURS", "HUD_MOVE_REFUSED_NO_ROUTE",
                          "HUD_MOVE_REFUSED_NOT_NEIGHBOUR", "HUD_ATTACK_REFUSED_ONE_TROOP", "HUD_ATTACK_REFUSED_YOURS",
                          "HUD_ATTACK_REFUSED_NOT_NEIGHBOUR", "HUD_ATTACK_REFUSED_NO_ENEMY", "HUD_ATTACK_SOURCE_DROPPED_SEA", "HUD_TUTORIAL_DO_PLACE",
                          "HUD_TUTORIAL_DO_ATTACK", "HUD_TUTORIAL_DO_MOVE", "HUD_TUTORIAL_DO_CARDS", "HUD_TUTORIAL_DO_OBJECTIVE"})
    texts.push_back("tr('" + std::string(key) + "')");
  // Read on from a player's name.
  for (const char* key : {"HUD_HINT_OTHER_TURN", "HUD_FIRST_PLAYER", "HUD_PLAYER_DEFEATED", "HUD_ZOOM_OBJECTIVE_GENERIC",
                          "HUD_ZOOM_BARRACKS_OTHER", "HUD_ZOOM_MISSILE_OTHER", "HUD_ZOOM_FLOOD_OTHER", "HUD_ZOOM_MINERALS_OTHER",
                          "HUD_ZOOM_ENERGY_OTHER", "HUD_ZOOM_DAM_CONTROL_PARTIAL", "HUD_ZOOM_DAM_CONTROL_FULL",
                          "HUD_ZOOM_DAM_CONTROL_LOST", "HUD_ZOOM_VOLCANO_OTHER", "HUD_ZOOM_VOLCANO_ERUPTED_OTHER",
                          "HUD_ZOOM_CRYPTS_OTHER", "HUD_ZOOM_FREEZE", "HUD_ZOOM_TEMPLE_CONTROL_PARTIAL",
                          "HUD_ZOOM_TEMPLE_CONTROL_FULL", "HUD_ZOOM_TEMPLE_CONTROL_LOST", "HUD_ZOOM_CONVERT", "HUD_ZOOM_AIRFIELD",
                          "HUD_ZOOM_DRAFTING_TUTORIAL"})
    texts.push_back(name + " .. ' ' .. tr('" + std::string(key) + "')");
  std::vector<std::string> faults;
  for (const Language& language : kLanguages) {
    SetLanguage(language);
    for (const std::string& text : texts) {
      // Shown as an announcement: the line (the panel's row 9) holds it whatever the turn.
      ASSERT_EQ(Run("Hud.banner, Hud.bannerSince, Hud.bannerMs = " + text + ", nil, 60000"), "") << text;
      Open("hud");
      ASSERT_EQ(Run("assert(tostring(Screens.hud.rows[9].label()) == tostring(" + text + "), 'the hint line shows another text')"), "")
          << text;
      CheckMenu(std::string(language.name) + " hud's hint line showing " + text, Menu("hud"), &faults);
    }
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " texts outside their boxes:\n" << Listed(faults);
  ExpectNoScriptErrors();
}

}  // namespace

// The fonts as the program loads them: the loading screen registers its fonts from the program's
// font folder before the menus boot and register theirs. The menus and the HUD name the
// 14-pixel "small" font; a name registered twice keeps answering with its first font, and the
// loading screen's 18-pixel "small" once stood in for it in every menu.
class ScreenFonts : public ScreenTextFit {
protected:
  ScreenFonts()
  {
    namespace fs = std::filesystem;
    const fs::path root = m_fonts.Path();
    fs::create_directory_symlink(fs::path(XK_CONTENT_DIR) / "DATA_CORE/DATA_ALL_PLATFORMS/Lube", root / "Lube");
    fs::create_directories(root / "DATA_CORE/DATA_ALL_PLATFORMS");
    fs::create_directory_symlink(XK_BUILT_FONTS, root / "DATA_CORE/DATA_ALL_PLATFORMS/Fonts");
    fs::current_path(root);
  }
  XK::Test::TempDir m_fonts;
};

TEST_F(ScreenFonts, TheMenusSmallFontIsTheFourteenPixelOne)
{
  m_frontEnd->Start();
  m_app->SetAppState(kAppLoading);
  ASSERT_EQ(m_frontEnd->StartMenuSystem(), 0);
  const XK::LubeFont* loading = XK::xk_Lube_FindFont("loading_small");
  const XK::LubeFont* small = XK::xk_Lube_FindFont("small");
  ASSERT_TRUE(loading && loading->font) << "the loading screen's fonts load from the program's font folder";
  ASSERT_TRUE(small && small->font);
  EXPECT_EQ(small->fileName, "SANS_SMALL");
  EXPECT_LT(XK::xk_Font_GetLineHeight(small->font), XK::xk_Font_GetLineHeight(loading->font));
}
