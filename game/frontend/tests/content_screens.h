#pragma once
// The program's front end over the shipped content's menu scripts, drawn: a display without a
// window, the menus' fonts as the content build baked them and the text table, so the screens
// make their rows and texts as the player sees them. A fixture for tests of screens.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/data/text_table.h"
#include "engine/menu/lube.h"
#include "engine/menu/lube_fonts.h"
#include "engine/menu/menu.h"
#include "engine/menu/parts/menu_parts.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/render_device.h"
#include "game/app/halden.h"
#include "game/app/tests/stand_in_platform.h"
#include "game/frontend/front_end.h"
#include "game/frontend/tests/content_front_end.h"
#include "game/state/app_state.h"
#include "platform/gpu/gpu.h"

#ifndef XK_CONTENT_DIR
#error "XK_CONTENT_DIR names the content sources"
#endif
#ifndef XK_BUILT_FONTS
#error "XK_BUILT_FONTS names the folder of the baked fonts"
#endif

namespace FrontEndTest {

class ContentScreens : public ::testing::Test {
protected:
  // The text table's number of English, the language the screens open in.
  static constexpr int kEnglish = 3;

  ContentScreens() : m_previous(std::filesystem::current_path())
  {
    int result = 0;
    auto system = XK::xk_Gpu_CreateSystem(XK::GpuBackend::Null, XK::GpuPresentation::Headless, &result);
    if (system) {
      XK::xk_Render_SetSystem(std::move(system));
      m_display = XK::xk_Display_Initialise(0, 1280, 720, 1280, 720, 0.0f, XK::XK_DISPLAY_NO_WINDOW, 0, nullptr) == 0;
    }
    XK::xk_Draw2D_ResetState();
    XK::xk_MenuParts_Install();
    std::filesystem::current_path(std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS");
    xk_TextTable_Construct(&m_table);
    xk_TextTable_AddFile("text");
    xk_TextTable_SetLanguage(&m_table, kEnglish);
    m_tableLoaded = xk_TextTable_HasKey(&m_table, "FE_BACK");
    m_frontEnd = AttachContentFrontEnd(&m_platform, &m_app);
  }

  ~ContentScreens() override
  {
    XK::xk_DrawList_Discard();
    m_app.reset();
    xk_DataPath_Destroy();
    xk_TextTable_Destroy(&m_table);
    std::filesystem::current_path(m_previous);
    if (m_display) {
      XK::xk_Display_Release();
      XK::xk_Render_ReleaseSystem();
    }
  }

  // Starts the front end and its main menu system in the front-end state.
  void Boot()
  {
    ASSERT_TRUE(m_display);
    ASSERT_TRUE(m_tableLoaded);
    m_frontEnd->Start();
    XK::xk_Lube_SetFontPath(XK_BUILT_FONTS);
    m_app->SetAppState(kAppLoading);
    ASSERT_EQ(m_frontEnd->StartMenuSystem(), 0);
    m_app->SetAppState(kAppFrontEnd);
    ASSERT_NE(XK::xk_Lube_GetDefaultFont(), nullptr);
    ASSERT_NE(XK::xk_Lube_GetDefaultFont()->font, nullptr) << "the baked fonts are not found in " << XK_BUILT_FONTS;
  }

  // Runs a chunk in the main menu system: "" or the error.
  std::string Run(const std::string& source) { return RunIn(m_frontEnd->GetMainSystem(), source); }

  // The main menu system's screen of that name; null when there is none.
  XK::CLubeMenu* Menu(const std::string& name)
  {
    for (XK::CLubeMenu* menu : m_frontEnd->GetMainSystem()->Menus())
      if (menu->GetName() && name == menu->GetName())
        return menu;
    return nullptr;
  }

  StandInPlatform m_platform;
  std::unique_ptr<CHalden> m_app;
  CFrontEnd* m_frontEnd = nullptr;
  XK::TextTable m_table;

private:
  std::filesystem::path m_previous;
  bool m_display = false;
  bool m_tableLoaded = false;
};

} // namespace FrontEndTest
