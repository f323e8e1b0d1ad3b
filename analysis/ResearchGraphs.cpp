#include "analysis/ResearchGraphs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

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


// A painter on a new image with the common frame: background and title strip.
struct TGraphCanvas {
  QImage Image;
  QPainter Painter;
  QPalette Palette = QApplication::palette();
  QFont Font;

  TGraphCanvas(const QString& title, int width, int height, QRgb background)
      : Image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32) {
    Painter.begin(&Image);
    Font = QFont(QStringLiteral("DejaVu Sans"));
    Font.setPixelSize(9);
    Painter.setFont(Font);
    Painter.fillRect(0, 0, width, height, QColor::fromRgb(background));
    Painter.fillRect(0, 0, width, graphcolours::kTitleHeight, Palette.color(QPalette::Active, QPalette::Highlight));
    Text(0, 0, title, Palette.color(QPalette::Active, QPalette::HighlightedText));
  }
  ~TGraphCanvas() {
    if (Painter.isActive()) Painter.end();
  }
  int TextWidth(const QString& text) const { return QFontMetrics(Font).horizontalAdvance(text); }
  void Text(int x, int y, const QString& text, const QColor& colour) {
    Painter.setPen(colour);
    Painter.drawText(QRect(x, y, TextWidth(text) + 4, kBarHeight), Qt::AlignLeft | Qt::AlignTop, text);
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

void MeasureBar(TGraphCanvas& c, int x, int y, int value, const QString& label, const QString& widthReference) {
  const int w = c.TextWidth(widthReference);
  const QRect bar = Sides(w + x + 10, y, w + x + 10 + kMeasureBarLength, y + kBarHeight);
  c.Text(x, y, label, Qt::white);
  c.Text(Right(bar) + 5, y, QStringLiteral("%1%").arg(value), Qt::white);
  const QRect inside = c.Sunken(bar);
  const int filled = std::clamp(value, 0, 100);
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

QRect StatusBarFrame(TGraphCanvas& c, int x, int y, const QString& label) {
  const int w = c.TextWidth(QStringLiteral("Pages/Hour"));
  const QRect bar = Sides(w + x + 9, y, w + x + 9 + kStatusBarLength, y + kBarHeight);
  c.Text(x, y, label, Qt::white);
  return bar;
}

void RateBar(TGraphCanvas& c, QWidget* panel, int x, int y, int scale, int rate, int bookmarkedRate) {
  const QRect bar = StatusBarFrame(c, x, y, QStringLiteral("Pages/Hour"));
  c.Text(Right(bar) + 2, y, rate <= kLargestShownRate ? QString::number(rate) : QStringLiteral(">1000"), Qt::white);
  HintWidget(panel, x, y, bar, kRateBarHint);
  const QRect inside = c.Sunken(bar);
  const int inner = Right(inside) - inside.left() - 1;
  const int green = inside.left() + static_cast<int>(std::clamp<int64_t>(MulDiv(bookmarkedRate, inner, scale), 0, inner));
  const int gold = inside.left() + static_cast<int>(std::clamp<int64_t>(MulDiv(rate, inner, scale), 0, inner));
  c.Fill(inside.left(), inside.top(), green, Bottom(inside), graphcolours::kGreen);
  c.Fill(green, inside.top(), gold, Bottom(inside), graphcolours::kGold);
}

void QualityBar(TGraphCanvas& c, QWidget* panel, int x, int y, const TUserPerfStatsInfo& info) {
  const QRect bar = StatusBarFrame(c, x, y, QStringLiteral("AutoRanking"));
  const int average = info.AverageAutoRank();
  c.Text(Right(bar) + 2, y, QStringLiteral("%1%").arg(average), Qt::white);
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
  const QString left = QStringLiteral("Frequency"), right = QStringLiteral("User Relevance");
  MeasureBar(c, 5, 16, figures[0], QStringLiteral("Frequency"), left);
  MeasureBar(c, 5, 31, figures[1], QStringLiteral("Proximity"), left);
  MeasureBar(c, 5, 46, figures[2], QStringLiteral("Matches"), left);
  MeasureBar(c, half + 5, 16, figures[3], QStringLiteral("Density"), right);
  MeasureBar(c, half + 5, 31, figures[4], QStringLiteral("AutoRank"), right);
  MeasureBar(c, half + 5, 46, figures[5], QStringLiteral("User Relevance"), right);
  return c.Done();
}

QImage DrawResearchStatusGraph(QWidget* panel, const QString& title, int width, int height,
                               const TUserPerfStatsInfo& session, const TUserPerfStatsInfo& project) {
  TGraphCanvas c(title, width, height, graphcolours::kResearchBackground);
  if (panel) panel->setToolTip(QString::fromUtf8(kResearchGraphHint));
  const int half = width / 2;
  const QColor cyan(0, 255, 255);
  c.Text(2, 15, QStringLiteral("Your current Session (%1 page hits)").arg(session.Pages), cyan);
  c.Text(half + 2, 15, QStringLiteral("Total Project To Date (%1 page hits)").arg(project.Pages), cyan);
  c.Painter.setPen(c.Palette.color(QPalette::Dark));
  c.Painter.drawLine(half - 1, 14, half - 1, height - 2);
  c.Painter.setPen(c.Palette.color(QPalette::Light));
  c.Painter.drawLine(half - 2, 14, half - 2, height - 2);
  const int sessionRate = PagesPerHour(session.Pages, session.ResearchSeconds);
  const int projectRate = PagesPerHour(project.Pages, project.ResearchSeconds);
  const int scale = GraphScale(sessionRate, projectRate);
  RateBar(c, panel, 5, 31, scale, sessionRate, PagesPerHour(session.BookmarkedPages, session.ResearchSeconds));
  QualityBar(c, panel, 5, 46, session);
  RateBar(c, panel, half + 5, 31, scale, projectRate, PagesPerHour(project.BookmarkedPages, project.ResearchSeconds));
  QualityBar(c, panel, half + 5, 46, project);
  return c.Done();
}
