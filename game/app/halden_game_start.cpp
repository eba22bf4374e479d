// Game start and saved games: the game-start and load-game threads' work, the game's set-up
// from the session, a saved game's restore, writing a saved game and the save permission, and
// the random seed the game shares with network peers.
#include "game/app/halden.h"

#include "game/app/app_platform.h"
#include "game/state/front_end.h"
#include "game/app/halden_game_services.h"
#include "game/save/save_record.h"
#include "game/save/save_moment.h"
#include "game/save/save_record_capture.h"
#include "game/save/save_record_restore.h"
#include "game/session/session_player.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_pc.h"
#include "game/players/local_ai_player.h"
#include "game/rules/career_mission.h"
#include "game/rules/game.h"
#include "game/rules/game_data_error.h"
#include "game/rules/in_game_player.h"

#include "engine/foundation/log/log.h"
#include "engine/foundation/random/random.h"
#include "engine/images/image_loader.h"

#include <algorithm>
#include <ctime>

namespace {

// Pause between two looks at the movie's state; 40 ms makes about 25 looks a second.
constexpr uint32_t kMovieWaitMs = 40;
// The neutral names of the two extra seats of a quick start.
constexpr const char* kQuickStartNames[] = {"Player 2", "Player 3"};

} // namespace

// Without a hook the name itself is the path. A hook may also answer with an empty path, which
// SeatMissionPlayers takes as a file that cannot be loaded.
std::string CHalden::ResolveDataFile(const std::string& name) const
{
  return m_hooks.resolveDataFile ? m_hooks.resolveDataFile(name.c_str()) : name;
}

// First step of both build threads. It leaves the image loader running, so each caller must stop
// it on every way out, as StartGame does on its early return too.
void CHalden::PrepareGameThread()
{
  xk_ImageLoader_Start();
  // The movie ends on the main thread's passes, which a quit ends first.
  while (m_frontEnd->IsMovieRunning() && !IsQuitting())
    m_platform->Sleep(kMovieWaitMs);
  // The stacks come back only once the movie is over or a quit has begun, and before the two menu
  // functions are called.
  m_frontEnd->ReactivateMenuStacks();
  m_frontEnd->CallMenuFunction("tutorial_sounds");
  m_frontEnd->CallMenuFunction("load_ingame_data");
}

// Seats the person at this machine at the end of the session list. The faction is left to the
// caller, which sets it afterwards or has the session assign it.
void CHalden::AddActiveProfilePlayer()
{
  if (XK::CPlayerProfile* profile = m_profiles.GetActiveProfile())
    m_sessionPlayers.AddProfilePlayer(m_sessionPlayers.GetProfileView(profile), -1);
  else
    m_sessionPlayers.AddPlayer(PLAYERTYPE_LOCAL_HUMAN, "Player 1", -1);
}

// Settles who plays, then builds the game. A career mission or the tutorial takes its seats from a
// mission file, an empty session gets a quick start, and a session that already has players keeps
// them.
void CHalden::StartGame()
{
  PrepareGameThread();
  // A quit while the game is built ends the build at the next step: the program leaves
  // without the game.
  if (IsQuitting()) {
    xk_ImageLoader_Stop();
    return;
  }
  // A mission file that fails to load does not stop the build here: the seats and settings already
  // in the session are used.
  if (m_gameSession.IsCareerMission()) {
    LoadMission(m_gameSession.GetCareerMission());
  } else if (m_gameSession.IsTutorial()) {
    SeatMissionPlayers(kTutorialMissionFile);
  } else if (m_sessionPlayers.GetPlayerCount() == 0) {
    // The quick start seats three local humans, the profile's player and two neutral names.
    // SetUpGame then counts localHumans = 3 and remotes = 0 and makes it a hot-seat game. Factions
    // are assigned last, when all three seats exist.
    m_sessionPlayers.Clear();
    AddActiveProfilePlayer();
    for (const char* name : kQuickStartNames)
      m_sessionPlayers.AddPlayer(PLAYERTYPE_LOCAL_HUMAN, name, -1);
    m_sessionPlayers.AssignRealFactions();
  }
  CreateGame(m_gameSession);
  // A quit skips the set-up and is not reported as a failure; only a set-up that was tried and
  // failed raises the message.
  if (!IsQuitting() && !SetUpGame(false))
    FailGameBuild("LOAD_MAP_FAILED");
  xk_ImageLoader_Stop();
}

