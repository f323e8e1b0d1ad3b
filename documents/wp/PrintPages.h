// The one way documents reach a printer: the print dialog for a page
// source, and the pages printed one to a sheet, copy after copy.
//
// GUI thread only.
#pragma once

#include <cstdint>

class QObject;
class QPrinter;
class QWidget;
class TPageSource;

// Failure code of this unit (the thread's error record): the printer could
// not start the job or a new sheet.
constexpr uint16_t kPrintFailed = 5102;

enum class TPrintOutcome { Printed, Cancelled, Failed };

// Gives the printer the source's paper: its size and, by which side is the
// longer, its orientation.
void MatchPrinterPaper(const TPageSource& source, QPrinter& printer);

// Prints pages `from` to `to` (clamped to the source's pages), `copies`
// times, each page on its own sheet, through the source's drawing. The
// printer prints one copy: the copies are ours, so a printer or file that
// cannot repeat a job still gets every copy. False with the error record set
// when the job or a sheet could not be started.
bool PrintPageRange(TPageSource& source, QPrinter& printer, int from, int to, int copies);

// Shows the print dialog (through RunModal) with one copy, the pages
// 1..PageCount, printing to a file and choosing pages allowed, and prints
// what the user chose. `orientationChanged` (may be null) tells whether the
// user turned the paper in the dialog. `document` (may be null) is what the
// pages are drawn from: when it goes while the dialog is open (a lost
// connection closed it), nothing is printed and the outcome is Cancelled.
TPrintOutcome PrintWithDialog(TPageSource& source, QPrinter& printer, QWidget* owner = nullptr,
                              bool* orientationChanged = nullptr, QObject* document = nullptr);
