// A new research logbook's text, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis/ResearchStats.h"

namespace {

TEST(LogbookTemplate, IsTheGoldenDocument) {
  std::ifstream file(std::string(CV_TESTS_SOURCE_DIR) + "/analysis/fixtures/logbook-template.rtf", std::ios::binary);
  ASSERT_TRUE(file);
  std::stringstream golden;
  golden << file.rdbuf();
  EXPECT_EQ(TResearchStats::NewLogbookTemplate(), golden.str());
}

}  // namespace
