/*
 * Starts the display, lays out its two viewports, keeps the fonts and textures, and holds the
 * board and its blip overlay from creation to release. Init builds the scene roots and the camera,
 * starts the display and then makes the viewports. ApplyDisplaySettings repeats only the display
 * start and the layout, so the viewports made by Init must already exist. In play, Update steps
 * the board and DrawBoard draws it; both accept a missing board or game.
 */
#include "game/board/gfx.h"

#include "game/settings/game_config_file.h"
#include "game/state/application.h"
#include "game/board/blip_overlay.h"
#include "game/board/gfx_board_pc.h"
#include "game/rules/faction_list.h"
#include "game/rules/game.h"

#include "engine/foundation/log/log.h"
#include "engine/images/image.h"
#include "engine/input/input.h"
#include "engine/maths/matrix.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/draw2d/shapes.h"
#include "engine/render/render_device.h"
#include "engine/render/text/font.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/scene/world.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr float kCameraFieldOfView = 40.601f;
constexpr uint32_t kViewportFlags = 11;
constexpr uint32_t kBlack = 0xFF000000;

struct FontFile {
  const char* name;
  const char* path;
};
constexpr FontFile kSmallFont = {"font_8", "\\Textures\\Font\\font_8"};
constexpr FontFile kTitleFont = {"32pt TITLE", "\\Textures\\Font\\32pt TITLE"};
constexpr FontFile kMainFont = {"main_24", "\\Textures\\Font\\24pt MAIN"};
constexpr FontFile kDescFont = {"desc_24", "\\Textures\\Font\\24pt Descriptive"};

// Returns null when the load fails, which leaves the member empty, so the next LoadFonts call
// tries that font again.
XK::Font* LoadFont(const FontFile& file)
{
  XK::Font* font = XK::xk_Font_Load(file.path, -1);
  if (font)
    XK::xk_Font_SetName(file.name, font);
  return font;
}

} // namespace

CGFX_Base::~CGFX_Base()
{
  for (XK::Font* font : {m_smallFont, m_titleFont, m_descFont, m_mainFont})
    if (font)
      XK::xk_Font_Release(font);
}

// An unknown kind falls back to the small font. The result is null while the chosen font is not
// loaded.
XK::Font* CGFX_Base::GetFont(uint8_t kind) const
{
  switch (kind) {
  case kFontTitle:
    return m_titleFont;
  case kFontMain:
    return m_mainFont;
  case kFontDescriptive:
    return m_descFont;
  default:
    return m_smallFont;
  }
}

// An id of -1 means no faction and skips the search. That and an id not found both give null, so
// callers must check the result.
const CFactionColour* CGFX_Base::GetFactionColour(int factionId) const
{
  const CFaction* faction = factionId == -1 ? nullptr : m_application->GetFactions().FindById(factionId);
  return faction ? &faction->GetFirstColour() : nullptr;
}

const CFactionColour* CGFX_Base::GetFactionSecondColour(int factionId) const
{
  const CFaction* faction = factionId == -1 ? nullptr : m_application->GetFactions().FindById(factionId);
  return faction ? &faction->GetSecondColour() : nullptr;
}

CGFX::CGFX(IApplication* application, CGameConfigFile* config) : CGFX_Base(application), m_config(config) {}

CGFX::~CGFX()
{
  // The board goes before the base destructor releases the fonts, one of which DrawBoard lends to
  // it.
  ReleaseBoard();
}

uint32_t CGFX::DisplayFlags(bool fullScreen)
{
  return fullScreen ? 0x448Fu : 0x0Bu;
}

// The switches outrank the stored setting, and the window switch outranks the full-screen one:
// with both true the result is a window.
bool CGFX::ChooseFullScreen(bool windowSwitch, bool fullScreenSwitch, bool settingsWindowed)
{
  if (windowSwitch)
    return false;
  return fullScreenSwitch || !settingsWindowed;
}

