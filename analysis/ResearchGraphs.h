// The two small bar graphs shown over the control bar's banner area: the
// keyword analyzer of the current page (six percentage bars) and the
// research-status graph (research speed and page quality of the session
// beside the whole project). Each is painted into a new ARGB32 image the
// caller owns; the research graph also keeps one hint widget per bar on the
// panel that shows it, so pointing at a bar tells what it plots. Both are
// laid out for a whole banner (468 pixels) and fitted to a narrower area
// with a smaller font and shorter bars.
#pragma once

#include <array>
#include <cstdint>

#include <QImage>
#include <QString>

class QWidget;
class TUserPerfStats;
struct TUserPerfStatsInfo;

// Pages per hour of research, rounded half to even; 0 without seconds.
int32_t PagesPerHour(int32_t pages, int32_t seconds);
// The bar scale: 50, doubled until it holds both rates.
int32_t GraphScale(int32_t sessionRate, int32_t projectRate);
// The first child widget of `panel` with this object name (case-insensitive).
QWidget* FindNamedChild(QWidget* panel, const QString& name);

// Frequency, Proximity, Matches, Density, AutoRank, User Relevance (0..100).
using TKeywordFigures = std::array<int16_t, 6>;
QImage DrawKeywordAnalyzerGraph(const QString& title, int width, int height, const TKeywordFigures& figures);
// `panel` (may be null) gets the hint widgets of the bars.
QImage DrawResearchStatusGraph(QWidget* panel, const QString& title, int width, int height,
                               const TUserPerfStatsInfo& session, const TUserPerfStatsInfo& project);

// Colours the tests and the window share.
namespace graphcolours {
constexpr QRgb kKeywordBackground = 0xFFA07518;  // 160, 117, 24
constexpr QRgb kResearchBackground = 0xFF800000;
constexpr QRgb kGold = 0xFFFFCC00;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kRed = 0xFFFF0000;
constexpr int kTitleHeight = 13;
}  // namespace graphcolours

// Hints of the research graph's bars.
extern const char* const kResearchGraphHint;
extern const char* const kRateBarHint;
extern const char* const kQualityBarHint;
