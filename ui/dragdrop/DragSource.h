// Data the program drags out or hands over: an ordered list of at most 10
// offered formats, each a text. Only text (1) and "FileContents" render;
// either gives the text with a NUL after it, in a new block the receiver
// owns. For a drag, the offered data becomes Qt MIME data through the MIME
// bridge. The owner frees the manager; data objects handed out do not own it.
#pragma once

#include <Qt>

#include <memory>
#include <string>
#include <vector>

#include "ui/dragdrop/DataObject.h"

class QDrag;
class QMimeData;
class QObject;

constexpr size_t kMaxOfferedFormats = 10;

class TDataFormat {
 public:
  TDataFormat(std::string text, const TFormatEtc& format) : fText(std::move(text)), fFormat(format) {}
  const std::string& Text() const { return fText; }
  const TFormatEtc& Format() const { return fFormat; }
  // Same format and aspect, and the request takes the offered medium.
  bool Matches(const TFormatEtc& request) const;
  THResult RenderData(const TFormatEtc& request, TStgMedium& medium) const;

 private:
  std::string fText;
  TFormatEtc fFormat;
};

class TSourceManager : public IDataObject {
 public:
  // False (nothing added) when 10 formats are offered already.
  bool AddFormat(std::string text, const TFormatEtc& format);
  void ClearFormats() { fFormats.clear(); }
  size_t Count() const { return fFormats.size(); }

  THResult GetData(const TFormatEtc& format, TStgMedium& medium) override;
  THResult QueryGetData(const TFormatEtc& format) override;  // S_OK or E_FAIL
  THResult EnumFormatEtc(uint32_t direction, std::unique_ptr<TEnumFormatEtc>& enumerator) override;
  THResult GetDataHere(const TFormatEtc&, TStgMedium&) { return E_NOTIMPL; }
  THResult SetData(const TFormatEtc&, const TStgMedium&) { return E_NOTIMPL; }
  THResult GetCanonicalFormatEtc(const TFormatEtc&, TFormatEtc&) { return DATA_S_SAMEFORMATETC; }

  // Whether a drag goes on: cancelled by Escape, going on while the left
  // button is down, else dropped.
  static THResult QueryContinueDrag(bool escapePressed, Qt::MouseButtons buttons);
  static THResult GiveFeedback(uint32_t) { return DRAGDROP_S_USEDEFAULTCURSORS; }

  // A data object over this manager that does not own it.
  std::shared_ptr<IDataObject> AsDataObject();
  // The formats that render, as MIME data the caller owns.
  QMimeData* MakeMimeData();
  // A drag from `source` carrying that MIME data, ready to exec.
  QDrag* MakeDrag(QObject* source);

 private:
  std::vector<TDataFormat> fFormats;
};
