// ICommandParser: what a console needs of a command interpreter. The script
// host implements it: a console hands it lines, asks it for completions and
// attaches its output.
#pragma once

class IPrintService;

class ICommandParser {
public:
    // Runs one console line; an unfinished statement waits for the next line.
    virtual void Execute(const char* line) = 0;
    // Attaches the output (service and channel) and prints the banner and prompt.
    virtual void PrintBanner(IPrintService* printService, int channel) = 0;
    // A completion for the text; the caller frees it with xk_Mem_Free (null when none).
    // With continueExpansion set, the next candidate of the same completion.
    virtual char* TabExpand(const char* text, bool continueExpansion) = 0;
    virtual ~ICommandParser() = default;
};
