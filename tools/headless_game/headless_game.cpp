/*
 * Runs a whole game in a loop of fixed time steps. Setup checks the options, loads the map, seats
 * the players and then starts a new game or restores one. From there either Play lets the drivers
 * act before each frame, or Replay submits one logged decision a frame; both advance the game
 * through Frame. The game reports applied decisions to OnDecisionApplied, which logs those made
 * while m_seatActing is raised. SetReplaying has to come before Setup, since it decides which
 * players are seated and whether drivers are made.
 */
#include "tools/headless_game/headless_game.h"

#include <algorithm>
#include <sstream>

#include "engine/foundation/random/random.h"
#include "game/players/ai_brain.h"
#include "game/players/local_ai_player.h"
#include "game/players/local_human_player.h"
#include "game/rules/byte_record.h"
#include "game/rules/card_deck.h"
#include "game/rules/decision.h"
#include "game/rules/game_data_error.h"
#include "game/rules/in_game_player.h"
#include "game/rules/map_list.h"
#include "game/rules/weights_file.h"

namespace {
// Game time moves by this step however long a frame takes to compute, so the speed of the machine
// does not enter into it. The default limit of 400000 frames is about 13333 seconds of game time.
constexpr float kFrameSeconds = 1.0f / 30.0f;

// The relative paths may be written with backslashes, which would not separate folders on every
// platform: "Board\maps.txt" under "data" becomes "data/Board/maps.txt".
std::string DataPath(const std::string& root, std::string relative) {
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return root + "/" + relative;
}

// The game's loader reports a code only: the board and card loaders, run again with an error
// record, name the file and the entry at fault.
std::string DescribeLoadFailure(const CGameLoadSettings& settings, int code) {
  CGameDataError error;
  CBoard board;
  if (board.LoadMap(settings.mapFile.c_str(), settings.continentFile.c_str(), &error) != 0) return error.Describe();
  CCardDeck deck;
  if (deck.Load(settings.cardFile.c_str(), &error) != 0) return error.Describe();
  // Reached when both loaders succeed on their own: the fault is in another part of the load, and
  // only its code is known.
  return "cannot load the game from " + settings.mapFile + " (error " + std::to_string(code) + ")";
}
}  // namespace

// The list may be shorter than the seats; a missing entry counts like an empty one and gives the
// default file in the data folder.
std::string CHeadlessGame::WeightsFileOf(size_t seat) const {
  const std::string& given = seat < m_options.weightsFiles.size() ? m_options.weightsFiles[seat] : std::string();
  return given.empty() ? DataPath(m_options.dataRoot, "ai_weights.txt") : given;
}

// Stops at the first computer seat whose file fails. The count must be kFeatures + 1, so a file of
// the wrong size is refused here, before a player is built from it.
bool CHeadlessGame::CheckWeightsFiles(std::string* error) const {
  for (size_t seat = 0; seat < static_cast<size_t>(m_options.players); ++seat) {
    if (!IsComputerSeat(seat)) continue;
    const std::string file = WeightsFileOf(seat);
    CWeightsFile weights;
    CGameDataError loadError;
    std::string reason;
    if (LoadWeightsFile(file.c_str(), &weights, &loadError) != 0) reason = loadError.Describe();
    else if (weights.weights.size() != CLocalAIPlayer_Brain::kFeatures + 1)
      reason = file + ": " + std::to_string(weights.weights.size()) + " weights; the computer player takes " +
               std::to_string(CLocalAIPlayer_Brain::kFeatures + 1);
    if (!reason.empty()) {
      if (error) *error = "player " + std::to_string(seat + 1) + "'s weights: " + reason;
      return false;
    }
  }
  return true;
}

