// The console command "salad": lists the salads, prints a salad or the value at a path, sets a
// value at a path, and makes a new salad from "name = { ... }".
#include "engine/console/console_commands_local.h"
#include "engine/console/salad.h"

#include <cstring>
#include <string>

namespace XK {

namespace {

// A new salad from "{ body }" or a bare body.
bool CreateFromValue(const char* name, const char* value, std::string* error)
{
    std::string body = value;
    if (body.size() >= 2 && body.front() == '{' && body.back() == '}')
        body = body.substr(1, body.size() - 2);
    return xk_Salad_Create(name, body.c_str(), error);
}

}  // namespace

int xk_Cmd_Salad(int argc, char** argv)
{
    if (argc == 0) {
        for (int i = 0; i < xk_Salad_Count(); ++i)
            xk_Console_PrintNoNewline("%s\n", xk_Salad_Name(i));
    } else if (argc >= 3 && std::strcmp(argv[1], "=") == 0) {
        std::string error;
        const bool isName = std::strchr(argv[0], '.') == nullptr;
        const bool done = isName && !xk_Salad_Find(argv[0]) ? CreateFromValue(argv[0], argv[2], &error)
                                                           : xk_Salad_Set(argv[0], argv[2], &error);
        if (!done)
            xk_Console_PrintError("%s", error.c_str());
        else if (const SaladValue* value = xk_Salad_Find(argv[0]))
            xk_Console_PrintNoNewline("%s", xk_Salad_Format(*value).c_str());
    } else if (const SaladValue* value = xk_Salad_Find(argv[0])) {
        xk_Console_PrintNoNewline("%s", xk_Salad_Format(*value).c_str());
    }
    xk_Console_PrintNoNewline("\n");
    return 0;
}

}  // namespace XK
