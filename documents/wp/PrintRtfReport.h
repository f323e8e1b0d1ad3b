// Prints a report given as RTF text: a hidden, read-only text control
// reads it from a temporary "printjob.rtf" and the print routine prints
// it through the print dialog. Failures go to the error reporter:
// 5100 no control could be made, 5101 the report could not be loaded,
// 5102 it could not be printed. The temporary file is removed in every
// case.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QPrinter;
class QWidget;
class TTXTextControl;

constexpr uint16_t kReportNoControl = 5100;
constexpr uint16_t kReportNotLoaded = 5101;
constexpr uint16_t kReportNotPrinted = 5102;

// Makes the control that reads the report; null when none can be made.
using TReportControlMaker = std::function<std::unique_ptr<TTXTextControl>()>;

// The control a report is read into: hidden, read-only, laid out on A4
// pages as printed. Null without a widget application.
std::unique_ptr<TTXTextControl> MakeReportControl();

// True when the report was printed; false after a cancelled dialog or a
// reported failure.
bool PrintRtfReport(const std::string& rtf, QPrinter& printer, QWidget* owner = nullptr,
                    const TReportControlMaker& makeControl = nullptr);
