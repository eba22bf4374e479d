#pragma once
// Session providers: the rules every provider's send and receive follow, and the LAN provider over
// the datagram transport.
//
// A provider sends a bundle by building its address list from the bundle's address kind (loopback
// bundles go on this machine's loopback queue, all-members and member-set bundles to the members
// their masks leave or name), stamping the game id and send time and handing the datagram to its
// transport. It receives by popping the loopback queue first (newest first), then its transport,
// dropping what arrives during a simulated outage and what this machine sent itself, and by
// counting gaps in each member's datagram numbers.
//
// Threads: the context's main thread.

#include "engine/net/net_types.h"

// The common send rules with the provider's own transport send.
int xk_Nal_SendBundle(XK::NetContext* ctx, XK::NetBundle* bundle, int (*transportSend)(XK::NetContext*, XK::NetBundle*));
// The common receive rules with the provider's own transport receive.
int xk_Nal_ReceivePacket(XK::NetContext* ctx, XK::NetPacket* packet,
                         int (*transportReceive)(XK::NetContext*, XK::NetPacket*));
// Options 6 (outage length), 15 (start an outage) and 21 (session open); others are ignored.
int xk_Nal_SetOption(XK::NetContext* ctx, XK::NetOptionRecord* record);
// Empties the loopback queue, giving every bundle back to the pool.
void xk_Nal_ClearLoopbackQueue(XK::NetContext* ctx);
// Address equality (kind, length, bytes), the provider comparison of the built-in providers.
bool xk_Nal_CompareAddresses(XK::NetContext* ctx, const XK::NetAddress& a, const XK::NetAddress& b);

// Fills a provider record with the LAN provider's operations (kind 0). The record's state is unused.
void xk_Nal_MakeLanProvider(XK::NetProvider* out);
