#include "game/board/tests/gl/board_gl_stage.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/disk_path.h"
#include "engine/foundation/time/clock.h"
#include "engine/materials/material_lookup.h"
#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/render/display.h"
#include "engine/render/render_hooks.h"
#include "engine/render/text/text_hooks.h"
#include "engine/render/viewport.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/particles/particle_hooks.h"
#include "engine/scene/world.h"
#include "engine/startup/build_settings.h"
#include "engine/startup/engine_settings.h"
#include "engine/startup/frame.h"
#include "engine/startup/startup.h"
#include "game/board/board_projection.h"
#include "game/board/gfx_board_pc.h"
#include "platform/gpu/gpu.h"
#include "platform/os/null/null_os.h"

namespace BoardGl {

namespace {

constexpr float kFieldOfView = 40.601f;
// The opening sweep takes 1 / 0.3 s and the flight after it a few seconds more.
constexpr int kMaxOpeningSteps = 2000;

} // namespace

void Picture::At(int x, int y, float rgb[3]) const
{
  const uint8_t* p = &argb[(size_t(y) * width + size_t(x)) * 4];
  rgb[0] = p[2] / 255.0f;
  rgb[1] = p[1] / 255.0f;
  rgb[2] = p[0] / 255.0f;
}

Stage::Stage(const std::string& userDir)
{
  setenv("TOLMARAN_USER_DIR", userDir.c_str(), 1);
  const std::filesystem::path data(XK_BOARD_VIEW_DATA);
  if (!std::filesystem::exists(data))
    return;
  // Data paths are relative to the working folder, as the program's are.
  std::filesystem::current_path(data.parent_path());
  XK::xk_Render_InstallEngineHooks();
  XK::xk_Text_InstallEngineHooks();
  XK::xk_Materials_InstallEngineHooks();
  XK::xk_Models_InstallEngineHooks();
  xk_Particles_InstallEngineHooks();
  m_os = std::make_unique<XK::NullOs>();
  m_settings = std::make_unique<XK::EngineSettings>();
  m_settings->applicationName = "board_gl";
  m_settings->os = m_os.get();
  m_settings->displayWidth = kWidth;
  m_settings->displayHeight = kHeight;
  // Frames as fast as they come: nothing here waits on the wall clock.
  m_settings->frameRateMode = XK::kFrameRateFree;
  XK::xk_TestGameBuildSettings();
  if (XK::xk_Engine_Start(m_settings.get()) != 0) {
    m_settings.reset();
    return;
  }
  XK::ApplicationInfo* info = xk_DataPath_GetInstance() ? xk_DataPath_GetInstance() : xk_DataPath_Construct();
  xk_DataPath_AddPath(info, XK::kDataPaths, data.filename().c_str(), 1, 1.0f);
  // Materials named by their path from the data folder (the map's flood and eruption looks) are
  // found below the data paths, as the program's application info lists them.
  xk_DataPath_AddPath(info, XK::kMaterialPaths, "[DATA_PATHS]", 4, 1.0f);
  xk_DiskPath_ForgetAll();
  XK::xkM34 view;
  XK::xk_M34_SetRotationX(&view, 90.0f);
  view.t = {0.0f, 10.0f, 0.0f};
  m_camera = XK::Lump_CreateCamera(&view, kFieldOfView);
  XK::World* world = XK::xk_World_Find("DefaultWorld");
  if (!world)
    world = XK::xk_World_Create("DefaultWorld");
  XK::xk_World_AddCameras(world, m_camera);
  m_root = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "SceneRootLump");
  const XK::xkDisplay& display = XK::xk_Display();
  m_viewport = XK::xk_Viewport_Create(m_camera, 1, m_root, 0, 0, display.renderWidth, display.renderHeight, 0, true,
                                      nullptr);
  m_viewport->clearColour = 0xFF3C0000;
  XK::xk_Viewport_SetAmbientColour(m_viewport, 0xFF404040);
  XK::xk_Viewport_SetFlags(m_viewport, XK::kViewportClearColour | XK::kViewportClearDepth);
  m_ok = true;
}

Stage::~Stage()
{
  ReleaseBoard();
  if (m_viewport)
    XK::xk_Viewport_Destroy(m_viewport);
  delete m_root;
  delete m_camera;
  if (m_settings)
    XK::xk_Engine_Shutdown(m_settings.get());
}

CGFX_Board_PC* Stage::LoadBoard(const char* map, CGame* game)
{
  ReleaseBoard();
  if (!m_ok)
    return nullptr;
  m_board = std::make_unique<CGFX_Board_PC>(nullptr);
  m_board->SetViewport(m_viewport);
  m_board->SetCameraClock(&m_clock);
  const std::string boardFile = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Board/" + map + ".txt";
  if (!m_board->LoadBoard(game, boardFile.c_str())) {
    ReleaseBoard();
    return nullptr;
  }
  for (int step = 0; step < kMaxOpeningSteps && !m_board->boardReady; ++step)
    m_board->UpdateFrame(nullptr);
  if (!m_board->boardReady) {
    ReleaseBoard();
    return nullptr;
  }
  // One frame places every lump in the world, so that points project from where they are drawn.
  Frame();
  return m_board.get();
}

void Stage::ReleaseBoard()
{
  m_board.reset();
  m_rules = nullptr;
  m_font = nullptr;
  m_drawInPicture = false;
}

bool Stage::Frame(Picture* picture, const std::string& shot)
{
  // The render draws what the previous frame's update gathered: one frame gathers this state,
  // the next draws it.
  Step();
  if (m_board && m_drawInPicture)
    m_board->Draw(m_rules, m_font);
  return EngineFrame(picture, shot);
}

void Stage::Step()
{
  if (m_board) {
    m_board->UpdateFrame(nullptr);
    m_board->Draw(m_rules, m_font);
  }
  EngineFrame(nullptr, "");
}

bool Stage::EngineFrame(Picture* picture, const std::string& shot)
{
  bool ok = true;
  XK::xk_Frame_PreUpdate();
  XK::xk_Frame_Render();
  // The frame is only there between the render and the frame's end, which presents it. The read
  // takes the render lock: the GL context is current only under it, and a read without it
  // "downloads" zeros that the device then keeps as the target's contents.
  if (picture)
    ok = XK::xk_Render_ReadBackBuffer(&picture->argb, &picture->width, &picture->height);
  if (!shot.empty())
    ok = ok && XK::xk_Render_WriteScreenshot(shot) == 0;
  XK::xk_Frame_End();
  XK::xk_Frame_Update();
  return ok;
}

bool Stage::Project(const XK::xkV3& point, XK::xkV2* pixel) const
{
  XK::xkM44 viewProjection;
  XK::xk_Camera_GetViewProjectionMatrixForAspect(static_cast<XK::Camera*>(m_camera->object), &viewProjection,
                                                 m_viewport->aspect);
  if (!ProjectBoardPoint(viewProjection, point, float(kWidth), float(kHeight), pixel))
    return false;
  return pixel->x >= 0.0f && pixel->y >= 0.0f && pixel->x < float(kWidth) && pixel->y < float(kHeight);
}

XK::xkV3 CountryPoint(const CGFX_CountryRecord& record)
{
  return record.troop ? record.troop->world.t : record.lump->world.t;
}

} // namespace BoardGl
