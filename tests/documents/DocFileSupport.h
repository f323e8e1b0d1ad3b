// What the document file tests share: a fresh folder of real files, the
// errors reported while a test runs, and an editor's load and save routines
// over a text control, with the frame's Modified flag and field list.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <vector>

#include "core/ErrorRec.h"
#include "documents/DocFileIo.h"
#include "documents/wp/TXTextControl.h"
#include "platform/Paths.h"

namespace docfile {

inline QByteArray FromHex(const char* hex) { return QByteArray::fromHex(QByteArray(hex).replace(' ', "")); }

inline bool PutBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray GetBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// The editor as its window wires it: a control, a page record, Modified
// and the field list.
class DocFileTest : public testing::Test {
 protected:
  void SetUp() override {
    const QString name = QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
    fFolder = QString::fromStdString(TempDir()) + QStringLiteral("/docfile-") + name;
    QDir(fFolder).removeRecursively();
    QDir().mkpath(fFolder);
    SetGlobalErrorHandler([this](const TDoErrorRec& error) { Reported.push_back(error); });
    Io.Control = &Control;
    Io.PageRecord = &Page;
    Io.SetModified = [this](bool modified) { Modified = modified; };
    Io.RebuildFieldList = [this] { ++FieldListBuilt; };
    Io.AttachTools = [this] { ++ToolsAttached; };
  }
  void TearDown() override {
    SetGlobalErrorHandler(nullptr);
    QDir(fFolder).removeRecursively();
  }
  QString Path(const char* name) const { return fFolder + QLatin1Char('/') + QLatin1String(name); }
  QString Write(const char* name, const QByteArray& bytes) {
    const QString path = Path(name);
    EXPECT_TRUE(PutBytes(path, bytes));
    return path;
  }
  QString Text() const { return Control.Document().Body()->toPlainText(); }

  TTXTextControl Control;
  TPageValues Page;
  TDocEditorIo Io;
  bool Modified = false;
  int FieldListBuilt = 0;
  int ToolsAttached = 0;
  std::vector<TDoErrorRec> Reported;
  QString fFolder;
};

}  // namespace docfile
