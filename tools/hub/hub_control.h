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

bool HubRunControl(uint16_t port, const HubToken& key, HubControlCommand command, uint64_t a, uint64_t b,
                   std::vector<std::string>* lines, std::string* error);

} // namespace XK
