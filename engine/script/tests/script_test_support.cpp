/*
 * Captures what scripts print and runs sources for the tests. A host asks FindPrinter for a
 * channel and prints into that channel's buffer, which Take hands out and empties. Run executes a
 * source under a protected call, and Output combines it with a Take of channel 0.
 */
#include "engine/script/tests/script_test_support.h"

#include "engine/foundation/files/user_dir.h"

#include "testsupport/temp_dir.h"

#include <cstdio>

namespace XK::Test {

namespace {

// The debug log of the script tests goes to a folder of their own.
class UserDirEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<TempDir>();
        xk_UserDir_Set(m_dir->Path().c_str());
    }

private:
    std::unique_ptr<TempDir> m_dir;
};

// Registered during static initialisation. GoogleTest owns the object and calls SetUp before the
// first test, so the folder is set before a fixture makes a host.
const auto* const g_userDir = ::testing::AddGlobalTestEnvironment(new UserDirEnvironment);

}  // namespace

void CapturePrinter::Print(const char* format, va_list arguments)
{
    // One call keeps at most 4095 characters; vsnprintf cuts the rest.
    char buffer[4096];
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    text += buffer;
}

IPrinter* CapturePrintService::FindPrinter(int channel)
{
    auto& printer = printers[channel];
    if (!printer)
        printer = std::make_unique<CapturePrinter>();
    return printer.get();
}

std::string CapturePrintService::Take(int channel)
{
    auto found = printers.find(channel);
    if (found == printers.end())
        return {};
    // Only the text is taken; the printer stays in the map, so a pointer handed out earlier
    // remains valid.
    return std::exchange(found->second->text, {});
}

ScriptHostTest::ScriptHostTest() : L(host.GetState().GetLuaState())
{
    host.PrintBanner(&service, 0);
    service.Take();
}

std::string ScriptHostTest::Run(const char* source)
{
    lua_settop(L, 0);
    std::string error;
    if (luaL_loadstring(L, source) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        // An error value may be a table or nil, for which lua_tostring gives null, and a
        // std::string cannot be built from null.
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
    }
    lua_settop(L, 0);
    return error;
}

std::string ScriptHostTest::Output(const char* source)
{
    const std::string error = Run(source);
    EXPECT_EQ(error, "") << source;
    return service.Take();
}

}  // namespace XK::Test
