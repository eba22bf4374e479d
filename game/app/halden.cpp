#include "game/app/halden.h"

#include "game/app/app_platform.h"
#include "game/state/front_end.h"
#include "game/settings/game_config_file.h"
#include "game/sound/game_sound.h"
#include "game/app/halden_game_services.h"
#include "game/board/cursor.h"
#include "game/board/gfx.h"
#include "game/board/gfx_board_pc.h"
#include "game/input/input.h"
#include "game/players/local_ai_player.h"
#include "game/rules/country_ref.h"
#include "game/rules/game_data_error.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

#include "engine/foundation/core/asserts.h"
#include "engine/foundation/core/engine_state.h"
#include "engine/foundation/data/text_table.h"
#include "engine/foundation/log/log.h"
#include "engine/images/image.h"
#include "engine/input/input.h"
#include "engine/physics/rb2.h"
#include "engine/scene/particles/effect_list.h"
#include "engine/startup/startup.h"
#include "platform/os/os.h"

#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> s_personaChanged{false};
// How long the shut-down waits for the workers to stop. Each leaves at its next step, which
// takes a second or two at most; a worker still running after this one is stuck (waiting for
// ever on a display that went away).
constexpr uint32_t kWorkerStopMs = 5000;

} // namespace

const char* xk_Language_Code(int language)
{
  switch (language) {
  case 3:
    return "us";
  case 4:
    return "fr";
  case 5:
    return "de";
  case 6:
    return "es";
  case 7:
    return "it";
  default:
    return "en";
  }
}

CHalden::CHalden(IAppPlatform* platform, CHaldenHooks hooks) : CGameBase(platform), m_hooks(std::move(hooks))
{
  m_profiles.SetLanguageChosenHook([this](int32_t language) { ChangeLanguage(language); });
}

CHalden::~CHalden()
{
  JoinWorkers();
  EndGame();
  m_network.reset();
  if (m_sound) {
    m_sound->StopMusicThread();
    m_sound->ReleaseEffects();
    m_sound.reset();
  }
  // The achievements services go before the online services they talk to.
  for (int i = 0; i < m_profiles.GetProfileCount(); ++i)
    m_profiles.GetProfile(i)->achievements.Release();
  if (m_hooks.shutdownOnline)
    m_hooks.shutdownOnline();
}

int CHalden::ChooseLanguage(const char* commandLine, uint32_t setting, bool hasSetting)
{
  const char* line = commandLine ? commandLine : "";
  struct Switch {
    const char* text;
    int language;
  };
  // Tried in this order whatever their order on the line.
  static constexpr Switch kSwitches[] = {{"-french", 4}, {"-german", 5}, {"-spanish", 6}, {"-english", 3}};
  for (const Switch& s : kSwitches)
    if (std::strstr(line, s.text))
      return s.language;
  if (hasSetting) {
    switch (setting) {
    case 1:
      return 4;
    case 2:
      return 5;
    case 3:
      return 6;
    default:
      break;
    }
  }
  return 3;
}

const char* CHalden::FatalErrorTextId(int code)
{
  switch (code) {
  case 2:
    return "NO_HW_ACCELERATION";
  case 274:
    return "ERROR_SYSTEM_DOES_NOT_MEET_MINIMUM_SPEC";
  case 277:
    return "STEAM_REQUIRED";
  default:
    return "UNKNOWN_ERROR";
  }
}

void CHalden::EndGame()
{
  if (m_sound)
    m_sound->ReleaseAllOneShots();
  // A computer player's think thread reads the game: it finishes before the game goes.
  CLocalAIPlayer::WaitForThinkThread();
  m_game.reset();
  if (m_gfx)
    m_gfx->ReleaseBoard();
  m_cursor.reset();
  m_mayLeave[0] = m_mayLeave[1] = false;
  m_resumedSlot = -1;
}

bool CHalden::Shutdown()
{
  if (!StopWorkers(kWorkerStopMs))
    return false;
  // A game at its end screen has its result recorded but kept only once the player leaves the
  // screen; a loop ended there (a closed window, a stop signal, a lost display) keeps it now.
  if (GetAppState() == kAppGameOver)
    StoreGameRecord();
  EndGame();
  // The network game leaves its session (when the loop ended in one) while the menus and the
  // sound its leave may reach are still there.
  m_network.reset();
  m_mapList = CMapList();
  if (m_sound) {
    m_sound->StopMusicThread();
    m_sound->ReleaseEffects();
    m_sound.reset();
  }
  m_input.reset();
  // The front end outlives the graphics root: its scene and map leave the scene root first.
  if (m_frontEnd)
    m_frontEnd->RemoveFrontEndScene();
  m_gfx.reset();
  m_cursor.reset();
  if (m_windowIcon) {
    if (XK::IOs* os = XK::xk_Engine_Os())
      os->DestroyIcon(m_windowIcon);
    m_windowIcon = nullptr;
  }
  ReleaseLoadingImage();
  return true;
}

void CHalden::ShutdownEngine(XK::EngineSettings* settings)
{
  // The input layer lets go of the devices before the engine goes.
  XK::xk_Input_SetDevices(nullptr);
  XK::xk_Engine_Shutdown(settings);
}

