// The game's script types driven from Lua: the binding (one table an instance,
// errors naming row and type, dead objects), "game_session",
// "player_session_manager" and the constant tables.
#include "game/session/game_session_callback.h"
#include "game/profiles/player_profile.h"
#include "game/session/player_session_manager.h"
#include "game/script/script_constants.h"
#include "game/script/script_publish.h"
#include "game/script/script_type_names.h"
#include "game/session/session_services.h"

#include "engine/foundation/random/random.h"
#include "engine/foundation/system/system_info.h"
#include "engine/input/control_wrapper.h"
#include "engine/script/lua_host.h"
#include "game/rules/faction_list.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "testsupport/lua_chunks.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Stands in for the network game: tests set the three flags to play offline, host or client, then
// read what the code under test sent. With the flags as they start, it answers like an offline
// machine.
class CTestServices : public ISessionServices {
public:
    bool IsSessionAvailable() const override { return session; }
    bool IsHost() const override { return host; }
    bool IsClient() const override { return client; }
    void WriteSessionSettings(const std::string& text) override { written.push_back(text); }
    void AddToLobbyDataInt(const char* key, int delta) override
    {
        // Other lobby keys are ignored, so lobbyComputers is the net sum of the computer player
        // changes alone.
        if (std::string(key) == "CURRENT_AIPLAYERS")
            lobbyComputers += delta;
    }

    bool session = false;
    bool host = false;
    bool client = false;
    std::vector<std::string> written;
    int lobbyComputers = 0;
};

// A profile as scripts hold it: a bound object of its own type.
class CTestProfile : public XK::CLuaClass<CTestProfile>, public ISessionProfile {
public:
    static const char* const kLuaTypeName;
    static const XK::LuaMethodRow<CTestProfile> kLuaMethods[];

    explicit CTestProfile(std::string profileName) : name(std::move(profileName)) {}
    std::string GetProfileName() const override { return name; }
    void SetProfileName(const std::string& text) override { name = text; }
    int GetProfileController() const override { return 0; }
    void SetGuest(bool on) override { guest = on; }
    bool HasOptions(int) const override { return false; }
    bool HasAchievement(int) const override { return false; }

    std::string name;
    bool guest = false;
};

// Uses the script type name meant for player profiles; the method table holds nothing but its null
// end row, so scripts can pass the object around but call no methods on it.
const char* const CTestProfile::kLuaTypeName = ScriptTypeName::kPlayerProfile;
const XK::LuaMethodRow<CTestProfile> CTestProfile::kLuaMethods[] = {{nullptr, nullptr}};

// A factions file of `playable` playable factions with ids 0.. and the
// unplayable faction 99 last.
std::string FactionsFile(int playable)
{
    std::string text = "10, 20, 30, 255\n";
    for (int id = 0; id < playable; ++id)
        text += "[FACTION]\n<ID>\n" + std::to_string(id) + "\n<USER_PLAYABLE>\n<AI_NAME>\nGeneral " +
                std::to_string(id) + "\n<AI_CLASSIC_NAME>\nArmy " + std::to_string(id) + "\n";
    // Faction 99 has no <USER_PLAYABLE> line, so a file made with playable = 6 lists seven
    // factions of which six can be handed out.
    return text + "[FACTION]\n<ID>\n99\n<AI_NAME>\nNeutral\n";
}

// Gives each test a fresh Lua host with the session and the manager published as globals. Members
// are destroyed in reverse order, so the manager goes before the session, factions and services it
// was built on, and both go before the host.
class SessionScript : public ::testing::Test {
protected:
    SessionScript()
    {
        LoadFactions(6);
        RegisterScriptClass<CTestProfile>(host.GetStack());
        SetScriptObject(host.GetStack(), "game_session", session.get());
        SetScriptObject(host.GetStack(), "player_session_manager", manager.get());
    }

