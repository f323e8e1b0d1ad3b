// Moving rich text between documents with the images it shows.
#pragma once

class QTextCursor;
class QTextDocument;

// Inserts the whole of `source` at the cursor; the images `source` holds
// as resources go with it into the cursor's document.
void InsertDocument(QTextCursor& cursor, QTextDocument& source);
// The same for the selection of `cursor`, into `target` (which it replaces).
void CopySelectionInto(const QTextCursor& cursor, QTextDocument& target);
