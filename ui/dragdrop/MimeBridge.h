// Between Qt's MIME data and the program's clipboard formats.
//
//   file list (15)          <-> text/uri-list, local files only, as a file-list block
//   "HTML Format"           <-> text/html, as an "HTML Format" block (its source
//                               URL from text/x-moz-url when there is one)
//   "Rich Text Format"      <-> text/rtf, application/rtf or text/richtext, NUL-ended
//                               ("Rich Text Format Without Objects" goes in as
//                               RTF too: it is RTF, only without pictures)
//   text (1)                <-> text/plain, NUL-ended
//   bitmap (2)              <-> a picture (Qt's image data, or image/* data
//                               Qt can read), as a BMP file
//   "UniformResourceLocator"<-> the first URL of text/x-moz-url, else of
//                               text/uri-list, NUL-ended
//   "Internet Message (rfc822/rfc1522)" <-> message/rfc822, NUL-ended
//   any other registered name <-> application/x-corvallumen-<name in lower
//                               case, runs of other characters as "-">
// The MIME data comes from any program: a URL that names no local file is
// never a file, and data that cannot be read (or is empty) is no data.
#pragma once

#include <QPointer>

#include <string>
#include <vector>

#include "ui/dragdrop/DataObject.h"

class QMimeData;

// The local files of the data's file list, in order.
std::vector<std::string> MimeLocalFiles(const QMimeData& mime);

// The MIME type of a registered format that has no standard counterpart.
std::string PrivateMimeType(uint16_t format);

// Offers the formats its MIME data can give, in the order of the MIME types.
// The MIME data is not owned; once it is gone nothing can be read.
class TMimeDataObject : public IDataObject {
 public:
  explicit TMimeDataObject(const QMimeData* mime);
  THResult GetData(const TFormatEtc& format, TStgMedium& medium) override;
  THResult QueryGetData(const TFormatEtc& format) override;
  THResult EnumFormatEtc(uint32_t direction, std::unique_ptr<TEnumFormatEtc>& enumerator) override;
  // The format numbers offered, in order.
  std::vector<uint16_t> OfferedFormats() const;

 private:
  bool Render(uint16_t format, std::string& bytes) const;
  QPointer<const QMimeData> fMime;
};

// Puts one format's block into MIME data (the reverse of the table above);
// false when the block gives nothing for it.
bool PutFormatIntoMime(uint16_t format, const TGlobalHandle& block, QMimeData& mime);