    void LoadFactions(int playable)
    {
        // Load answers 0 on success. The ASSERT needs a function returning void, which is why this
        // is not written in the constructor; on failure it leaves this helper alone and the
        // constructor carries on.
        ASSERT_EQ(factions.Load(dir.Write("factions.txt", FactionsFile(playable)).string().c_str()), 0);
    }

    template <class T>
    void Publish(const char* global, T* object)
    {
        // The push puts one value on the Lua stack and PopToGlobal takes it off again, so the
        // stack is left balanced.
        T::PushOrNil(host.GetStack(), object);
        host.GetStack().PopToGlobal(global);
    }

    // Runs a chunk; "" on success, else the error message.
    std::string Run(const std::string& source) { return XK::Test::RunLua(L, source); }

    // The values of a Lua expression list, each through tostring, joined by spaces.
    std::string Eval(const std::string& expressions) { return XK::Test::EvalLua(L, expressions); }

    XK::Test::TempDir dir;
    XK::CLua host;
    lua_State* L = host.GetState().GetLuaState();
    CTestServices services;
    CFactionList factions;
    std::unique_ptr<CGameSessionCallBack> session = std::make_unique<CGameSessionCallBack>(services);
    std::unique_ptr<CPlayerSessionManager> manager =
        std::make_unique<CPlayerSessionManager>(services, *session, factions);
};

TEST_F(SessionScript, OneTableAnInstanceInEachHost)
{
    // The extra field marks the Lua table itself: if publishing the same object again made a new
    // table, the note would be missing from it.
    ASSERT_EQ(Run("player_session_manager.note = 'kept'"), "");
    Publish("again", manager.get());
    EXPECT_EQ(Eval("rawequal(again, player_session_manager), again.note"), "true kept");

    // A second host must build its own table for the same C++ object, so the note set in the first
    // host reads as nil here.
    XK::CLua other;
    CPlayerSessionManager::Register(other.GetState().GetLuaState());
    CPlayerSessionManager::PushOrNil(other.GetStack(), manager.get());
    lua_State* O = other.GetState().GetLuaState();
    ASSERT_TRUE(lua_istable(O, -1));
    lua_getfield(O, -1, "note");
    EXPECT_TRUE(lua_isnil(O, -1));

    // A null object is published as nil, which a script can test for, and not as a table with
    // nothing behind it.
    SetScriptObject<CPlayerSessionManager>(host.GetStack(), "nothing", nullptr);
    EXPECT_EQ(Eval("nothing == nil"), "true");
}

