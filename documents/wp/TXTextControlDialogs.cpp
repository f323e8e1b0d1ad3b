// The control's own format dialogs, run modally on the selection. Each form
// belongs to the control: a lost connection that closes the document while
// one is open frees it with the control (HeldForm.h).
#include "documents/wp/FFont.h"
#include "documents/wp/FListAttributes.h"
#include "documents/wp/FParagraph.h"
#include "documents/wp/FTabs.h"
#include "documents/wp/HeldForm.h"
#include "documents/wp/TXTextControl.h"

bool TTXTextControl::FontDialog() { return THeldForm<TFontForm>(this, *this, this).Run() == QDialog::Accepted; }

bool TTXTextControl::ParagraphDialog() {
  return THeldForm<TParagraphForm>(this, *this, this).Run() == QDialog::Accepted;
}

bool TTXTextControl::TabDialog() { return THeldForm<TTabsForm>(this, *this, this).Run() == QDialog::Accepted; }

bool TTXTextControl::ListAttributesDialog() {
  return THeldForm<TListAttributesForm>(this, *this, this).Run() == QDialog::Accepted;
}
