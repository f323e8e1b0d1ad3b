#include "analysis/FindStats.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <utility>

std::unique_ptr<TKeywordStats> BuildFindStats(const std::string& bodyHtml, const TFindTerms& terms) {
  auto stats = std::make_unique<TKeywordStats>();
  stats->MatchCase = terms.MatchCase ? 1 : 0;
  stats->WholeWords = terms.WholeWords ? 1 : 0;
  stats->AddKeywordList(terms.Terms);
  if (!terms.Terms.empty()) stats->ScanText(bodyHtml, 1);
  return stats;
}

void BuildFindStatsAsync(std::string bodyHtml, TFindTerms terms, QObject* context,
                         std::function<void(std::unique_ptr<TKeywordStats> stats)> done) {
  QPointer<QObject> target(context);
  QThreadPool::globalInstance()->start([html = std::move(bodyHtml), terms = std::move(terms), target,
                                        done = std::move(done)]() mutable {
    // Queued calls copy their function: the statistics travel in a box.
    auto made = std::make_shared<std::unique_ptr<TKeywordStats>>(BuildFindStats(html, terms));
    if (!target) return;
    QMetaObject::invokeMethod(
        target.data(),
        [target, made, done] {
          if (target && done) done(std::move(*made));
        },
        Qt::QueuedConnection);
  });
}
