#include "analysis/ResearchGraphs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStringList>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "analysis/StatsRounding.h"
#include "analysis/UserPerfStats.h"

const char* const kResearchGraphHint = "Monitor your productivity statistics, for focussed efficient web researching";
const char* const kRateBarHint =
    "Plots research speed (page hits/hour) - also shows Bookmarked pages (green) vs Unbookmarked pages (gold)";
const char* const kQualityBarHint =
    "Plots page quality average (keyword AutoRanking) - also shows Bookmarked pages (green) vs Unbookmarked pages (red)";

namespace {

constexpr int kBarHeight = 13;
constexpr int kMeasureBarLength = 105;
constexpr int kStatusBarLength = 136;
constexpr int kLargestShownRate = 1000;
// The graphs are drawn for a whole banner (468 pixels); a narrower banner
// area gets a smaller font, down to kSmallestFont pixels, and then shorter
// bars (never below kShortestBar), so that no text runs into a bar or over
// the other column. A text that still does not fit is cut with "...".
constexpr int kLargestFont = 9, kSmallestFont = 7, kShortestBar = 24;

QFont GraphFont(int pixels) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixels);
  return font;
}

int WidestText(const QFont& font, const QStringList& texts) {
  const QFontMetrics metrics(font);
  int widest = 0;
  for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
  return widest;
}

// A painter on a new image with the common frame: background and title strip.
struct TGraphCanvas {
  QImage Image;
  QPainter Painter;
  QPalette Palette = QApplication::palette();
  QFont Font = GraphFont(kLargestFont);

  TGraphCanvas(const QString& title, int width, int height, QRgb background)
      : Image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32) {
    Painter.begin(&Image);
    Painter.setFont(Font);
    Painter.fillRect(0, 0, width, height, QColor::fromRgb(background));
    Painter.fillRect(0, 0, width, graphcolours::kTitleHeight, Palette.color(QPalette::Active, QPalette::Highlight));
    FittedText(0, 0, width, title, Palette.color(QPalette::Active, QPalette::HighlightedText));
  }
  ~TGraphCanvas() {
    if (Painter.isActive()) Painter.end();
  }
  void SetFont(const QFont& font) {
    Font = font;
    Painter.setFont(Font);
  }
  int TextWidth(const QString& text) const { return QFontMetrics(Font).horizontalAdvance(text); }
  // Writes `text` within `room` pixels from x: whole when it fits in the
  // current font, else cut with "...".
  void Text(int x, int y, int room, const QString& text, const QColor& colour) {
    // Measured as the layout measured it: elidedText's own measure may
    // differ by a pixel and cut a text that was given its whole width.
    const QFontMetrics metrics(Font);
    const QString shown =
        metrics.horizontalAdvance(text) <= room ? text : metrics.elidedText(text, Qt::ElideRight, std::max(room, 0));
    Painter.setPen(colour);
    Painter.drawText(QRect(x, y, std::max(room, 0), kBarHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     shown);
  }
  // Writes `text` within `room` pixels in the largest graph font that holds
  // it whole, else cut in the smallest; the current font is kept.
  void FittedText(int x, int y, int room, const QString& text, const QColor& colour) {
    const QFont kept = Font;
    int pixels = kLargestFont;
    while (pixels > kSmallestFont && QFontMetrics(GraphFont(pixels)).horizontalAdvance(text) > room) --pixels;
    SetFont(GraphFont(pixels));
    Text(x, y, room, text, colour);
    SetFont(kept);
  }
  // Fills [left, right) x [top, bottom).
  void Fill(int left, int top, int right, int bottom, QRgb colour) {
    if (right > left && bottom > top) Painter.fillRect(left, top, right - left, bottom - top, QColor::fromRgb(colour));
  }
  // Two one-pixel frames, the outer and inner edges of a sunken box; returns
  // the rectangle inside them (right and bottom exclusive).
  QRect Sunken(QRect r) {
    Edge(r, Palette.color(QPalette::Dark), Palette.color(QPalette::Light));
    r.adjust(1, 1, -1, -1);
    Edge(r, Palette.color(QPalette::Shadow), Palette.color(QPalette::Midlight));
    r.adjust(1, 1, -1, -1);
    return r;
  }
  QImage Done() {
    Painter.end();
    return Image;
  }

 private:
  // r's right and bottom are exclusive (left + width).
  void Edge(const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    const int l = r.left(), t = r.top(), rt = r.left() + r.width() - 1, b = r.top() + r.height() - 1;
    Painter.setPen(topLeft);
    Painter.drawLine(l, t, rt, t);
    Painter.drawLine(l, t, l, b);
    Painter.setPen(bottomRight);
    Painter.drawLine(l, b, rt, b);
    Painter.drawLine(rt, t, rt, b);
  }
};

