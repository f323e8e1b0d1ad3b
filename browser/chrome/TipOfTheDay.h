// The tip of the day: one tip of the tips file at a time, "Next Tip" walks
// through them, and a check box says whether the tips show at start-up.
// The tips file "tipofday.txt" beside the program holds one tip a line;
// empty lines are skipped and "^M" inside a tip breaks the line. Tips are
// shown as plain text; a link in one opens in a new tab.
#pragma once

#include <string>
#include <vector>

#include "ui/forms/FBase.h"

class QCheckBox;
class QPushButton;
class TURLRichEdit;
class THooks;
class TSettings;

constexpr const char* kTipsFileName = "tipofday.txt";

class TTipOfTheDayForm : public TBaseForm {
  Q_OBJECT

 public:
  // hub: where a clicked link is posted (the main hub when null).
  explicit TTipOfTheDayForm(QWidget* owner = nullptr, THooks* hub = nullptr);

  // Reads the tips file; a missing or unreadable file leaves no tips.
  bool LoadTips(const std::string& path);
  void SetTips(std::vector<std::string> tips) { fTips = std::move(tips); }
  void SetShowOnStartup(bool on) { fShowOnStartup = on; }
  bool ShowOnStartup() const { return fShowOnStartup; }
  void SetIndex(int index) { fIndex = index; }
  int Index() const { return fIndex; }  // the tip shown next

  void ShowNextTip();
  std::string TipText() const;  // the tip on show
  QPushButton* NextButton() const { return fNext; }
  QCheckBox* StartupBox() const { return fStartup; }

  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  THooks* fHub;
  TURLRichEdit* fTip = nullptr;
  QCheckBox* fStartup = nullptr;
  QPushButton* fNext = nullptr;
  std::vector<std::string> fTips;
  bool fShowOnStartup = true;
  int fIndex = 0;
};

// What "Tip of the day..." and the start-up tip do: the tips from the
// program's folder (folder empty: GetProgramDir()), the flag and index from
// the settings, shown modally, both written back.
void ShowTipOfTheDay(TSettings& settings, const std::string& folder = {}, QWidget* owner = nullptr);
