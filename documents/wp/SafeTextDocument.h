// A text document that fetches nothing on its own. Images of loaded or
// pasted HTML come only from "data:" addresses or, while a file the user
// chose is being read, from files inside that file's folder; everything
// else (other folders, network addresses) stays unloaded.
#pragma once

#include <QString>
#include <QTextDocument>

class TSafeTextDocument : public QTextDocument {
  Q_OBJECT
 public:
  using QTextDocument::QTextDocument;

  // The folder whose files may be read while a file is loaded; empty: none.
  void SetResourceFolder(const QString& folder);
  // Loads every image the document refers to now and keeps it, so the
  // document no longer needs the folder afterwards.
  void PinImageResources();

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  QString folder_;  // canonical path, empty while no file is being read
};

// The bytes of a "data:" address; false for a malformed one.
bool DecodeDataUrl(const QString& url, QByteArray& bytes);