// Computer players whose own decisions, submitted while they update, go into the log.
class CHeadlessGame::CFactory : public CPlayerFactory {
public:
  explicit CFactory(CHeadlessGame& owner) : m_owner(owner) {}
  CInGamePlayer* CreateLocalAI(CSessionPlayer* session, CGame* game) override {
    // A replayed computer seat keeps its seat type, since the rules treat computer seats in
    // their own ways, but its decisions come from the log: the game seats a plain player.
    if (m_owner.m_replaying) return nullptr;
    // The faction serves as the seat index here, because Setup gives seat i the faction i.
    return new CLoggedPlayer(m_owner, session, game, m_owner.WeightsFileOf(static_cast<size_t>(session->faction)));
  }

private:
  class CLoggedPlayer : public CLocalAIPlayer {
  public:
    CLoggedPlayer(CHeadlessGame& owner, CSessionPlayer* session, CGame* game, const std::string& weights)
        : CLocalAIPlayer(session, game, weights), m_owner(owner) {}
    void Update() override {
      // Raised for the length of the update only, so that OnDecisionApplied can tell this player's
      // own submissions from decisions the game makes at other times.
      m_owner.m_seatActing = true;
      CLocalAIPlayer::Update();
      m_owner.m_seatActing = false;
    }

  private:
    CHeadlessGame& m_owner;
  };

  CHeadlessGame& m_owner;
};

// The factory and its players keep a reference to this object, and Setup registers it as the
// game's observer, so it must stay at one address for its whole life.
CHeadlessGame::CHeadlessGame() : m_factory(std::make_unique<CFactory>(*this)) {}

CHeadlessGame::~CHeadlessGame() {
  // The order matters: a think still running may be using a player, so it is waited for first. The
  // drivers and computer seats hold references into the game and go before it; the session seats
  // and the factory, which the game was given, outlive it as members.
  CLocalAIPlayer::WaitForThinkThread();
  m_drivers.clear();
  m_computers.clear();
  m_game.reset();
}

// Seats past the end of the letters are not computer seats, so with "c" and three players only
// seat 0 is.
bool CHeadlessGame::IsComputerSeat(size_t seat) const {
  return seat < m_options.seats.size() && m_options.seats[seat] == 'c';
}

