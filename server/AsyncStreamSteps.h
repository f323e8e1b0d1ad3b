// The step kinds of the result streams: what one AsyncStep sends.
//
//   id range     header (first step), deleted ranges, chunk; the walk stops
//                at the last id the table had when the stream started, so
//                rows added later reach the client only as broadcasts;
//   cursor       a chunk of records from the cursor on; a chunk with records
//                carries the "more" bit, so every download ends with a chunk
//                without records;
//   list stream  up to BatchSize entries of an in-memory list from the cursor;
//   single       one answer, then only broadcasts;
//   download     4096 bytes of a file a step (server/AsyncStreamFiles.cpp);
//   upload       the client's chunks into a temporary file (same file).
//
// Chunks of records adapt BatchSize toward 5000 bytes after every chunk that
// held records. A fill routine that cannot reach its table leaves the
// thread's error: the stream reports it once with 0x0B00 and ends.
//
// Every class of a kind is described by a TStreamKind (server/AsyncStreams.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "rpc/BrowserClientIntf.h"
#include "server/OAsync.h"

class TServerCore;
class TDWDataSet;
class TFileStream;
class TPermissions;
class TPermissionGroups;
class TPermUserGroups;

enum class TStepKind { IdRange, Cursor, ListStream, Single, Download, Upload, Search, ChangesOnly };

// The constants of one stream class.
struct TStreamKind {
  int32_t Op;                      // the operation that starts it
  int32_t Channel;                 // client channel, the low byte of every code
  int32_t Key;                     // broadcast key it carries; 0: none
  int32_t Batch;                   // first BatchSize: records, or bytes of a download; 0: none
  std::array<uint16_t, 3> Blocks;  // record type(s) of a chunk or answer; 0: raw bytes or none
  int32_t Header;                  // header before the first chunk; 0: none
  int32_t AnswerCode;              // code of a single answer; 0: none
  TStepKind Step;
};

// A stream with a batch size and a cursor, built from its kind.
class TAsyncBatchEnum : public TAsyncEnum {
 public:
  TAsyncBatchEnum(TBrowserSClient* session, const TStreamKind& kind, uint32_t handle, int32_t objectId);

  const TStreamKind& StreamKind() const { return fKind; }
  int32_t BatchSize;
  int32_t Cursor = 0;  // rows or entries walked; 0 before the first step

 protected:
  const TStreamKind& fKind;
  TServerCore& Server() const;
  // One step's records as the chunk's text.
  struct TChunk {
    std::string Text;
    int Records = 0;
    bool Ok = true;  // false: the fill failed, the thread's last error says why
  };
  // A failed fill is reported once (0x0B00) and ends the stream; false then.
  bool FillSucceeded(const TChunk& chunk);
  // Sends the chunk; adapts BatchSize when it held records and `adapt`.
  void SendChunk(bool first, bool more, const TChunk& chunk, bool adapt = true);
};

// A list record of the kind, as chunks carry it.
template <class List>
std::string ChunkText(List& list) {
  TMemoryStream s;
  list.SaveToStream(s, kRecordVersion);
  return s.TakeData();
}
// The permission lists travel in their enumeration form.
std::string ChunkText(TPermissions& list);
std::string ChunkText(TPermissionGroups& list);
std::string ChunkText(TPermUserGroups& list);

// The position of the first row whose id lies above `id` (RecordCount() + 1
// when none), in a table ordered by that id: where a walk by id resumes.
int32_t FirstRowAbove(TDWDataSet& table, const char* idField, int32_t id);

// The client's description of what it holds, sent with an id-range request.
struct TCacheWindow {
  double Since = 0;         // UTC time of the client's copy
  uint8_t OnlyFlagged = 0;  // kind-specific filter
  int32_t CacheLow = 0;     // lowest and highest id the client holds
  int32_t CacheHigh = 0;
};

class TAsyncIdRangeEnum : public TAsyncBatchEnum {
 public:
  TAsyncIdRangeEnum(TBrowserSClient* session, const TStreamKind& kind, uint32_t handle, int32_t objectId,
                    const TCacheWindow& cache)
      : TAsyncBatchEnum(session, kind, handle, objectId), Cache(cache) {}
  void Step() override;

  // One step's walk over a table whose id index is selected (for the fill
  // routines): the first step takes FirstId and LastId from the table; each
  // row walked records the gap before it; a row the client holds unchanged
  // (inside its cached range, LastModified not after Since) is passed
  // without counting; `take` reads any other row at the cursor into the
  // batch and answers whether it counted against the budget. The walk ends
  // at the table's end or at the first id above LastId (Done, then the gap
  // up to the client's highest id).
  void WalkRows(TDWDataSet& table, const char* idField, const std::function<bool(int32_t id)>& take);
  // Whether the client holds this row unchanged.
  bool ClientHoldsCurrent(int32_t id, double modified) const;
  // Until a table's fill routine exists: ends at once, telling the client to
  // keep the ids it holds.
  void EndWithoutSource();