int CGFX::Init(const char* commandLine)
{
  m_textures.reserve(50);
  XK::xk_Draw2D_SetRotation(0.0f);
  XK::xkM34 camera;
  XK::xk_M34_SetRotationX(&camera, 90.0f);
  camera.t = {0.0f, 10.0f, 0.0f};
  m_sceneRoot = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "SceneRootLump");
  m_backingRoot = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "RootLumpBacking");
  m_camera = XK::Lump_CreateCamera(&camera, kCameraFieldOfView);
  XK::World* world = XK::xk_World_Find("DefaultWorld");
  if (!world)
    world = XK::xk_World_Create("DefaultWorld");
  XK::xk_World_AddCameras(world, m_camera);

  const std::string line = commandLine ? commandLine : "";
  // This is a plain substring search, so "-windowed" counts as "-window" too. When both switches
  // are present, only the window switch is kept.
  m_windowSwitch = line.find("-window") != std::string::npos;
  m_fullScreenSwitch = !m_windowSwitch && line.find("-fullscreen") != std::string::npos;
  if (m_windowSwitch || m_fullScreenSwitch)
    m_config->SetWindowed(m_windowSwitch);
  // The display must start before the viewports are made, because they take their size from its
  // render size.
  const int code = StartDisplay();

  const XK::xkDisplay& display = XK::xk_Display();
  m_backingViewport = XK::xk_Viewport_Create(m_camera, 0, m_backingRoot, 0, 0, display.renderWidth, display.renderHeight, 0,
                                             true, nullptr);
  m_backingViewport->clearColour = kBlack;
  XK::xk_Viewport_SetFlags(m_backingViewport, kViewportFlags);
  m_mainViewport = XK::xk_Viewport_Create(m_camera, 1, m_sceneRoot, 0, 0, display.renderWidth, display.renderHeight, 0,
                                          true, nullptr);
  // Needs both viewports, as it sets the rectangle of each, so it can't move above the second
  // creation.
  LayOutViewports();
  m_mainViewport->clearColour = kBlack;
  XK::xk_Viewport_SetFlags(m_mainViewport, kViewportFlags);
  XK::xk_Viewport_SetAmbientColour(m_mainViewport, 0xFF404040);
  MakeViewportCurrent();
  XK::xk_Draw2D_SetTarget(1);
  return code;
}

int CGFX::StartDisplay()
{
  // The command-line switches are remembered and win at each later start too: after "-window",
  // applying a full-screen setting still opens a window.
  const bool fullScreen = ChooseFullScreen(m_windowSwitch, m_fullScreenSwitch, m_config->IsWindowed());
  m_config->SetWindowed(!fullScreen);
  m_config->ChooseDisplayMode();
  // The choice may fall back to a window on a display without a listed full-screen size.
  const uint32_t flags = DisplayFlags(!m_config->IsWindowed());
  // Size and mode are read back from the config only after ChooseDisplayMode, since that call may
  // change them.
  const int width = m_config->GetWidth();
  const int height = m_config->GetHeight();
  const int code = XK::xk_Display_Initialise(0, width, height, width, height, 0.0f, flags, m_config->GetRefresh(), nullptr);
  // The adapter is asked for its description only once the display has started without an error;
  // otherwise the quality settings are not touched here.
  if (XK::IGpuSystem* system = XK::xk_Render_System(); code == 0 && system) {
    XK::GpuAdapterIdentifier adapter{};
    system->GetAdapterIdentifier(0, &adapter);
    m_config->ChooseQualityForRenderer(adapter.description);
  }
  return code;
}

void CGFX::LayOutViewports()
{
  const XK::xkDisplay& display = XK::xk_Display();
  const int width = display.renderWidth;
  const int height = display.renderHeight;
  // The main viewport fills the window: the menus and the HUD lay themselves out in it, keeping
  // to its edges, and read the pointer against it.
  m_viewportHeight = float(height);
  // With the viewport as high as the window this is 0, and DrawLetterbox returns at once. A
  // 600-high viewport in a 720-high window would give bars of 60.
  m_barHeight = float(int((float(height) - m_viewportHeight) / 2.0f));
  XK::xk_Viewport_SetRect(m_mainViewport, 0, 0, width, height);
  XK::xk_Viewport_UpdateAspect(m_mainViewport);
  // Only shapes narrower than 1.2 to 1 are adjusted: 1024 by 1024 has its aspect multiplied by
  // 1.2, while 1280 by 1024, at 1.25, keeps its own. Testing the height first keeps a zero out of
  // the division.
  if (height > 0 && float(width) / float(height) < 1.2f)
    m_mainViewport->aspect *= 1.2f;
  XK::xk_Viewport_SetRect(m_backingViewport, 0, 0, width, height);
  // The pointer's position is read against the back buffer's size: a display started at
  // another size than the engine's first one must tell the input, or the pointer lands
  // elsewhere than the cursor.
  XK::xk_Input_SetBackBufferSize(width, height);
  m_centreX = width / 2;
  m_centreY = int(m_viewportHeight) / 2;
}

// A failed start returns its code and skips the layout, so the viewports keep their earlier
// rectangles. Success returns 0.
int CGFX::ApplyDisplaySettings()
{
  if (const int code = StartDisplay(); code != 0)
    return code;
  LayOutViewports();
  return 0;
}

