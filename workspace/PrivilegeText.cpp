/*
 * Fills the kind, right and project name into one fixed message, with the advice after a blank
 * line.
 */
#include "workspace/PrivilegeText.h"

#include <fmt/format.h>

std::string PrivilegeText(const std::string& kind, const std::string& right, const std::string& project) {
  return fmt::format(
      "{} [{}] privilege required for project '{}'\r\n\r\nIf required, contact your Administrator with above "
      "details.",
      kind, right, project);
}
