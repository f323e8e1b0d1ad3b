/*
 * Locates the program's own pages on disk and recognises a URL or path that points at one. The
 * test compares cleaned path text and never looks at the disk, so a page counts whether or not its
 * file exists.
 */
#include "core/ProgramPages.h"

#include <QDir>
#include <QString>
#include <QUrl>

#include "core/TextUtils.h"
#include "core/UrlUtils.h"
#include "platform/Paths.h"

namespace {

constexpr char kFaqName[] = "faqkvr.htm";
constexpr char kStartName[] = "startkvr.htm";

std::string SavedOrShipped(const char* name) {
  const std::string saved = JoinPath(DataDir(), name);
  return FileExists(saved) ? saved : JoinPath(ProgramDir(), name);
}

QString Clean(const std::string& path) { return QDir::cleanPath(QString::fromStdString(path)); }

}  // namespace

std::string HelpFolder() { return JoinPath(ProgramDir(), "help"); }

std::string FaqPageFile() { return SavedOrShipped(kFaqName); }

std::string StartPageFile() { return SavedOrShipped(kStartName); }

bool IsProgramPage(std::string_view url) {
  const std::string text = Trim(url);
  QString path;
  if (IsFileURL(text))
    path = QUrl(QString::fromStdString(text)).toLocalFile();
  else if (!text.empty() && text[0] == '/')
    path = QString::fromStdString(text.substr(0, text.find_first_of("?#")));
  // Text that is neither a file URL nor starts with a slash ends here.
  if (path.isEmpty()) return false;
  path = QDir::cleanPath(path);
  // The added slash keeps a sibling such as "help2" from matching. The path was cleaned first, so
  // "help/../x.htm" does not pass as a help page.
  if (path.startsWith(Clean(HelpFolder()) + '/')) return true;
  for (const char* name : {kFaqName, kStartName})
    for (const std::string& folder : {ProgramDir(), DataDir()})
      if (path == Clean(JoinPath(folder, name))) return true;
  return false;
}