TEST_F(SessionScript, ErrorsNameTheRowAndTheType)
{
    struct Case {
        const char* source;
        const char* message;
    };
    // The cases cover a wrong self, too many arguments, seat numbers out of range and a table that
    // is no bound object. Each message is matched as a part of the full error text, so a chunk
    // position in front of it does no harm.
    const Case cases[] = {
        {"player_session_manager.reset({})",
         "Attempt to call null object (did you type '.' instead of ':') method reset in class "
         "PlayerSessionManager_CallBack?"},
        {"game_session:set_game_type(1, 2)",
         "call parameter mismatch - too many or too few a parameter count declared, method set_game_type in class "
         "GameSession_CallBack"},
        {"game_session:get_map_index(7)",
         "call parameter mismatch - too many or too few a parameter count declared, method get_map_index in class "
         "GameSession_CallBack"},
        {"player_session_manager:get_player_type(0)", "player index 0 is outside the session's 0 players"},
        {"player_session_manager:add_ai_playerAtSlot(1)", "slot 1 is outside the session's 0 players"},
        {"player_session_manager:add_player_from_profile({})", "Invalid object reference passed to C++"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // The Run after << is evaluated just when the check fails; it runs the chunk a second time
        // to show the whole message.
        EXPECT_NE(Run(c.source).find(c.message), std::string::npos) << Run(c.source);
    }
    // A dot call with the object itself works as the colon call does.
    EXPECT_EQ(Eval("game_session.get_game_length_type(game_session)"), "1");
    // None of the refused calls may have added a seat before raising its error.
    EXPECT_EQ(manager->GetPlayerCount(), 0);
}

TEST_F(SessionScript, CallsOnADestroyedObjectRaiseTheNullObjectError)
{
    // Lua keeps both the table and the bare function alive, so the calls below reach the binding
    // after the C++ object is gone.
    ASSERT_EQ(Run("held = player_session_manager held_method = held.get_number_of_players"), "");
    manager.reset();
    // The three forms are a colon call, a saved method given the table by hand, and a call that
    // would change the list; each must raise an error and not touch the freed manager.
    for (const char* call : {"held:get_number_of_players()", "held_method(held)", "held:add_ai_player()"}) {
        SCOPED_TRACE(call);
        EXPECT_NE(Run(call).find("Attempt to call null object (did you type '.' instead of ':') method"),
                  std::string::npos);
    }
}

TEST_F(SessionScript, GameSessionDefaultsAndCareerMission)
{
    EXPECT_EQ(Eval("game_session:get_game_type(), game_session:get_setup_type(), game_session:get_game_length_type(), "
                   "game_session:get_career_mission(), game_session:get_play_animations(), game_session:get_roll_all(), "
                   "game_session:get_map_index(), game_session:get_is_tutorial(), "
                   "game_session:get_number_of_players(), game_session:get_number_of_private_slots()"),
              "0 0 1 0 true false 0 false 0 0");
    // Scripts see career mission 0 for none, while the C++ side has its own test for it.
    EXPECT_TRUE(session->HasNoCareerMission());
    ASSERT_EQ(Run("game_session:set_career_mission(3) game_session:set_roll_all(true) game_session:set_play_animations()"),
              "");
    // Scripts count career missions from 1 and C++ from 0, so 3 is stored as 2 and read back as 3.
    // Called without an argument, set_play_animations turns the flag off.
    EXPECT_EQ(session->GetCareerMission(), 2);
    EXPECT_EQ(Eval("game_session:get_career_mission(), game_session:get_roll_all(), game_session:get_play_animations()"),
              "3 true false");
    ASSERT_EQ(Run("game_session:set_career_mission(0) game_session:set_number_of_players(300)"), "");
    // The script's 0 goes through the same shift and becomes -1, the value for no mission.
    EXPECT_EQ(session->GetCareerMission(), -1);
    // The player count keeps just its low eight bits: 300 - 256 = 44.
    EXPECT_EQ(Eval("game_session:get_career_mission(), game_session:get_number_of_players()"), "0 44");
}

TEST_F(SessionScript, OnlyAHostRewritesTheSettingsTextAndOnlyOnAChange)
{
    // Offline and on a client the values change and nothing is written.
    for (bool client : {false, true}) {
        // The first pass is offline and sets type 1; the second is a client in a session and sets
        // type 2. Both are real changes, so an empty list shows that the role held the writing
        // back.
        services.session = client;
        services.client = client;
        ASSERT_EQ(Run("game_session:set_game_type(" + std::to_string(client ? 2 : 1) + ")"), "");
    }
    EXPECT_TRUE(services.written.empty());
    EXPECT_EQ(session->GetGameType(), 2);

    services.client = false;
    services.host = true;
    // Type 2 is already set, so that call changes nothing. The slot and player counts do change
    // from 0, but they cause no rewrite even on a host.
    ASSERT_EQ(Run("game_session:set_game_type(2) game_session:set_private_slots(2) "
                  "game_session:set_number_of_players(4)"),
              "");
    EXPECT_TRUE(services.written.empty());
    // The tutorial flag is not in the text, but its change still rewrites it.
    ASSERT_EQ(Run("game_session:set_is_tutorial(true) game_session:set_map_index(5)"), "");
    // There is one text for each of the two changes. The first field is the game type 2, and the
    // fifth goes from 0 to 5 with the map index.
    EXPECT_EQ(services.written, (std::vector<std::string>{"2,0,1,0,0,1", "2,0,1,0,5,1"}));

    // A saved game's copy writes the application's settings, not its own.
    CGameSessionCallBack copy(services, *session);
    // The copy now has length type 2, yet the last text must still be the one made from the
    // published session's values.
    copy.SetGameLengthType(2);
    EXPECT_EQ(services.written.back(), "2,0,1,0,5,1");
}

TEST_F(SessionScript, ProfilesJoinOnceAndGuestsGetHotSeatNames)
{
    CTestProfile named("Ada");
    CTestProfile first("CLICK_TO_RENAME");
    CTestProfile second("click_to_rename");
    Publish("ada", &named);
    Publish("first", &first);
    Publish("second", &second);
    // Ada is passed twice and nil once, yet four profiles and a nil give three seats: the repeat
    // is dropped and nil is accepted without an error.
    ASSERT_EQ(Run("for _, p in ipairs({ada, ada, first, second}) do player_session_manager:add_player_from_profile(p) end "
                  "player_session_manager:add_player_from_profile(nil)"),
              "");
    EXPECT_EQ(Eval("player_session_manager:get_number_of_players(), player_session_manager:is_player_in_session(ada)"),
              "3 true");
    // Both spellings of the placeholder are renamed, so its case does not matter. The number at
    // the end is the seat's position counted from 1, and Ada in position 1 keeps her name.
    ASSERT_EQ(Run("player_session_manager:Rename_unset_hotseat_players()"), "");
    EXPECT_EQ(Eval("player_session_manager:get_player_names()"), "Ada HOT_SEAT_MSG1 2 HOT_SEAT_MSG1 3");

    // Replacing a seat with a profile already in the list removes the seat and adds nothing.
    ASSERT_EQ(Run("player_session_manager:replace_player_with_human_from_profile(1, ada)"), "");
    EXPECT_EQ(Eval("player_session_manager:get_player_names()"), "Ada HOT_SEAT_MSG1 3");
}

TEST_F(SessionScript, PlayerProfilesJoinThroughTheirScriptObjects)
{
    // Uses the real profile class in place of the test one, to show that the manager finds the
    // same profile behind its script object on both calls.
    XK::CPlayerProfile profile;
    profile.SetName("Bea");
    profile.name.controller = 1;
    SetScriptObject(host.GetStack(), "bea", &profile);
    ASSERT_EQ(Run("player_session_manager:add_player_from_profile(bea) player_session_manager:add_player_from_profile(bea)"),
              "");
    EXPECT_EQ(Eval("player_session_manager:get_number_of_players(), player_session_manager:get_player_name(0), "
                   "player_session_manager:is_player_in_session(bea)"),
              "1 Bea true");
    // A seat handed to another profile makes it a guest under the placeholder name.
    XK::CPlayerProfile guest;
    guest.SetName("Cy");
    SetScriptObject(host.GetStack(), "cy", &guest);
    // Bea has seat 0, so the computer gets seat 1, and that is the seat handed to the second
    // profile.
    ASSERT_EQ(Run("player_session_manager:add_ai_player() "
                  "player_session_manager:replace_player_with_human_from_profile(1, cy)"),
              "");
    EXPECT_EQ(Eval("player_session_manager:get_player_names()"), "Bea CLICK_TO_RENAME");
    // Taking over a seat marks the profile as a guest; a profile that joined by itself, like the
    // first one, stays unmarked.
    EXPECT_EQ(guest.status.guest, 1);
    EXPECT_EQ(profile.status.guest, 0);
}

TEST_F(SessionScript, TheFirstOfflineProfileHoldsTheMainController)
{
    CTestProfile unnamed("");
    Publish("unnamed", &unnamed);
    EXPECT_EQ(Eval("player_session_manager:get_first_player_index()"), "0");
    // The active controller lives outside the fixture and would carry over into later tests, so
    // the end of this test sets it back to -1.
    XK::xk_ControlWrapper_SetActiveController(2);
    // The computer joins first so that the profile lands in seat 1, which keeps seat positions and
    // controller numbers apart in the results.
    ASSERT_EQ(Run("player_session_manager:add_ai_player() player_session_manager:add_player_from_profile(unnamed)"), "");
    // No persona name offline: the computer's name stands in.
    EXPECT_EQ(unnamed.name, XK::xk_System_GetComputerName().substr(0, CSessionPlayerEntry::kMaxName));
    // With two seats, the leading 3 cannot be a seat position; it is controller 2 counted from 1.
    // The last value is the human's seat 1, also counted from 1.
    EXPECT_EQ(Eval("player_session_manager:get_first_player_index(), player_session_manager:main_player_pressed(), "
                   "player_session_manager:get_player_making_input(), player_session_manager:get_first_local_human()"),
              "3 true 2 2");
    // With the one profile replaced, no seat holds the main controller and the answer falls back
    // to 0, as in the empty list above.
    ASSERT_EQ(Run("player_session_manager:replace_player_with_ai(1)"), "");
    EXPECT_EQ(Eval("player_session_manager:get_first_player_index(), player_session_manager:get_number_AI_players()"),
              "0 2");
    XK::xk_ControlWrapper_SetActiveController(-1);
}

TEST_F(SessionScript, AHostCountsItsComputersInTheLobby)
{
    // Offline, adding and removing a computer must leave the lobby count alone.
    ASSERT_EQ(Run("player_session_manager:add_ai_player() player_session_manager:remove_player(0)"), "");
    EXPECT_EQ(services.lobbyComputers, 0);
    services.host = services.session = true;
    ASSERT_EQ(Run("player_session_manager:add_ai_player() player_session_manager:add_ai_player()"), "");
    EXPECT_EQ(services.lobbyComputers, 2);
    // The seat is chosen first, and remove_player without an argument then removes that one. The
    // lobby count follows, from 2 to 1.
    ASSERT_EQ(Run("player_session_manager:set_player_to_remove(1) player_session_manager:remove_player()"), "");
    EXPECT_EQ(services.lobbyComputers, 1);
    EXPECT_EQ(manager->GetPlayerCount(), 1);
}

TEST_F(SessionScript, RealFactionsComeFromThePlayableOnesAndRefuseTooManySeats)
{
    // A fixed seed makes the random draw the same on each run; the checks below do not depend on
    // which computer gets which faction.
    xk_Random_SetSeed(7);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Run("player_session_manager:add_ai_player()"), "");
    // Five computers and this human make six seats for six playable factions. Seat 5 asks for
    // faction 3, which the draw must then keep from the computers.
    ASSERT_EQ(Run("player_session_manager:add_human_player() player_session_manager:set_faction(5, 3)"), "");
    std::string error;
    ASSERT_TRUE(manager->AssignRealFactions(&error)) << error;
    std::set<int> ids;
    for (int i = 0; i < manager->GetPlayerCount(); ++i)
        ids.insert(manager->GetPlayer(i)->GetFaction());
    // A set drops duplicates, so six ids from six seats prove that no faction was given twice and
    // that 99 was not given at all.
    EXPECT_EQ(ids, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(manager->GetPlayer(5)->GetFaction(), 3);
    // Computers are named after the faction they play.
    const CSessionPlayerEntry* computer = manager->GetPlayer(0);
    // The name comes from the <AI_NAME> entry of the drawn faction, not from the classic one,
    // which would read "Army".
    EXPECT_EQ(computer->name, "General " + std::to_string(computer->GetFaction()));

    ASSERT_EQ(Run("player_session_manager:reset()"), "");
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(Run("player_session_manager:add_ai_player()"), "");
    EXPECT_FALSE(manager->AssignRealFactions(&error));
    EXPECT_NE(error.find("7 players need a faction but only 6"), std::string::npos) << error;
    // A refused assignment must leave no seat half done: each keeps 99, including those for which
    // a faction was still free.
    for (int i = 0; i < manager->GetPlayerCount(); ++i)
        EXPECT_EQ(manager->GetPlayer(i)->GetFaction(), CSessionPlayerEntry::kNoFaction);
}

TEST_F(SessionScript, LobbyRowsAnswerTheirDefaultsOutOfRange)
{
    // Two seats exist from here on, so indexes 3 and 9 below are out of range. A missing seat has
    // an empty name, hence the double space in the result, and counts as ready.
    ASSERT_EQ(Run("player_session_manager:add_human_player() player_session_manager:add_ai_playerAtSlot(0)"), "");
    EXPECT_EQ(Eval("player_session_manager:get_player_type(0), player_session_manager:get_is_human(1), "
                   "player_session_manager:get_player_name(9), player_session_manager:get_is_ready(3), "
                   "player_session_manager:get_first_local_human(), player_session_manager:get_first_player_index()"),
              "2 false  true 2 0");
    // select('#') counts the returned values, which tells a call that returns nothing from one
    // that returns nil.
    EXPECT_EQ(Eval("select('#', player_session_manager:get_is_local(3)), "
                   "select('#', player_session_manager:get_voice_enabled_in_lobby(1))"),
              "0 0");
    // Writing to a seat that does not exist is ignored without an error and does not stop
    // get_all_ready from answering true.
    ASSERT_EQ(Run("player_session_manager:set_is_ready(3, false)"), "");
    EXPECT_EQ(Eval("player_session_manager:get_all_ready(), player_session_manager:get_available_faction()"), "true 0");
    // Once seat 1 holds faction 0, the first free one becomes 1, and looking up faction 0 finds
    // seat 1.
    ASSERT_EQ(Run("player_session_manager:set_faction(1, 0)"), "");
    EXPECT_EQ(Eval("player_session_manager:get_available_faction(), player_session_manager:get_next_available_faction(0), "
                   "player_session_manager:get_player_by_faction(0)"),
              "1 1 1");
}

const XK::LubeConstant* FindTable(const char* name)
{
    for (const CScriptConstantTable& table : kScriptConstantTables)
        if (std::strcmp(table.name, name) == 0)
            return table.pairs;
    return nullptr;
}

// Walks the pairs up to the null key that ends each table. An unknown table gives a null pointer
// and skips the loop, so a missing table and a missing key both answer -1000, a value none of the
// checks expects.
int FindValue(const char* table, const char* key)
{
    const XK::LubeConstant* pairs = FindTable(table);
    for (; pairs && pairs->key; ++pairs)
        if (std::strcmp(pairs->key, key) == 0)
            return pairs->value;
    return -1000;
}

TEST(ScriptConstants, SpotChecks)
{
    struct Case {
        const char* table;
        const char* key;
        int value;
    };
    // Two keys may share one value, as c_button and y_button do with 15, so a value cannot be
    // turned back into a single key.
    for (const Case& c : {Case{"turn_state", "FREEZE_TERRITORY", 30}, Case{"turn_state", "CAPTURE_TERRITORY", 32},
                          Case{"iid", "c_button", 15}, Case{"iid", "y_button", 15}, Case{"iid", "controller_controls2", 54},
                          Case{"lb_filter", "LBF_FRIENDS", 2}, Case{"lb_filter", "LBF_OVERALL", 1},
                          Case{"dialog_btn", "RETRY", 0x4000}, Case{"commander_anim", "ca_angry_happy_shock_out", 74},
                          Case{"online_screen", "OS_TROPHIES", 4}}) {
        SCOPED_TRACE(std::string(c.table) + "." + c.key);
        EXPECT_EQ(FindValue(c.table, c.key), c.value);
    }
    int turnStates = 0;
    for (const XK::LubeConstant* pair = FindTable("turn_state"); pair->key; ++pair)
        ++turnStates;
    // The null end row is not counted, so adding or dropping a turn state shows up here even if
    // the two checked above keep their values.
    EXPECT_EQ(turnStates, 33);
    // Pins the tables' places in the array as well as their names; inserting one before the last
    // of these shifts index 14 and fails the check.
    EXPECT_STREQ(kScriptConstantTables[0].name, "iid");
    EXPECT_STREQ(kScriptConstantTables[14].name, "online_screen");
}

}  // namespace

