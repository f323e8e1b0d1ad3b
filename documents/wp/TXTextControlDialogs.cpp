// The control's own format dialogs, run modally on the selection.
#include "documents/wp/FFont.h"
#include "documents/wp/FListAttributes.h"
#include "documents/wp/FParagraph.h"
#include "documents/wp/FTabs.h"
#include "documents/wp/TXTextControl.h"

bool TTXTextControl::FontDialog() {
  TFontForm form(*this, this);
  return RunModal(&form) == QDialog::Accepted;
}

bool TTXTextControl::ParagraphDialog() {
  TParagraphForm form(*this, this);
  return RunModal(&form) == QDialog::Accepted;
}

bool TTXTextControl::TabDialog() {
  TTabsForm form(*this, this);
  return RunModal(&form) == QDialog::Accepted;
}

bool TTXTextControl::ListAttributesDialog() {
  TListAttributesForm form(*this, this);
  return RunModal(&form) == QDialog::Accepted;
}
