// A stream (core/Streams.h) on a file written through the table I/O layer
// (storage/TableIO.h). Files the server writes beside its tables, such as a
// backup archive, then fail as the tables do under the layer's write faults,
// and the stream keeps the first write that failed: its writer can tell
// "the file itself could not be written" from a source it could not read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Streams.h"
#include "storage/TableIO.h"

class TLayerFileStream : public TStream {
 public:
  // Creates the file, or empties it; IsOpen says whether that worked.
  explicit TLayerFileStream(const std::string& path);

  bool IsOpen() const { return file_ != nullptr; }
  int Errno() const { return openError_; }  // why it could not be opened
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t Position() const override { return position_; }
  int64_t Size() const override;
  bool SetPosition(int64_t position) override;
  bool SetSize(int64_t size) override;
  bool Sync();
  // The errno of the first write, truncation or fsync that failed; 0 while
  // none did.
  int WriteError() const { return writeError_; }

 private:
  bool Failed();  // keeps the file's error as the first write error; false

  std::unique_ptr<TTableFile> file_;
  int openError_ = 0;
  int writeError_ = 0;
  int64_t position_ = 0;
};