// Call it once for an object, since the seats and drivers are appended to their lists. The checks
// run from cheap to costly, and a failure leaves the object partly set up and not fit to play.
bool CHeadlessGame::Setup(const CHeadlessOptions& options, std::string* error) {
  // Stored before the checks, because IsComputerSeat, WeightsFileOf and CheckWeightsFiles read
  // m_options.
  m_options = options;
  if (options.seats.find_first_not_of("ruc") != std::string::npos || options.seats.size() > static_cast<size_t>(options.players)) {
    if (error) *error = "the seats \"" + options.seats + "\" are not one letter r, u or c for each of at most " + std::to_string(options.players) + " players";
    return false;
  }
  CMapList maps;
  CGameDataError loadError;
  if (maps.Load(DataPath(options.dataRoot, "Board\\maps.txt").c_str(), &loadError) != 0 || maps.GetNumMaps() == 0) {
    if (error) *error = loadError.Describe();
    return false;
  }
  if (options.mapIndex < 1 || options.mapIndex > maps.GetNumMaps()) {
    if (error) *error = "there is no map " + std::to_string(options.mapIndex) + "; the list has " + std::to_string(maps.GetNumMaps());
    return false;
  }
  const CMapEntry& map = *maps.GetMapEntry(options.mapIndex);
  m_mapName = map.nameId;
  if (m_factions.Load(DataPath(options.dataRoot, "Factions\\factions.txt").c_str(), &loadError) != 0) {
    if (error) *error = loadError.Describe();
    return false;
  }
  // In a replay no computer player is created, so its weights are not needed and the log can be
  // replayed without them.
  if (!m_replaying && !CheckWeightsFiles(error)) return false;
  // The map's own limits are narrowed to 2 to 6 players: a map for 1 to 8 would still take no
  // fewer than 2 and no more than 6.
  if (options.players < std::max(2, map.minPlayers) || options.players > std::min(6, map.maxPlayers)) {
    if (error) *error = "the map takes " + std::to_string(map.minPlayers) + " to " + std::to_string(map.maxPlayers) + " players";
    return false;
  }
  m_session.gameType = options.gameType;
  m_session.setupType = options.setupType;
  m_session.gameLength = options.gameLength;
  m_session.mapIndex = options.mapIndex;
  m_application.SetPacingScale(options.pacing);
  // Seeded before the game is loaded and set up, so that the same seed gives the same draws from
  // the start. An added draw from this generator would shift the later ones, and existing logs
  // would no longer replay.
  xk_Random_SetSeed(options.seed);

  CGameServices services;
  services.application = &m_application;
  services.boardView = &m_boardView;
  m_game = std::make_unique<CGameRevised>(services, &m_session);
  CGameLoadSettings settings;
  settings.mapFile = DataPath(options.dataRoot, map.mapFile);
  settings.continentFile = DataPath(options.dataRoot, map.continentFile);
  settings.cardFile = DataPath(options.dataRoot, options.gameType == GAMETYPE_CLASSIC ? "Cards\\classic_cards.txt" : "Cards\\reinvented_cards.txt");
  std::copy(map.startingTroops.begin(), map.startingTroops.end(), settings.ruleValues);
  settings.objectivesFile = DataPath(options.dataRoot, "Board\\All_objectives.txt");
  settings.objectiveSetFile = DataPath(options.dataRoot, map.objectiveSetFile);
  if (const int code = m_game->Load(settings)) {
    if (error) *error = DescribeLoadFailure(settings, code);
    return false;
  }
  for (int i = 0; i < options.players; ++i) {
    auto seat = std::make_unique<CSessionPlayer>();
    seat->type = IsComputerSeat(static_cast<size_t>(i)) ? PLAYERTYPE_LOCAL_AI : PLAYERTYPE_LOCAL_HUMAN;
    // Faction, controller and player index all follow the seat number; the factory and
    // DescribeNames depend on the faction being i.
    seat->faction = i;
    seat->name = "Seat " + std::to_string(i + 1);
    seat->controller = i;
    // The game receives a plain pointer; m_seats keeps the seat alive, and moving the unique_ptr
    // into the list does not move the seat itself.
    m_game->AddSessionPlayer(seat.get(), m_factory.get());
    m_seats.push_back(std::move(seat));
  }
  m_game->SetHotSeat(true);
  if (options.restore) {
    if (!options.restore(*m_game, error)) return false;
  } else if (const int code = m_game->SetUpNewGame(map.randomCities)) {
    if (error) *error = "cannot set up the board (error " + std::to_string(code) + ")";
    return false;
  }
  // The casts rely on the types chosen above: a computer seat was built by the factory as a
  // CLoggedPlayer, the others are local humans. A replay makes no drivers, and its computer seats
  // would not fit the cast.
  for (size_t i = 0; i < m_seats.size() && !m_replaying; ++i) {
    if (IsComputerSeat(i))
      m_computers.emplace_back(*m_game, static_cast<CLocalAIPlayer&>(*m_seats[i]->inGamePlayer));
    else
      m_drivers.emplace_back(*m_game, static_cast<CLocalHumanPlayer&>(*m_seats[i]->inGamePlayer), options.seed * 7919u + static_cast<uint32_t>(i),
                             i < options.seats.size() && options.seats[i] == 'u' ? CRandomSeat::Style::Uniform : CRandomSeat::Style::Biased);
  }
  // Registered after the restore or the board set-up, so decisions applied there are not reported,
  // but before StartGame, so those of the start are.
  m_game->SetDecisionObserver(this);
  // The headless HUD shows no opening animations: when a start HUD was shown, the set-up
  // begins at once, as the HUD's report that the animations finished would begin it.
  if (!options.restore && m_game->StartGame(nullptr, false, false)) m_game->BeginSetup(false);
  return true;
}