void CHalden::LoadMission(int mission)
{
  // The seats come first because they can fail; the session's rules are changed only for a mission
  // that was read.
  if (!SeatMissionPlayers(CareerMissionFileName(mission)))
    return;
  m_gameSession.SetPlayAnimations(true);
  m_gameSession.SetGameType(GAMETYPE_COMMAND_ROOM);
  m_gameSession.SetRollAll(false);
  m_gameSession.SetSetupType(1);
}

// Replaces the session's map and seats with those of a mission file. The file is read into a local
// object first, so a failure returns before anything in the session is touched. With three
// factions in the file, seat 0 is the active profile's player and seats 1 and 2 are computer
// players.
bool CHalden::SeatMissionPlayers(const std::string& dataName)
{
  const std::string file = ResolveDataFile(dataName);
  CCareerMission read;
  CGameDataError error;
  if (file.empty() || LoadCareerMission(file.c_str(), &read, &error) != 0) {
    xk_Log_Printf("GAME: [%s] not loaded; the session is kept: %s", dataName.c_str(), error.Describe().c_str());
    return false;
  }
  m_gameSession.SetMapIndex(read.mapIndex);
  m_sessionPlayers.Clear();
  for (size_t i = 0; i < read.factions.size(); ++i) {
    const int faction = read.factions[i];
    CSessionPlayerEntry* entry = nullptr;
    if (i == 0) {
      AddActiveProfilePlayer();
      // Index 0 is the entry just added, because the list was cleared before the loop.
      entry = m_sessionPlayers.GetPlayer(0);
    } else {
      const CFaction* known = m_factions.FindById(faction);
      entry = m_sessionPlayers.AddPlayer(PLAYERTYPE_LOCAL_AI, known ? known->GetName().c_str() : "", -1);
    }
    if (entry)
      entry->SetRealFaction(m_factions.FindById(faction) ? faction : CSessionPlayerEntry::kNoFaction);
  }
  return true;
}

// Asks for the career mission before the tutorial, the same order as StartGame, so the scenario
// comes from the file that seated the players.
std::string CHalden::ScenarioDataName() const
{
  if (m_gameSession.IsCareerMission())
    return CareerMissionFileName(m_gameSession.GetCareerMission());
  return m_gameSession.IsTutorial() ? kTutorialMissionFile : "";
}

// Makes an empty game and its connections; map, seats and board come from SetUpGame, which must
// follow. The parameter is unused: the game is given the member session.
void CHalden::CreateGame(const CGameSession&)
{
  // Made once and kept for later games, since it refers only to the application.
  if (!m_gameServices)
    m_gameServices = std::make_unique<CHaldenGameServices>(*this);
  if (m_sound)
    m_sound->LoadInGameEffects();
  CGameServices services;
  services.application = m_gameServices.get();
  services.menus = m_gameServices.get();
  services.sound = m_gameServices.get();
  services.boardView = m_gameServices->GetBoardView();
  if (m_gameNetwork && IsSessionAvailable())
    services.network = m_gameNetwork;
  // The next line destroys the previous game, so a computer player's thinking must have ended
  // before it.
  CLocalAIPlayer::WaitForThinkThread();
  m_game = std::make_unique<CGameRevised>(services, &m_gameSession);
  m_playerFactory.SetWeightsFile(ResolveDataFile("ai_weights.txt"));
  m_game->SetPlayerFactory(&m_playerFactory);
  // These flags belong to one game and start afresh here. RestoreGame later replaces m_boardReady
  // with the saved value.
  m_savePromptAsked = false;
  m_leavingForInvitation = false;
  m_gameRecordStored = false;
  m_boardReady = false;
}

