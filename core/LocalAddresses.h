// This computer's own names and addresses: its host name (at most 64
// characters) followed by the IPv4 address of each of its network
// interfaces (loopback included) in dotted form, each once, in the order the
// system lists them. The RPC listener uses the list to tell this computer's
// connections from other computers'.
#pragma once

#include <string>
#include <vector>

void GetLocalAddresses(std::vector<std::string>& list);