// Exclusive-edged rectangle from its four sides.
QRect Sides(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }
int Right(const QRect& r) { return r.left() + r.width(); }
int Bottom(const QRect& r) { return r.top() + r.height(); }

// How the bars of one graph are laid out: one font and bar length for every
// column, so that bars drawn to one scale stay comparable; a label column
// per column of bars (labels wider than theirs are cut).
struct TBarRow {
  QFont Font;
  std::vector<int> LabelWidths;
  int BarLength = 0;
};

// Each column holds its labels, `gaps`, a bar and a value within `room`
// pixels. The largest font in which whole bars fit wins; else the smallest
// font with the bars shortened, and at last the label columns narrowed.
TBarRow FitBarRow(int room, int fullBar, int gaps, const std::vector<QStringList>& columns, const QStringList& values) {
  TBarRow row;
  for (int pixels = kLargestFont; pixels >= kSmallestFont; --pixels) {
    row.Font = GraphFont(pixels);
    row.LabelWidths.clear();
    int widest = 0;
    for (const QStringList& labels : columns) {
      row.LabelWidths.push_back(WidestText(row.Font, labels));
      widest = std::max(widest, row.LabelWidths.back());
    }
    row.BarLength = std::min(fullBar, room - widest - gaps - WidestText(row.Font, values));
    if (row.BarLength == fullBar) return row;
  }
  if (row.BarLength < kShortestBar) {
    row.BarLength = kShortestBar;
    const int left = std::max(0, room - gaps - kShortestBar - WidestText(row.Font, values));
    for (int& width : row.LabelWidths) width = std::min(width, left);
  }
  return row;
}

QString RateText(int rate) { return rate <= kLargestShownRate ? QString::number(rate) : QStringLiteral(">1000"); }
QString PercentText(int value) { return QStringLiteral("%1%").arg(value); }

void MeasureBar(TGraphCanvas& c, const TBarRow& row, int column, int x, int y, int value, const QString& label) {
  const int labels = row.LabelWidths[size_t(column)];
  const QRect bar = Sides(labels + x + 10, y, labels + x + 10 + row.BarLength, y + kBarHeight);
  c.Text(x, y, labels, label, Qt::white);
  const QString shown = PercentText(value);
  c.Text(Right(bar) + 5, y, c.TextWidth(shown), shown, Qt::white);
  const QRect inside = c.Sunken(bar);
  // A whole bar fills one pixel per percent; a shortened one to scale.
  const int room = inside.width() - 1;
  const int filled = static_cast<int>(MulDiv(std::clamp(value, 0, 100), room, 100));
  c.Fill(inside.left() + 1, inside.top() + 1, inside.left() + 1 + filled, Bottom(inside) - 1, graphcolours::kGold);
}