void CHeadlessGame::OnDecisionApplied(const CGame_Decision& decision, int depth) {
  if (const CInGamePlayer* issuer = decision.GetIssuingPlayer()) {
    m_visited.insert(issuer->GetTurnState());
    // A flood decision counts as an event only when its flag is set. The seat is told before the
    // logging test below, so it learns of the event whether or not the decision is logged.
    const bool event = decision.GetKind() == DECISION_PLACE_AIRFIELD || (decision.GetKind() == DECISION_FLOOD_CONTINENT && decision.GetFlag());
    for (CComputerSeat& computer : m_computers)
      if (event && &computer.GetPlayer() == issuer) computer.OnEventStarted();
  }
  // Play raises m_seatActing around the seats' Act calls, and a logged computer player around its
  // update. Decisions applied outside these, or at a depth other than 0, stay out of the log.
  if (!m_seatActing || depth != 0) return;
  CLoggedDecision logged;
  logged.issuer = decision.GetIssuingPlayer() ? decision.GetIssuingPlayer()->GetIndex() : -1;
  logged.kind = decision.GetKind();
  uint8_t payload[DECISION_MAX_PAYLOAD];
  const size_t size = decision.Write(payload, sizeof payload);
  CByteReader reader(payload, size);
  // The payload is read back as 32-bit fields, so 12 bytes become three numbers. Replay writes the
  // fields with I32 again and so restores the same bytes.
  for (size_t i = 0; i < size / 4; ++i) logged.payload.push_back(reader.I32());
  m_log.push_back(std::move(logged));
}

void CHeadlessGame::Frame() {
  // The main loop yields while a computer player thinks (at pacing 0 it simply waits).
  CLocalAIPlayer::WaitForThinkThread();
  m_application.AdvanceClock(kFrameSeconds);
  m_game->Update(kFrameSeconds);
  // Handled after the update, so a request to leave made during this frame ends the game in the
  // same frame. It is then cleared, or the next frame would end the game again.
  if (const int reason = m_application.GetLeaveReason()) {
    m_game->EndGame(reason);
    m_application.ClearLeaveReason();
  }
  ++m_frames;
}

bool CHeadlessGame::Play() {
  // m_frames is not reset, so the limit covers the whole game, and a further call with a raised
  // limit goes on where the last one stopped.
  while (!m_game->IsFinished() && m_frames < m_options.maxFrames) {
    CLocalAIPlayer::WaitForThinkThread();
    if (CInGamePlayer* current = m_game->GetCurrentPlayer()) {
      m_visited.insert(current->GetTurnState());
      bool acted = false;
      // At most one seat acts before a frame: the first driver that acts ends the loop, and the
      // computer seats are asked only if none did.
      for (CRandomSeat& driver : m_drivers) {
        m_seatActing = true;
        acted = driver.Act();
        m_seatActing = false;
        if (acted) break;
      }
      m_seatActing = true;
      for (CComputerSeat& computer : m_computers)
        if (!acted) acted = computer.Act();
      // Lowered before Frame, so that what the game decides in its own update is not logged as a
      // seat's decision.
      m_seatActing = false;
    }
    Frame();
  }
  return m_game->IsFinished();
}