void CGFX::LoadFonts()
{
  // The assignment inside the condition means the scale is read only when this call has just
  // loaded the font; repeated calls leave loaded fonts alone.
  if (!m_smallFont && (m_smallFont = LoadFont(kSmallFont)))
    XK::xk_Font_GetScale(m_smallFont, &m_smallFontScaleX, &m_smallFontScaleY);
  if (!m_titleFont)
    m_titleFont = LoadFont(kTitleFont);
  if (!m_mainFont)
    m_mainFont = LoadFont(kMainFont);
  if (!m_descFont)
    m_descFont = LoadFont(kDescFont);
}

// Tries the name as given, then under the textures folder. The caller borrows the image: the
// reference belongs to the list, so the caller must not release it.
xkImage* CGFX::LoadTexture(const char* name)
{
  xkImage* image = xk_Image_LoadByName(name);
  if (!image)
    image = xk_Image_LoadByName((std::string("\\textures\\") + name).c_str());
  if (!image) {
    ReportMissingTexture(name);
    return nullptr;
  }
  // The list holds one reference: an image loaded again (every game's board asks for its HUD
  // images) gives the load's own back.
  if (std::find(m_textures.begin(), m_textures.end(), image) != m_textures.end())
    xk_Image_Release(image);
  else
    AddTexture(image, -1);
  return image;
}

void CGFX::ReportMissingTexture(const char* name)
{
  // The insert reports true only for a new name, so an image requested again and again is logged
  // once.
  if (name && m_missingTextures.insert(name).second)
    xk_Log_Printf("GFX: [%s] the image could not be loaded\n", name);
}

// A negative index appends; any other index names a slot and grows the list with nulls to reach
// it. With three images, index 5 makes the size 6 and leaves slots 3 and 4 null, so readers of the
// list must expect nulls. An image already listed keeps its place, whatever index is asked for.
void CGFX::AddTexture(xkImage* image, int index)
{
  if (std::find(m_textures.begin(), m_textures.end(), image) != m_textures.end())
    return;
  if (index < 0) {
    m_textures.push_back(image);
    return;
  }
  if (size_t(index) >= m_textures.size())
    m_textures.resize(size_t(index) + 1, nullptr);
  m_textures[size_t(index)] = image;
}

void CGFX::CreateBoard(CGame* game, const char* boardFile)
{
  // Resetting first destroys the old board before the new one is built; assignment alone would
  // have both alive at once. The overlay below is handled the same way.
  m_board.reset();
  m_board = std::make_unique<CGFX_Board_PC>(m_application);
  m_board->Init(this);
  m_board->LoadBoard(game, boardFile);
  m_blip.reset();
  m_blip = std::make_unique<CBlipOverlay>(m_application);
  m_blip->Initialise();
}

void CGFX::ReleaseBoard()
{
  m_board.reset();
  m_blip.reset();
}

int CGFX::DrawBoard(CGame* game)
{
  if (!m_board || !game)
    return 0;
  const int result = m_board->Draw(&game->GetBoard(), GetFont(kFontTitle));
  if (m_blip)
    m_blip->Attach();
  return result;
}

void CGFX::Update(CGame* game)
{
  // The overlay is updated even when there is no board or game to step.
  if (m_blip)
    m_blip->Update();
  if (!m_board || !game)
    return;
  m_board->Update();
  m_board->UpdateFrame(&game->GetBoard());
}

void CGFX::DrawLetterbox()
{
  if (m_barHeight == 0.0f || !m_backingViewport)
    return;
  // The bars are drawn through the backing viewport, which spans the whole window. The main
  // viewport must be made current again afterwards, or later 2D drawing would go to the backing
  // one.
  XK::xk_Draw2D_SetViewport(m_backingViewport);
  const int width = m_backingViewport->width;
  XK::xk_Draw2D_RectInt(0, 0, width, int(m_barHeight), kBlack, nullptr);
  XK::xk_Draw2D_RectInt(0, int(m_viewportHeight + m_barHeight), width, int(m_barHeight), kBlack, nullptr);
  MakeViewportCurrent();
}

void CGFX::MakeViewportCurrent()
{
  if (m_mainViewport)
    XK::xk_Draw2D_SetViewport(m_mainViewport);
}

void CGFX::SetBackgroundColour()
{
  // Replaces the black that Init gave the main viewport; the backing viewport stays black.
  if (m_mainViewport)
    m_mainViewport->clearColour = 0xFF3C0000;
}
