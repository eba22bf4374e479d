// Output interfaces the script host prints through. The console area provides
// the windows (mini consoles); a host prints to the printer its print service
// answers for the host's channel and prints nothing while it has none.
#pragma once

#include <cstdarg>

class IPrinter {
public:
    // printf-style print; forwards to Print with the argument list.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list arguments;
        va_start(arguments, format);
        Print(format, arguments);
        va_end(arguments);
    }
    virtual void Print(const char* format, va_list arguments) = 0;
    // The host calls this after running a script file.
    virtual void EndOutput() = 0;
    virtual ~IPrinter() = default;
};

class IPrintService {
public:
    // The printer of an output channel, or null.
    virtual IPrinter* FindPrinter(int channel) = 0;
    // Removes a channel's printer; when it was the current one, another becomes current.
    virtual void RemovePrinter(int channel) = 0;
    virtual ~IPrintService() = default;
};
