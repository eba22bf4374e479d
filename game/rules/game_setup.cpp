// Loading and setting up a new game: the map, the objectives, random cities, the distribution
// of the countries, the starting cards and the first player.

#include <algorithm>

#include "engine/foundation/random/random.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/rules.h"

namespace {
constexpr int kRandomCities = 15;
}  // namespace

CGameRevised::CGameRevised(const CGameServices& services, CGameSession* session) : CGameClassic(services, session) {
  m_rulesVariant = 2;
  m_rules = std::make_unique<CGame_RulesRevised>(*this);
}

// A placement sound still playing would clear its handle after the game has gone.
CGameRevised::~CGameRevised() {
  for (GameSoundHandle& handle : m_placementSounds) m_services.sound->StopAndRelease(&handle);
}

int CGameRevised::Load(const CGameLoadSettings& settings, CGameDataError* error) {
  Reset();
  m_scenarioFile = settings.scenarioFile;
  m_computerLevel = settings.computerLevel;
  if (const int code = m_board.LoadMap(settings.mapFile.c_str(), settings.continentFile.c_str(), error)) return code;
  // The maps are shared by every game type; their features are rules of the other two.
  if (IsClassic()) m_board.ClearMapFeatures();
  if (const int code = m_deck.Load(settings.cardFile.c_str(), error)) return code;
  m_rules = std::make_unique<CGame_RulesRevised>(*this);
  for (int i = 0; i < 6; ++i) m_rules->SetValue(i, settings.ruleValues[i]);
  if (!IsClassic()) {
    m_rewards.Init();
    // A bad entry is skipped (and logged) by the loaders; a game whose objectives cannot load
    // at all would play on without them, and a Command Room game could not be won: refuse it.
    CObjectiveList files;
    if (const int code = files.LoadAllObjectives(settings.objectivesFile.c_str(), error)) return code;
    if (const int code = files.LoadObjectiveSet(settings.objectiveSetFile.c_str(), m_session->gameLength, error)) return code;
    m_objectives.Fill(files);
  }
  return 0;
}

int CGameRevised::PrepareBoard(bool randomCities) {
  if (PlaysScenario()) {
    std::vector<int> indices;
    for (const CInGamePlayer* player : m_players) indices.push_back(player->GetIndex());
    return m_board.LoadScenario(m_scenarioFile.c_str(), indices);
  }
  if (!IsClassic() && randomCities) return PlaceRandomCities();
  return 0;
}

void CGameRevised::GiveStartingTroops() {
  if (PlaysScenario() && m_board.CountEmptyCountries() == 0) {
    for (CInGamePlayer* player : m_players) {
      player->SetPopulated(true);
      player->SetCapitalPlaced(true);
    }
    return;
  }
  if (PlaysScenario()) m_session->setupType = 0;
  const int players = static_cast<int>(m_players.size());
  for (CInGamePlayer* player : m_players) player->AddReinforcements(m_rules->GetValue(players));
}

int CGameRevised::SetUpNewGame(bool randomCities) {
  if (!m_rules) m_rules = std::make_unique<CGame_RulesRevised>(*this);
  const int players = static_cast<int>(m_players.size());
  if (m_networkGame) {
    std::stable_sort(m_players.begin(), m_players.end(),
                     [](const CInGamePlayer* a, const CInGamePlayer* b) { return a->GetNetworkId() > b->GetNetworkId(); });
    App().RestoreRandomSeed();
    m_firstPlayer = m_players[xk_Random_Int(0, players - 1)];
    App().SaveRandomSeed();
  }
  // A mission's objectives are dealt once its opening position stands, from those that
  // position does not already meet; any other game deals them on the empty board.
  if (!PlaysScenario()) DealObjectives();
  if (const int error = PrepareBoard(randomCities)) return error;
  if (PlaysScenario()) DealObjectives();
  GiveStartingTroops();

  App().RestoreRandomSeed();
  if (m_session->setupType == 0) {
    DistributeBoard();
  } else if (IsClassic()) {
    DistributeCountries();
  }
  App().SaveRandomSeed();
  return 0;
}

