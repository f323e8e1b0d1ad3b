// Record texts break lines with CR LF, the windows' text boxes with LF: the
// two ways between them.
#pragma once

#include <QString>
#include <string>

QString RecordTextToBox(const std::string& text);
std::string BoxTextToRecord(const QString& text);
