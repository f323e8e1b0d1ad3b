// The workload of the crash test, shared by the test and its child process:
// generation g is a batch of appends, edits and deletes chosen from g and
// the number of rows alone, followed by one flush. Both sides can therefore
// tell what the table holds after any generation.
//
// Table: ID autoinc, Gen integer, Payload blob (0 to 20 KB); index on Gen;ID.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "storage/odwtable.h"

namespace crashload {

struct TOp {
  enum Kind { Append, Edit, Delete } What;
  int32_t Position;  // 0-based physical position (edits and deletes)
  int32_t Size;      // payload bytes (appends and edits)
};

inline std::vector<TOp> Ops(int32_t gen, int32_t rows) {
  std::mt19937 rng(static_cast<uint32_t>(gen) * 2654435761u);
  std::vector<TOp> ops;
  int count = 1 + static_cast<int>(rng() % 6);
  for (int i = 0; i < count; ++i) {
    uint32_t pick = rng() % 10;
    int32_t size = rng() % 4 == 0 ? static_cast<int32_t>(rng() % 20480) : static_cast<int32_t>(rng() % 300);
    if (rows == 0 || (pick < 5 && rows < 80)) {
      ops.push_back({TOp::Append, 0, size});
      ++rows;
    } else if (pick < 8) {
      ops.push_back({TOp::Edit, static_cast<int32_t>(rng() % rows), size});
    } else {
      ops.push_back({TOp::Delete, static_cast<int32_t>(rng() % rows), 0});
      --rows;
    }
  }
  return ops;
}

inline std::string Payload(int32_t gen, size_t op, int32_t size) {
  std::string text(static_cast<size_t>(size), static_cast<char>('a' + (gen + op) % 26));
  std::string tag = std::to_string(gen) + ":" + std::to_string(op) + ";";
  text.replace(0, std::min(tag.size(), text.size()), tag.substr(0, text.size()));
  return text;
}

struct TRow {
  int32_t Id, Gen;
  std::string Payload;
};

struct TModel {
  std::vector<TRow> Rows;  // physical order
  int32_t AutoInc = 0;
  int32_t Gen = 0;

  void Apply(int32_t gen) {
    std::vector<TOp> ops = Ops(gen, static_cast<int32_t>(Rows.size()));
    for (size_t i = 0; i < ops.size(); ++i) {
      const TOp& op = ops[i];
      if (op.What == TOp::Append) Rows.push_back({++AutoInc, gen, Payload(gen, i, op.Size)});
      if (op.What == TOp::Edit) Rows[op.Position] = {Rows[op.Position].Id, gen, Payload(gen, i, op.Size)};
      if (op.What == TOp::Delete) Rows.erase(Rows.begin() + op.Position);
    }
    Gen = gen;
  }
};

inline void Define(TDWTable& t) {
  t.FieldDefs().Add("ID", ftAutoInc);
  t.FieldDefs().Add("Gen", ftInteger);
  t.FieldDefs().Add("Payload", ftBlob);
  t.IndexDefs().Add("ByGen", "Gen;ID");
}

// Applies generation `gen` to an open table whose content is generation
// gen - 1 with `rows` rows; false when the engine refused a step.
inline bool ApplyToTable(TDWTable& t, int32_t gen, int32_t rows) {
  std::vector<TOp> ops = Ops(gen, rows);
  t.SetIndexFieldNames("");
  for (size_t i = 0; i < ops.size(); ++i) {
    const TOp& op = ops[i];
    if (op.What == TOp::Append) {
      t.Append();
    } else {
      if (!t.SetRecNo(op.Position + 1)) return false;
      if (op.What == TOp::Delete) {
        if (!t.Delete()) return false;
        continue;
      }
      t.Edit();
    }
    t.SetFieldValue("Gen", gen);
    t.SetFieldValue("Payload", Payload(gen, i, op.Size));
    if (!t.Post()) return false;
  }
  return true;
}

// Empty when the open table holds exactly the model's rows.
inline std::string Compare(TDWTable& t, const TModel& m) {
  if (t.RecordCount() != static_cast<int32_t>(m.Rows.size()))
    return "rows " + std::to_string(t.RecordCount()) + " vs " + std::to_string(m.Rows.size());
  if (t.AutoInc() != m.AutoInc) return "autoinc " + std::to_string(t.AutoInc()) + " vs " + std::to_string(m.AutoInc);
  t.SetIndexFieldNames("");
  for (size_t i = 0; i < m.Rows.size(); ++i) {
    if (!t.SetRecNo(static_cast<int32_t>(i) + 1)) return "unreadable row " + std::to_string(i);
    const TRow& r = m.Rows[i];
    if (t.GetFieldValue("ID").AsInteger() != r.Id || t.GetFieldValue("Gen").AsInteger() != r.Gen ||
        t.GetFieldValue("Payload").AsString() != r.Payload)
      return "row " + std::to_string(i) + " differs";
  }
  return {};
}

}  // namespace crashload
