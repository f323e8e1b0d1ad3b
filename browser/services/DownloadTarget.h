// Where a download goes until it is whole. The engine writes into a private
// staging folder made inside the folder the user chose (".corvallumen-
// download-XXXXXX", so the last step is a rename on the same disk); only a
// finished download is moved to the chosen name, replacing an earlier file
// of that name then and not before. A failed or stopped download leaves
// nothing under the chosen name and no staging folder behind.
//
// The engine ends its part of a stopped download on a thread of its own,
// after it has told the stop: a late step of it (moving what it received so
// far to the file it was given) makes the staging folder again after it was
// removed. A folder discarded while the engine may still write is therefore
// removed again whenever it reappears, for a minute.
//
// A page saved complete has its files' folder ("<stem>_files") beside it;
// it moves with the page.
#pragma once

#include <string>

// The name a download is proposed under: the server's or the address's
// name reduced to one safe base name (no folder parts, no control
// characters, no leading dots), "download" when nothing is left of it.
std::string DownloadFileName(const std::string& suggested);

// The user's downloads folder; the documents folder when it has none.
std::string DownloadsFolder();

class TDownloadTarget {
 public:
  explicit TDownloadTarget(std::string finalPath);
  ~TDownloadTarget();
  TDownloadTarget(const TDownloadTarget&) = delete;
  TDownloadTarget& operator=(const TDownloadTarget&) = delete;

  // Makes the staging folder; false with the reason when the chosen folder
  // takes none (no rights, missing, full).
  bool Prepare(std::string& why);
  const std::string& FinalPath() const { return fFinal; }
  // The file the engine is to write.
  std::string StagedPath() const;
  // Moves the finished file (and a complete page's folder) to the chosen
  // name; false with the reason, the earlier file untouched.
  bool Place(std::string& why);
  // Removes the staging folder with whatever it holds; with
  // `engineMayWrite`, also each time it reappears for a while after.
  void Discard(bool engineMayWrite = false);

 private:
  std::string fFinal;
  std::string fStaging;  // empty until prepared, and once discarded
};
