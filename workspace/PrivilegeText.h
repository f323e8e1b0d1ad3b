// The refusal text of a missing right on a project's items, one wording
// for every window that checks the right before it asks the server.
#pragma once

#include <string>

// "<kind> [<right>] privilege required for project '<project>'" and the
// advice to ask the administrator.
std::string PrivilegeText(const std::string& kind, const std::string& right, const std::string& project);
