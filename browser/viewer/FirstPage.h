// The view frame's first page: a look-out bar of six sections and one page
// per section. The first section holds the research logbook, the
// statistics summary and the pages of the link summary and of what is new
// since a date; the project's panes are placed by the window that owns
// them (PlaceView), the resources section with its buttons below. Above the
// pages, right-aligned: the project search, the open project's properties
// (every section but the Scrapbook's) and the Scrapbook's properties (its
// section only); the window gives them their commands.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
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
  // "DataSearch", "Project Properties" and the Scrapbook's "Properties".
  std::function<void()> OnDataSearch, OnProjectProperties, OnScrapbookProperties;

  // The section shown (1-6); a section's item chosen in the look-out bar.
  int Section() const { return fSection; }
  void SelectSection(int section);
  void SectionClicked(int index);
  // The look-out bar has a selected item (at least the first).
  void EnsureSection();
  // Moves the look-out bar's selection one item on (1) or back (-1) as a
  // click on that item would: on from the last comes the first, and with
  // nothing selected the second; back from the first, or with nothing
  // selected, comes the last.
  void StepSection(int step);
  // Without an open project the section pages and the project's properties
  // button take no input.
  void EnableProjectControls(bool on);
  // The page of a section (1-6), for the windows that fill it.
  QWidget* SectionPage(int section) const;

  // Puts `view` into the section's page (1-6), above the resources'
  // buttons; `view` is taken by the page.
  void PlaceView(int section, QWidget* view);
  // The research section's pages of the link summary and of the new items
  // ("New Since..."): the window puts their views in.
  QWidget& LinkSummaryPage() const { return *fLinkSummaryPage; }
  QWidget& NewSincePage() const { return *fNewSincePage; }
  QTabWidget& ResearchTabs() const { return *fResearch; }
  // The research section shows its link summary page.
  bool ShowingLinkSummary() const;
  void ShowLinkSummary();
  // A look-out item's label (1-6), and the link summary page's.
  void SetSectionCaption(int section, const QString& caption);
  QString SectionCaption(int section) const;
  void SetLinkSummaryCaption(const QString& caption);
  // The resources section's buttons: "Import", "Edit", "View", "New".
  QAbstractButton* ResourceButton(const QString& caption) const;
  QPushButton& DataSearchButton() const { return *fDataSearch; }
  QPushButton& ProjectPropertiesButton() const { return *fProjectProperties; }
  QPushButton& ScrapbookPropertiesButton() const { return *fScrapbookProperties; }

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
  QWidget* fLinkSummaryPage;
  QWidget* fNewSincePage;
  std::vector<QPushButton*> fResourceButtons;
  QPushButton* fDataSearch;
  QPushButton* fProjectProperties;
  QPushButton* fScrapbookProperties;
  int fSection = 0;

  void ShowSectionButtons(int page);
};
