/*
 * Manages who owns the temporary files attached to a mail. A file marked for deletion goes when
 * the object holding it is destroyed, overwritten by a move or told to clean up, and a move passes
 * that duty to the new holder.
 */
#include "core/SendFileParams.h"

#include <cstdio>
#include <fstream>

#include "core/FileUtils.h"
#include "platform/Paths.h"

TSendFileParams::~TSendFileParams() { DeleteTempFiles(); }

// The members are initialised before the assignment runs, so it finds no files of its own to
// delete.
TSendFileParams::TSendFileParams(TSendFileParams&& other) noexcept { *this = std::move(other); }

TSendFileParams& TSendFileParams::operator=(TSendFileParams&& other) noexcept {
  // Without this test a self-move would delete the job's own files.
  if (this == &other) return *this;
  // Must come before the list is overwritten, or the old files would lose their last owner.
  DeleteTempFiles();
  Subject = std::move(other.Subject);
  Text = std::move(other.Text);
  SignatureFile = std::move(other.SignatureFile);
  ParentWindow = other.ParentWindow;
  fFrom = std::move(other.fFrom);
  fTo = std::move(other.fTo);
  fCC = std::move(other.fCC);
  fBCC = std::move(other.fBCC);
  fAttachments = std::move(other.fAttachments);
  // The files now belong to this job alone.
  other.fAttachments.clear();
  return *this;
}

void TSendFileParams::AddAttachment(const std::string& path, const std::string& displayName, bool deleteAfterSend) {
  fAttachments.push_back({path, displayName, deleteAfterSend});
}

bool TSendFileParams::AddTextAttachment(const std::string& name, const std::string& bytes) {
  const std::string path = CreateUniqueTempFile(name);
  if (path.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after the close, so a failure to flush the last bytes counts as well as a failed open
  // or write.
  if (!out) {
    std::remove(path.c_str());
    return false;
  }
  AddAttachment(path, ExtractFileName(path), true);
  return true;
}

void TSendFileParams::DeleteTempFiles() {
  // Once only: a later file of the same name is not ours.
  for (TSendFileObj& file : fAttachments)
    if (file.DeleteAfterSend && !file.Path.empty()) {
      std::remove(file.Path.c_str());
      file.DeleteAfterSend = false;
    }
}
