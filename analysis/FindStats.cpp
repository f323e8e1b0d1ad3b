/*
 * Turns the user's search words into keyword statistics by one of two routes. The first scans a
 * body's HTML in one go, on the caller's thread or on a pool thread that hands the result back
 * through a queued call. The second sends the terms to the frame's script as JSON and adds the
 * hits from its answers piece by piece. Both start from the same empty statistics, so the terms
 * and matching options are set up alike.
 */
#include "analysis/FindStats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <charconv>
#include <utility>

#include "core/TextCase.h"

std::unique_ptr<TKeywordStats> NewFindStats(const TFindTerms& terms) {
  auto stats = std::make_unique<TKeywordStats>();
  stats->MatchCase = terms.MatchCase ? 1 : 0;
  stats->WholeWords = terms.WholeWords ? 1 : 0;
  stats->AddKeywordList(terms.Terms);
  return stats;
}

std::unique_ptr<TKeywordStats> BuildFindStats(const std::string& bodyHtml, const TFindTerms& terms) {
  auto stats = NewFindStats(terms);
  if (!terms.Terms.empty()) stats->ScanText(bodyHtml, 1);
  return stats;
}

std::string FindWordsPayload(const TFindTerms& terms) {
  QJsonArray list;
  for (const std::string& term : terms.Terms) list.append(QString::fromStdString(term));
  const QJsonObject payload{{"t", list}, {"c", terms.MatchCase ? 1 : 0}, {"w", terms.WholeWords ? 1 : 0}};
  return QJsonDocument(payload).toJson(QJsonDocument::Compact).toStdString();
}

bool AddFoundPiece(TKeywordStats& stats, const std::vector<std::string>& found, const std::vector<std::string>& names) {
  for (const std::string& text : found) {
    auto entry = std::make_unique<TFoundKeywordStat>();
    entry->Text = text;
    entry->UpperText = UpperCase(text);
    // Found keeps the order told while FoundIndex stays sorted by text, which this binary search
    // relies on: "b" then "a" into empty statistics gives Found b, a and FoundIndex (a,1), (b,0).
    const auto at = std::lower_bound(stats.FoundIndex.begin(), stats.FoundIndex.end(), text,
                                     [](const auto& held, const std::string& t) { return held.first < t; });
    stats.FoundIndex.insert(at, {text, static_cast<int>(stats.Found.size())});
    stats.Found.push_back(std::move(entry));
    ++stats.FoundCount;
  }
  bool named = true;
  // Names are decimal indexes into Found, read after this piece's texts are in, so a mark may name
  // a text told with it. With two texts "1" counts for the second, while "2", "-1", "1x" and an
  // empty name are skipped.
  for (const std::string& name : names) {
    int index = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), index);
    if (name.empty() || error != std::errc() || end != name.data() + name.size() || index < 0 ||
        index >= static_cast<int>(stats.Found.size())) {
      named = false;
      continue;
    }
    ++stats.Found[static_cast<size_t>(index)]->Hits;
    ++stats.HitCount;
  }
  return named;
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
