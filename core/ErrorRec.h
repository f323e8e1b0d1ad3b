// Error records and error reporting.
//
// A routine that fails returns false (or 0, or null) and leaves a record in
// its thread's last-error slot; it does not throw. A caller that cannot handle
// the failure reports it: the report goes to the trace log ("ERROR %d: %s")
// and then to the thread's own handler, else to the one global handler (the
// main window's, which hands it to the GUI thread through the event hub).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TDoErrorRec {
  uint16_t Code = 0;   // 0 means no error
  uint16_t Flags = 0;  // reporting flags below, or a sub-code of the place that failed
  std::string Text;
};

// Reporting flags.
constexpr uint16_t erfInformation = 1;  // show as information, without the number
constexpr uint16_t erfLogOnly = 4;      // write the trace line, call no handler

using TErrorHandler = std::function<void(const TDoErrorRec&)>;

void SetLastErr(uint16_t code, uint16_t flags, std::string text);
TDoErrorRec& LastErr();
void ClearLastErr();  // code 0 and empty text; the flags word stays
void MakeErrorRec(TDoErrorRec& rec, uint16_t code, uint16_t flags, std::string text);

void DoError(uint16_t code, uint16_t flags, const std::string& text);
void ReportError(const TDoErrorRec& rec);

// The calling thread's own handler (the project server's thread installs one).
void SetThreadErrorHandler(TErrorHandler handler);
// The process-wide handler; the main window assigns it while it exists.
void SetGlobalErrorHandler(TErrorHandler handler);

// Serialised form: u16 code, u16 flags, then the text as a length-prefixed string.
std::string ErrorRecToStr(const TDoErrorRec& rec);
bool StrToErrorRec(const std::string& bytes, TDoErrorRec& rec);

// One serialised record per entry with the number of times it occurred.
using TErrorList = std::vector<std::pair<std::string, int>>;
void FormatErrorList(const TErrorList& list, std::string& text);

// The system's message for an errno value, tidied: no leading or trailing
// control characters, blanks or full stops; line breaks inside become blanks.
void SysErrorText(int number, std::string& text);