// Fills the game made by CreateGame: rule data first, then the seats, the opening position, the
// board view and the viewing player. For a saved game it stops short of dealing a position or
// starting play, as RestoreGame lays the record over the result. False means the data or the
// set-up failed.
bool CHalden::SetUpGame(bool fromSave)
{
  m_attackSpeech = false;
  m_aiSkipping = false;
  m_game->SetRestored(fromSave);
  const CMapEntry* map = m_mapList.GetMapEntry(m_gameSession.GetMapIndex());
  const int gameType = m_gameSession.GetGameType();
  // Without a map entry, or with a type outside this range, no data is loaded and the set-up goes
  // on to the seats.
  if (map && gameType >= GAMETYPE_WORLD_CONQUEST && gameType <= GAMETYPE_CLASSIC) {
    CGameLoadSettings settings;
    settings.mapFile = ResolveDataFile(map->mapFile);
    settings.continentFile = ResolveDataFile(map->continentFile);
    settings.cardFile = ResolveDataFile(gameType == GAMETYPE_CLASSIC ? "Cards\\classic_cards.txt" : "Cards\\reinvented_cards.txt");
    // The copy has no bound of its own: ruleValues must have room for every entry of
    // startingTroops.
    std::copy(map->startingTroops.begin(), map->startingTroops.end(), settings.ruleValues);
    settings.objectivesFile = ResolveDataFile("Board\\All_objectives.txt");
    settings.objectiveSetFile = ResolveDataFile(map->objectiveSetFile);
    if (const std::string scenario = ScenarioDataName(); !scenario.empty()) {
      settings.scenarioFile = ResolveDataFile(scenario);
      // The mission file is read again just for the computer level; if that read fails, the level
      // keeps the default from the settings.
      CCareerMission mission;
      if (LoadCareerMission(settings.scenarioFile.c_str(), &mission) == 0)
        settings.computerLevel = mission.computerLevel;
    }
    CGameDataError error;
    if (m_game->Load(settings, &error) != 0) {
      xk_Log_Printf("GAME: [%s] the game cannot be loaded: %s", map->mapFile.c_str(), error.Describe().c_str());
      return false;
    }
  }
  int localHumans = 0, remotes = 0;
  for (int i = 0; i < m_sessionPlayers.GetPlayerCount(); ++i) {
    CSessionPlayerEntry* entry = m_sessionPlayers.GetPlayer(i);
    m_game->AddSessionPlayer(entry, &m_playerFactory);
    localHumans += entry->type == PLAYERTYPE_LOCAL_HUMAN;
    remotes += entry->type == PLAYERTYPE_REMOTE_HUMAN || entry->type == PLAYERTYPE_REMOTE_AI;
  }
  if (!fromSave && map && m_game->SetUpNewGame(map->randomCities) != 0) {
    xk_Log_Printf("GAME: [%s] the game cannot be set up\n", map->mapFile.c_str());
    return false;
  }
  if (m_gfx && map)
    m_gfx->CreateBoard(m_game.get(), map->mapFile.c_str());
  m_airfieldPlacement = false;
  // Hot seat needs two or more local humans and nobody remote. Two local humans and a computer
  // player qualify; add one remote player and the branch below is taken instead.
  if (localHumans >= 2 && remotes == 0) {
    m_game->SetHotSeat(true);
  } else {
    for (const CInGamePlayer* player : m_game->GetPlayers())
      if (player->IsLocalHuman())
        m_game->GetBoardViewService().SetViewingPlayer(player->GetControllerIndex());
  }
  m_game->ViewFirstLocalHuman();
  if (!fromSave) {
    m_game->StartGame(nullptr, false, false);
    const std::vector<CInGamePlayer*>& players = m_game->GetPlayers();
    // The search serves the log line only: the distance from the start of the list is the seat
    // number, and a first player not found there is simply not logged.
    const auto first = std::find(players.begin(), players.end(), m_game->GetFirstPlayer());
    if (first != players.end())
      xk_Log_Printf("GAME: [start] %s moves first (seat %d of %zu, %s)\n", (*first)->GetName().c_str(),
                    static_cast<int>(first - players.begin()), players.size(),
                    (*first)->IsLocalHuman() ? "a local human" : (*first)->IsAI() ? "a computer player" : "a remote human");
  }
  return true;
}

