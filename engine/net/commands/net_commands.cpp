/*
 * Gives the console a set of Net_ commands that drive one network context. Registration stores the
 * context in gState and adds each entry of kCommands behind a Guarded wrapper, so a typed line
 * reaches its handler only while that context is set. The Enum commands remember a list and print
 * it numbered from 1, and the Start and Join commands pick from it by that number, so listing has
 * to come first. Handlers report trouble as console text and return 0 even when the network call
 * fails.
 */
#include "engine/net/commands/net_commands.h"

#include "engine/console/console.h"
#include "engine/foundation/time/clock.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"
#include "engine/net/session.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <utility>

using namespace XK;

namespace {

// All that the commands remember between two console lines. The connection list is given back
// through FreeConnections; the session list is only pointed to and is never freed here.
struct CommandState {
  NetContext* ctx = nullptr;
  NetConnection* connections = nullptr;
  int connectionCount = 0;
  NetworkSession* sessions = nullptr;  // the session layer's list: kept until the next search
  int sessionCount = 0;
  NetworkSession created{};
  NetworkSession joined{};
  // The one field that outlives xk_NetCommands_Unregister.
  int bundleDelay = 0;
};
CommandState gState;

void PrintError(int code) { xk_Console_PrintNoNewline("Error: %s.\n", xk_ErrorText(code)); }

// A whole decimal number (sign allowed); false for anything else.
bool ParseInt(const char* text, int* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // Text without digits leaves end at the start, and trailing characters as in "12x" leave it
  // short of the terminator; both are refused. The lowest accepted value is -2147483647, so
  // negating a result cannot overflow an int.
  if (end == text || *end != 0 || v < -2147483647L || v > 2147483647L) return false;
  *out = static_cast<int>(v);
  return true;
}

// The head entry's provider gets the whole list back, so this must run while the context and that
// provider still exist. Clearing the pointer keeps a second call from freeing the list again, and
// the zero count lets EnumConnections number from 1.
void FreeConnections() {
  if (gState.connections && gState.connections->provider && gState.connections->provider->ops.freeConnections)
    gState.connections->provider->ops.freeConnections(gState.ctx, gState.connections);
  gState.connections = nullptr;
  gState.connectionCount = 0;
}

// The n-th (1-based) entry of a list, null when the list ended early.
template <class T>
T* Nth(T* list, int n) {
  // For n = 3 this takes two steps. A list with only two entries ends in null, which the callers
  // report as an out of date list.
  for (int i = 1; list && i < n; ++i) list = list->next;
  return list;
}

// Picks a remembered entry: false (with the message printed) when the arguments do not allow it.
bool PickIndex(int argc, char** argv, bool listed, int count, const char* listName, int* index) {
  // The missing list is reported before the arguments are looked at, so the user learns which
  // command to run first. On true, *index lies between 1 and count.
  if (!listed) {
    xk_Console_PrintNoNewline("Error: You must use '%s' first.\n", listName);
    return false;
  }
  if (argc != 1 || !ParseInt(argv[0], index)) {
    xk_Console_PrintNoNewline("Error: Invalid args.\n");
    return false;
  }
  if (*index < 1 || *index > count) {
    xk_Console_PrintNoNewline("Error: Invalid connection index.\n");
    return false;
  }
  return true;
}

int EnumConnections(int, char**) {
  // The old list goes first, so a failed search leaves no remembered connections and
  // Net_StartConnection asks for a new listing.
  FreeConnections();
  NetConnection* list = nullptr;
  int e = xk_DD_EnumConnections(gState.ctx, NET_CONNECT_UDP | NET_CONNECT_IPX, &list, 0);
  if (e) {
    PrintError(e);
    return 0;
  }
  gState.connections = list;
  for (NetConnection* c = list; c; c = c->next) xk_Console_PrintNoNewline("%i) %s\n", ++gState.connectionCount, c->name);
  if (!gState.connectionCount) xk_Console_PrintNoNewline("No available connections.\n");
  return 0;
}

int StartConnection(int argc, char** argv) {
  int index = 0;
  if (!PickIndex(argc, argv, gState.connections != nullptr, gState.connectionCount, "EnumConnections", &index))
    return 0;
  NetConnection* c = Nth(gState.connections, index);
  if (!c) {
    xk_Console_PrintNoNewline("Error: Out of date connection list?\n");
    return 0;
  }
  xk_Console_PrintNoNewline("Attempting to start connection: %s\n", c->name);
  if (int e = xk_DD_StartConnection(gState.ctx, c, nullptr)) {
    PrintError(e);
    return 0;
  }
  xk_Console_PrintNoNewline("Connection started.\n");
  return 0;
}

int StopConnection(int, char**) {
  xk_DD_StopConnection(gState.ctx);
  // Forgetting the sessions makes Net_JoinSession demand a new Net_EnumSessions after the
  // connection has gone.
  gState.sessions = nullptr;
  gState.sessionCount = 0;
  xk_Console_PrintNoNewline("Connection stopped.\n");
  return 0;
}

int EnumSessions(int, char**) {
  // A new search is made only in state 2. In other states the remembered list is printed again
  // with the same numbers.
  if (xk_DD_GetState(gState.ctx) == 2) {
    NetworkSession* list = nullptr;
    int e = xk_DD_EnumSessions(gState.ctx, &list, 0, nullptr);
    if (e) {
      PrintError(e);
      return 0;
    }
    gState.sessions = list;
    gState.sessionCount = 0;
    for (NetworkSession* s = list; s; s = s->next) ++gState.sessionCount;
  }
  int n = 0;
  for (NetworkSession* s = gState.sessions; s; s = s->next) xk_Console_PrintNoNewline("%i) %s\n", ++n, s->name);
  if (!n) xk_Console_PrintNoNewline("No available sessions.\n");
  return 0;
}

int CreateSession(int argc, char** argv) {
  int limit = 0;
  // The limit must be at least 1, which also makes the cast to uint32_t below keep its value.
  if (argc != 2 || !ParseInt(argv[1], &limit) || limit < 1) {
    xk_Console_PrintNoNewline("Invalid arguments.\n");
    return 0;
  }
  gState.created = NetworkSession{};
  // Writes at most 127 characters and the terminator; a longer name is cut.
  std::snprintf(gState.created.name, 128, "%s", argv[0]);
  gState.created.maxMembers = gState.created.maxPlayers = gState.created.currentMaxPlayers = static_cast<uint32_t>(limit);
  if (int e = xk_DD_CreateSessionAndWait(gState.ctx, &gState.created)) {
    PrintError(e);
    return 0;
  }
  xk_Console_PrintNoNewline("Session created.\n");
  return 0;
}

int JoinSession(int argc, char** argv) {
  int index = 0;
  if (!PickIndex(argc, argv, gState.sessions != nullptr, gState.sessionCount, "EnumSessions", &index)) return 0;
  NetworkSession* s = Nth(gState.sessions, index);
  if (!s) {
    xk_Console_PrintNoNewline("Error: Out of date session list?\n");
    return 0;
  }
  xk_Console_PrintNoNewline("Attempting to join session: %s\n", s->name);
  // The join works on a copy held in gState, since the listed entry lasts only until the next
  // search. Clearing next cuts the copy off from the list.
  gState.joined = *s;
  gState.joined.next = nullptr;
  if (int e = xk_DD_JoinSessionAndWait(gState.ctx, &gState.joined)) {
    PrintError(e);
    return 0;
  }
  xk_Console_PrintNoNewline("Session joined.\n");
  return 0;
}

int LeaveSession(int, char**) {
  // Outside state 3 there is nothing to leave, and the command still answers as if it had left.
  if (xk_DD_GetState(gState.ctx) == 3) {
    if (int e = xk_DD_LeaveSession(gState.ctx)) {
      PrintError(e);
      return 0;
    }
  }
  xk_Console_PrintNoNewline("Left session.\n");
  return 0;
}

int CreatePlayer(int argc, char** argv) {
  if (argc != 1) {
    xk_Console_PrintNoNewline("Invalid arguments.\n");
    return 0;
  }
  NetContext* ctx = gState.ctx;
  // Without a session, or when the context has no createPlayer hook, the command ends without a
  // word. Success prints nothing either; Net_Players shows the result.
  if (xk_DD_GetState(ctx) != 3 || !ctx->ops.createPlayer) return 0;
  NetPlayer request{};
  std::snprintf(request.name, 128, "%s", argv[0]);
  NetPlayer* made = nullptr;
  if (int e = ctx->ops.createPlayer(ctx, &request, &made)) PrintError(e);
  return 0;
}

int DestroyPlayer(int argc, char** argv) {
  int id = 0;
  if (argc != 1 || !ParseInt(argv[0], &id)) {
    xk_Console_PrintNoNewline("Invalid arguments.\n");
    return 0;
  }
  NetContext* ctx = gState.ctx;
  NetPlayer* p = nullptr;
  if (xk_DD_GetState(ctx) != 3 || !ctx->ops.destroyPlayer) return 0;
  // The id is the number Net_Players prints. The lookup turns it into the player that the hook
  // needs, and an unknown id ends here with the lookup's error.
  if (int e = xk_DD_FindPlayer(ctx, id, &p)) {
    PrintError(e);
    return 0;
  }
  if (int e = ctx->ops.destroyPlayer(ctx, p)) PrintError(e);
  return 0;
}

int Players(int, char**) {
  NetPlayer* p = nullptr;
  if (xk_DD_FirstPlayer(gState.ctx, &p) != 0) return 0;
  for (; p; p = xk_DD_NextPlayer(p))
    xk_Console_PrintNoNewline("id=%i, name=\"%s\", local=%s\n", p->id, p->name, (p->flags & NET_PLAYER_LOCAL) ? "yes" : "no");
  return 0;
}

int TraceLevel(int, char**) { return 0; }

const char kDashes[] =
    "@M------------------------------------------------------------------------\n";

int DumpState(int argc, char** argv) {
  NetContext* ctx = gState.ctx;
  // The word is matched in any letter case and only as the sole argument. It resets the counters
  // instead of printing them.
  if (argc == 1 && strcasecmp(argv[0], "clear") == 0) {
    xk_DD_ClearCounters(ctx);
    xk_Console_PrintNoNewline("DD state cleared\n");
    return 0;
  }
  xk_Console_PrintNoNewline("Message class states:\n");
  xk_Console_PrintNoNewline("@M%-32s%-8s%-8s%-8s%-8s%-8s\n", "name:", "#S:", "#R:", "bS:", "bR:", "usR:");
  xk_Console_PrintNoNewline("%s", kDashes);
  // Sums of the sent and received message and byte counts, in column order. The usR column is
  // shown for each class but gets no total.
  uint32_t totals[4] = {};
  for (uint32_t i = 0; i < ctx->classCount; ++i) {
    const NetMessageClass& c = ctx->classes[i];
    xk_Console_PrintNoNewline("@M%-32s%-8u%-8u%-8u%-8u%-8u\n", c.name ? c.name : "(unnamed)", c.messagesSent,
                              c.messagesReceived, c.bytesSent, c.bytesReceived, c.usR);
    totals[0] += c.messagesSent;
    totals[1] += c.messagesReceived;
    totals[2] += c.bytesSent;
    totals[3] += c.bytesReceived;
  }
  xk_Console_PrintNoNewline("%s", kDashes);
  // The label is aligned right in the 32 columns that names fill from the left, so the sums stand
  // under their own columns.
  xk_Console_PrintNoNewline("@M%32s%-8u%-8u%-8u%-8u\n", "Totals:  ", totals[0], totals[1], totals[2], totals[3]);
  xk_Console_PrintNoNewline("Member states:\n");
  xk_Console_PrintNoNewline("%s", kDashes);
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) {
    if (m->flags & NET_MEMBER_GONE) continue;
    char text[64];
    xk_Net_AddressToText(text, sizeof text, m->address);
    xk_Console_PrintNoNewline("%s - ", text);
    // Players are listed only in state 3; otherwise the line ends after the address.
    if (xk_DD_GetState(ctx) != 3) {
      xk_Console_PrintNoNewline("\n");
      continue;
    }
    // Counts the names printed for this member. The first is preceded by "(" and later ones by
    // ",", giving "(A,B)"; a count of zero selects "(no players)" instead of the closing bracket.
    int owned = 0;
    for (NetPlayer* p = ctx->players; p; p = p->next)
      if (p->member == m && !(p->flags & NET_PLAYER_GONE))
        xk_Console_PrintNoNewline("%s%s", owned++ ? "," : "(", p->name);
    xk_Console_PrintNoNewline(owned ? ")\n" : "(no players)\n");
  }
  return 0;
}

