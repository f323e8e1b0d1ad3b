// What the browser view frame knows of a document tab (one word-processing
// viewer or editor) and of the container that holds the tab pages. The
// editor itself comes with its own window; until then the frame makes
// document tabs only through a factory, which fails while no editor exists.
#pragma once

#include <QStackedWidget>
#include <QWidget>
#include <functional>
#include <string>

class TDocTabSheet : public QWidget {
 public:
  using QWidget::QWidget;

  // The caption the strip shows.
  virtual std::string Caption() const = 0;
  // Loads the file into the editor; false when it could not.
  virtual bool LoadFile(const std::string& fileName) = 0;
  // The tab's own question before it goes; false refuses (force: the user
  // may only save or discard; allowCancel: Cancel is offered).
  virtual bool QueryClose(bool force, bool allowCancel) = 0;
  virtual bool HasSelection() const { return false; }
  // The frame's commands a document does: 1 copy, 4 select all, 5 print,
  // 6 print preview, 7 page setup, 14 find.
  virtual void ExecuteCommand(int command) { (void)command; }
  // The editor state's flag 0x20 (the strip shows icon 4).
  virtual bool EditorFlag() const { return false; }

  bool ReadOnly = false;
  void* Resource = nullptr;
  void* EditJob = nullptr;
  // The tab asks to be closed (its own close button).
  std::function<void(TDocTabSheet&)> OnCloseRequest;
};

// Makes a document tab with its editor under the parent; nullptr when the
// editor cannot be made.
using TDocTabFactory = std::function<TDocTabSheet*(QWidget* parent)>;

// The container of the browser and document tab pages: it shows one page
// at a time and is hidden while the first page shows. The Explorer bar
// that later stands beside the pages belongs here too.
class TDocumentsSheet : public QStackedWidget {
 public:
  using QStackedWidget::QStackedWidget;
  void AddPage(QWidget* page) { addWidget(page); }
  void ForgetPage(QWidget* page) { removeWidget(page); }
  void ShowPage(QWidget* page) {
    if (page) setCurrentWidget(page);
  }
};
