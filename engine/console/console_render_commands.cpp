// The engine debug commands that act on the display through the render controls
// (console_view.h): viewport clip planes, field of view, ambient and fog colours, render
// switches, model debug aids, video information, post-processing and the replay diagnostics.
// Without render controls they find no viewports and change nothing.
#include "engine/console/console_commands_local.h"
#include "engine/console/console_view.h"
#include "engine/console/evaluator.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

namespace XK {

namespace {

// Carries out display commands by parsing their arguments and calling the render control.
// Control() is looked up afresh at each use and may be null, in which case ViewportCount() is 0;
// loops over viewports and index checks against that count therefore also guard the calls behind
// them. The clip plane and field-of-view commands share ViewportCommand, and the on/off commands
// share SwitchCommand. In argv the first argument is at index 0, without the command name. The
// commands return 0 on every path, so a wrong argument shows up at most as printed text.
IConsoleRenderControl* Control() { return xk_Console_GetRenderControl(); }

int ViewportCount() { return Control() ? Control()->ViewportCount() : 0; }

// Evaluates every argument; false (the error printed) on the first evaluator error.
bool EvaluateArguments(int argc, char** argv, double* values)
{
    // The limit of two is the size of the values array in ViewportCommand; the two must change
    // together.
    for (int i = 0; i < argc && i < 2; ++i) {
        int error = 0;
        values[i] = xk_Eval_Evaluate(argv[i], &error);
        if (error != 0) {
            xk_Console_PrintExprError(error);
            return false;
        }
    }
    return true;
}

// The shared shape of the clip and field-of-view commands: one value for every viewport with a
// camera, or a viewport index and a value for that one. clamp gives the value a command stores,
// apply stores it in one viewport and returns the value it then has.
struct ViewportSetter {
    float (*clamp)(float value);
    float (*apply)(int index, float value);
    // Takes one double, the value; oneFormat takes the viewport index as an int and then the
    // double.
    const char* allFormat;
    const char* oneFormat;
};

// Any argument count other than one or two returns without output. Arguments are expressions,
// evaluated before any viewport is touched, so an error in the second leaves the viewports as they
// were.
void ViewportCommand(int argc, char** argv, const ViewportSetter& setter)
{
    double values[2] = {};
    if ((argc != 1 && argc != 2) || !EvaluateArguments(argc, argv, values))
        return;
    if (argc == 1) {
        const float value = static_cast<float>(values[0]);
        for (int i = 0; i < ViewportCount(); ++i)
            if (Control()->ViewportHasCamera(i))
                setter.apply(i, value);
        // Prints the clamped request, not a value read back, so the line appears even when no
        // viewport was changed.
        xk_Console_PrintNoNewline(setter.allFormat, static_cast<double>(setter.clamp(value)));
        return;
    }
    // The cast drops the fraction: 1.9 selects viewport 1.
    const int index = static_cast<int>(values[0]);
    // The range is tested before the camera query, which keeps the query away from a null control
    // and a bad index. A viewport without a camera gets the same message.
    if (index < 0 || index >= ViewportCount() || !Control()->ViewportHasCamera(index)) {
        xk_Console_PrintNoNewline("@C(%i)viewport Too Big\n", ErrorColour());
        return;
    }
    const float result = setter.apply(index, static_cast<float>(values[1]));
    xk_Console_PrintNoNewline(setter.oneFormat, index, static_cast<double>(result));
}

// A lower limit only; the value is not compared with the far distance. A request of 0.001 is
// stored and reported as 0.01.
float ClampHither(float value) { return value < 0.01f ? 0.01f : value; }
// An upper limit only: 20000 becomes 10000, while small values pass unchanged.
float ClampYon(float value) { return value > 10000.0f ? 10000.0f : value; }
float KeepValue(float value) { return value; }

float ApplyHither(int index, float value)
{
    float nearDistance = 0.0f, farDistance = 0.0f;
    // SetClipPlanes takes both distances, so the current pair is read first and the far one handed
    // back unchanged.
    Control()->GetClipPlanes(index, &nearDistance, &farDistance);
    Control()->SetClipPlanes(index, ClampHither(value), farDistance);
    return ClampHither(value);
}

float ApplyYon(int index, float value)
{
    float nearDistance = 0.0f, farDistance = 0.0f;
    Control()->GetClipPlanes(index, &nearDistance, &farDistance);
    Control()->SetClipPlanes(index, nearDistance, ClampYon(value));
    return ClampYon(value);
}

// Returns what the control reports, which may differ from the request; the form for all viewports
// prints the request itself through KeepValue.
float ApplyFov(int index, float value) { return Control()->SetFieldOfView(index, value); }

// Accepts exactly one argument, "on" or "off" in any letter case; anything else prints the usage
// and leaves the switch alone. The usage text must hold one %i for the error colour.
int SwitchCommand(int argc, char** argv, RenderSwitch which, const char* usage)
{
    const bool on = argc == 1 && strcasecmp(argv[0], "ON") == 0;
    const bool off = argc == 1 && strcasecmp(argv[0], "OFF") == 0;
    if (!on && !off) {
        xk_Console_PrintNoNewline(usage, ErrorColour());
        return 0;
    }
    if (Control())
        Control()->SetRenderSwitch(which, on);
    return 0;
}

int Clamp255(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

void StoreFog(uint32_t colour)
{
    for (int i = 0; i < ViewportCount(); ++i)
        Control()->SetFogColour(i, colour);
}

// The first viewport stands for all of them, as StoreFog gives each the same colour. Without
// viewports the result is 0.
uint32_t FirstFog() { return ViewportCount() > 0 ? Control()->GetFogColour(0) : 0; }

void PrintAmbientUsage()
{
    xk_Console_PrintNoNewline(
        "USAGE1: xk_SetAmbient <ViewPort> <X> where X is brightness (0 to 255, R=X, G=X, B=X)\n");
    xk_Console_PrintNoNewline("USAGE2: xk_SetAmbient <ViewPort> <R> <G> <B>  (0 to 255)\n");
    xk_Console_PrintNoNewline("USAGE3: xk_SetAmbient <ViewPort> (Display current settings for viewport)\n");
}

}  // namespace

int xk_Cmd_SetHither(int argc, char** argv)
{
    ViewportCommand(argc, argv,
                    {ClampHither, ApplyHither, "Setting all viewport HITHER's to:%3.3f\n",
                     "Setting viewport %i HITHER to:%3.3f\n"});
    return 0;
}

int xk_Cmd_SetYON(int argc, char** argv)
{
    ViewportCommand(argc, argv,
                    {ClampYon, ApplyYon, "Setting all viewport YON's to:%3.3f\n", "Setting viewport %i YON to:%3.3f\n"});
    return 0;
}

int xk_Cmd_SetFOV(int argc, char** argv)
{
    ViewportCommand(argc, argv,
                    {KeepValue, ApplyFov, "Setting all viewport fov's to:%3.3f\n", "Setting viewport %i fov to:%3.3f\n"});
    return 0;
}

int xk_Cmd_Wireframe(int argc, char** argv)
{
    return SwitchCommand(argc, argv, RenderSwitch::Wireframe, "@C(%i)Invalid usage, WIREFRAME < on / off >\n");
}

int xk_Cmd_DrawPoint(int argc, char** argv)
{
    return SwitchCommand(argc, argv, RenderSwitch::DrawPoint, "@C(%i)Invalid usage, DRAWPOINT < on / off >\n");
}

int xk_Cmd_NoTriStrip(int argc, char** argv)
{
    return SwitchCommand(argc, argv, RenderSwitch::NoTriStrip,
                         "@C(%i)Invalid usage,NOTRISTRIP < on / off >\nIf on tri strips in models are not rendered.");
}

int xk_Cmd_NoTriList(int argc, char** argv)
{
    return SwitchCommand(argc, argv, RenderSwitch::NoTriList,
                         "@C(%i)Invalid usage,NOTRILIST < on / off >\nIf on tri lists in models are not rendered.");
}

int xk_Cmd_NoAlpha(int argc, char** argv)
{
    return SwitchCommand(argc, argv, RenderSwitch::NoAlpha, "@C(%i)Invalid usage,DRAWNOALPHA < on / off >\n");
}

// Builds a new mask from the words and replaces the old flags with it, so aids not named in this
// call are switched off.
int xk_Cmd_ModelDebug(int argc, char** argv)
{
    if (argc == 0) {
        xk_Console_PrintNoNewline(
            "@C(%i)Invalid usage, modeldebug [fnorms][vnorms][centres][boxes][ticks][all][none][shadshape]",
            ErrorColour());
        return 0;
    }
    struct Word {
        const char* word;
        uint16_t bits;
    };
    // The bits of "all" are the union of the other entries: 0x800, 0x10, 0x8, 0x6 and 0x1 give
    // 0x81F. A new aid must be added there too.
    static constexpr Word kWords[] = {{"ticks", 0x800}, {"fnorms", 0x8}, {"vnorms", 0x10}, {"centres", 0x1},
                                      {"centers", 0x1}, {"boxes", 0x6},  {"all", 0x81F}};
    uint16_t mask = 0;
    for (int i = 0; i < argc; ++i) {
        // Clears just the words before it, so order matters: "ticks none boxes" gives 0x6, while
        // "boxes none" gives 0.
        if (strcasecmp(argv[i], "none") == 0)
            mask = 0;
        for (const Word& word : kWords)
            if (strcasecmp(argv[i], word.word) == 0)
                mask |= word.bits;
    }
    if (Control())
        Control()->SetModelDebugFlags(mask);
    return 0;
}

// The argument count picks the form: one shows the colour, two set a grey, four set red, green and
// blue, and other counts print the usage.
int xk_Cmd_SetAmbient(int argc, char** argv)
{
    if (argc == 0) {
        PrintAmbientUsage();
        return 0;
    }
    // atoi gives 0 for text that is not a number, so such an argument selects viewport 0.
    const int index = std::atoi(argv[0]);
    // Returns without a message. It also covers the case of no render control, so the calls below
    // can use Control() directly.
    if (index < 0 || index >= ViewportCount())
        return 0;
    if (argc == 1) {
        const uint32_t ambient = Control()->GetAmbient(index);
        xk_Console_PrintNoNewline("ambient for viewport %i : %d, %d, %d\n", index, static_cast<int>(ambient >> 16 & 0xFF),
                                  static_cast<int>(ambient >> 8 & 0xFF), static_cast<int>(ambient & 0xFF));
        PrintAmbientUsage();
    } else if (argc == 2) {
        // Multiplying by 0x10101 copies the brightness into all three colour bytes: 128 is 0x80
        // and gives 0xFF808080. Clamping first keeps the product out of the alpha byte.
        Control()->SetAmbient(index, 0xFF000000u + static_cast<uint32_t>(Clamp255(std::atoi(argv[1]))) * 0x10101u);
    } else if (argc == 4) {
        const uint32_t r = Clamp255(std::atoi(argv[1]));
        const uint32_t g = Clamp255(std::atoi(argv[2]));
        const uint32_t b = Clamp255(std::atoi(argv[3]));
        // With 255, 128 and 0 the sum is 0xFFFF8000; alpha is fixed at 0xFF.
        Control()->SetAmbient(index, 0xFF000000u + r * 0x10000u + g * 0x100u + b);
    } else {
        PrintAmbientUsage();
    }
    return 0;
}

// Shows the fog colour of the first viewport, or sets one colour for all of them from a single
// hexadecimal number or from decimal red, green and blue with an optional alpha.
int xk_Cmd_FogColour(int argc, char** argv)
{
    const uint32_t current = FirstFog();
    uint32_t colour = 0;
    switch (argc) {
    case 0:
        xk_Console_PrintNoNewline("alpha %d\nred %d\ngreen %d\nblue %d\n", static_cast<int>(current >> 24),
                                  static_cast<int>(current >> 16 & 0xFF), static_cast<int>(current >> 8 & 0xFF),
                                  static_cast<int>(current & 0xFF));
        return 0;
    case 1: {
        // Stays 0 if sscanf finds no hexadecimal digits. "80FF0000" means alpha 0x80 and full red;
        // a leading 0x is accepted as well.
        unsigned value = 0;
        std::sscanf(argv[0], "%x", &value);
        colour = value;
        break;
    }
    case 3:
    case 4: {
        // Alpha comes last on the command line but fills the top byte. Left out, it is taken from
        // the first viewport: with alpha 0x80 there, "255 128 0" gives 0x80FF8000.
        const uint32_t alpha = argc == 4 ? static_cast<uint32_t>(std::atoi(argv[3])) : current >> 24;
        colour = alpha * 0x1000000u + static_cast<uint32_t>(std::atoi(argv[0])) * 0x10000u +
                 static_cast<uint32_t>(std::atoi(argv[1])) * 0x100u + static_cast<uint32_t>(std::atoi(argv[2]));
        break;
    }
    default:
        xk_Console_PrintNoNewline("Incorrect parameters\n");
        return 0;
    }
    StoreFog(colour);
    return 0;
}

int xk_Cmd_Video(int, char**)
{
    // These defaults are what gets printed when there is no render control to fill them in.
    const char* adapter = "none";
    const char* driver = "none";
    const char* format = "none";
    int width = 0, height = 0;
    if (Control())
        Control()->DescribeVideo(&adapter, &driver, &width, &height, &format);
    xk_Console_PrintNoNewline("============VIDEO============\n");
    xk_Console_PrintNoNewline("VIDEO HARDWARE:\n\t%s\n", adapter);
    xk_Console_PrintNoNewline("DRIVER:\n\t%s\n", driver);
    xk_Console_PrintNoNewline("\n");
    xk_Console_PrintNoNewline("Window Size:%ix%ix\n", width, height);
    xk_Console_PrintNoNewline("Window format:%s\n", format);
    xk_Console_PrintNoNewline("\n");
    xk_Console_PrintNoNewline("%s", kConsoleRule);
    return 0;
}

// Without an argument it reports the state, and a missing render control counts as disabled.
int xk_Cmd_PPEnable(int argc, char** argv)
{
    if (argc == 0) {
        const bool enabled = Control() && Control()->IsPostProcessingEnabled();
        xk_Console_PrintNoNewline(enabled ? "Post processing system is enabled\n" : "Post processing system is disabled\n");
    } else if (argc == 1) {
        if (Control())
            Control()->EnablePostProcessing(std::atoi(argv[0]) != 0);
    } else {
        xk_Console_PrintNoNewline("Incorrect parameters\n");
    }
    return 0;
}

int xk_Cmd_ShowAR(int, char**)
{
    if (Control())
        Control()->ShowReplayDiagnostics(true);
    // Printed whether or not a render control was there to act on the request.
    xk_Console_PrintNoNewline("Action replay & timing diagnostics activated\n");
    return 0;
}

int xk_Cmd_HideAR(int, char**)
{
    if (Control())
        Control()->ShowReplayDiagnostics(false);
    xk_Console_PrintNoNewline("Action replay & timing diagnostics deactivated\n");
    return 0;
}

}  // namespace XK
