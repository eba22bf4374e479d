/*
 * Runs the daemon around one UDP socket: Open sets up what the loop needs, and RunOnce then waits,
 * receives, sends held packets and expires sessions. Datagrams go to HubState::Receive, whose
 * replies come back through Send; relayed ones may pass through the link, which Flush later
 * empties to the same socket. Open must succeed before RunOnce, Run or State, since it creates the
 * state and the link they use without a check. Times come from Now, in seconds on a steady clock
 * since the server was constructed.
 */
#include "tools/hub/hub_server.h"

#include "tools/common/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace XK {

std::string HubControlKeyPath(const std::string& dataDir) { return dataDir + "/control.key"; }
std::string HubLeaderboardsPath(const std::string& dataDir) { return dataDir + "/leaderboards.sqlite"; }

bool HubWriteControlKey(const std::string& path, const HubToken& key) {
  char text[kHubTokenSize * 2 + 2];
  // Each turn writes two digits and a NUL that the next turn overwrites; the last NUL gives way to
  // the newline, so 33 of the 34 bytes go to the file.
  for (size_t i = 0; i < key.size(); ++i) std::snprintf(text + 2 * i, 3, "%02x", key[i]);
  text[kHubTokenSize * 2] = '\n';
  const std::string temporary = path + ".part";
  ::unlink(temporary.c_str());
  // O_EXCL after the unlink makes the file new, so mode 0600 applies from the start and a leftover
  // file's mode is not kept.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, text, sizeof text - 1) == ssize_t(sizeof text - 1) && ::fsync(fd) == 0;
  ::close(fd);
  // The rename comes only after a full write and fsync, so a reader of `path` finds the old key or
  // the whole new one.
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool HubReadControlKey(const std::string& path, HubToken* key) {
  std::ifstream in(path);
  std::string text;
  if (!(in >> text) || text.size() != kHubTokenSize * 2) return false;
  for (size_t i = 0; i < key->size(); ++i) {
    unsigned value = 0;
    if (std::sscanf(text.c_str() + 2 * i, "%2x", &value) != 1) return false;
    (*key)[i] = uint8_t(value);
  }
  return true;
}

HubServer::HubServer() : m_start(std::chrono::steady_clock::now()) {}
HubServer::~HubServer() = default;

double HubServer::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

bool HubServer::Open(const HubServerSettings& settings, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(settings.dataDir, ec);
  if (ec) {
    *error = settings.dataDir + ": " + ec.message();
    return false;
  }
  int socketError = 0;
  m_socket = xk_Sockets_Posix()->OpenUdp(settings.bind, &socketError);
  SocketEndpoint local{};
  if (!m_socket || m_socket->LocalEndpoint(&local) != SOCKETS_OK) {
    char text[64];
    std::snprintf(text, sizeof text, "cannot bind %u.%u.%u.%u:%u", settings.bind.ip[0], settings.bind.ip[1],
                  settings.bind.ip[2], settings.bind.ip[3], settings.bind.port);
    *error = text;
    return false;
  }
  m_port = local.port;
  if (!m_boards.Open(HubLeaderboardsPath(settings.dataDir), error)) return false;
  HubSettings hub = settings.hub;
  // Made afresh at each Open, in place of whatever key the settings held; control clients must
  // read the file again after a restart.
  hub.controlKey = HubRandomToken();
  if (!HubWriteControlKey(HubControlKeyPath(settings.dataDir), hub.controlKey)) {
    *error = "cannot write " + HubControlKeyPath(settings.dataDir);
    return false;
  }
  m_state = std::make_unique<HubState>(hub, &m_boards, this);
  m_link = std::make_unique<HubLink>(settings.link);
  if (!settings.portFile.empty() && !xk_Tool_ReplaceFile(settings.portFile.c_str(), std::to_string(m_port) + "\n")) {
    *error = "cannot write " + settings.portFile;
    return false;
  }
  return true;
}

void HubServer::Send(const SocketEndpoint& to, const uint8_t* data, size_t size, bool relayed) {
  auto send = [this](const SocketEndpoint& endpoint, const uint8_t* bytes, size_t length) {
    m_socket->SendTo(endpoint, bytes, length);
  };
  if (relayed && m_link->Active()) m_link->Submit(to, data, size, Now(), send);
  else send(to, data, size);
}

void HubServer::RunOnce(double maxWaitSeconds, const std::atomic<bool>* stop) {
  double wait = maxWaitSeconds;
  // A held packet can shorten the wait: with 0.1 s allowed and a packet due in 0.03 s it is about
  // 30 ms, with an overdue one 0.
  if (const double due = m_link->NextDue(); due >= 0.0) wait = std::min(wait, std::max(0.0, due - Now()));
  m_socket->WaitReadable(int(wait * 1000.0));
  // One byte over the limit, so an oversized datagram still reaches the parser as oversized.
  uint8_t buffer[kHubMaxDatagram + 1];
  // Bounded, so a flood cannot starve the expiry and the held packets.
  for (int i = 0; i < 4096 && !(stop && stop->load()); ++i) {
    size_t size = 0;
    SocketEndpoint from{};
    if (m_socket->ReceiveFrom(buffer, sizeof buffer, &size, &from) != SOCKETS_OK) break;
    m_state->Receive(from, buffer, std::min(size, sizeof buffer), Now());
  }
  const double now = Now();
  m_link->Flush(now, [this](const SocketEndpoint& to, const uint8_t* bytes, size_t length) { m_socket->SendTo(to, bytes, length); });
  if (now - m_lastExpire >= 0.25) {
    m_state->Expire(now);
    m_lastExpire = now;
  }
}

void HubServer::Run(const std::atomic<bool>& stop) {
  while (!stop.load()) RunOnce(0.1, &stop);
}

} // namespace XK
