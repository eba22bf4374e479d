// XK::CLua: one script host.
//
// A root host owns a new Lua state; a child host shares its parent's state
// through a thread of its own. Every host's thread runs with a globals table of
// its own whose reads fall back to the parent's (the root's falls back to the
// state's globals); the engine globals, the widestr type and its alias "T" live
// in the root host's table, so children reach them and act on themselves.
//
// Children must be destroyed before their root. Construction, destruction and
// the entry points that run scripts (Execute, TabExpand, DoFile, RunLoadedChunk,
// LoadBuffer) hold the script mutex (script_lock.h).
//
// Owner: a host belongs to the owner thread of its Lua state (script_owner.h),
// shared by a root and its children: the thread that made the root, until the
// state is given to another thread or to none. Every entry point, and every use
// of the stream, checks that the calling thread is the owner, or holds the script
// mutex when the state has no owner. The forget operations of the host list
// touch only hosts of states the calling thread may use.
#pragma once

#include "engine/script/command_parser.h"
#include "engine/script/lua_state.h"
#include "engine/script/script_file.h"

#include <string>

#include <thread>

namespace XK {

class ScriptChunk;

class CLua : public ICommandParser {
public:
    // Tag of the child constructor.
    struct CLuaChild {};

    CLua();
    CLua(CLuaChild, CLua& parent);
    ~CLua() override;

    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;

    // Resolves the name through the script data paths and reads the file. A name
    // ending in ".LUA" or ".LOL" (any case) is opened as it is; otherwise the newer
    // of name.LUA and name.LOL is chosen (the precompiled one when equally old).
    // Names that climb out of their folder ("..") are refused. False when nothing
    // is found.
    static bool LoadScriptFile(const char* name, ScriptFileData& out);

    // The host's parameter stream.
    IStack& GetStack() { return m_state; }
    CLuaState& GetState() { return m_state; }

    // ICommandParser
    void Execute(const char* line) override;
    void PrintBanner(IPrintService* printService, int channel) override;
    char* TabExpand(const char* text, bool continueExpansion) override;

    // Runs a script file through the script global "dofile" under a protected
    // call: 0 on success, 20 on failure.
    int DoFile(const char* path);
    // The loaders behind the globals "dofile" and "modload": 0 or -1.
    int parseFile(lua_State* L, const char* path);
    int LoadModule(lua_State* L, const char* moduleName, const char* templates);
    // Whether a file for the module exists (the global "modcheck").
    bool ModuleExists(lua_State* L, const char* moduleName, const char* templates);
    // Loads the chunk and calls it with the argumentCount values on the top of L.
    void RunLoadedChunk(ScriptChunk& chunk, int argumentCount, lua_State* L, bool isProtected);
    // Compiles a source chunk into precompiled form in place; the load status.
    int LoadBuffer(ScriptChunk& chunk);

    void BindEnvironment();
    void UnbindEnvironment();

    // Prints a text through the printer of the host's channel (or of another
    // channel) as its whole output.
    void Print(const char* text);
    void PrintTo(int channel, const char* text);
    // Tells the printer that a script's output ended.
    void EndOutput();

    bool IsLineComplete() const { return m_lineComplete; }
    int GetChannel() const { return m_channel; }
    void SetChannel(int channel) { m_channel = channel; }
    const char* GetScriptDirectory() const { return m_scriptDirectory; }
    // Texts of kScriptDirectorySize characters or more are refused (false).
    bool SetScriptDirectory(const char* directory);
    // The owner thread of the host's state; a default id means any thread under the
    // script mutex. Any thread may ask; giving the state away is a checked use.
    std::thread::id GetOwnerThread() const { return m_state.GetOwner(); }
    void SetOwnerThread(std::thread::id owner);

    static constexpr int kScriptDirectorySize = 260;
    // The result of DoFile on failure.
    static constexpr int kDoFileFailed = 20;

private:
    // Finds and reads the module's file: the ";"-separated templates with "?"
    // replaced by the module name, each tried as it is and in the script directory.
    bool SearchModule(lua_State* L, const char* moduleName, const char* templates, ScriptFileData& file);
    // The script directory joined with a name ("\" between), or the name alone.
    std::string InScriptDirectory(const char* name) const;
    // Loads a file's contents into a chunk and pushes the compiled function (0)
    // or a message (nonzero status).
    int LoadFileChunk(lua_State* L, const ScriptFileData& file, const char* chunkName);
    void SetUp();
    lua_State* Thread() { return m_state.GetLuaState(); }

    CLuaState m_state;
    IPrintService* m_printService = nullptr;
    int m_channel = 0;
    bool m_lineComplete = true;
    char m_scriptDirectory[kScriptDirectorySize] = {};
};

// A function the layer above runs in every new root host after the engine
// globals are registered (the console area adds its "console" object so).
using LuaRootHostHook = void (*)(CLua& host);
void xk_Lua_SetRootHostHook(LuaRootHostHook hook);

// Registers the engine's script globals in the host's environment.
void xk_Lua_RegisterGlobals(CLua& host);

// The host that runs the thread L (key 4096 of its globals), or null.
CLua* xk_Lua_HostOf(lua_State* L);

}  // namespace XK
