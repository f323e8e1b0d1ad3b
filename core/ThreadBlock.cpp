/*
 * Gives each thread its own block, built on first use.
 */
#include "core/ThreadBlock.h"

TThreadBlock& ThreadBlock() {
  thread_local TThreadBlock block;
  return block;
}

void SetTraceName(const std::string& name) { ThreadBlock().TraceName = name.substr(0, 7); }
