// The weekly access-time rule (server/AccessTimeCheck.h).
#include "server/AccessTimeCheck.h"

#include "server/ToDoAlertText.h"

std::string AccessTimeText(double local) {
  std::string text = ToDoDateText(local);  // "ddMMMyyyy hh:nn:ss"
  text.resize(text.size() - 3);
  return text;
}

bool IsOpenableKind(const TEnumProject& project) { return project.Kind == 3 || project.Kind == 7; }
