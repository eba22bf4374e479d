// tolmaran-hub: the online hub of the game's `hub` backend, and its control command.
// `tolmaran-hub --help` lists the options.

#include "tools/hub/hub_control.h"
#include "tools/hub/hub_server.h"

#include "tools/common/command_line.h"

#include <arpa/inet.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Runs in one of two roles chosen by the command line: it starts the hub and serves until a stop
// signal, or with `control` it sends one command to a hub already running on this machine and
// prints the answer. One parse serves both, so they share defaults for the port and the data
// folder. The control role returns before a server or signal handler is set up. The server role
// copies the checked options into the settings, installs the handlers, opens the hub and hands Run
// the flag that the handler sets.
std::atomic<bool> g_stop{false};

// A signal can interrupt the program anywhere, even inside malloc or stdio, so the handler does no
// more than store to the atomic; printing and cleanup wait until Run has returned.
void OnSignal(int) { g_stop.store(true); }

// SIGTERM and SIGINT end the hub once the request at hand is done. Both are unblocked, since a
// service manager or a shell may start the hub with them blocked, and a blocked SIGTERM would
// leave only SIGKILL, which ends the hub with its last writes undone.
void HandleStopSignals() {
  // Zeroed flags mean no SA_RESTART, so a blocking system call that the signal interrupts can fail
  // with EINTR instead of being resumed.
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  // Unblocking comes after both handlers are installed: a signal already pending is delivered
  // here, and under the default action it would kill the process.
  sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

// An empty variable counts as unset, and the last resort is relative to the working directory.
// With only HOME=/srv/x set the result is /srv/x/.local/state/tolmaran-hub. A control command run
// with another environment may therefore need --data-dir to find the hub's key.
std::string DefaultDataDir() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state) return std::string(state) + "/tolmaran-hub";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/state/tolmaran-hub";
  return "tolmaran-hub";
}

