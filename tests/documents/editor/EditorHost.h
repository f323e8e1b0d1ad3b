// A stand-in editor window around the real editor frame: the frame's main
// menu in its menu bar, the button bar above the frame, the status bar
// below, a colour dialog, and a save that writes the document to a file in
// a temporary folder (its answer scriptable). Shown, active, the control
// focused, so that keys and clicks arrive as a user's do.
#pragma once

#include <QApplication>
#include <QAbstractButton>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "documents/EditForm.h"
#include "documents/EditorWindowPort.h"
#include "documents/wp/TXButtonBar.h"
#include "documents/wp/TXRuler.h"
#include "documents/wp/TXStatusBar.h"
#include "documents/wp/TXTextControl.h"
#include "ui/forms/FBase.h"

class TEditorHost : public QWidget, public IEditorWindow {
 public:
  explicit TEditorHost(TBrowserClient* client = nullptr) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Toolbar = new QWidget(this);
    auto* toolbarLayout = new QVBoxLayout(Toolbar);
    toolbarLayout->setContentsMargins(0, 0, 0, 0);
    ButtonBar = new TTXButtonBar(Toolbar);
    toolbarLayout->addWidget(ButtonBar);
    EditArea = new QWidget(this);
    auto* editLayout = new QVBoxLayout(EditArea);
    editLayout->setContentsMargins(0, 0, 0, 0);
    Frame = new TEditForm(client, EditArea);
    editLayout->addWidget(Frame);
    StatusBar = new TTXStatusBar(this);
    Colors = new QColorDialog(this);
    Colors->setOption(QColorDialog::DontUseNativeDialog);
    layout->setMenuBar(Frame->mainMenu);
    Frame->mainMenu->show();
    layout->addWidget(Toolbar);
    layout->addWidget(EditArea, 1);
    layout->addWidget(StatusBar);
    Frame->SetEditorWindow(this);
    SavedFile = Dir.filePath("saved.rtf");
    resize(1000, 760);
    show();
    QApplication::setActiveWindow(this);
    (void)QTest::qWaitForWindowActive(this);
    FocusText();
  }
  // (A test may free the frame first, as a closing document does.)
  ~TEditorHost() override {
    if (Frame) Frame->SetEditorWindow(nullptr);
  }

  TTXTextControl& TX() const { return *Frame->TX; }
  QWidget* TextInput() const { return Frame->TX->focusProxy(); }
  void FocusText() {
    activateWindow();
    TextInput()->setFocus();
  }
  void Type(const QString& text) { QTest::keyClicks(TextInput(), text); }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(TextInput(), key, modifiers);
  }

  // IEditorWindow
  bool btnSaveClick() override {
    ++Saves;
    return SaveAnswer && TX().Save(SavedFile, 0, kWpFormatRtf);
  }
  void ImportFile() override { ++Imports; }
  bool InsertJpegFile(const QString& file, bool) override {
    JpegFiles.push_back(file);
    return JpegAnswer;
  }
  int GetInsertKind(const QString& file) const override {
    return file.endsWith(".jpg", Qt::CaseInsensitive) ? kInsertKindJpeg : 0;
  }
  void OnSaveAs(TEditForm*, int kind) override { SaveAsKinds.push_back(kind); }
  QString Title() const override { return DocumentTitle; }
  QWidget* pnlToolbar() const override { return Toolbar; }
  QWidget* pnlEditArea() const override { return EditArea; }
  TTXButtonBar* TXButtonBar() const override { return ButtonBar; }
  TTXStatusBar* TXStatusBar() const override { return StatusBar; }
  QColorDialog* ColorDialog1() const override { return Colors; }

  QTemporaryDir Dir;
  QString SavedFile;
  QString DocumentTitle = "/tmp/docs/Report.txw";
  TEditForm* Frame;
  QWidget* Toolbar;
  QWidget* EditArea;
  TTXButtonBar* ButtonBar;
  TTXStatusBar* StatusBar;
  QColorDialog* Colors;
  int Saves = 0;
  bool SaveAnswer = true;
  int Imports = 0;
  bool JpegAnswer = true;
  std::vector<QString> JpegFiles;
  std::vector<int> SaveAsKinds;
};

// Selects the field's text and types the new one over it, as a user does.
inline void TypeInto(QWidget* field, const QString& text) {
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty())
    QTest::keyClick(field, Qt::Key_Delete);
  else
    QTest::keyClicks(field, text);
}

// A click on the widget; a check box or radio button on its indicator.
inline void ClickOn(QWidget* widget) {
  QPoint at = widget->rect().center();
  if (qobject_cast<QAbstractButton*>(widget) && (widget->inherits("QCheckBox") || widget->inherits("QRadioButton")))
    at.setX(8);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// Fills Qt's print dialog as a user does: its options opened, the copies
// typed, then Print clicked.
inline int AnswerPrintCopies(QDialog& dialog, int copies) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    if (button->text().contains("Options")) QTest::mouseClick(button, Qt::LeftButton);
  if (QSpinBox* spin = dialog.findChild<QSpinBox*>("copies")) {
    TypeInto(spin, QString::number(copies));
    QTest::keyClick(spin, Qt::Key_Tab);
  }
  for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
    for (QAbstractButton* button : box->buttons())
      if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
        QTest::mouseClick(button, Qt::LeftButton);
        return QDialog::Accepted;
      }
  return QDialog::Accepted;
}

// Opens a menu of the bar as a user does: a click on its title; then the
// item of `path` (below the title) is clicked through the keyboard of the
// open menus. False when an item was not found, hidden or disabled.
inline bool ClickMenuPath(TEditForm& frame, const QStringList& path) {
  QMenuBar* bar = frame.mainMenu;
  QAction* top = frame.MenuItem({path.front()});
  if (!top || !top->menu()) return false;
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top).center());
  QMenu* menu = top->menu();
  if (!QTest::qWaitForWindowExposed(menu)) return false;
  for (int i = 1; i < path.size(); ++i) {
    QAction* item = frame.MenuItem(path.mid(0, i + 1));
    if (!item || !item->isVisible() || !item->isEnabled()) {
      menu->close();
      bar->setActiveAction(nullptr);
      QTest::keyClick(bar, Qt::Key_Escape);
      return false;
    }
    menu->setActiveAction(item);
    if (item->menu()) {
      QTest::keyClick(menu, Qt::Key_Right);
      menu = item->menu();
      if (!QTest::qWaitForWindowExposed(menu)) return false;
    } else {
      QTest::keyClick(menu, Qt::Key_Return);
    }
  }
  return true;
}

// The state of an item as its menu shows it when it opens: the menu opened
// with a click on its title, read, and closed again.
struct TItemState {
  bool Found = false, Visible = false, Enabled = false, Checked = false;
  QString Caption;
};

inline TItemState ShownItemState(TEditForm& frame, const QStringList& path) {
  TItemState state;
  QAction* top = frame.MenuItem({path.front()});
  if (!top || !top->menu()) return state;
  QMenuBar* bar = frame.mainMenu;
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top).center());
  (void)QTest::qWaitForWindowExposed(top->menu());
  if (QAction* item = frame.MenuItem(path)) {
    state = {true, item->isVisible(), item->isEnabled(), item->isChecked(), item->text()};
  }
  top->menu()->close();
  return state;
}
