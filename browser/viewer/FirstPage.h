// The view frame's first page: a look-out bar of six sections and one page
// per section. The first section holds the research logbook and the
// statistics summary; the other sections' report views are placed by the
// windows that fill them.
#pragma once

#include <QWidget>
#include <functional>

class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class TResearchLogBook;

// Sections, in look-out order.
enum : int {
  kSectionResearch = 1,
  kSectionBookmarks = 2,
  kSectionHistory = 3,
  kSectionResources = 4,
  kSectionSnippets = 5,
  kSectionScrapbook = 6,
};

class TFirstPage : public QWidget {
 public:
  explicit TFirstPage(QWidget* parent = nullptr);

  std::function<void(int section)> OnSectionChange;

  // The section shown (1-6); a section's item chosen in the look-out bar.
  int Section() const { return fSection; }
  void SelectSection(int section);
  void SectionClicked(int index);
  // The look-out bar has a selected item (at least the first).
  void EnsureSection();
  // The page of a section (1-6), for the windows that fill it.
  QWidget* SectionPage(int section) const;

  TResearchLogBook& LogBook() const { return *fLogBook; }
  QTextEdit& StatsSummary() const { return *fStats; }
  // Prints the statistics summary as a report, through a print dialog
  // owned by the window holding this page.
  void PrintStatsSummary();
  // Ends a logbook edit (asks first) before the page is left.
  void EndLogBookEdit();

 private:
  QListWidget* fLookOut;
  QStackedWidget* fPages;
  QTabWidget* fResearch;
  TResearchLogBook* fLogBook;
  QTextEdit* fStats;
  QPushButton* fStatsPrint;
  int fSection = 0;
};