int Test(int argc, char** argv) {
  if (argc < 1) {
    xk_Console_PrintNoNewline("Must specify at least the name of the test.\n");
    return 0;
  }
  int ms = 0;
  // "ignore" needs a whole, non-negative number; other names and bad values change nothing and
  // print nothing.
  if (strcasecmp(argv[0], "ignore") == 0 && argc == 2 && ParseInt(argv[1], &ms) && ms >= 0) {
    xk_DD_SetOption(gState.ctx, ms, 6);
    xk_DD_SetOption(gState.ctx, 1, 15);
  }
  return 0;
}

// Moves the engine clock back by the given milliseconds (a negative value moves it on). Both the
// clock and the game time are 32-bit: a step that would carry either out of range is refused.
int LostTime(int argc, char** argv) {
  int ms = 0;
  if (argc != 1 || !ParseInt(argv[0], &ms)) {
    xk_Console_PrintNoNewline("Invalid arguments.\n");
    return 0;
  }
  // The sums are made in 64 bits so that they cannot overflow before the check. With a clock start
  // of 2000000000, another step of 2000000000 gives 4000000000, which is above INT32_MAX and is
  // refused.
  const int64_t start = int64_t{xk_Time_GetClockStart()} + ms;
  const int64_t clock = int64_t{xk_Time_EngineMs()} - start;
  // Only a step back, a positive ms, lowers the game time; a negative one leaves it as it is.
  const int64_t game = int64_t{xk_Time_GameMs()} - (ms > 0 ? ms : 0);
  // All three results are checked before xk_Time_AddOffset runs, so a refused step leaves the
  // clock untouched.
  for (int64_t v : {start, clock, game}) {
    if (v < INT32_MIN || v > INT32_MAX) {
      xk_Console_PrintNoNewline("Error: The clock cannot move by %d ms.\n", ms);
      return 0;
    }
  }
  xk_Time_AddOffset(ms);
  return 0;
}

