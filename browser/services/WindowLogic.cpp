/*
 * Answers log-off-and-close by storing the final state before OnFinalState runs; other codes
 * change nothing.
 */
#include "browser/services/WindowLogic.h"

void TWindowLogic::ConnectionStep(int32_t code, intptr_t, const std::string&) {
  if (code != kStepLogoffAndClose) return;
  fState = kStateFinal;
  if (OnFinalState) OnFinalState();
}