void CHalden::ReleaseLoadingImage()
{
  XK_ASSERT(XK::IsMainThread());
  if (m_logo)
    xk_Image_Release(m_logo);
  m_logo = nullptr;
}

void CHalden::SetSound(std::unique_ptr<XK::CSound> sound)
{
  m_sound = std::move(sound);
}

void CHalden::SetInput(std::unique_ptr<XK::CInput> input)
{
  m_input = std::move(input);
}

void CHalden::LoadMapList(const char* file)
{
  CGameDataError error;
  if (m_mapList.Load(file, &error) != 0)
    ReportFatal(error.Describe());
}

CGame* CHalden::GetRevisedGame()
{
  return m_game && m_game->GetRulesVariant() == 2 ? m_game.get() : nullptr;
}

CGame* CHalden::GetClassicGame()
{
  return m_game && m_game->GetRulesVariant() == 1 ? m_game.get() : nullptr;
}

void CHalden::DrawGameBoard()
{
  if (!m_gfx)
    return;
  if (CGame* game = GetClassicGame())
    m_gfx->DrawBoard(game);
  if (CGame* game = GetRevisedGame())
    m_gfx->DrawBoard(game);
}

bool CHalden::IsSkippingAITurn()
{
  if (!m_game || m_game->IsNetworkGame() || !m_aiSkipping)
    return false;
  const CInGamePlayer* player = m_game->GetCurrentPlayer();
  return player && player->IsAI();
}

float CHalden::GetSpeedMultiplier()
{
  return IsSkippingAITurn() ? 0.2f : 1.0f;
}

bool CHalden::LoadFactions(const char* file)
{
  CGameDataError error;
  if (m_factions.Load(file, &error) != 0) {
    ReportFatal(error.Describe());
    return false;
  }
  return true;
}

bool CHalden::IsSaveSlotValid(int slot)
{
  return m_hooks.isSaveSlotValid ? m_hooks.isSaveSlotValid(*this, slot) : false;
}

bool CHalden::DeleteSaveSlot(int slot)
{
  const bool deleted = m_hooks.deleteSaveSlot && m_hooks.deleteSaveSlot(*this, slot);
  if (!deleted)
    xk_Log_Printf("SAVES: saved game %d could not be deleted\n", slot);
  return deleted;
}

void CHalden::OnOverlayToggled()
{
  s_overlayActive.store(!s_overlayActive.load());
}

void CHalden::OnPersonaChanged(uint64_t userId, uint32_t changeFlags, uint64_t localUserId)
{
  if ((changeFlags & 1) && userId == localUserId)
    s_personaChanged.store(true);
}

bool CHalden::TakePersonaChanged()
{
  return s_personaChanged.exchange(false);
}

void CHalden::FreezeWorld(bool freeze)
{
  // The dice's recorded rolls, the particle effects and the sound effects stand still while the
  // game is paused.
  xk_RB2_SetPaused(freeze);
  XK::xk_EffectList_SetPaused(freeze);
  if (m_sound)
    m_sound->PauseEffects(freeze);
}

bool CHalden::IsComputerThinking() { return CLocalAIPlayer::IsThinking(); }

void CHalden::ReturnBoardCameraHome()
{
  CGFX_Board_PC* board = m_gfx ? m_gfx->GetBoard() : nullptr;
  if (board)
    board->SetCameraState(kCameraStateHome);
}

bool CHalden::IsOnlineSessionAvailable() const
{
  return m_hooks.isOnlineSessionAvailable && m_hooks.isOnlineSessionAvailable();
}

void CHalden::PrepareProfiles()
{
  if (m_hooks.prepareProfiles)
    m_hooks.prepareProfiles(*this);
}

bool CHalden::IsSaveStorageCorrupt() const
{
  return (m_hooks.isSaveStorageCorrupt && m_hooks.isSaveStorageCorrupt(*this)) || !DamagedProfileFiles().empty();
}

std::vector<XK::CPlayerProfileManager::DamagedFile> CHalden::DamagedProfileFiles() const
{
  return m_hooks.damagedProfileFiles ? m_hooks.damagedProfileFiles(*this) : std::vector<XK::CPlayerProfileManager::DamagedFile>();
}

void CHalden::TellDamagedFiles()
{
  const std::vector<XK::CPlayerProfileManager::DamagedFile> profiles = DamagedProfileFiles();
  for (const XK::CPlayerProfileManager::DamagedFile& file : profiles)
    m_frontEnd->ShowMessageWithName(file.keptAside ? "PROFILE_DAMAGED" : "PROFILE_DAMAGED_NOT_KEPT", file.name.c_str());
  if (profiles.empty() || (m_hooks.isSaveStorageCorrupt && m_hooks.isSaveStorageCorrupt(*this)))
    m_frontEnd->ShowMessage("SAVE_GAME_CORRUPT");
}

void CHalden::AcknowledgeSaveStorageCorrupt()
{
  if (m_hooks.acknowledgeSaveStorageCorrupt)
    m_hooks.acknowledgeSaveStorageCorrupt(*this);
}

void CHalden::UpdateProfiles()
{
  if (m_hooks.updateProfiles)
    m_hooks.updateProfiles(*this);
}

bool CHalden::IsGameEndHeldBack()
{
  return m_game && !m_game->CanEndGameNow();
}