int BundleDelay(int argc, char** argv) {
  int ms = 0;
  // Only stores the number, for xk_NetCommands_BundleDelay to hand out. With no argument, or one
  // that is not a number, the stored value is printed instead.
  if (argc == 1 && ParseInt(argv[0], &ms))
    gState.bundleDelay = ms;
  else
    xk_Console_PrintNoNewline("Delay = %dms\n", gState.bundleDelay);
  return 0;
}

int GuaranteeTest(int argc, char** argv) {
  int n = 0;
  if (argc == 1 && ParseInt(argv[0], &n)) xk_DD_GuaranteeTest(gState.ctx, n);
  return 0;
}

int PortNumber(int argc, char** argv) {
  int port = 0;
  if (argc == 1) {
    // The range check comes before the cast because 65536 would otherwise wrap to port 0.
    if (ParseInt(argv[0], &port) && port >= 0 && port <= 65535)
      gState.ctx->transport.port = static_cast<uint16_t>(port);
    else
      xk_Console_PrintNoNewline("Error: Invalid args.\n");
    return 0;
  }
  xk_Console_PrintNoNewline("Port %d\n", gState.ctx->transport.port);
  return 0;
}

int BroadcastAddress(int argc, char** argv) {
  NetContext* ctx = gState.ctx;
  if (argc == 1) {
    // Parsed into a local first, so text that is not an address leaves the stored one in place. A
    // new address is printed back just like a query.
    NetAddress parsed{};
    if (int e = xk_Net_TextToAddress(ctx, &parsed, argv[0])) {
      PrintError(e);
      return 0;
    }
    ctx->transport.broadcast = parsed;
  }
  char text[64];
  xk_Net_AddressToText(text, sizeof text, ctx->transport.broadcast);
  xk_Console_PrintNoNewline("Address:%s\n", text);
  return 0;
}

