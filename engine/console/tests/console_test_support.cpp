/*
 * Keeps console tests apart from each other and captures what a command prints. The constructor
 * empties the recorded calls, points the user directory at a temporary one and clears the view and
 * render control before it initialises the console; the destructor undoes this after shutting
 * down. Type and Run call Take once to discard older output, then again to return what their input
 * printed.
 */
#include "engine/console/tests/console_test_support.h"

#include "engine/foundation/files/user_dir.h"

namespace XK::Test {

std::vector<std::string>& RecordedCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

int RecordCall(int argc, char** argv)
{
    std::string call;
    for (int i = 0; i < argc; ++i)
        call += (i ? "|" : "") + std::string(argv[i]);
    RecordedCalls().push_back(call);
    return 0;
}

ConsoleTest::ConsoleTest()
{
    RecordedCalls().clear();
    xk_UserDir_Set(m_dir.Path().string().c_str());
    xk_Console_SetView(nullptr);
    xk_Console_SetRenderControl(nullptr);
    xk_Console_Initialise();
}

ConsoleTest::~ConsoleTest()
{
    xk_Console_Shutdown();
    xk_Console_SetView(nullptr);
    xk_Console_SetRenderControl(nullptr);
    xk_UserDir_Set(nullptr);
}

std::string ConsoleTest::Take()
{
    const std::string text = xk_Console_GetText();
    // The console text can become shorter than what was already taken, for instance when old lines
    // are dropped; the whole text is then returned.
    const std::string fresh = text.size() >= m_taken ? text.substr(m_taken) : text;
    m_taken = text.size();
    return fresh;
}

std::string ConsoleTest::Type(const std::string& keys)
{
    Take();
    for (char key : keys)
        xk_Console_KeyPress(static_cast<unsigned char>(key));
    return Take();
}

std::string ConsoleTest::Run(const char* line)
{
    Take();
    xk_Console_Execute(line);
    return Take();
}

}  // namespace XK::Test
