// A call that finds nothing to handle it (a command name no window knows, a
// service a smaller assembly such as a test's leaves out) says so through one
// named point: to the trace, and to a recorder tests install, so such a gap
// shows instead of passing in silence. Reaching it never reports success.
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
