/*
 * Collects the host name and the IPv4 interface addresses, appending them to whatever the caller's
 * list already holds.
 */
#include "core/LocalAddresses.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>

#include "core/Sockets.h"

void GetLocalAddresses(std::vector<std::string>& list) {
  // The last byte is withheld from gethostname, so a name that fills the buffer still ends in NUL.
  char name[65] = {};
  if (::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') list.emplace_back(name);
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return;
  for (ifaddrs* a = all; a; a = a->ifa_next) {
    // An interface without an address has a null ifa_addr.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    std::string dotted = DottedIPv4(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr);
    if (std::find(list.begin(), list.end(), dotted) == list.end()) list.push_back(std::move(dotted));
  }
  ::freeifaddrs(all);
}