bool CHeadlessGame::Replay(const std::vector<CLoggedDecision>& log, std::string* error) {
  // The reference must be to an element of log itself: for a decision not read from a file, its
  // number comes from its place there, so the third is "decision 3".
  auto refuse = [&](const CLoggedDecision& logged, const std::string& reason) {
    if (error) *error = (logged.line > 0 ? "line " + std::to_string(logged.line) : "decision " + std::to_string(&logged - log.data() + 1)) + ": " + reason;
    return false;
  };
  size_t next = 0;
  while (!m_game->IsFinished() && m_frames < m_options.maxFrames) {
    CInGamePlayer* current = m_game->GetCurrentPlayer();
    const int state = current ? current->GetTurnState() : TURNSTATE_NONE;
    // While there is no current player or a turn is finishing, nothing is submitted and the frame
    // alone moves the game on.
    if (next < log.size() && state != TURNSTATE_NONE && state != TURNSTATE_FINISHING_TURN) {
      const CLoggedDecision& logged = log[next++];
      CInGamePlayer* issuer = m_game->GetPlayerByIndex(logged.issuer);
      if (issuer == nullptr)
        return refuse(logged, "player " + std::to_string(logged.issuer + 1) + " is not in this game of " + std::to_string(m_options.players));
      CGame_Decision* decision = CGame_Decision::Create(logged.kind, issuer, &m_game->GetBoard());
      if (decision == nullptr) return refuse(logged, "there is no decision of kind " + std::to_string(logged.kind));
      uint8_t payload[DECISION_MAX_PAYLOAD];
      CByteWriter writer(payload, sizeof payload);
      for (int32_t field : logged.payload) writer.I32(field);
      // More fields than DECISION_MAX_PAYLOAD holds make the writer fail, and Read judges whether
      // the bytes suit the kind. Up to SetPendingDecision, each refusal has to release the
      // decision.
      if (!writer.Ok() || !decision->Read(payload, writer.Written(), m_game.get())) {
        decision->Release();
        return refuse(logged, "the payload does not fit a decision of kind " + std::to_string(logged.kind));
      }
      // Asked before the submission, so a log that no longer matches the game stops at the first
      // refused decision and names it, rather than drifting on.
      const int verdict = m_game->ValidateDecision(decision);
      if (verdict != RESULT_OK && verdict != RESULT_NOT_VALIDATED) {
        decision->Release();
        return refuse(logged, "the game refuses this decision (result " + std::to_string(verdict) + ")");
      }
      issuer->SetPendingDecision(decision);
      // With the log used up, only a finishing turn gets more frames, since the last decision may
      // need them to end the game.
      issuer->SubmitPendingDecision();
    } else if (next >= log.size() && state != TURNSTATE_FINISHING_TURN) {
      break;
    }
    Frame();
  }
  m_replayed = next;
  // The loop breaks off only when the log is used up, so a decision left here means the game
  // finished or the frame limit was reached.
  if (next < log.size()) return refuse(log[next], "the game " + std::string(m_game->IsFinished() ? "ended" : "stopped at the frame limit") + " before this decision");
  if (!m_game->IsFinished()) {
    if (error) *error = "the log ran out while the game went on (after " + std::to_string(log.size()) + " decisions)";
    return false;
  }
  return true;
}

std::string CHeadlessGame::DescribeBoard() const {
  std::ostringstream out;
  for (const CContinent& continent : m_game->GetBoard().GetContinents())
    for (const CCountry& country : continent.GetCountries()) out << country.GetOwner() + 1 << ':' << country.GetTroops() << ' ';
  return out.str();
}

std::string CHeadlessGame::DescribeResult() const {
  std::ostringstream out;
  if (const CInGamePlayer* winner = m_game->GetWinner())
    out << "winner P" << winner->GetIndex() + 1 << " (" << winner->GetName() << ")";
  else
    out << "no winner";
  // A replay never raises m_seatActing, so m_log stays empty and the count comes from m_replayed.
  out << " after " << m_game->GetRoundNumber() << " rounds, end type " << m_game->GetEndType() << ", "
      << (m_replaying ? m_replayed : m_log.size()) << " seat decisions";
  return out.str();
}

std::string CHeadlessGame::DescribeNames() const {
  std::ostringstream out;
  out << "# map " << m_options.mapIndex << " " << m_mapName << ", game type " << GetGameTypeShortName(m_options.gameType) << ", setup "
      << m_options.setupType << ", length " << m_options.gameLength << "\n";
  for (const CInGamePlayer* player : m_game->GetPlayers()) {
    const int seat = player->GetIndex();
    // The seat index works as the faction id because Setup gave seat i the faction i; an id not in
    // the list prints "?".
    const CFaction* faction = m_factions.FindById(seat);
    out << "# P" << seat + 1 << " " << player->GetName() << ": " << (IsComputerSeat(static_cast<size_t>(seat)) ? "computer" : "scripted")
        << ", faction " << (faction ? faction->GetName() : std::string("?")) << ", " << m_game->GetBoard().CountPlayerCountries(seat)
        << " countries\n";
  }
  for (const CContinent& continent : m_game->GetBoard().GetContinents())
    for (const CCountry& country : continent.GetCountries())
      out << "# " << continent.GetNameId() << " " << country.GetNameId() << ": " << (country.GetOwner() >= 0 ? "P" + std::to_string(country.GetOwner() + 1) : std::string("nobody")) << ", " << country.GetTroops()
          << " troops\n";
  return out.str();
}
