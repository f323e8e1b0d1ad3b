// File reading and writing of the text control: the bytes of a file from
// an offset, plain text decoding, and saves that replace a file whole.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The file's bytes from `offset` on; false with the reason and errno.
bool ReadFileFrom(const QString& path, qint64 offset, QByteArray& bytes, QString& error, int& code);

// Plain text: UTF-8 (a leading byte order mark dropped) when the bytes are
// valid UTF-8, else code page 1252. CR LF and lone CR become LF.
QString DecodePlainText(const QByteArray& bytes);

// Replaces the file with the first `keepPrefix` bytes of the old file and
// then `data`: written to a new file beside it, synced and renamed over it,
// so the old file stays whole whatever fails. False with reason and errno.
bool ReplaceFileWhole(const QString& path, qint64 keepPrefix, const QByteArray& data, QString& error, int& code);
// The same with the new file's first bytes given: `prefix`, then `data`.
bool ReplaceFileWith(const QString& path, const QByteArray& prefix, const QByteArray& data, QString& error, int& code);

// Tests: makes the next saves fail after this many bytes (-1: never).
void SetWpSaveFaultLimit(int64_t bytes);