void CHalden::LoadSavedGame()
{
  PrepareGameThread();
  // A quit during the preparation leaves the slot unread, and the end of this method then reports
  // no failure.
  const bool applied = !IsQuitting() && ApplySavedGame(m_saveSlotToLoad);
  xk_ImageLoader_Stop();
  m_resumedSlot = applied ? m_saveSlotToLoad : -1;
  if (applied)
    SetAppState(kAppWaitBeginPlay);
  else if (!IsQuitting())
    FailGameBuild("LOAD_PROFILE_FAILED");
}

// Fails in two ways. With no active profile or an unreadable slot it just returns false; bytes
// that were read but do not decode also get the slot marked as refused.
bool CHalden::ReadSaveRecord(int slot, CSaveRecord* record)
{
  XK::CPlayerProfile* profile = m_profiles.GetActiveProfile();
  uint8_t bytes[CSaveRecord::kSize];
  if (!profile || profile->saves.ReadSlot(bytes, slot) != 0)
    return false;
  if (const int refused = DecodeSaveRecord(bytes, sizeof bytes, record)) {
    // Kept aside before a save into the slot can write over what may still be recovered; the
    // menus ask every frame, so only the first meeting is logged.
    if (profile->saves.MarkSlotRefused(slot, "record check " + std::to_string(refused)))
      xk_Log_Printf("LOAD: [slot %d] the saved game is damaged (record check %d)\n", slot, refused);
    return false;
  }
  return true;
}

// For a record that decodes but cannot be laid over the game. The slot marked is m_saveSlotToLoad,
// so this belongs to a load in progress.
void CHalden::RefuseSavedGame(const std::string& why)
{
  xk_Log_Printf("%s\n", why.c_str());
  if (XK::CPlayerProfile* profile = m_profiles.GetActiveProfile())
    profile->saves.MarkSlotRefused(m_saveSlotToLoad, why);
}

// Asks for an existing mark first and reads the slot only without one. That read can itself mark
// the slot through ReadSaveRecord, so this question may change the profile's save store.
bool CHalden::IsSaveSlotDamaged(int slot)
{
  XK::CPlayerProfile* profile = m_profiles.GetActiveProfile();
  if (profile && profile->saves.IsSlotDamaged(slot))
    return true;
  CSaveRecord record;
  return IsSaveSlotValid(slot) && !ReadSaveRecord(slot, &record);
}

std::string CHalden::SavedSeatName(const CSaveRecord& record, int seat) const
{
  const CFaction* faction = m_factions.FindById(record.playerBlocks[seat][1]);
  if (!faction)
    return std::string();
  // Alternative names are for Classic games outside a career, where careerMission is -1. A Classic
  // record with careerMission 2 uses the ordinary name.
  const bool classicNames = record.gameType == GAMETYPE_CLASSIC && record.careerMission == -1;
  return classicNames ? faction->GetAltName() : faction->GetName();
}

