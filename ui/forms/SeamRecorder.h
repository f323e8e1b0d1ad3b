// Calls into windows and services that a later change builds go through one
// named placeholder each. A placeholder does nothing yet but say it was
// reached, to the trace and to a recorder tests install, so the caller needs
// no change when the real window fills it in. Placeholders never report
// success.
#pragma once

#include <functional>
#include <string>

namespace seam {

// Tests install a recorder to see which placeholders were reached, in
// order; an empty function removes it.
using TSeamRecorder = std::function<void(const std::string& name)>;
void SetSeamRecorder(TSeamRecorder recorder);
void Reached(const std::string& name);

}  // namespace seam
