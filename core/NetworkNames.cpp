/*
 * Reads the host name from the system; both path mappings leave the path as given.
 */
#include "core/NetworkNames.h"

#include <unistd.h>

#include <climits>

std::string GetComputerNameStr() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool LocalPathToShare(std::string& path) { return false; }

bool DrivePathToUNC(std::string& path) { return false; }
