// Fixtures of the console tests: a fresh console with its files in a temporary user directory,
// a view with fixed-width characters and render controls that record what commands set.
#pragma once

#include "engine/console/console.h"
#include "engine/console/console_view.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace XK::Test {

// Every character is 10 pixels wide, markup included; lines are 16 pixels high.
class FixedView : public IConsoleView {
public:
    bool IsDisplayInitialised() override { return true; }
    int ScreenWidth() override { return width; }
    int ScreenHeight() override { return 480; }
    float MeasureText(Font*, float, const char*, int length) override { return 10.0f * length; }
    float LineHeight(Font*, float) override { return 16.0f; }
    void DrawText(float x, float y, const char* text, uint32_t colour) override
    {
        drawn.push_back({x, y, text, colour});
    }

    struct Drawn {
        float x, y;
        std::string text;
        uint32_t colour;
    };
    int width = 640;
    std::vector<Drawn> drawn;
};

struct FakeViewport {
    bool camera = true;
    float nearDistance = 1.0f, farDistance = 1000.0f, fov = 60.0f;
    uint32_t ambient = 0, fog = 0;
};

class FakeRenderControl : public IConsoleRenderControl {
public:
    int ViewportCount() override { return static_cast<int>(viewports.size()); }
    bool ViewportHasCamera(int index) override { return viewports[index].camera; }
    void GetClipPlanes(int index, float* n, float* f) override
    {
        *n = viewports[index].nearDistance;
        *f = viewports[index].farDistance;
    }
    void SetClipPlanes(int index, float n, float f) override
    {
        viewports[index].nearDistance = n;
        viewports[index].farDistance = f;
    }
    float SetFieldOfView(int index, float degrees) override
    {
        return viewports[index].fov = degrees < 0.001f ? 0.001f : degrees > 89.999f ? 89.999f : degrees;
    }
    uint32_t GetAmbient(int index) override { return viewports[index].ambient; }
    void SetAmbient(int index, uint32_t argb) override { viewports[index].ambient = argb; }
    uint32_t GetFogColour(int index) override { return viewports[index].fog; }
    void SetFogColour(int index, uint32_t argb) override { viewports[index].fog = argb; }
    void SetModelDebugFlags(uint16_t mask) override { modelDebug = mask; }
    void SetRenderSwitch(RenderSwitch which, bool on) override { switches[static_cast<int>(which)] = on; }
    void DescribeVideo(const char** adapter, const char** driver, int* w, int* h, const char** format) override
    {
        *adapter = "test adapter";
        *driver = "test driver";
        *w = 640;
        *h = 480;
        *format = "A8R8G8B8";
    }
    bool IsPostProcessingEnabled() override { return postProcessing; }
    void EnablePostProcessing(bool enabled) override { postProcessing = enabled; }
    void ShowReplayDiagnostics(bool show) override { replayDiagnostics = show; }

    std::vector<FakeViewport> viewports;
    int modelDebug = -1;
    bool switches[5] = {};
    bool postProcessing = false;
    bool replayDiagnostics = false;
};

// A command handler that records each call's arguments, joined by '|', in RecordedCalls().
int RecordCall(int argc, char** argv);
// The calls RecordCall saw since the fixture was made.
std::vector<std::string>& RecordedCalls();

class ConsoleTest : public ::testing::Test {
protected:
    ConsoleTest();
    ~ConsoleTest() override;

    // Runs a line as typed, key by key, and returns what the console printed for it.
    std::string Type(const std::string& keys);
    // Runs a line through dispatch and returns what it printed.
    std::string Run(const char* line);
    // What the console printed since the last Take.
    std::string Take();

    TempDir m_dir;
    size_t m_taken = 0;
};

}  // namespace XK::Test
