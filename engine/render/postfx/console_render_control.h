#pragma once
// The render controls that the console's engine debug commands drive (console_view.h): the clip
// distances, field of view, ambient and fog colours of the viewports, the model debug aids of
// every active viewport's scene, the draw layer's strip and list switches, the video description
// and post-processing (through DebugModes::Get). The post-processing hooks install them when the
// display starts and remove them when it is released. Main thread.

namespace XK {

class IConsoleRenderControl;

IConsoleRenderControl* xk_ConsoleRenderControl();

}  // namespace XK