namespace {

// A seat handed to the computer gets a new in-game player of the same game,
// passive when a human sat there; a seat already of that kind is left alone.
TEST(SessionPlayer, TransferToAIReplacesTheSeatsPlayerOnAClient)
{
    CTestServices services;
    services.client = services.session = true;
    CGameSession settings;
    CGameRevised game(CGameServices{}, &settings);
    // The entries are declared after the game, so they are destroyed first: their destructor still
    // calls into the in-game player they point to.
    CSessionPlayerEntry human(services);
    CSessionPlayerEntry computer(services);
    human.InitNamed(PLAYERTYPE_REMOTE_HUMAN, "Remote", 0);
    computer.InitNamed(PLAYERTYPE_REMOTE_AI, "Bot", 1);
    for (CSessionPlayerEntry* entry : {&human, &computer})
        entry->SetInGamePlayer(game.AddSessionPlayer(entry, nullptr));
    // After the transfer this pointer refers to a deleted player, so it is compared but never
    // followed.
    CInGamePlayer* before = human.GetInGamePlayer();
    CInGamePlayer* computerBefore = computer.GetInGamePlayer();

    human.TransferToAI();
    computer.TransferToAI();
    EXPECT_EQ(human.type, PLAYERTYPE_REMOTE_AI);
    // The replacement is built while the old player still exists, so the two addresses cannot be
    // the same by chance.
    ASSERT_NE(human.GetInGamePlayer(), before);
    // The new player takes over the old one's place in the player list, so the order of the seats
    // does not change.
    EXPECT_EQ(game.GetPlayers().at(0), human.GetInGamePlayer());
    EXPECT_TRUE(human.GetInGamePlayer()->IsPassive());
    EXPECT_EQ(human.GetInGamePlayer()->GetSessionPlayer(), &human);
    // The computer seat already had the type a client would give it, so the call returned before
    // building anything.
    EXPECT_EQ(computer.GetInGamePlayer(), computerBefore);

    // On a machine that is neither host nor client nothing happens.
    services.client = false;
    // The session flag is still set, but with neither role no branch is taken and the type stays
    // as it was.
    CSessionPlayerEntry local(services);
    local.InitNamed(PLAYERTYPE_LOCAL_HUMAN, "Here", 2);
    local.TransferToAI();
    EXPECT_EQ(local.type, PLAYERTYPE_LOCAL_HUMAN);
}

// The in-game player hands on the integer its seat keeps with its name: -1 while the seat's
// record is reset, 0 once the seat has a name.
TEST(SessionPlayer, TheInGamePlayerForwardsTheNameRecordsValue)
{
    CTestServices services;
    CGameSession settings;
    CGameRevised game(CGameServices{}, &settings);
    // This seat is never given a name, so it keeps the -1 it was made with.
    CSessionPlayerEntry reset(services);
    CSessionPlayerEntry named(services);
    named.InitNamed(PLAYERTYPE_LOCAL_AI, "Bot", 1);
    EXPECT_EQ(reset.GetNameValue(), -1);
    EXPECT_EQ(named.GetNameValue(), 0);
    EXPECT_EQ(game.AddSessionPlayer(&reset, nullptr)->GetSessionPlayerValue(), -1);
    CInGamePlayer* player = game.AddSessionPlayer(&named, nullptr);
    EXPECT_EQ(player->GetSessionPlayerValue(), 0);
    // The seat itself still holds 0; the -1 comes from the player, which no longer has a seat to
    // ask.
    player->DetachSession();
    EXPECT_EQ(player->GetSessionPlayerValue(), -1) << "a player without its seat";
}

}  // namespace
