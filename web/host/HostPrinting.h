// Printing a browser tab's page with the program's dialogs: page setup,
// whose layout stays for the prints and previews after it; the print
// dialog, then the host's print; and the preview, whose pages the host's
// print paints. Every dialog runs through RunModal.
#pragma once

#include <functional>
#include <memory>

class IBrowserHost;
class QPrinter;
class QWidget;

// The host of the page to print, asked anew each time: a tab may close while
// a dialog shows (nullptr then).
using THostGetter = std::function<IBrowserHost*()>;

class THostPrinting {
 public:
  THostPrinting();
  ~THostPrinting();
  THostPrinting(const THostPrinting&) = delete;
  THostPrinting& operator=(const THostPrinting&) = delete;

  // The printer of every print and preview: its page layout is page setup's.
  QPrinter& Printer() const { return *fPrinter; }

  // The page setup dialog; true when the user took the layout.
  bool PageSetup(QWidget* owner);
  // The print dialog, then the page onto the printer chosen; `done` gets the
  // print's outcome, also false when the tab went while the dialog showed.
  // False (and no print) when the user cancelled or the tab went meanwhile.
  bool Print(const THostGetter& host, QWidget* owner, std::function<void(bool ok)> done);
  // The preview dialog, showing the page as the printer would print it.
  void Preview(const THostGetter& host, QWidget* owner);

 private:
  std::unique_ptr<QPrinter> fPrinter;
};

// Prints and waits in a local loop for the end (the preview paints its pages
// on request, at once); false when the print failed or took above `ms`.
bool PrintAndWait(IBrowserHost& host, QPrinter& printer, int ms);
