#pragma once
// What the console area needs of the display: a view that measures and draws text, and the render
// controls that the engine debug commands drive. The rendering work installs both at display
// start-up; until then the console keeps its text and settings for a later view, reflows nothing
// and copies its output to the debug log, the print panel draws nothing, and the render commands
// act on no viewports.
//
// Threads: install and remove on the main thread while no console print runs.

#include <cstdint>

namespace XK {

class Font;

class IConsoleView {
public:
    // True once the display is up and its screen size is known.
    virtual bool IsDisplayInitialised() = 0;
    virtual int ScreenWidth() = 0;
    virtual int ScreenHeight() = 0;
    // Width in pixels of the bytes of text, colour markup honoured, in the font (null: the
    // default font) at the scale.
    virtual float MeasureText(Font* font, float scale, const char* text, int length) = 0;
    virtual float LineHeight(Font* font, float scale) = 0;
    // Draws text at whole-screen pixel (x, y) in the default font at scale 1.
    virtual void DrawText(float x, float y, const char* text, uint32_t colour) = 0;
    virtual ~IConsoleView() = default;
};

// Render switches of the on/off debug commands.
enum class RenderSwitch : int { Wireframe, DrawPoint, NoTriStrip, NoTriList, NoAlpha };

class IConsoleRenderControl {
public:
    virtual int ViewportCount() = 0;
    // Whether the viewport exists and has a camera (the clip and field-of-view commands).
    virtual bool ViewportHasCamera(int index) = 0;
    virtual void GetClipPlanes(int index, float* nearDistance, float* farDistance) = 0;
    virtual void SetClipPlanes(int index, float nearDistance, float farDistance) = 0;
    // Sets the field of view in degrees (clamped by the viewport) and returns the result.
    virtual float SetFieldOfView(int index, float degrees) = 0;
    virtual uint32_t GetAmbient(int index) = 0;
    virtual void SetAmbient(int index, uint32_t argb) = 0;
    virtual uint32_t GetFogColour(int index) = 0;
    virtual void SetFogColour(int index, uint32_t argb) = 0;
    // Sets the debug-draw flags of every scene node of every active viewport with a camera and
    // a scene.
    virtual void SetModelDebugFlags(uint16_t mask) = 0;
    virtual void SetRenderSwitch(RenderSwitch which, bool on) = 0;
    // Adapter description, driver name, display size and image format name.
    virtual void DescribeVideo(const char** adapter, const char** driver, int* width, int* height,
                               const char** format) = 0;
    virtual bool IsPostProcessingEnabled() = 0;
    // Switches post-processing, creating its targets and quad under the render lock.
    virtual void EnablePostProcessing(bool enabled) = 0;
    // Shows or forgets the action-replay timing panel image.
    virtual void ShowReplayDiagnostics(bool show) = 0;
    virtual ~IConsoleRenderControl() = default;
};

}  // namespace XK

// Installs the view (null removes it); not owned.
void xk_Console_SetView(XK::IConsoleView* view);
XK::IConsoleView* xk_Console_GetView();
void xk_Console_SetRenderControl(XK::IConsoleRenderControl* control);
XK::IConsoleRenderControl* xk_Console_GetRenderControl();
