// What a drop target asks of the data being dragged: the formats offered
// and the data in one of them. Qt's drag events carry MIME data; the MIME
// bridge (ui/dragdrop/MimeBridge.h) presents it through this interface, and the
// program's own drag source implements it directly. Held by shared
// reference for as long as a drag lasts.
#pragma once

#include <memory>

#include "ui/dragdrop/ClipboardFormats.h"

class IDataObject {
 public:
  virtual ~IDataObject() = default;
  // The data in the requested format: S_OK and a medium the caller owns.
  virtual THResult GetData(const TFormatEtc& format, TStgMedium& medium) = 0;
  // S_OK when GetData would find the format.
  virtual THResult QueryGetData(const TFormatEtc& format) = 0;
  // DATADIR_GET: an enumerator over the offered formats in the source's order.
  virtual THResult EnumFormatEtc(uint32_t direction, std::unique_ptr<TEnumFormatEtc>& enumerator) = 0;
};