bool ReadPort(const std::string& path, uint16_t* port) {
  std::ifstream in(path);
  unsigned value = 0;
  // The range is tested on the wider type before narrowing: 65536 cast to uint16_t would become 0.
  // On failure *port keeps its old value.
  if (!(in >> value) || value == 0 || value > 65535) return false;
  *port = uint16_t(value);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  XK::HubServerSettings settings;
  settings.dataDir = DefaultDataDir();
  std::string bind = "127.0.0.1";
  int port = 27100;
  double loss = 0, duplicate = 0, delayMs = 0;
  uint64_t seed = 1;
  int maxUsers = 1024;
  int knownShare = 25;
  int maxPerAddress = 8;
  int maxPerBlock = 64;
  double hubNewAccounts = 120;
  int maxAccounts = 100000;
  // A reference into the settings, so the options bound to its fields below write straight into
  // what the server is opened with; the plain locals are copied over after the parse.
  XK::HubAdmissionSettings& admission = settings.hub.admission;
  std::string command;
  std::vector<std::string> arguments;
  uint64_t a = 0, b = 0;  // the control command's two ids, checked by the parse

  CLI::App app{"The online hub: users, lobbies, invitations, the peer relay and leaderboards for the game's "
               "hub backend, over one UDP socket.",
               "tolmaran-hub"};
  xk_Tool_SetExitStatus(app, "when stopped by a signal or when a control command was answered",
                        "when the hub could not start or a control command got no answer");
  app.add_option("--bind", bind, "the IPv4 address to listen on; a LAN address makes the hub reachable from other machines")
      ->capture_default_str();
  app.add_option("--port", port, "the UDP port; 0 takes a free one (see --port-file)")
      ->capture_default_str()
      ->check(xk_Tool_Range(0, 65535));
  // The hub writes this file and the control command reads it; when given to the control command
  // it takes precedence over --port.
  app.add_option("--port-file", settings.portFile, "writes the port here once the hub answers (with --port 0)");
  app.add_option("--data-dir", settings.dataDir, "the folder of the leaderboards and the control key")->capture_default_str();
  app.add_option("--timeout", settings.hub.timeoutSeconds, "seconds of silence after which a user is dropped")
      ->capture_default_str()
      ->check(xk_Tool_Range(0.1, 3600.0));
  app.add_option("--max-users", maxUsers, "users logged on at once")->capture_default_str()->check(xk_Tool_Range(1, 100000));
  // With the defaults, 25 percent of 1024 users reserves 256 places, so sessions of accounts made
  // by their own Hello hold at most 768.
  app.add_option("--known-share", knownShare,
                 "percent of --max-users that only accounts made before their session may take, so a flood of new "
                 "accounts cannot lock out the players who have played here before")
      ->capture_default_str()
      ->check(xk_Tool_Range(0, 100));
  app.add_option("--max-per-address", maxPerAddress,
                 "users logged on at once from one IPv4 address (a LAN cafe behind one address needs more)")
      ->capture_default_str()
      ->check(xk_Tool_Range(1, 100000));
  app.add_option("--max-per-block", maxPerBlock,
                 "users logged on at once from one address block: a /24, and all of 127.0.0.0/8 as one machine "
                 "(a LAN whose players all share one /24 may need more)")
      ->capture_default_str()
      ->check(xk_Tool_Range(1, 100000));
  // Bound to the settings field itself, so the default shown in the help is the one
  // HubAdmissionSettings starts with.
  app.add_option("--new-accounts", admission.addressClaims.burst,
                 "accounts one address may make at once, before --new-account-seconds paces it")
      ->capture_default_str()
      ->check(xk_Tool_Range(1.0, 100000.0));
  app.add_option("--new-account-seconds", admission.addressClaims.seconds,
                 "seconds an address waits for each further new account; 0 leaves an address unpaced")
      ->capture_default_str()
      ->check(xk_Tool_Range(0.0, 86400.0));
  app.add_option("--block-new-accounts", admission.blockClaims.burst,
                 "accounts one address block may make at once, before --block-new-account-seconds paces it")
      ->capture_default_str()
      ->check(xk_Tool_Range(1.0, 100000.0));
  app.add_option("--block-new-account-seconds", admission.blockClaims.seconds,
                 "seconds a block waits for each further new account; 0 leaves a block unpaced")
      ->capture_default_str()
      ->check(xk_Tool_Range(0.0, 86400.0));
  app.add_option("--new-accounts-per-minute", hubNewAccounts,
                 "new accounts the whole hub makes a minute (and at most at once); 0 sets no limit")
      ->capture_default_str()
      ->check(xk_Tool_Range(0.0, 100000.0));
  app.add_option("--max-accounts", maxAccounts, "accounts the hub keeps at most; 0 sets no limit")
      ->capture_default_str()
      ->check(xk_Tool_Range(0, 100000000));
  app.add_option("--test-loss", loss, "tests: percent of relayed peer packets dropped")->check(xk_Tool_Range(0.0, 100.0));
  app.add_option("--test-duplicate", duplicate, "tests: percent of relayed peer packets sent twice")
      ->check(xk_Tool_Range(0.0, 100.0));
  app.add_option("--test-delay", delayMs, "tests: milliseconds every relayed peer packet is held")
      ->check(xk_Tool_Range(0.0, 10000.0));
  app.add_option("--test-seed", seed, "tests: the seed of the loss and duplication draws")->capture_default_str();
  CLI::App* control = app.add_subcommand(
      "control", "asks the hub running on this machine (same --port or --port-file and --data-dir): "
                 "'users', 'lobbies', 'invite LOBBY USER', 'friends USER USER' (numbers or whole ids) or 'prune DAYS' "
                 "(forgets the accounts claimed more than DAYS ago and never used since)");
  // Lets options of the main program follow the subcommand, as in `control users --port 27101`;
  // without it they would have to come before the word `control`.
  control->fallthrough();
  control->add_option("command", command, "users, lobbies, invite, friends or prune")
      ->required()
      ->check(CLI::IsMember({"users", "lobbies", "invite", "friends", "prune"}));
  // Not marked required, because the number needed depends on the command; the check below settles
  // it.
  control->add_option("arguments", arguments, "the lobby and user of invite, the two users of friends, the days of prune");
  // Checks that depend on several values at once, handed to the parse because they need its
  // results. They throw CLI11's own error type, as a failed option check does.
  auto check = [&] {
    // The endpoint is a throwaway: only the verdict matters here, and it lets the later conversion
    // go unchecked. inet_pton takes dotted numbers only, so `localhost` is refused.
    if (XK::SocketEndpoint endpoint{}; inet_pton(AF_INET, bind.c_str(), endpoint.ip) != 1)
      throw CLI::ValidationError("--bind", bind + " is not an IPv4 address");
    const size_t wanted = command == "invite" || command == "friends" ? 2 : command == "prune" ? 1 : 0;
    if (!control->parsed()) return;
    // Must come before any indexing: it guarantees arguments[0] for prune and keeps the loop below
    // to two entries, one each for a and b.
    if (arguments.size() != wanted)
      throw CLI::ValidationError("control", command + " takes " + std::to_string(wanted) + " arguments");
    if (command == "prune") {
      // The days travel in the first id; b stays 0.
      if (!XK::HubParseControlDays(arguments[0], &a))
        throw CLI::ValidationError("control", "'" + XK::HubPrintable(arguments[0]) + "' is not a whole number of days");
      return;
    }
    // Only the first argument of invite is a lobby; its second and both of friends are users. The
    // listings have no arguments, so the loop does nothing for them.
    for (size_t i = 0; i < arguments.size(); ++i) {
      const bool lobby = command == "invite" && i == 0;
      uint64_t& id = i == 0 ? a : b;
      if (!(lobby ? XK::HubParseControlLobby(arguments[i], &id) : XK::HubParseControlUser(arguments[i], &id)))
        throw CLI::ValidationError("control", "'" + XK::HubPrintable(arguments[i]) + "' is not " +
                                                  (lobby ? "a lobby" : "a user") + " number or id");
    }
  };
  // A status of zero or more means the program is done and is its exit code; a negative one means
  // carry on.
  if (const int status = xk_Tool_Parse(app, argc, argv, check); status >= 0) return status;

  if (control->parsed()) {
    uint16_t hubPort = uint16_t(port);
    // An unreadable port file ends the command instead of falling back to --port, which might
    // reach a different hub.
    if (!settings.portFile.empty() && !ReadPort(settings.portFile, &hubPort)) {
      std::fprintf(stderr, "tolmaran-hub: cannot read a port from %s\n", settings.portFile.c_str());
      return kToolExitFailed;
    }
    XK::HubToken key{};
    if (!XK::HubReadControlKey(XK::HubControlKeyPath(settings.dataDir), &key)) {
      std::fprintf(stderr, "tolmaran-hub: cannot read the control key in %s\n", settings.dataDir.c_str());
      return kToolExitFailed;
    }
    // `users` keeps this starting value; the membership check on the option ensures that every
    // other word matches one of the lines below.
    XK::HubControlCommand which = XK::HubControlCommand::ListUsers;
    if (command == "lobbies") which = XK::HubControlCommand::ListLobbies;
    if (command == "invite") which = XK::HubControlCommand::Invite;
    if (command == "friends") which = XK::HubControlCommand::AddFriends;
    if (command == "prune") which = XK::HubControlCommand::PruneAccounts;
    std::vector<std::string> lines;
    std::string error;
    if (!XK::HubRunControl(hubPort, key, which, a, b, &lines, &error)) {
      std::fprintf(stderr, "tolmaran-hub: %s\n", error.c_str());
      return kToolExitFailed;
    }
    // The hub's lines are printable already; checked again since they came over the network.
    for (const std::string& line : lines) std::printf("%s\n", XK::HubPrintable(line).c_str());
    return kToolExitOk;
  }

  inet_pton(AF_INET, bind.c_str(), settings.bind.ip);
  settings.bind.port = uint16_t(port);
  // The ranges checked in the parse rule out negative numbers, which would turn into huge limits
  // when cast to size_t.
  settings.hub.maxUsers = size_t(maxUsers);
  settings.hub.knownSharePercent = size_t(knownShare);
  admission.maxSessionsPerAddress = size_t(maxPerAddress);
  admission.maxSessionsPerBlock = size_t(maxPerBlock);
  admission.hubClaims = XK::HubClaimsPerMinute(hubNewAccounts);
  settings.hub.maxAccounts = size_t(maxAccounts);
  // Percent become fractions and milliseconds become seconds: a loss of 5 is passed as 0.05 and a
  // delay of 150 as 0.15. The values are matched by position, so their order matters.
  settings.link = {loss / 100.0, duplicate / 100.0, delayMs / 1000.0, seed};
  // Before opening, so a stop asked for while the files open ends the hub as soon as it stands.
  HandleStopSignals();
  XK::HubServer server;
  std::string error;
  if (!server.Open(settings, &error)) {
    std::fprintf(stderr, "tolmaran-hub: %s\n", error.c_str());
    return kToolExitFailed;
  }
  // Prints the port the server reports, not the option, since --port 0 leaves the choice to the
  // system.
  std::fprintf(stderr, "tolmaran-hub: listening on %s:%u\n", bind.c_str(), server.Port());
  server.Run(g_stop);
  const XK::HubCounters& counters = server.State().Counters();
  // The "refused" figure is the unauthenticated counter. The casts match %llu, as uint64_t is a
  // plain unsigned long on some platforms.
  std::fprintf(stderr, "tolmaran-hub: stopped; %llu datagrams, %llu malformed, %llu refused, %llu relayed\n",
               static_cast<unsigned long long>(counters.received), static_cast<unsigned long long>(counters.malformed),
               static_cast<unsigned long long>(counters.unauthenticated), static_cast<unsigned long long>(counters.relayed));
  return kToolExitOk;
}
