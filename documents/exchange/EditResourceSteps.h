// The file steps of resource downloads and save-backs, and the checks around
// the local copies: each step is a plain function that the edit manager runs
// on its worker thread ("editres"), so it can be tested on its own.
//
// A failing step answers false with the error record the user sees (the
// manager reports it and ends the job); nothing is thrown.
//
// Local copies are the only files of a resource this computer keeps in the
// clear: they lie in the private temporary folder under one safe name made
// from the resource's file name, owner-only, never executable. Nothing
// downloaded is ever run: content or names of executable kinds (programs,
// scripts, desktop entries, Java archives, Windows programs) are refused
// before anything is started for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ErrorRec.h"

struct TEnumResource;

// Progress of a step: bytes done of the total.
using TStepProgress = std::function<void(int64_t done, int64_t total)>;

// ---- error codes and texts --------------------------------------------------

namespace editres {
constexpr uint16_t kLaunchViewFailed = 5000, kLaunchEditFailed = 5001;
constexpr const char* kLaunchFailedText = "Error launching the application registered for \"%s\"";
constexpr const char* kInternalViewerText =
    "Error launching the application registered for \"%s\" - internal viewer used instead";
constexpr uint16_t kExpandOpenFailed = 5002, kExpandCreateFailed = 5003, kExpandFailed = 5004;
constexpr const char* kExpandOpenFailedText = "Error opening compressed file \"%s\" (%s)";
constexpr const char* kExpandCreateFailedText = "Error creating decompressed file \"%s\" (%s)";
constexpr const char* kExpandFailedText = "Error decompressing \"%s\" to \"%s\" (%s)";
constexpr uint16_t kCompressCreateFailed = 5006, kCompressFailed = 5007;
constexpr const char* kCompressCreateFailedText = "Error creating compressed file \"%s\" (%s)";
constexpr const char* kCompressFailedText = "Error compressing \"%s\" to \"%s\" (%s)";
constexpr uint16_t kBeingEdited = 5008;
constexpr const char* kBeingEditedText = "Resource '%s' is currently being edited";
constexpr uint16_t kNotFound = 5014;
constexpr const char* kNotFoundText = "Unable to download resource %s - resource not found";
constexpr uint16_t kThreadError = 5015;
constexpr const char* kThreadErrorText = "Edit Resources Thread Error (%s)";
constexpr uint16_t kLocalCopyMissing = 5028;
constexpr const char* kLocalCopyMissingText = "Unable to find resource file \"%s\"";
constexpr uint16_t kTargetCreateFailed = 5040, kTransferCreateFailed = 5093;
constexpr const char* kCreateFailedText = "Unable to create file \"%s\" (%s)";
constexpr uint16_t kUploadOpenFailed = 5092;
constexpr const char* kOpenFailedText = "Error opening file \"%s\" (%s)";
constexpr uint16_t kPasswordFailed = 5073;
constexpr const char* kPasswordFailedText = "Password match has failed 3 times for \"%s\"";
constexpr uint16_t kJpegReadFailed = 5094, kJpegConvertFailed = 5095, kJpegWriteFailed = 5096;
constexpr uint16_t kBitmapReadFailed = 5097, kBitmapWriteFailed = 5098, kBitmapConvertFailed = 5099;
constexpr const char* kUnableToOpenText = "Unable to open file \"%s\" (%s)";
constexpr const char* kJpegConvertFailedText = "Unable to convert \"%s\" to JPEG format (%s)";
constexpr const char* kBitmapConvertFailedText = "Unable to convert \"%s\" (%s)";
// The server's refusal of an edit by another user's lock comes as it is.
}  // namespace editres

// ---- names and the state of local copies -----------------------------------

// The name the user knows the resource's file by: the added name, else the
// stored one.
std::string ResourceShownFileName(const TEnumResource& resource);
// A new empty file in the private temporary folder named after the resource
// file name as one safe component (never "." or "..", at most 100 bytes),
// owner-only; empty on failure.
std::string NewLocalCopyFor(const std::string& fileName);

// What is known of a file to tell whether it changed: its last write time
// (nanoseconds) and size; Exists false when it is gone.
struct TFileStamp {
  bool Exists = false;
  int64_t WriteTime = 0;
  int64_t Size = 0;
};
TFileStamp StampOf(const std::string& path);
// Changed: a later write time, or another size. A file touched with an
// older or equal time and the same size has not changed.
bool StampChanged(const TFileStamp& recorded, const TFileStamp& now);

// Read-only (0400) or owner read-write (0600); never executable.
bool SetLocalCopyReadOnly(const std::string& path, bool readOnly);

// Deletes a file of a job (its read-only mode cleared first); true when gone.
bool DeleteJobFile(const std::string& path);
// Moves an edited copy whose edit could not go back to its project into
// the folder of kept edits (platform/Paths.h, KeptEditsDir) under its own
// name, made unique there; the path it then has (the old one when it could
// not be kept). While the program that edits it may still save to it
// (`stillOpen`) it is copied instead: that program's later saves go to the
// old path, which stays, where a move would leave them unseen in tmp/ and
// the kept file older than the user's last save.
std::string KeepEditedCopy(const std::string& copy, bool stillOpen);

// Whether the file is a program or a script by its content or its name:
// ELF (AppImages too), "#!" scripts, Windows programs ("MZ"), desktop
// entries, Java archives and the names of runnable kinds. `reason` says
// which.
bool IsExecutableKind(const std::string& path, const std::string& shownName, std::string& reason);

// The command line of the desktop's default application for the file's
// type (its desktop entry's Exec with the file as last argument); false
// with the reason when the desktop names none.
bool DefaultApplicationCommand(const std::string& path, std::vector<std::string>& argv, std::string& reason);

// ---- the worker's steps ---------------------------------------------------

// Expands the compressed transfer file into `output` (created, owner-only).
bool ExpandTransfer(const std::string& transfer, const std::string& output, const std::string& shownOutput,
                    const TStepProgress& progress, TDoErrorRec& error);
// Compresses the local copy into the transfer file (created); the stored
// size is the transfer file's size.
bool CompressLocalCopy(const std::string& localCopy, const std::string& transfer, const TStepProgress& progress,
                       int64_t& storedSize, TDoErrorRec& error);
// The local copy, a JPEG picture, rewritten as a bitmap named ".bmp"; `path`
// takes the new name.
bool JpegCopyToBitmap(std::string& path, const std::string& shownName, TDoErrorRec& error);
// The bitmap rewritten as a JPEG (quality 75) named ".jpg", with a thumbnail
// 120 pixels wide; `path` takes the new name.
bool BitmapCopyToJpeg(std::string& path, std::string& thumbnail, TDoErrorRec& error);
