/*
 * Replaces files by writing a temporary one beside the target and renaming it over, either on the
 * calling thread or on one writer thread; it also reads files and decodes plain text. A save made
 * at once waits for the queue first, so an older queued save cannot land on top of it. A queued
 * save goes from fQueued through the thread to fEnded, and Deliver then hands out its result from
 * the application's event loop. While a capture is installed on the calling thread,
 * ReplaceFileWith stores the bytes there and writes nothing.
 */
#include "documents/wp/WpFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/Streams.h"
#include "ui/rtf/RtfCharsets.h"

namespace {

// Negative means no limit. Atomic, since the writer thread reads it too.
std::atomic<int64_t> gFaultLimit{-1};
// The innermost capture alive on this thread; null lets ReplaceFileWith write.
thread_local TFileWriteCapture* tCapture = nullptr;

QString ErrnoText(const QString& what, const QString& path, int code) {
  return QStringLiteral("%1 '%2': %3").arg(what, path, QString::fromLocal8Bit(std::strerror(code)));
}

// A rename changes the folder, not the file, so the folder needs its own sync to survive a power
// loss. "/a/b.txt" gives "/a/"; for "b.txt" npos + 1 wraps to 0, the folder is empty and "." is
// opened.
void SyncFolder(const std::string& path) {
  std::string folder = path.substr(0, path.find_last_of('/') + 1);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The old file's first bytes, which an offset save keeps.
bool ReadPrefix(const std::string& path, qint64 count, std::string& prefix, int& code) {
  prefix.clear();
  // With nothing to keep, the old file need not exist.
  if (count <= 0) return true;
  TFileStream old(path, TFileStream::OpenRead);
  if (!old.IsOpen()) {
    code = old.Errno();
    return false;
  }
  prefix.resize(static_cast<size_t>(count));
  try {
    ReadBuffer(old, prefix.data(), prefix.size());
  } catch (const EStreamError&) {
    code = EINVAL;  // shorter than the part to keep
    return false;
  }
  return true;
}

}  // namespace

void SetWpSaveFaultLimit(int64_t bytes) { gFaultLimit = bytes; }

bool ReadFileFrom(const QString& path, qint64 offset, QByteArray& bytes, QString& error, int& code) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    code = ENOENT;
    error = QStringLiteral("Cannot open '%1': %2").arg(path, file.errorString());
    return false;
  }
  // An offset equal to the size passes and yields no bytes.
  if (offset < 0 || offset > file.size() || !file.seek(offset)) {
    code = EINVAL;
    error = QStringLiteral("Cannot read '%1' from offset %2").arg(path).arg(offset);
    return false;
  }
  bytes = file.readAll();
  // readAll returns what it got even when it fails, so the file has to be asked.
  if (file.error() != QFileDevice::NoError) {
    code = EIO;
    error = QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

QString DecodePlainText(const QByteArray& bytes) {
  QByteArray data = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() is lazy: storing it in a QString runs the conversion, and hasError tells nothing
  // before that.
  QString text = utf8.decode(data);
  if (utf8.hasError()) text = DecodeCodePage(data.toStdString(), kDefaultCodePage);
  // Pairs go first; otherwise "a\r\nb" would end up with two line feeds.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

bool ReplaceFileWhole(const QString& path, qint64 keepPrefix, const QByteArray& data, QString& error, int& code) {
  // The first bytes as the last save left them.
  WaitForFileWrites();
  std::string prefix;
  if (!ReadPrefix(QFile::encodeName(path).toStdString(), keepPrefix, prefix, code)) {
    error = ErrnoText(QStringLiteral("Cannot keep the first bytes of"), path, code);
    return false;
  }
  return ReplaceFileWith(path, QByteArray::fromStdString(prefix), data, error, code);
}

namespace {

// The new file beside the target, synced and renamed over it.
bool WriteWholeFile(const QString& path, const QByteArray& prefix, const QByteArray& data, QString& error, int& code) {
  const std::string target = QFile::encodeName(path).toStdString();
  // mkstemp writes the final name over the X's, so it needs a writable, zero-terminated buffer.
  // Staying in the target's folder keeps the rename within one file system.
  std::vector<char> name(target.begin(), target.end());
  const char suffix[] = ".XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);  // with the terminating zero
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    code = errno;
    error = ErrnoText(QStringLiteral("Cannot create a file beside"), path, code);
    return false;
  }
  ::close(fd);
  const std::string temp = name.data();
  // The new file gets the old one's permissions, or the usual ones.
  struct stat old {};
  // mkstemp creates the file for its owner alone, so without the chmod a save would take away
  // others' access. An old 0640 stays 0640; a new file gets 0644.
  mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  bool ok = ::chmod(temp.c_str(), mode) == 0;
  code = ok ? 0 : errno;
  if (ok) {
    TFileStream file(temp, TFileStream::OpenReadWrite);
    ok = file.IsOpen();
    code = ok ? 0 : file.Errno();
    try {
      if (ok) {
        const int64_t limit = gFaultLimit.load();
        // Both writes go through one stream, so the limit counts them together: at 10, a prefix of
        // 8 bytes fits and 5 bytes of data then fail.
        TFaultStream limited(file, limit >= 0 ? limit : INT64_MAX);
        WriteBuffer(limited, prefix.constData(), static_cast<size_t>(prefix.size()));
        WriteBuffer(limited, data.constData(), static_cast<size_t>(data.size()));
      }
    } catch (const EStreamError&) {
      ok = false;
      code = ENOSPC;
    }
    // Synced before the rename, or a crash could leave the target's name on a file whose bytes
    // never reached the disk.
    if (ok && !file.Sync()) {
      ok = false;
      code = errno;
    }
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    // The cause was saved in code earlier, because unlink may change errno.
    error = ErrnoText(QStringLiteral("Cannot write"), path, code ? code : EIO);
    return false;
  }
  SyncFolder(target);
  return true;
}

// Has one owner at a time, so the writer thread may fill in the result without the lock.
struct TQueuedWrite {
  QString Path;
  QByteArray Prefix, Data;
  std::weak_ptr<void> Guard;
  TFileWriteDone Done;
  bool Ok = false;
  QString Error;
  int Code = 0;
};

// The writer thread and its queues. The thread starts with the first
// queued write; at the program's end it writes what is still queued before
// it stops, unanswered (a document tab waits for its saves as it closes).
// Results go back to the GUI thread through its event loop.
class TFileWriter {
 public:
  ~TFileWriter() {
    {
      std::lock_guard<std::mutex> hold(fLock);
      // Set under the lock, so the thread cannot miss it between testing its condition and falling
      // asleep.
      fStopping = true;
    }
    fWake.notify_all();
    if (fThread.joinable()) fThread.join();
  }

  void Queue(std::unique_ptr<TQueuedWrite> write) {
    std::lock_guard<std::mutex> hold(fLock);
    fQueued.push_back(std::move(write));
    // The new thread blocks on fLock in Run until this method returns.
    if (!fThread.joinable()) fThread = std::thread([this] { Run(); });
    fWake.notify_all();
  }

  void Wait() {
    std::unique_lock<std::mutex> hold(fLock);
    ++fWaiters;
    fWake.notify_all();
    // fWriting counts too: a write being carried out has already left fQueued. Calling this on the
    // writer thread would wait forever for its own write.
    fIdle.wait(hold, [this] { return fQueued.empty() && !fWriting; });
    --fWaiters;
  }

  void Hold(bool held) {
    {
      std::lock_guard<std::mutex> hold(fLock);
      fHeld = held;
    }
    fWake.notify_all();
  }

  // One at a time: a result's handler may run the event loop (a message
  // box), which delivers the next ones.
  void Deliver() {
    for (;;) {
      std::unique_ptr<TQueuedWrite> write;
      {
        std::lock_guard<std::mutex> hold(fLock);
        if (fEnded.empty()) return;
        write = std::move(fEnded.front());
        fEnded.pop_front();
      }
      // Runs without the lock, so a handler may queue or wait for saves. An empty guard counts as
      // expired, and its Done is not called.
      if (write->Done && !write->Guard.expired()) write->Done(write->Ok, write->Error, write->Code);
    }
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> hold(fLock);
    for (;;) {
      fWake.wait(hold, [this] { return fStopping || (!fQueued.empty() && (!fHeld || fWaiters > 0)); });
      // Empty here can only mean stopping; until then a stopping thread goes on writing, held or
      // not.
      if (fQueued.empty()) return;
      std::unique_ptr<TQueuedWrite> write = std::move(fQueued.front());
      fQueued.pop_front();
      fWriting = true;
      // Released during the disk work, so that queuing does not block on it.
      hold.unlock();
      write->Ok = WriteWholeFile(write->Path, write->Prefix, write->Data, write->Error, write->Code);
      write->Prefix.clear();
      write->Data.clear();
      hold.lock();
      fWriting = false;
      // Stored under the same lock that clears fWriting, so whoever Wait releases finds the result
      // in fEnded.
      fEnded.push_back(std::move(write));
      fIdle.notify_all();
      // The call may find fEnded already emptied by an earlier Deliver, which is harmless.
      if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [this] { Deliver(); }, Qt::QueuedConnection);
    }
  }

  std::mutex fLock;
  std::condition_variable fWake, fIdle;
  std::deque<std::unique_ptr<TQueuedWrite>> fQueued, fEnded;
  bool fWriting = false;
  bool fStopping = false;
  bool fHeld = false;  // a test's: writes wait until someone waits for them
  // A count, as several threads may wait at once.
  int fWaiters = 0;
  std::thread fThread;
};

TFileWriter& Writer() {
  static TFileWriter writer;
  return writer;
}

}  // namespace

