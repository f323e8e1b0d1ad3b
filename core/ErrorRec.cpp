/*
 * Records the last error in the thread block and passes reported errors to a handler. SetLastErr
 * only stores; DoError and ReportError trace and deliver but leave the stored error alone. A
 * thread's own handler takes precedence over the global one, and with neither set the error is
 * only traced. Records also convert to byte strings and back, the form in which FormatErrorList
 * receives them with their counts.
 */
#include "core/ErrorRec.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/Streams.h"
#include "core/ThreadBlock.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"

namespace {

std::mutex gHandlerLock;
std::shared_ptr<TErrorHandler> gGlobalHandler;

void Deliver(const TDoErrorRec& rec) {
  TThreadBlock& block = ThreadBlock();
  if (block.ErrorHandler) {
    block.ErrorHandler(rec);
    return;
  }
  std::shared_ptr<TErrorHandler> global;
  {
    std::lock_guard<std::mutex> guard(gHandlerLock);
    // Copied under the lock but called outside it, so a handler may itself call
    // SetGlobalErrorHandler without a deadlock. The copy also keeps a handler alive if another
    // thread replaces it during the call.
    global = gGlobalHandler;
  }
  if (global && *global) (*global)(rec);
}

}  // namespace

void SetLastErr(uint16_t code, uint16_t flags, std::string text) {
  TDoErrorRec& last = ThreadBlock().LastError;
  last.Code = code;
  last.Flags = flags;
  last.Text = std::move(text);
}

TDoErrorRec& LastErr() { return ThreadBlock().LastError; }

// Flags keeps its old value; a zero Code is what marks the record as clear.
void ClearLastErr() {
  TDoErrorRec& last = ThreadBlock().LastError;
  last.Code = 0;
  last.Text.clear();
}

void MakeErrorRec(TDoErrorRec& rec, uint16_t code, uint16_t flags, std::string text) {
  rec.Code = code;
  rec.Flags = flags;
  rec.Text = std::move(text);
}

void DoError(uint16_t code, uint16_t flags, const std::string& text) {
  DSA("ERROR %d: %s", code, text);
  // Such errors reach the trace above but no handler.
  if (flags & erfLogOnly) return;
  TDoErrorRec rec;
  MakeErrorRec(rec, code, flags, text);
  Deliver(rec);
}

void ReportError(const TDoErrorRec& rec) {
  DSA("ERROR %d: %s", rec.Code, rec.Text);
  Deliver(rec);
}

void SetThreadErrorHandler(TErrorHandler handler) { ThreadBlock().ErrorHandler = std::move(handler); }

void SetGlobalErrorHandler(TErrorHandler handler) {
  std::lock_guard<std::mutex> guard(gHandlerLock);
  // An empty handler is stored as null, which switches global delivery off.
  gGlobalHandler = handler ? std::make_shared<TErrorHandler>(std::move(handler)) : nullptr;
}

std::string ErrorRecToStr(const TDoErrorRec& rec) {
  // StrToErrorRec reads the fields in this same order, so the two must change together.
  TMemoryStream s;
  WriteU16(s, rec.Code);
  WriteU16(s, rec.Flags);
  WriteStr(s, rec.Text);
  return s.TakeData();
}

bool StrToErrorRec(const std::string& bytes, TDoErrorRec& rec) {
  TMemoryStream s(bytes);
  try {
    rec.Code = ReadU16(s);
    rec.Flags = ReadU16(s);
    ReadStr(s, rec.Text);
    return true;
  } catch (const EStreamError&) {
    // The fields read before the data ran out stay changed in rec.
    return false;
  }
}

void FormatErrorList(const TErrorList& list, std::string& text) {
  text.clear();
  for (const auto& [bytes, count] : list) {
    TDoErrorRec rec;
    StrToErrorRec(bytes, rec);
    // A count of 1 gives "Error 5: text", a count of 3 "Error 5 (3 instances): text".
    if (count < 2)
      text += fmt::sprintf("Error %d: %s\r\n", rec.Code, rec.Text);
    else
      text += fmt::sprintf("Error %d (%d instances): %s\r\n", rec.Code, count, rec.Text);
  }
}

void SysErrorText(int number, std::string& text) {
  char buf[1024];
  // The GNU strerror_r returns the message, which may or may not be in buf.
  const char* msg = strerror_r(number, buf, sizeof buf);
  text = msg ? msg : "";
  // A number the system does not know gives an empty text.
  if (text.rfind("Unknown error", 0) == 0) text.clear();
  // Taking the byte as unsigned keeps non-ASCII letters from passing for control characters and
  // being trimmed.
  auto junk = [](unsigned char c) { return c < 32 || c == ' ' || c == '.'; };
  size_t b = 0, e = text.size();
  while (b < e && junk(text[b])) ++b;
  while (e > b && junk(text[e - 1])) --e;
  text = text.substr(b, e - b);
  // Line breaks inside the message become single spaces; those at its ends are already gone.
  for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, " ");
}
