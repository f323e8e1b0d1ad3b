// The snippet note dialog ("Snippet Description"): a snippet's title and
// note, a preview of its HTML, and the user's "always prompt" setting.
//
// GUI thread only. Created for one use, run modally, freed by its caller.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class IBrowserEngine;
class TBrowserClient;
class THooks;
class TURLRichEdit;
class TWebBrowser2;

constexpr THelpContext kSnippetNoteHelp = kHelpSnippetNote;
constexpr int kSnippetNoteMax = 2048;
constexpr int kSnippetTitleMax = 64;

class TSnippetNoteForm : public TBaseForm {
  Q_OBJECT

 public:
  // Without an engine the preview keeps its place but shows nothing.
  TSnippetNoteForm(TBrowserClient& client, THooks& hub, IBrowserEngine* engine, QWidget* owner = nullptr);
  ~TSnippetNoteForm() override;

  void SetTitle(const std::string& text);
  std::string GetTitle() const;
  // The note as HTML: shown as plain text, its first 2048 characters.
  void SetNote(const std::string& html);
  // The note field as HTML (line breaks as "<br>", special characters as
  // character references); empty when the field is blank.
  std::string GetNote() const;
  // The snippet to preview; the preview area shows only for HTML.
  void SetSnippet(const std::string& html);
  bool PreviewShown() const { return fPreviewShown; }

  QLineEdit* edtTitle = nullptr;
  TURLRichEdit* edtNote = nullptr;
  QCheckBox* chkbPrompt = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QLabel* lblSnippet = nullptr;
  TWebBrowser2* WebBrowser21 = nullptr;

 protected:
  void done(int result) override;

 private:
  void BuildControls(IBrowserEngine* engine);
  void ShowPreview(bool show);

  TBrowserClient& fClient;
  THooks& fHub;
  QWidget* fPreview = nullptr;
  int fPreviewHeight = 0;
  bool fPreviewShown = true;
};
