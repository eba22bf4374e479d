// Fixtures of the script tests: a print service that captures what each
// channel prints, and a root host attached to it.
#pragma once

#include "engine/script/lua_host.h"
#include "engine/script/print_service.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <map>
#include <memory>
#include <string>

namespace XK::Test {

class CapturePrinter : public IPrinter {
public:
    void Print(const char* format, va_list arguments) override;
    void EndOutput() override { ++endCount; }

    std::string text;
    int endCount = 0;
};

class CapturePrintService : public IPrintService {
public:
    IPrinter* FindPrinter(int channel) override;
    void RemovePrinter(int channel) override { printers.erase(channel); }

    // What a channel printed since the last Take, which clears it.
    std::string Take(int channel = 0);

    std::map<int, std::unique_ptr<CapturePrinter>> printers;
};

// A root host whose output channel 0 is captured; the banner is taken away.
class ScriptHostTest : public ::testing::Test {
protected:
    ScriptHostTest();

    // Runs a chunk of source on the host's thread under a protected call;
    // returns the error message, or "" on success.
    std::string Run(const char* source);
    // Runs the source and answers what channel 0 printed.
    std::string Output(const char* source);

    CapturePrintService service;
    CLua host;
    lua_State* L;
};

}  // namespace XK::Test