bool CHalden::ApplySavedGame(int slot)
{
  CSaveRecord record;
  if (!ReadSaveRecord(slot, &record)) {
    xk_Log_Printf("LOAD: [slot %d] no saved game could be read", slot);
    return false;
  }
  // The session must hold the record's settings before the game is built, because SetUpGame
  // chooses map, cards and scenario from the session and not from the record.
  m_gameSession.SetSetupType(1);
  m_gameSession.SetPlayAnimations((record.options & CSaveRecord::kOptionAnimations) != 0);
  m_gameSession.SetRollAll((record.options & CSaveRecord::kOptionRollAll) != 0);
  m_gameSession.SetGameType(record.gameType);
  m_gameSession.SetMapIndex(record.mapIndex);
  m_gameSession.SetGameLengthType(record.gameLength);
  m_gameSession.SetCareerMission(record.careerMission);
  m_gameSession.SetIsTutorial(record.tutorial != 0);
  // In an online session the seats already present are kept.
  if (!IsOnlineSessionAvailable())
    RebuildSessionPlayers(record);
  CreateGame(m_gameSession);
  return RestoreGame(record);
}

// A saved game always resumes with one human: the record's first human seat becomes the
// active profile's player, every other seat a computer player named after its faction.
void CHalden::RebuildSessionPlayers(const CSaveRecord& record)
{
  m_sessionPlayers.Clear();
  bool humanSeated = false;
  // The second bound keeps the index inside the record's arrays even when the stored player count
  // is larger than they are.
  for (int i = 0; i < record.numPlayers && i < CSaveRecord::kMaxPlayers; ++i) {
    const int factionId = record.playerBlocks[i][1];
    const CFaction* faction = m_factions.FindById(factionId);
    CSessionPlayerEntry* entry = nullptr;
    if (record.playerTypes[i] == PLAYERTYPE_LOCAL_HUMAN && !humanSeated) {
      humanSeated = true;
      AddActiveProfilePlayer();
      // The human need not be first in the record: after two computer seats the new entry has
      // index 2, the count of 3 less one.
      entry = m_sessionPlayers.GetPlayer(m_sessionPlayers.GetPlayerCount() - 1);
    } else {
      entry = m_sessionPlayers.AddPlayer(PLAYERTYPE_LOCAL_AI, SavedSeatName(record, i).c_str(), -1);
    }
    if (entry)
      entry->SetRealFaction(faction ? factionId : CSessionPlayerEntry::kNoFaction);
  }
}

// Sets the game up from its map data, then lays the record over it. Either failure discards the
// game, so CanSaveGame and WriteSaveRecord find none, and LoadSavedGame reports the failed load.
bool CHalden::RestoreGame(const CSaveRecord& record)
{
  if (!SetUpGame(true)) {
    m_game.reset();
    return false;
  }
  std::string why;
  if (RestoreSaveRecord(record, *m_game, &why) != SAVE_RESTORE_OK) {
    RefuseSavedGame(why);
    m_game.reset();
    // SetUpGame has already built a board view for the discarded game, so that goes as well.
    if (m_gfx)
      m_gfx->ReleaseBoard();
    return false;
  }
  // A restored game skips the opening sweep; the board-ready flag is kept here too so the next
  // save writes it back.
  m_boardReady = record.boardReady != 0;
  CGFX_Board_PC* board = m_gfx ? m_gfx->GetBoard() : nullptr;
  if (board)
    board->SkipOpeningSweep(m_boardReady);
  xk_Log_Printf("LOAD: [slot %d] the saved game resumes %s the opening flight\n", m_saveSlotToLoad,
                m_boardReady ? "without" : "with");
  // The board view was built before the board was restored: its feature models, their holders
  // and its troop numbers follow the restored board, and the airfields stand where they were.
  if (board)
    board->LoadFeatureModels();
  m_airfieldPlacement = false;
  // Either airfield may be unset. One valid reference is enough to raise the flag, and it is
  // raised even when there is no board to show the airfield on.
  for (const CCountryRef& airfield : {record.airfieldA, record.airfieldB}) {
    if (!airfield.IsValid())
      continue;
    if (board)
      board->ShowAirfield(airfield);
    m_airfieldPlacement = true;
  }
  // A resumed game has no first player to announce.
  m_frontEnd->SetHudBody("");
  m_frontEnd->CallMenuFunction("start_hud");
  m_frontEnd->CallMenuFunction("allow_hints_and_tips");
  return true;
}

