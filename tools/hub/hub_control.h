#pragma once
// The operator's side of the control requests: sends one command to a hub on this machine and
// collects the lines it answers. Requests are resent up to three times; false with *error set
// when no whole answer came.
//
// Threads: any; one call at a time per process is enough for the command line.

#include "platform/online/hub/hub_protocol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace XK {

// A user or lobby named on the control command line: a whole decimal or 0x-hexadecimal number, an
// account or lobby number up to 0xFFFFFFFF (made into its id) or a whole id of that kind. False
// for anything else ("abc", "1e3", "-1", "", an id of the other kind, 0).
bool HubParseControlUser(const std::string& text, uint64_t* out);
bool HubParseControlLobby(const std::string& text, uint64_t* out);
// The days of `prune`: a whole number from 0 to kHubMaxPruneDays.
inline constexpr uint64_t kHubMaxPruneDays = 100000;
bool HubParseControlDays(const std::string& text, uint64_t* out);

bool HubRunControl(uint16_t port, const HubToken& key, HubControlCommand command, uint64_t a, uint64_t b,
                   std::vector<std::string>* lines, std::string* error);

} // namespace XK
