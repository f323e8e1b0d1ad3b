// A hint holds a short part for the tooltip and a long part for the status
// line, separated by the first "|"; without one the whole text is both.
#pragma once

#include <QString>

// The tooltip part: the text before the first "|".
QString ShortHint(const QString& hint);
// The status-line part: the text after the first "|".
QString LongHint(const QString& hint);
