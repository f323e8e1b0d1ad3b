// What data dropped on or pasted into a document editor is taken as. The
// kinds keep the numbers the editor's paste routine uses; the MIME types
// stand for the clipboard formats other programs offer, read through the
// MIME bridge (ui/dragdrop/MimeBridge.h): a file list (text/uri-list of
// local files), HTML, RTF, plain text (or a web address) and a picture.
#pragma once

#include <string>
#include <vector>

class QMimeData;

enum TDocDataKind { dkNone = 0, dkFiles = 1, dkText = 2, dkHtml = 3, dkBitmap = 4, dkRtf = 5 };

// A drop takes the first the data offers of: files, HTML, RTF, text, picture.
int DocDropKindOf(const QMimeData& mime);
// The editor's paste takes files, RTF, HTML, then text; a picture is left
// to the text control (dkBitmap), as is data offering none of these (dkNone).
int DocPasteKindOf(const QMimeData& mime);
// The local files of a dropped file list, in order; addresses that name no
// local file on this host are left out.
std::vector<std::string> DroppedLocalFiles(const QMimeData& mime);
// The RTF the data carries, empty when none.
std::string MimeRtf(const QMimeData& mime);
