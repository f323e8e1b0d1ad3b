// Text of any bytes pasted into the web-search editor's engine grids, at
// any cell: the lists of names, commands and tips stay index-aligned, the
// grid shows exactly the list, and the table still writes and reads back.
//
// Input: byte 0 chooses the grid, bytes 1 and 2 the row and column the
// paste starts at; the rest is the clipboard's text.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "analysis/OEditSearchProxy.h"

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libharfbuzz.so\nleak:libQt6Gui.so\n";
}

namespace {

struct TEditorPage {
  QWidget Page;
  TEditSearchControls Controls;
  std::unique_ptr<TEditSearchProxy> Editor;

  TEditorPage() {
    Controls.TabSelector = new QComboBox(&Page);
    Controls.List1CaptionEdit = new QLineEdit(&Page);
    Controls.List2CaptionEdit = new QLineEdit(&Page);
    Controls.Grid1 = new QTableWidget(&Page);
    Controls.Grid2 = new QTableWidget(&Page);
    for (QAbstractButton** button :
         {&Controls.NewTabButton, &Controls.DeleteTabButton, &Controls.NewEngine1Button, &Controls.DeleteEngine1Button,
          &Controls.DefaultEngine1Button, &Controls.NewEngine2Button, &Controls.DeleteEngine2Button,
          &Controls.DefaultEngine2Button})
      *button = new QPushButton(&Page);
    Controls.PromptCheck = new QCheckBox(&Page);
    Editor = std::make_unique<TEditSearchProxy>(Controls);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static TEditorPage page;
  TSearchSettings table;
  table.LoadDefaults();
  page.Editor->SetSettings(table);
  const int side = data[0] & 1;
  QTableWidget* grid = side ? page.Controls.Grid2 : page.Controls.Grid1;
  grid->clearSelection();
  grid->setCurrentCell(data[1] % grid->rowCount(), data[2] % 4);
  QApplication::clipboard()->setText(QString::fromUtf8(reinterpret_cast<const char*>(data + 3), int(size - 3)));
  page.Editor->PasteCells(grid);

  TSearchSettings edited = page.Editor->Settings();
  TSearchEngineList list = edited.GetItem(0)->List(side);
  if (list.Commands.size() != list.Names.size() || list.Tips.size() != list.Names.size()) std::abort();
  if (grid->rowCount() != std::max(list.Count(), 1)) std::abort();
  for (int row = 0; row < list.Count(); ++row)
    if (grid->item(row, 1)->text().toStdString() != list.Names[static_cast<size_t>(row)] ||
        grid->item(row, 3)->text().toStdString() != list.Tip(row))
      std::abort();
  std::string written;
  TSearchSettings again;
  if (!edited.SaveToStr(written) || !again.LoadFromStr(written) || !(again == edited)) std::abort();
  return 0;
}