int Show(int argc, char** argv) {
  if (argc != 1) return 0;
  // The debug-print panel has 16 slots: all are emptied.
  if (gState.ctx->debug.print)
    for (int slot = 0; slot < 16; ++slot) gState.ctx->debug.print(slot, 0.0f, "");
  // Only the first letter counts, so "b" and "bandwidth" choose the same mode. The cast matters
  // because tolower must not be given a negative char.
  switch (std::tolower(static_cast<unsigned char>(argv[0][0]))) {
    case 'o': xk_DD_SetDisplayMode(gState.ctx, NET_SHOW_OFF); break;
    case 'p': xk_DD_SetDisplayMode(gState.ctx, NET_SHOW_PACKETS); break;
    case 'd': xk_DD_SetDisplayMode(gState.ctx, NET_SHOW_DELAY); break;
    case 'b': xk_DD_SetDisplayMode(gState.ctx, NET_SHOW_BANDWIDTH); break;
    default: break;
  }
  return 0;
}

int RecordPacketContents(int, char**) {
  // No handler here sets this back to false.
  gState.ctx->recording = true;
  return 0;
}

// One console command. The handler is not given to the console directly but is reached through
// Guarded.
struct Command {
  const char* name;
  const char* help;
  xkConsoleHandler handler;
};

