/*
 * Turns the table files of a server's database into text and, on request, writes that text to a
 * file. CanonicalDumpText takes the server lock, flushes the tables, then appends the database
 * tables and, for each project id found in the folder's file names, that project's tables to one
 * string. WriteCanonicalDump has this text made on the server thread and writes the file on the
 * caller's own thread.
 */
#include "server/CanonicalDump.h"

#include <dirent.h>
#include <fmt/format.h>

#include <cstdio>
#include <set>

#include "core/FileUtils.h"
#include "platform/Paths.h"
#include "server/OBrowserServer.h"

namespace {

// Printable bytes as they are; others (and the separators) as \xNN.
std::string Escaped(const std::string& bytes) {
  // Keeps a row on one line that still splits at | and =: the value a|b comes out as a\x7cb, a
  // line feed as \x0a.
  std::string out;
  for (unsigned char ch : bytes) {
    if (ch >= 0x20 && ch < 0x7F && ch != '\\' && ch != '|' && ch != '=') out += static_cast<char>(ch);
    else out += fmt::format("\\x{:02x}", ch);
  }
  return out;
}

std::string ValueText(const TVariant& v) {
  switch (v.GetKind()) {
    case TVariant::vEmpty: return "<empty>";
    case TVariant::vNull: return "<null>";
    case TVariant::vFloat:
    case TVariant::vDateTime: return fmt::format("{}", v.AsFloat());
    default: return Escaped(v.AsString());
  }
}

void DumpTable(TBrowserServer& server, TServerTable which, int32_t projectId, std::string& out) {
  if (!FileExists(TablePath(server.DatabaseFolder(), which, projectId))) return;
  TTableHold table = server.Table(which, projectId);
  const std::string name = IsProjectTable(which) ? fmt::format("{}{}", projectId, TableSpec(which).FileName)
                                                 : TableSpec(which).FileName;
  if (!table) {
    out += name + " <cannot open>\n";
    return;
  }
  // The table object may be in use under some index and record, so both are noted here and put
  // back after the walk.
  const std::string index = table->IndexFieldNames();
  const int32_t position = table->RecNo();
  table->SetIndexFieldNames("");
  for (int32_t r = 1; r <= table->RecordCount(); ++r) {
    table->SetRecNo(r);
    std::string line = name;
    for (int f = 0; f < table->FieldDefs().Count(); ++f)
      line += "|" + table->FieldDefs().GetItem(f)->Name + "=" + ValueText(table->GetFieldValueByIndex(f));
    out += line + "\n";
  }
  // Index first, then record number, since the number was read under this index.
  table->SetIndexFieldNames(index);
  table->SetRecNo(position);
}

// Ids of the projects that have at least one table file.
std::set<int32_t> ProjectIdsWithTables(const std::string& folder) {
  std::set<int32_t> ids;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return ids;
  while (dirent* entry = ::readdir(dir)) {
    const std::string file = entry->d_name;
    size_t digits = 0;
    while (digits < file.size() && std::isdigit(static_cast<unsigned char>(file[digits]))) ++digits;
    // Nine digits at most keep the stoi below in range: 999999999 fits an int32, ten digits might
    // not.
    if (digits == 0 || digits > 9) continue;
    const std::string rest = file.substr(digits);
    for (int t = 0; t < static_cast<int>(TServerTable::Count); ++t) {
      const auto which = static_cast<TServerTable>(t);
      if (IsProjectTable(which) && rest == TableSpec(which).FileName) ids.insert(std::stoi(file.substr(0, digits)));
    }
  }
  ::closedir(dir);
  return ids;
}

}  // namespace

std::string CanonicalDumpText(TBrowserServer& server) {
  std::lock_guard<std::recursive_mutex> guard(server.ServerLock());
  server.FlushAllTables();
  std::string out;
  for (int t = 0; t < static_cast<int>(TServerTable::Count); ++t)
    if (!IsProjectTable(static_cast<TServerTable>(t))) DumpTable(server, static_cast<TServerTable>(t), 0, out);
  for (int32_t id : ProjectIdsWithTables(server.DatabaseFolder()))
    for (int t = 0; t < static_cast<int>(TServerTable::Count); ++t)
      if (IsProjectTable(static_cast<TServerTable>(t))) DumpTable(server, static_cast<TServerTable>(t), id, out);
  return out;
}

bool WriteCanonicalDump(TBrowserServer& server, const std::string& path) {
  std::string text;
  const auto work = [&] {
    text = CanonicalDumpText(server);
    return 1;
  };
  // On the server thread the work is called directly; elsewhere the 1 it returns tells that it
  // ran.
  if (server.IsServerThread()) work();
  else if (server.RunInThread(work) != 1) return false;
  // Written beside its place and renamed, so a reader never sees half a dump.
  const std::string partial = path + ".part";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose runs even after a short write, and its result counts too, because buffered bytes may
  // fail only then.
  if (std::fclose(file) != 0 || !written) return false;
  return std::rename(partial.c_str(), path.c_str()) == 0;
}
