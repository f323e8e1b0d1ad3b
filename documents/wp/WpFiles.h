// File reading and writing of the text control: the bytes of a file from
// an offset, plain text decoding, and saves that replace a file whole, at
// once or on the writer thread.
//
// The writer thread writes the files queued to it one after another in the
// order queued, so the last save queued for a file is what it holds. A
// write made at once first waits for the queued ones, for the same reason.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// The file's bytes from `offset` on; false with the reason and errno.
bool ReadFileFrom(const QString& path, qint64 offset, QByteArray& bytes, QString& error, int& code);

// Plain text: UTF-8 (a leading byte order mark dropped) when the bytes are
// valid UTF-8, else code page 1252. CR LF and lone CR become LF.
QString DecodePlainText(const QByteArray& bytes);

// Replaces the file with the first `keepPrefix` bytes of the old file and
// then `data`: written to a new file beside it, synced and renamed over it,
// so the old file stays whole whatever fails. False with reason and errno.
bool ReplaceFileWhole(const QString& path, qint64 keepPrefix, const QByteArray& data, QString& error, int& code);
// The same with the new file's first bytes given: `prefix`, then `data`.
bool ReplaceFileWith(const QString& path, const QByteArray& prefix, const QByteArray& data, QString& error, int& code);

// A save's new file taken instead of written: while one lives on the
// thread, ReplaceFileWith (and ReplaceFileWhole) keep the path and the
// whole new bytes here and succeed, for the caller to queue them with
// ReplaceFileLater.
class TFileWriteCapture {
 public:
  TFileWriteCapture();
  ~TFileWriteCapture();
  TFileWriteCapture(const TFileWriteCapture&) = delete;
  TFileWriteCapture& operator=(const TFileWriteCapture&) = delete;

  bool Taken = false;
  QString Path;
  QByteArray Prefix, Data;

 private:
  TFileWriteCapture* fOuter;
};

// The result of a queued write: ok, else the reason and errno as
// ReplaceFileWith gives them.
using TFileWriteDone = std::function<void(bool ok, const QString& error, int code)>;
// Queues ReplaceFileWith(path, prefix, data) for the writer thread. `done`
// runs on the GUI thread once the file is synced and renamed (or the write
// failed), in the order queued, unless `guard` has expired by then.
void ReplaceFileLater(const QString& path, QByteArray prefix, QByteArray data, std::weak_ptr<void> guard,
                      TFileWriteDone done);
// Blocks until every write queued so far has ended (their `done` still to run).
void WaitForFileWrites();
// GUI thread: waits for the queued writes, then runs the `done` of every
// ended one now, so what follows sees their results.
void FinishFileWrites();

// Tests: makes the next saves fail after this many bytes (-1: never); the
// writer thread's too.
void SetWpSaveFaultLimit(int64_t bytes);
// Tests: while held, queued writes wait until something waits for them
// (WaitForFileWrites, FinishFileWrites, a save made at once), as a slow
// disk keeps them pending while the user goes on.
void HoldFileWrites(bool held);