void HintWidget(QWidget* panel, int x, int y, const QRect& bar, const char* hint) {
  if (!panel) return;
  const QString name = QStringLiteral("hint%1%2").arg(x).arg(y);
  QWidget* control = FindNamedChild(panel, name);
  if (!control) {
    control = new QWidget(panel);
    control->setObjectName(name);
    control->setAttribute(Qt::WA_NoSystemBackground);
    control->setAttribute(Qt::WA_TranslucentBackground);
    control->show();
  }
  control->setGeometry(bar);
  control->setToolTip(QString::fromUtf8(hint));
}

// A graph drawn at another width put its right column's hints elsewhere:
// those left over would show a bar's hint where no bar is.
void DropStaleHints(QWidget* panel, std::initializer_list<int> xs, std::initializer_list<int> ys) {
  if (!panel) return;
  QStringList current;
  for (int x : xs)
    for (int y : ys) current << QStringLiteral("hint%1%2").arg(x).arg(y);
  for (QWidget* hint : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (hint->objectName().startsWith(QStringLiteral("hint"), Qt::CaseInsensitive) &&
        !current.contains(hint->objectName(), Qt::CaseInsensitive))
      delete hint;
}

QRect StatusBarFrame(TGraphCanvas& c, const TBarRow& row, int x, int y, const QString& label, const QString& value) {
  const int labels = row.LabelWidths[0];
  const QRect bar = Sides(labels + x + 9, y, labels + x + 9 + row.BarLength, y + kBarHeight);
  c.Text(x, y, labels, label, Qt::white);
  c.Text(Right(bar) + 2, y, c.TextWidth(value), value, Qt::white);
  return bar;
}

void RateBar(TGraphCanvas& c, const TBarRow& row, QWidget* panel, int x, int y, int scale, int rate,
             int bookmarkedRate) {
  const QRect bar = StatusBarFrame(c, row, x, y, QStringLiteral("Pages/Hour"), RateText(rate));
  HintWidget(panel, x, y, bar, kRateBarHint);
  const QRect inside = c.Sunken(bar);
  const int inner = Right(inside) - inside.left() - 1;
  const int green = inside.left() + static_cast<int>(std::clamp<int64_t>(MulDiv(bookmarkedRate, inner, scale), 0, inner));
  const int gold = inside.left() + static_cast<int>(std::clamp<int64_t>(MulDiv(rate, inner, scale), 0, inner));
  c.Fill(inside.left(), inside.top(), green, Bottom(inside), graphcolours::kGreen);
  c.Fill(green, inside.top(), gold, Bottom(inside), graphcolours::kGold);
}

void QualityBar(TGraphCanvas& c, const TBarRow& row, QWidget* panel, int x, int y, const TUserPerfStatsInfo& info) {
  const int average = info.AverageAutoRank();
  const QRect bar = StatusBarFrame(c, row, x, y, QStringLiteral("AutoRanking"), PercentText(average));
  HintWidget(panel, x, y, bar, kQualityBarHint);
  const QRect inside = c.Sunken(bar);
  const int inner = Right(inside) - inside.left();
  const int green = static_cast<int>(std::clamp<int64_t>(MulDiv(inner, average, 100), 0, inner));
  c.Fill(inside.left(), inside.top(), inside.left() + green, Bottom(inside), graphcolours::kGreen);
  c.Fill(inside.left() + green, inside.top(), inside.left() + inner, Bottom(inside), graphcolours::kRed);
}

}  // namespace

int32_t PagesPerHour(int32_t pages, int32_t seconds) {
  if (seconds == 0) return 0;
  const double exact = static_cast<double>(static_cast<int64_t>(pages) * 3600) / seconds;
  return static_cast<int32_t>(std::clamp(static_cast<double>(RoundHalfEven(exact)), -2147483648.0, 2147483647.0));
}

int32_t GraphScale(int32_t sessionRate, int32_t projectRate) {
  int64_t scale = 50;
  while (scale < projectRate || scale < sessionRate) scale *= 2;
  return static_cast<int32_t>(std::min<int64_t>(scale, INT32_MAX));
}

