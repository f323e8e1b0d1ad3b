// The texts of the control bar: the project's name and hint, the user's name
// and hint, and the charge's currency (the project's kind text is the
// record's own, ProjectKindText).
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/ResearchStats.h"

// A name for a button's caption: every "&" doubled, so that it shows as
// itself and not as the button's mnemonic. (The bar's labels show names as
// plain text as they are.)
QString ButtonCaption(const QString& name);
// The project name's hint: tooltip and status-bar parts naming the folder path.
QString ProjectHint(const QString& folderPath);
// The user name's hint: this computer's names and addresses (one a line)
// before the hint's status-bar part (the old hint when it has none).
QString UserHint(const QString& oldHint, const std::vector<std::string>& localAddresses);
// The currency before the charge: the configuration's text, "$" when empty.
QString CurrencyTitle(const std::string& currency);
// The charge shown: "0" without an open project, else the charge of the
// project's active seconds at the user's rate per billing unit.
QString CostValueText(bool projectOpen, const TResearchStats& billing, int32_t projectSeconds, float rate);
