#pragma once
// Handlers of the built-in console commands, shared between the files that define them and the
// registration table.

#include "engine/console/console.h"

namespace XK {

// The rule line printed around listings.
inline constexpr const char* kConsoleRule = "============================\n";

// The colour number of error messages, for formats that start with "@C(%i)".
inline int ErrorColour() { return xk_Console_GetSettings().colourError; }

int xk_Cmd_Close(int argc, char** argv);
int xk_Cmd_Help(int argc, char** argv);
int xk_Cmd_Debug(int argc, char** argv);
int xk_Cmd_Pipe(int argc, char** argv);
int xk_Cmd_List(int argc, char** argv);
int xk_Cmd_Exec(int argc, char** argv);
int xk_Cmd_Build(int argc, char** argv);
int xk_Cmd_Dir(int argc, char** argv);
int xk_Cmd_ClampFPS(int argc, char** argv);
int xk_Cmd_Video(int argc, char** argv);
int xk_Cmd_SetFOV(int argc, char** argv);
int xk_Cmd_SetYON(int argc, char** argv);
int xk_Cmd_SetHither(int argc, char** argv);
int xk_Cmd_ShowFPS(int argc, char** argv);
int xk_Cmd_HideFPS(int argc, char** argv);
int xk_Cmd_ShowAR(int argc, char** argv);
int xk_Cmd_HideAR(int argc, char** argv);
int xk_Cmd_Wireframe(int argc, char** argv);
int xk_Cmd_DrawPoint(int argc, char** argv);
int xk_Cmd_NoTriStrip(int argc, char** argv);
int xk_Cmd_NoTriList(int argc, char** argv);
int xk_Cmd_ModelDebug(int argc, char** argv);
int xk_Cmd_NoAlpha(int argc, char** argv);
int xk_Cmd_MungeFiles(int argc, char** argv);
int xk_Cmd_SetAmbient(int argc, char** argv);
int xk_Cmd_Version(int argc, char** argv);
int xk_Cmd_DeactivateWindow(int argc, char** argv);
int xk_Cmd_FogColour(int argc, char** argv);
int xk_Cmd_Sleep(int argc, char** argv);
int xk_Cmd_Multitexture(int argc, char** argv);
int xk_Cmd_PPEnable(int argc, char** argv);
int xk_Cmd_SafeAreaChanged(int argc, char** argv);
int xk_Cmd_Salad(int argc, char** argv);

}  // namespace XK