void CGameRevised::DealObjectives() {
  const int players = static_cast<int>(m_players.size());
  const auto metAlready = [this](const CGame_Objective& objective) {
    return std::any_of(m_players.begin(), m_players.end(), [&](const CInGamePlayer* p) { return objective.Test(*p, m_board); });
  };
  App().RestoreRandomSeed();
  m_objectives.SelectActiveObjectives(players, metAlready);
  m_objectives.AssignRewards(m_rewards);
  App().SaveRandomSeed();
}

int CGameRevised::PlaceRandomCities() {
  // Redrawing until a country is found could never end on a map with too few countries left
  // to make cities of: refuse the set-up instead.
  const int free = m_board.CountCountries() - m_board.CountCities();
  if (m_board.GetNumContinents() == 0 || free < kRandomCities) return RESULT_PLACEMENT_NOT_ALLOWED;
  App().RestoreRandomSeed();
  for (int i = 0; i < kRandomCities; ++i) {
    for (;;) {
      CContinent& continent = m_board.GetContinent(xk_Random_Int(0, m_board.GetNumContinents() - 1));
      if (continent.GetNumCountries() == 0) continue;
      CCountry& country = continent.GetCountry(xk_Random_Int(0, continent.GetNumCountries() - 1));
      if (country.IsCity()) continue;
      country.SetCity(true);
      break;
    }
  }
  App().SaveRandomSeed();
  return 0;
}

bool CGameRevised::IsSpecialCountry(const CCountry& country) const {
  if (country.HasFirstDam() || country.HasSecondDam() || country.HasTemple() || country.HasBarracks() ||
      country.HasMineralMine() || country.HasOreMine() || country.HasCrypt() || country.IsCity())
    return true;
  for (int i = 0; i < m_objectives.GetActiveCount(); ++i) {
    const CGame_Objective& o = m_objectives.GetActive(i);
    if (o.GetKind() == OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT && o.GetParameter() == country.GetContinentIndex()) return true;
  }
  return false;
}

bool CGameRevised::WouldUnbalanceDistribution(const CCountryRef& ref, CInGamePlayer* player) {
  CCountry& country = m_board.GetCountryByRef(ref);
  const int p = player->GetIndex();
  country.AddTroops(1, p);
  bool unbalanced = !player->HasPlacedCapital() && (country.IsFloodPlain() || country.IsLavaPlain());
  for (int i = 0; !unbalanced && i < m_objectives.GetActiveCount(); ++i) unbalanced = m_objectives.GetActive(i).Test(*player, m_board);
  int dams = 0, temples = 0, barracks = 0, minerals = 0, ores = 0, crypts = 0;
  for (const CContinent& continent : m_board.GetContinents()) {
    if (unbalanced) break;
    for (const CCountry& c : continent.GetCountries()) {
      if (c.GetOwner() != p) continue;
      dams += c.HasFirstDam() || c.HasSecondDam();
      temples += c.HasTemple();
      barracks += c.HasBarracks();
      minerals += c.HasMineralMine();
      ores += c.HasOreMine();
      crypts += c.HasCrypt();
    }
    unbalanced = dams > 1 || temples > 2 || barracks > 2 || minerals > 3 || ores > 3 || crypts > 2;
  }
  country.RemoveTroops(1);
  return unbalanced;
}

int CGameRevised::NextSeat(size_t from) const {
  const size_t n = m_players.size();
  size_t seat = (from + 1) % n;
  for (size_t tries = 0; tries < n && m_players[seat]->GetReinforcements() == 0; ++tries) seat = (seat + 1) % n;
  return static_cast<int>(seat);
}