// A command's position is the template argument of its Guarded wrapper, so name, help and handler
// have to stay together in one entry. Adding an entry is enough to register it, as the count is
// taken from the array.
const Command kCommands[] = {
    {"Net_EnumConnections", "Net_EnumConnections\nLists available connections.", EnumConnections},
    {"Net_StartConnection", "Net_StartConnection <i>\nStart a connection.", StartConnection},
    {"Net_StopConnection", "Net_StopConnection\nStops the current connection.", StopConnection},
    {"Net_EnumSessions", "Net_EnumSessions\nLists available game sessions.", EnumSessions},
    {"Net_CreateSession", "Net_CreateSession <name> <max players>\nCreate a new session.", CreateSession},
    {"Net_JoinSession", "Net_JoinSession <i>\nJoin an enumerated session.", JoinSession},
    {"Net_LeaveSession", "Net_LeaveSession\nLeave the current session.", LeaveSession},
    {"Net_CreatePlayer", "Net_CreatePlayer <name>\nCreate a new player.", CreatePlayer},
    {"Net_DestroyPlayer", "Net_DestroyPlayer <handle>\nDestroy the player with the specified handle.", DestroyPlayer},
    {"Net_Players", "Net_Players\nList current players.", Players},
    {"Net_TraceLevel", "Net_TraceLevel <i>\nSet debug trace level (0=none, 3=max).", TraceLevel},
    {"Net_DumpState", "Net_DumpState [filename]\nDump internal DD state info.", DumpState},
    {"Net_Test", "Net_Test <name> [params]\nTrigger a test case.", Test},
    {"Net_LostTime", "Net_LostTime <time ms> \nModify the game clock.", LostTime},
    {"Net_BundleDelay", "Net_BundleDelay <time ms> \nSimulate network lag.", BundleDelay},
    {"Net_GuaranteeTest", "Net_GuaranteeTest <n> \nn=1 for address test\nn=2 for member test\nn=3 for session",
     GuaranteeTest},
    {"Net_PortNumber", "Net_PortNumber <n> \nSets/displays port number", PortNumber},
    {"Net_BroadcastAddress", "Net_BroadcastAddress <n> \nSets/displays net address", BroadcastAddress},
    {"Net_Show", "Net_Show <name> \nShows net info.\n<name> can be off, delay, bandwidth, packets", Show},
    {"Net_RecordPacketContents", "Net_RecordPacketContents\nSave random packets to disc", RecordPacketContents},
};

// Every command runs only while a context is registered.
template <size_t I>
int Guarded(int argc, char** argv) {
  // Unregistering leaves the commands in the console, so they can still be typed with no context.
  // Handlers such as PortNumber use gState.ctx unchecked and rely on this test.
  return gState.ctx ? kCommands[I].handler(argc, argv) : 0;
}

// Goes through the table in order and stops adding at the first error, which it returns; commands
// added before it stay. Names the console already knows are skipped, so registering a second time
// succeeds.
template <size_t... I>
int AddAll(std::index_sequence<I...>) {
  int e = 0;
  ((e = e ? e : (xk_Console_FindCommand(kCommands[I].name) ? 0 : xk_Console_AddCommand(kCommands[I].name, 0, kCommands[I].help, Guarded<I>))), ...);
  return e;
}

}  // namespace

int xk_NetCommands_Register(NetContext* ctx) {
  // Releases what an earlier registration remembered while its context is still in gState.
  xk_NetCommands_Unregister();
  gState.ctx = ctx;
  ctx->traceLevel = 3;
  return AddAll(std::make_index_sequence<std::size(kCommands)>());
}

void xk_NetCommands_Unregister() {
  // The provider's free hook is handed the context, so the list must go before gState is cleared.
  if (gState.ctx) FreeConnections();
  // Carried over the reset, so a delay set by the user also holds for the next context.
  const int delay = gState.bundleDelay;
  gState = CommandState{};
  gState.bundleDelay = delay;
}

int xk_NetCommands_BundleDelay() { return gState.bundleDelay; }
