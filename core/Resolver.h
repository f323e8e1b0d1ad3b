// Host-name look-ups that never block the thread that asks.
//
// One small resolver thread ("Resolve", started on first use) runs the
// system's look-ups (getaddrinfo, IPv4) one after another and posts each
// result back to the asking target as message `replyMsg` with wParam = the
// look-up's handle and lParam = 0 on success or the look-up's error code
// (a getaddrinfo EAI_ value). The asker then takes the addresses with
// TakeHostLookup. A cancelled look-up posts nothing from then on (a reply
// posted before the cancel still arrives, and its result is gone, so askers
// match the handle against the look-up they wait for); a reply to a target
// that is gone is dropped with its result.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

// Starts a look-up; its handle, or 0 when the resolver thread cannot take it
// (the caller reports that as its own error).
uint32_t StartHostLookup(const std::string& host, uint32_t replyTarget, uint32_t replyMsg);
// The result of a finished look-up (once; the handle is then gone): its
// addresses in the system's order, or false with `error` set.
bool TakeHostLookup(uint32_t lookup, std::vector<in_addr>& addresses, int& error);
// Forgets a look-up and its result: it posts no reply from now on.
void CancelHostLookup(uint32_t lookup);
// The same look-up on the calling thread (callers that may block).
bool ResolveHostNow(const std::string& host, std::vector<in_addr>& addresses, int& error);
// Stops the resolver thread (final clean-up; also run when the Qt
// application object goes).
void FreeResolverThread();
