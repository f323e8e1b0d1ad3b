// The report controls: a read-only rich-text editor showing the project
// report (the main window's "Statistics Summary") or the user report (the
// administration window's). Each shows a placeholder with a busy cursor
// while its requests are out and the finished report when they complete.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "analysis/ProjectStats2.h"
#include "analysis/ResearchReport.h"

class QTextEdit;

class TResearchStatsProxy {
 public:
  TResearchStatsProxy(const TResearchStatsProxy&) = delete;
  TResearchStatsProxy& operator=(const TResearchStatsProxy&) = delete;
  virtual ~TResearchStatsProxy() = default;

  // Empties the lists and the control.
  void Clear();
  // Forgets the outstanding request (log-off): later replies are ignored.
  void Cancel() { Stats.Forget(); }
  QTextEdit* Control() const { return fEdit; }

  TProjectStats2 Stats;
  TResearchReport Report;
  // After every rebuild of the report.
  std::function<void()> OnChange;

 protected:
  TResearchStatsProxy(QTextEdit* edit, IBrowserClient& client, std::function<THooks*()> hub,
                      const TStatsDirectory& directory, int layout, int kind);
  void ShowRtf(const std::string& rtf, bool busy);
  virtual void Changed();

  QTextEdit* fEdit;
};

class TProjectStatsProxy : public TResearchStatsProxy {
 public:
  // `currentProject` gives the client's open project (0 when none).
  TProjectStatsProxy(QTextEdit* edit, IBrowserClient& client, std::function<THooks*()> hub,
                     const TStatsDirectory& directory, std::function<int32_t()> currentProject);
  ~TProjectStatsProxy() override;

  // Shows the placeholder and asks for the latest statistics.
  void Refresh();
  // Hub hkProjectChanged (data: the new project, 0 none): the report is
  // cleared and follows that project.
  void ProjectChanged(int32_t code, intptr_t data, const std::string& text);

 private:
  std::function<THooks*()> fHub;
  std::function<int32_t()> fCurrentProject;
};

class TUserStatsProxy : public TResearchStatsProxy {
 public:
  TUserStatsProxy(QTextEdit* edit, IBrowserClient& client, std::function<THooks*()> hub,
                  const TStatsDirectory& directory);

  // Shows one user's statistics (0: none).
  void SetUser(int32_t userId);
  void Refresh();
  // Whole days; reloads only when the rounded period changes.
  void SetPeriod(double start, double end);
  // The local offset from UTC in days, sent with the requests.
  std::function<double()> LocalOffset;

 private:
  void Changed() override;
};
