/*
 * Holds one recorder for the whole program, which Reached calls after tracing.
 */
#include "ui/forms/SeamRecorder.h"

#include "core/debug.h"

namespace seam {
namespace {
// Built on first use, so static initialisation order does not matter.
TSeamRecorder& Recorder() {
  static TSeamRecorder recorder;
  return recorder;
}
}  // namespace

void SetSeamRecorder(TSeamRecorder recorder) { Recorder() = std::move(recorder); }

void Reached(const std::string& name) {
  if (TraceOn) DSA("Nothing here handles %s", name);
  if (Recorder()) Recorder()(name);
}

}  // namespace seam