// Captures the game into a record, encodes it and hands the bytes to the profile's store. It does
// not ask CanSaveGame itself. Only a failed capture shows the player a message here; the other
// failures are told by the return value.
bool CHalden::WriteSaveRecord(int slot)
{
  XK::CPlayerProfile* profile = m_profiles.GetActiveProfile();
  if (!m_game || !profile)
    return false;
  // The board view raises its flag when the opening flight ends; until a board exists the
  // application keeps the restored value.
  if (const CGFX_Board_PC* board = m_gfx ? m_gfx->GetBoard() : nullptr)
    m_boardReady = board->boardReady;
  CSaveRecord record;
  std::string why;
  if (CaptureSaveRecord(*m_game, m_boardReady, &record, &why) != SAVE_CAPTURE_OK) {
    xk_Log_Printf("%s", why.c_str());
    m_frontEnd->ShowMessage("SAVE_GAME_FAILED");
    return false;
  }
  // The time is stamped before encoding so that it is part of the stored bytes.
  record.savedAt = static_cast<int64_t>(std::time(nullptr));
  uint8_t bytes[CSaveRecord::kSize];
  EncodeSaveRecord(record, bytes);
  // The store writes the whole file beside the old one, so a failed write keeps the last save.
  if (profile->saves.WriteSlot(bytes, slot) != 0) {
    const std::string& reason = profile->saves.LastWriteFailure();
    xk_Log_Printf("SAVE: [slot %d] the saved game could not be written (%s); the last save stays\n", slot,
                  reason.empty() ? "no reason given" : reason.c_str());
    return false;
  }
  xk_Log_Printf("SAVE: [slot %d] saved %s the opening flight\n", slot, m_boardReady ? "after" : "during");
  return true;
}

bool CHalden::CanSaveGame()
{
  if (IsOnlineSessionAvailable() || !m_game || m_game->IsHotSeat())
    return false;
  // The tutorial cannot be saved until its round number reaches 1.
  if (m_gameSession.tutorial && m_game->GetRoundNumber() < 1)
    return false;
  if (!IsSavableMoment(*m_game))
    return false;
  // With its capital held, a Command Room player with two objectives may still save and one with
  // three may not. Other game types are not held back by this test.
  const CInGamePlayer* current = m_game->GetCurrentPlayer();
  // A Command Room player holding its own capital with more than two objectives is about to win.
  return !(m_gameSession.GetGameType() == GAMETYPE_COMMAND_ROOM && m_game->GetBoard().PlayerHoldsOwnCapital(current->GetIndex()) &&
           m_game->GetObjectiveList().CountPlayerObjectives(*current) > 2);
}

// Loads the shared seed into the generator just before a draw that all peers must make alike.
// Offline neither this nor SaveRandomSeed does anything, so the generator runs on undisturbed.
void CHalden::RestoreRandomSeed()
{
  if (!IsOnlineSessionAvailable())
    return;
  xk_Random_SetSeed(m_networkSeed);
}

void CHalden::SaveRandomSeed()
{
  if (!IsOnlineSessionAvailable())
    return;
  // The value this call returns becomes the seed that the next RestoreRandomSeed puts back, so
  // consecutive brackets continue one sequence.
  m_networkSeed = xk_Random_RestoreSeed();
}

void CHalden::FailGameBuild(const char* message)
{
  // The message is stored before the flag is raised, so a thread that sees the flag also finds the
  // message.
  m_gameBuildFailure = message;
  m_gameBuildFailed.store(true);
}