void CGameRevised::DistributeCountries() {
  if (m_players.empty()) return;
  std::vector<CCountryRef> special;
  std::vector<CCountryRef> plain;
  for (const CContinent& continent : m_board.GetContinents())
    for (const CCountry& country : continent.GetCountries())
      if (country.GetTroops() == 0) (IsSpecialCountry(country) ? special : plain).push_back(country.GetRef());

  size_t seat = 0;
  auto give = [&](std::vector<CCountryRef>& list, size_t at) {
    CInGamePlayer* player = m_players[seat];
    m_board.GetCountryByRef(list[at]).AddTroops(1, player->GetIndex());
    player->SpendReinforcements(1);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  };
  while (!special.empty() || !plain.empty()) {
    if (!special.empty()) {
      const int last = static_cast<int>(special.size()) - 1;
      size_t at = static_cast<size_t>(xk_Random_Int(0, last));
      for (int redraws = 0; redraws < last && WouldUnbalanceDistribution(special[at], m_players[seat]); ++redraws)
        at = static_cast<size_t>(xk_Random_Int(0, last));
      give(special, at);
    } else {
      give(plain, static_cast<size_t>(xk_Random_Int(0, static_cast<int>(plain.size()) - 1)));
    }
    seat = static_cast<size_t>(NextSeat(seat));
  }
}

void CGameRevised::DistributeBoard() {
  DistributeCountries();
  size_t seat = 0;
  for (size_t guard = 0; guard < m_players.size(); ++guard) {
    CInGamePlayer* player = m_players[seat];
    const int p = player->GetIndex();
    while (player->GetReinforcements() > 0) {
      std::vector<CCountry*> owned;
      for (int c = 0; c < m_board.GetNumContinents(); ++c)
        for (CCountry& country : m_board.GetContinent(c).GetCountries())
          if (country.GetOwner() == p) owned.push_back(&country);
      if (owned.empty()) break;
      const CCountryRef capital = m_board.FindPlayerCapital(p);
      CCountry* pick = owned[xk_Random_Int(0, static_cast<int>(owned.size()) - 1)];
      for (CCountry* c : owned) {
        if (c->GetTroops() == 1) {
          pick = c;
          break;
        }
      }
      const bool twoLeft = player->GetReinforcements() > 1;
      const int add = twoLeft && (pick->IsCity() || (capital.IsValid() && capital.continent == pick->GetContinentIndex())) ? 2 : 1;
      pick->AddTroops(add, p);
      player->SpendReinforcements(add);
    }
    player->SetPopulated(true);
    seat = (seat + 1) % m_players.size();
  }
}

// A full, shuffled pile from the shared seed (every machine of a network game builds the same
// one), then the starting cards of the players from the third in turn order on.
void CGameRevised::DealStartingCards() {
  App().RestoreRandomSeed();
  m_deck.Refill();
  m_deck.Shuffle();
  if (!IsClassic()) {
    const size_t n = m_players.size();
    const size_t first = static_cast<size_t>(std::find(m_players.begin(), m_players.end(), m_firstPlayer) - m_players.begin());
    for (size_t position = 0; position < n; ++position) {
      const int cards = position == 2 || position == 3 ? 1 : position == 4 ? 2 : 0;
      DealCards(m_players[(first + position) % n], cards);
    }
  }
  App().SaveRandomSeed();
}

bool CGameRevised::StartGame(CInGamePlayer* firstPlayer, bool resuming, bool restoring) {
  const bool shownHud = CGame::StartGame(firstPlayer, resuming, restoring);
  if (restoring) {
    m_deck.Shuffle();
  } else {
    DealStartingCards();
  }
  m_resuming = resuming;
  // With a start HUD the set-up begins when the HUD reports the opening animations finished
  // (or, online, when the first decision arrives).
  if (!shownHud) BeginSetup(restoring);
  return shownHud;
}

void CGameRevised::BeginSetup(bool restoring) {
  m_gameState = (m_session->setupType == 1 || !IsClassic()) ? GAMESTATE_SETTING_UP_BOARD : GAMESTATE_PLAYING;
  BeginTurn(restoring);
  RefreshMenus();
}
