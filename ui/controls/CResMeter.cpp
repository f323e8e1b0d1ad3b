/*
 * Turns the kernel's memory figures into a whole percentage and draws it as a two-colour bar. A
 * timer calls the reader through Update, which stores a changed value in fValue and asks for a
 * repaint; painting only converts fValue to pixel widths. Parsing works on text alone, apart from
 * the reading of the system file.
 */
#include "ui/controls/CResMeter.h"

#include <QFile>
#include <QPainter>
#include <fmt/printf.h>

namespace {

constexpr int kUpdateMs = 5000;
// At or below this many percent the used part turns red.
constexpr int kLowPercent = 34;

// The value of a "Name:   123 kB" line, -1 when missing.
long long MeminfoField(const QByteArray& meminfo, const QByteArray& name) {
  for (const QByteArray& line : meminfo.split('\n')) {
    // In "MemTotal:   16000000 kB" the part after the colon is trimmed and its first word,
    // 16000000, converted. Matching the colon too keeps longer names out.
    if (!line.startsWith(name + ':')) continue;
    bool ok = false;
    const long long value = line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
    return ok ? value : -1;
  }
  return -1;
}

}  // namespace

int FreeMemoryPercentOf(const QByteArray& meminfo) {
  const long long total = MeminfoField(meminfo, "MemTotal");
  const long long available = MeminfoField(meminfo, "MemAvailable");
  if (total <= 0 || available < 0) return -1;
  // Whole-number division rounds down: 5900000 of 16000000 is 36.875 and gives 36.
  return static_cast<int>(std::min(100LL, available * 100 / total));
}

int FreeMemoryPercent() {
  QFile file("/proc/meminfo");
  if (!file.open(QIODevice::ReadOnly)) return -1;
  return FreeMemoryPercentOf(file.readAll());
}

TResourceMeter::TResourceMeter(QWidget* parent, std::function<int()> reader)
    : QWidget(parent), fReader(reader ? std::move(reader) : std::function<int()>(FreeMemoryPercent)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  fTimer.setInterval(kUpdateMs);
  connect(&fTimer, &QTimer::timeout, this, &TResourceMeter::Update);
  fTimer.start();
  Update();
}

void TResourceMeter::Update() {
  // A failed read (-1) counts as 0. As fValue starts at -1, the first call always stores a value.
  const int value = std::max(0, fReader());
  setToolTip(QString::fromStdString(fmt::sprintf("%d%% memory free - when low, close unwanted tabs/applications", value)));
  if (value == fValue) return;
  fValue = value;
  update();
}

void TResourceMeter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect outer = rect();
  // A one-pixel sunken frame.
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(outer.topLeft(), outer.topRight());
  painter.drawLine(outer.topLeft(), outer.bottomLeft());
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(outer.bottomLeft(), outer.bottomRight());
  painter.drawLine(outer.topRight(), outer.bottomRight());
  const QRect inner = outer.adjusted(1, 1, -1, -1);
  if (inner.width() <= 0 || inner.height() <= 0) return;
  // With an inner width of 98 and a value of 34, 33.32 rounds to 33 lime pixels, leaving 65 red
  // ones. Frame and fills together cover every pixel, as WA_OpaquePaintEvent demands.
  const int freeWidth = static_cast<int>(std::lround(static_cast<double>(fValue) * inner.width() / 100.0));
  painter.fillRect(QRect(inner.left(), inner.top(), freeWidth, inner.height()), QColor(0, 255, 0));
  painter.fillRect(QRect(inner.left() + freeWidth, inner.top(), inner.width() - freeWidth, inner.height()),
                   fValue > kLowPercent ? QColor(255, 255, 0) : QColor(255, 0, 0));
}
