// A shared-folder tree for the shared-folder tests, made at test time: a
// share folder and a folder outside it, with files, subfolders, symbolic
// links that stay inside and that lead out, first-level shortcuts (a link,
// ".url" files with file URLs) and a ".lnk" file.
//
//   <share>/docs/readme.txt, big.bin (10000 bytes), sub/deep.txt
//   <share>/docs/inner.url      file URL of <outside>/url folder (a plain file here)
//   <share>/docs/up             link to <outside>/secret.txt (leads out)
//   <share>/docs/sibling        link to ../pics (stays inside)
//   <share>/docs/loop           link to itself
//   <share>/pics/photo.png
//   <share>/my docs/note.txt
//   <share>/ext                 link to <outside>/extfolder
//   <share>/web.url             file URL of <outside>/url folder
//   <share>/Web.URL             the same text (not a shortcut: the case differs)
//   <share>/remote.url          an http URL
//   <share>/badurl.url          a file URL with an encoded control character
//   <share>/shortcut.lnk        a few bytes
//   <share>/fifo                a named pipe
//   <outside>/secret.txt
//   <outside>/extfolder/file.txt, escape (link to ../secret.txt), inside (link to file.txt)
//   <outside>/url folder/x.txt
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/Paths.h"

namespace servertest {

struct TShareFixture {
  std::string Share;    // as made, without a trailing "/"
  std::string Outside;
  std::string BigBytes;

  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Shortcut(const std::string& url) { return "[InternetShortcut]\r\nURL=" + url + "\r\n"; }

  // Makes the tree; `share` is the share folder (with or without "/"),
  // `outside` a folder beside it.
  void Build(std::string share, std::string outside) {
    while (share.size() > 1 && share.back() == '/') share.pop_back();
    Share = share;
    Outside = outside;
    ForceDirectories(Share + "/docs/sub");
    ForceDirectories(Share + "/pics");
    ForceDirectories(Share + "/my docs");
    ForceDirectories(Outside + "/extfolder");
    ForceDirectories(Outside + "/url folder");
    WriteText(Share + "/docs/readme.txt", "Read me first\n");
    BigBytes.resize(10000);
    for (size_t i = 0; i < BigBytes.size(); ++i) BigBytes[i] = static_cast<char>(i * 13 + 5);
    WriteText(Share + "/docs/big.bin", BigBytes);
    WriteText(Share + "/docs/sub/deep.txt", "deep");
    const std::string folderUrl = "file://" + Outside + "/url%20folder";
    WriteText(Share + "/docs/inner.url", Shortcut(folderUrl));
    ::symlink((Outside + "/secret.txt").c_str(), (Share + "/docs/up").c_str());
    ::symlink("../pics", (Share + "/docs/sibling").c_str());
    ::symlink("loop", (Share + "/docs/loop").c_str());
    WriteText(Share + "/pics/photo.png", "PNG");
    WriteText(Share + "/my docs/note.txt", "note");
    ::symlink((Outside + "/extfolder").c_str(), (Share + "/ext").c_str());
    WriteText(Share + "/web.url", Shortcut(folderUrl));
    WriteText(Share + "/Web.URL", Shortcut(folderUrl));
    WriteText(Share + "/remote.url", Shortcut("http://127.0.0.1/"));
    WriteText(Share + "/badurl.url", Shortcut("file://" + Outside + "/url%01folder"));
    WriteText(Share + "/shortcut.lnk", std::string("L\0\0\0LNK", 7));
    ::mkfifo((Share + "/fifo").c_str(), 0600);
    WriteText(Outside + "/secret.txt", "secret");
    WriteText(Outside + "/extfolder/file.txt", "ext file");
    ::symlink("../secret.txt", (Outside + "/extfolder/escape").c_str());
    ::symlink("file.txt", (Outside + "/extfolder/inside").c_str());
    WriteText(Outside + "/url folder/x.txt", "x");
  }
};

}  // namespace servertest
