/*
 * Shows one tip at a time in a modal dialog and carries two settings through it, the start-up flag
 * and the index of the next tip. ShowTipOfTheDay loads the tips, hands both settings to the form,
 * runs it and copies them back. When the form shows, it drops empty tips, brings the index into
 * range and displays a tip; each display then moves the index on by one, wrapping at the end.
 */
#include "browser/chrome/TipOfTheDay.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "ui/controls/CURLRichEdit.h"

namespace {

constexpr intptr_t kTipLinkInNewTab = 1;

std::string WithLineBreaks(std::string tip) {
  // The search resumes at at + 1, just past the single line feed put in place of the two
  // characters: "One^MTwo" becomes "One", a break and "Two".
  for (size_t at = tip.find("^M"); at != std::string::npos; at = tip.find("^M", at + 1)) tip.replace(at, 2, "\n");
  return tip;
}

}  // namespace

TTipOfTheDayForm::TTipOfTheDayForm(QWidget* owner, THooks* hub) : TBaseForm(owner), fHub(hub) {
  setObjectName("TipOfTheDayForm");
  setWindowTitle(QStringLiteral("Tip of the Day"));
  setToolTip(QStringLiteral("You can view these tips at any time from the Help menu"));
  auto* panel = new QWidget(this);
  panel->setObjectName("pnlTip");
  panel->setAutoFillBackground(true);
  QPalette white = panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  panel->setPalette(white);
  auto* heading = new QLabel(QStringLiteral("Did you know..."), panel);
  fTip = new TURLRichEdit(panel);
  fTip->setObjectName("richTip");
  fTip->SetPlainText(true);
  fTip->setReadOnly(true);
  fTip->setFrameShape(QFrame::NoFrame);
  fTip->OnHyperlinkClicked = [this](TURLRichEdit*, int, int, const QString& text) {
    // The hub is looked up at the click, not when the form is made; with neither hub the click
    // does nothing.
    THooks* hub = fHub ? fHub : MainHub();
    if (hub) hub->Post(hkOpenURL, kTipLinkInNewTab, text.toStdString());
  };
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->addWidget(heading);
  panelLayout->addWidget(fTip);
  fStartup = new QCheckBox(QStringLiteral("Show Tips at Startup"), this);
  fStartup->setObjectName("chkShowOnStartup");
  fNext = new QPushButton(QStringLiteral("Next Tip"), this);
  fNext->setObjectName("btnNext");
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  connect(fNext, &QPushButton::clicked, this, [this] { ShowNextTip(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(fStartup);
  buttons->addStretch();
  buttons->addWidget(fNext);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addLayout(buttons);
  resize(367, 191);
}

bool TTipOfTheDayForm::LoadTips(const std::string& path) {
  fTips.clear();
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  // A file ending in a line feed yields an empty last entry, and blank lines stay too; showEvent
  // removes them.
  for (const QByteArray& line : file.readAll().split('\n')) {
    QByteArray tip = line;
    if (tip.endsWith('\r')) tip.chop(1);
    fTips.push_back(tip.toStdString());
  }
  return true;
}

void TTipOfTheDayForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  fStartup->setChecked(fShowOnStartup);
  // Empty entries go before the index is checked, as the index counts the remaining tips: with ten
  // left, a saved 10 starts again at 0.
  std::erase_if(fTips, [](const std::string& tip) { return tip.empty(); });
  if (fIndex < 0 || fIndex >= static_cast<int>(fTips.size())) fIndex = 0;
  ShowNextTip();
  // The tip has the focus, not a button: Return presses OK.
  fTip->setFocus();
}

void TTipOfTheDayForm::ShowNextTip() {
  if (fTips.empty()) {
    fTip->setPlainText(QStringLiteral("No tip for today"));
    return;
  }
  if (fIndex < 0 || fIndex >= static_cast<int>(fTips.size())) fIndex = 0;
  fTip->setPlainText(QString::fromStdString(WithLineBreaks(fTips[fIndex])));
  // The index now names the tip after the one on show, and that is what gets saved: with 3 tips,
  // showing index 2 leaves 0.
  fIndex = (fIndex + 1) % static_cast<int>(fTips.size());
}

std::string TTipOfTheDayForm::TipText() const { return fTip->toPlainText().toStdString(); }

void TTipOfTheDayForm::accept() {
  // The check box counts once the dialog is accepted; closed another way, the form keeps the flag
  // it was given, though the index has moved on.
  fShowOnStartup = fStartup->isChecked();
  TBaseForm::accept();
}

void ShowTipOfTheDay(TSettings& settings, const std::string& folder, QWidget* owner) {
  auto form = std::make_unique<TTipOfTheDayForm>(owner);
  const std::string dir = folder.empty() ? GetProgramDir() : folder;
  form->LoadTips(dir + "/" + kTipsFileName);
  form->SetShowOnStartup(settings.ShowTipOfDayOnStartup);
  form->SetIndex(settings.TipOfDayIndex);
  RunModal(form.get());
  settings.ShowTipOfDayOnStartup = form->ShowOnStartup();
  settings.TipOfDayIndex = form->Index();
}
