#include "documents/wp/WpDialogs.h"

#include "documents/wp/ControlPage.h"
#include "documents/wp/FFrames.h"
#include "documents/wp/FInsertTable.h"
#include "documents/wp/FPageSetup.h"
#include "documents/wp/HeldForm.h"
#include "documents/wp/TXTextControl.h"

namespace {

constexpr int kAtCaret = -1;
constexpr int kNewTableId = 10;

}  // namespace

int ShowPageSetup(TTXTextControl& control, int& paperIndex, bool* changed, QWidget* owner) {
  THeldForm<TPageSetupForm> form(&control, owner);
  form->SetValues(PageOfControl(control, paperIndex));
  const int result = form.Run();
  if (!form.Lasts()) return result;
  if (changed) *changed = form->Changed();
  if (result != QDialog::Accepted) return result;
  ApplyPageToControl(control, form->Values());
  paperIndex = form->Values().PaperIndex;
  return result;
}

void ShowParagraphFrames(TTXTextControl& control, QWidget* owner) {
  THeldForm<TFramesForm> form(&control, owner);
  form->SetValues({control.FrameStyle(), control.FrameLineWidth(), control.FrameDistance()});
  if (form.Run() != QDialog::Accepted) return;
  const TFrameValues& chosen = form->Values();
  // Only the parts the user clicked change: with no box clicked the style
  // is 0, which would take the whole frame off a paragraph whose line width
  // or distance was all the user changed.
  if (chosen.Style != 0) control.SetFrameStyle(chosen.Style);
  // -1: the paragraphs differed and the field was left empty.
  if (chosen.LineWidth != -1) control.SetFrameLineWidth(chosen.LineWidth);
  if (chosen.Distance != -1) control.SetFrameDistance(chosen.Distance);
}

void ShowInsertTable(TTXTextControl& control, QWidget* owner) {
  THeldForm<TInsertTabForm> form(&control, owner);
  form.Run();
  if (!form.Lasts()) return;
  if (form->InsertWanted()) control.TableInsert(form->Values().Rows, form->Values().Columns, kAtCaret, kNewTableId);
  control.Refresh();
}