QWidget* FindNamedChild(QWidget* panel, const QString& name) {
  if (!panel) return nullptr;
  for (QObject* child : panel->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && widget->objectName().compare(name, Qt::CaseInsensitive) == 0) return widget;
  }
  return nullptr;
}

QImage DrawKeywordAnalyzerGraph(const QString& title, int width, int height, const TKeywordFigures& figures) {
  TGraphCanvas c(title, width, height, graphcolours::kKeywordBackground);
  const int half = width / 2;
  const QStringList left{QStringLiteral("Frequency"), QStringLiteral("Proximity"), QStringLiteral("Matches")};
  const QStringList right{QStringLiteral("Density"), QStringLiteral("AutoRank"), QStringLiteral("User Relevance")};
  QStringList values;
  for (int16_t figure : figures) values << PercentText(figure);
  // Each column from its x to the other column (or the right edge), with a
  // pixel to spare.
  const TBarRow row = FitBarRow(std::min(half, width - half) - 5 - 1, kMeasureBarLength, 10 + 5, {left, right}, values);
  c.SetFont(row.Font);
  for (int column = 0; column < 2; ++column)
    for (int i = 0; i < 3; ++i)
      MeasureBar(c, row, column, column == 0 ? 5 : half + 5, 16 + 15 * i, figures[size_t(column * 3 + i)],
                 (column == 0 ? left : right)[i]);
  return c.Done();
}

QImage DrawResearchStatusGraph(QWidget* panel, const QString& title, int width, int height,
                               const TUserPerfStatsInfo& session, const TUserPerfStatsInfo& project) {
  TGraphCanvas c(title, width, height, graphcolours::kResearchBackground);
  if (panel) panel->setToolTip(QString::fromUtf8(kResearchGraphHint));
  const int half = width / 2;
  const QColor cyan(0, 255, 255);
  // The left column ends before the divider at half - 2, the right one a
  // pixel before the edge.
  const int leftRoom = half - 2 - 1, rightRoom = width - half - 1;
  c.FittedText(2, 15, leftRoom - 2, QStringLiteral("Your current Session (%1 page hits)").arg(session.Pages), cyan);
  c.FittedText(half + 2, 15, rightRoom - 2, QStringLiteral("Total Project To Date (%1 page hits)").arg(project.Pages),
               cyan);
  c.Painter.setPen(c.Palette.color(QPalette::Dark));
  c.Painter.drawLine(half - 1, 14, half - 1, height - 2);
  c.Painter.setPen(c.Palette.color(QPalette::Light));
  c.Painter.drawLine(half - 2, 14, half - 2, height - 2);
  const int sessionRate = PagesPerHour(session.Pages, session.ResearchSeconds);
  const int projectRate = PagesPerHour(project.Pages, project.ResearchSeconds);
  const int scale = GraphScale(sessionRate, projectRate);
  // All four bars share one label column and length: both rate bars are
  // drawn to the same scale and are compared by their length.
  const QStringList values{RateText(sessionRate), RateText(projectRate), PercentText(session.AverageAutoRank()),
                           PercentText(project.AverageAutoRank())};
  const TBarRow row = FitBarRow(std::min(leftRoom, rightRoom) - 5, kStatusBarLength, 9 + 2,
                                {{QStringLiteral("Pages/Hour"), QStringLiteral("AutoRanking")}}, values);
  c.SetFont(row.Font);
  RateBar(c, row, panel, 5, 31, scale, sessionRate, PagesPerHour(session.BookmarkedPages, session.ResearchSeconds));
  QualityBar(c, row, panel, 5, 46, session);
  RateBar(c, row, panel, half + 5, 31, scale, projectRate, PagesPerHour(project.BookmarkedPages, project.ResearchSeconds));
  QualityBar(c, row, panel, half + 5, 46, project);
  DropStaleHints(panel, {5, half + 5}, {31, 46});
  return c.Done();
}
