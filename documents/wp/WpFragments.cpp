/*
 * Copies rich text between documents as fragments, and the pictures it names as resources beside
 * it.
 */
#include "documents/wp/WpFragments.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace {

void CopyImages(QTextDocument& from, QTextDocument& to) {
  for (QTextBlock block = from.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextCharFormat format = it.fragment().charFormat();
      if (!format.isImageFormat()) continue;
      QUrl name(format.toImageFormat().name());
      QVariant image = from.resource(QTextDocument::ImageResource, name);
      // A picture the source cannot supply is skipped; its text still goes over.
      if (image.isValid()) to.addResource(QTextDocument::ImageResource, name, image);
    }
  }
}

}  // namespace

void InsertDocument(QTextCursor& cursor, QTextDocument& source) {
  CopyImages(source, *cursor.document());
  cursor.insertFragment(QTextDocumentFragment(&source));
}

void CopySelectionInto(const QTextCursor& cursor, QTextDocument& target) {
  // The cursor must belong to another document, or this would wipe out its selection.
  target.clear();
  QTextCursor into(&target);
  into.insertFragment(cursor.selection());
  // Scans the cursor's whole document, so pictures outside the selection come along too.
  CopyImages(*cursor.document(), target);
}