bool ReplaceFileWith(const QString& path, const QByteArray& prefix, const QByteArray& data, QString& error, int& code) {
  if (tCapture) {
    // A second save under the same capture overwrites the first.
    tCapture->Taken = true;
    tCapture->Path = path;
    tCapture->Prefix = prefix;
    tCapture->Data = data;
    return true;
  }
  WaitForFileWrites();
  return WriteWholeFile(path, prefix, data, error, code);
}

// Captures nest: the inner one takes the saves until its destructor puts the outer one back, so
// they must end in reverse order.
TFileWriteCapture::TFileWriteCapture() : fOuter(std::exchange(tCapture, this)) {}

TFileWriteCapture::~TFileWriteCapture() { tCapture = fOuter; }

void ReplaceFileLater(const QString& path, QByteArray prefix, QByteArray data, std::weak_ptr<void> guard,
                      TFileWriteDone done) {
  auto write = std::make_unique<TQueuedWrite>();
  write->Path = path;
  write->Prefix = std::move(prefix);
  write->Data = std::move(data);
  write->Guard = std::move(guard);
  write->Done = std::move(done);
  Writer().Queue(std::move(write));
}

void WaitForFileWrites() { Writer().Wait(); }

void HoldFileWrites(bool held) { Writer().Hold(held); }

void FinishFileWrites() {
  Writer().Wait();
  Writer().Deliver();
}
