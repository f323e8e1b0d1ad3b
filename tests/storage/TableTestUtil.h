// Helpers shared by the table engine's tests: file paths in the test
// process's own data folder, whole-file reads and writes, and the sample
// table most tests use.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/ErrorRec.h"
#include "platform/Paths.h"
#include "storage/odwtable.h"

namespace tabletest {

// A path unique to the running test.
inline std::string TablePath(const std::string& suffix = ".dat") {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  return JoinPath(TempDir(), name + suffix);
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ID autoinc, Name string(20), Score float, Notes memo; indexes on Name
// (case-insensitive) and on ID.
inline void DefineSample(TDWTable& t) {
  t.FieldDefs().Add("ID", ftAutoInc);
  t.FieldDefs().Add("Name", ftString, 20);
  t.FieldDefs().Add("Score", ftFloat);
  t.FieldDefs().Add("Notes", ftMemo);
  t.IndexDefs().Add("ByName", "Name", ixCaseInsensitive);
  t.IndexDefs().Add("ById", "ID", ixPrimary);
}

inline bool AddRow(TDWTable& t, const std::string& name, double score = 0, const std::string& notes = "") {
  t.Append();
  t.SetFieldValue("Name", name);
  t.SetFieldValue("Score", score);
  if (!notes.empty()) t.SetFieldValue("Notes", notes);
  return t.Post();
}

inline std::string Integrity(TDWTable& t, bool strict = true) {
  std::string report;
  t.CheckIntegrity(report, strict);
  return report;
}

inline int32_t HeaderField(const std::string& file, int offset) {
  int32_t v;
  std::memcpy(&v, file.data() + table::kHeaderOffset + offset, 4);
  return v;
}

inline void PatchHeader(const std::string& path, int offset, const void* bytes, size_t count) {
  std::string file = ReadFileBytes(path);
  std::memcpy(file.data() + table::kHeaderOffset + offset, bytes, count);
  WriteFileBytes(path, file);
}

}  // namespace tabletest
