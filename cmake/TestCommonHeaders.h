// The test programs' common headers: the program's own (CommonHeaders.h) and
// gtest's, compiled once without optimisation for every test file of a clang
// tree (see PrecompiledHeaders.cmake).
#pragma once

#include "CommonHeaders.h"

#include <gtest/gtest.h>