  TCacheWindow Cache;

 protected:
  virtual TChunk FillChunk() = 0;
};

class TAsyncCursorEnum : public TAsyncBatchEnum {
 public:
  using TAsyncBatchEnum::TAsyncBatchEnum;
  void Step() override;

  bool FixedBatch = false;  // the batch stays as the kind gives it

 protected:
  virtual TChunk FillChunk() = 0;
  // Whether the chunk just filled is followed by another.
  virtual bool MoreFollow(const TChunk& chunk) const { return chunk.Records > 0; }
};

// The two table-walking kinds with their batch list: a collection of the
// kind, alive while the fill routine runs.
template <class Base, class List>
class TAsyncBatchOf : public Base {
 public:
  using Base::Base;
  std::unique_ptr<List> Batch;

 protected:
  using TChunk = typename Base::TChunk;
  TChunk FillChunk() final {
    Batch = std::make_unique<List>();
    TChunk chunk;
    chunk.Ok = Fill();
    chunk.Records = Batch->Count();
    chunk.Text = ChunkText(*Batch);
    Batch.reset();
    return chunk;
  }
  // Runs the server's fill routine; false when it failed.
  virtual bool Fill() = 0;
};
template <class List>
using TAsyncIdRangeOf = TAsyncBatchOf<TAsyncIdRangeEnum, List>;
template <class List>
using TAsyncCursorOf = TAsyncBatchOf<TAsyncCursorEnum, List>;

// Entries of an in-memory list, BatchSize a step from the cursor.
class TAsyncListStreamEnum : public TAsyncBatchEnum {
 public:
  using TAsyncBatchEnum::TAsyncBatchEnum;
  void Step() override;

 protected:
  // Writes up to `count` entries from `start` as one list record; `written`
  // receives how many.
  virtual std::string WriteEntries(int32_t start, int32_t count, int32_t& written) = 0;
};

// One answer on the first step (nothing when Answer gives false).
class TAsyncSingleAnswer : public TAsyncBatchEnum {
 public:
  using TAsyncBatchEnum::TAsyncBatchEnum;
  void Step() override;

 protected:
  virtual bool Answer(std::string& text) = 0;
};

// A file sent 4096 bytes (BatchSize) a step; the file is opened on the
// first step and closed once its last chunk is out or it failed, at the
// latest when the stream is freed.
class TAsyncFileDownload : public TAsyncBatchEnum {
 public:
  TAsyncFileDownload(TBrowserSClient* session, const TStreamKind& kind, uint32_t handle, int32_t objectId,
                     std::string path);
  ~TAsyncFileDownload() override;
  void Step() override;
  bool TransferOpen() const override { return !fEnded; }

  const std::string Path;

 protected:
  // Opens the file; false after reporting why.
  virtual bool Open();
  virtual TDoErrorRec OpenError(const std::string& reason) const;
  // The transfer ended, finished or failed: its file is closed for good.
  virtual void EndTransfer();
  std::unique_ptr<TFileStream> fFile;

 private:
  bool fFailed = false;
  bool fEnded = false;
};

// An upload: every non-empty chunk is appended to a temporary file and
// acknowledged (0x8000); the empty chunk commits. The temporary file is
// made by OpenTempFile before the client is told to send, or else at the
// first chunk, and deleted once the commit is done or the upload failed,
// at the latest when the stream is freed.
class TAsyncUpload : public TAsyncBatchEnum {
 public:
  using TAsyncBatchEnum::TAsyncBatchEnum;
  ~TAsyncUpload() override;
  void Data(const std::string& chunk) override;
  bool TransferOpen() const override { return !fEnded; }
  // The transfer ended: the temporary file is closed and deleted.
  void EndTransfer();

  // Makes the temporary file now; false with the refusal (TempFileError)
  // when it cannot be made.
  bool OpenTempFile(TDoErrorRec& error);
  const std::string& TempPath() const { return fTempPath; }

 protected:
  // Called once for the empty chunk; `file` is at its start, or null when
  // the upload failed before.
  virtual void Commit(TFileStream* file) = 0;
  // What the client is told when the temporary file cannot be made: `name`
  // its base name, `reason` the system's. 2102 unless a kind has its own.
  virtual TDoErrorRec TempFileError(const std::string& name, const std::string& reason) const;
  // False for a kind whose commit goes on after Commit returns (with the
  // temporary file): it calls EndTransfer itself when done.
  virtual bool EndsWithCommit() const { return true; }

 private:
  // OpenTempFile at the first chunk, the refusal sent on the stream.
  bool CreateTempFile();
  std::unique_ptr<TFileStream> fFile;
  std::string fTempPath;
  bool fFailed = false;
  bool fCommitted = false;
  bool fEnded = false;
};
