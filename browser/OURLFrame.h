// One document a browser tab shows (the top page, a frame or an inline
// frame) and its navigation entry: what the navigation history later gets
// of the visit. Made when the document arrives, replaced when its place
// shows another URL, freed with the tab.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <string>

// Navigation-entry flag: the document holds frames or inline frames.
inline constexpr uint8_t kEntryHasSubFrames = 0x80;

struct TNavigationEntry {
  std::string URL;  // normalised
  std::string Title;
  uint8_t Flags = 0;
  uint8_t Depth = 0;  // 0 for the top page, the parent's depth + 1 below
  QDateTime VisitTime;  // UTC
  uint16_t TabNumber = 0;
};

class TURLFrame {
 public:
  TURLFrame(int hostFrameId, int parentFrameId) : fFrameId(hostFrameId), fParentId(parentFrameId) {}

  // The host's id of the frame's place, and its parent's (0 for the top page).
  int FrameId() const { return fFrameId; }
  int ParentId() const { return fParentId; }
  bool IsTop() const { return fParentId == 0; }
  // The host's serial of the document this frame stands for.
  uint32_t DocumentSerial() const { return fSerial; }
  void SetDocumentSerial(uint32_t serial) { fSerial = serial; }

  TNavigationEntry& Entry() { return fEntry; }
  const TNavigationEntry& Entry() const { return fEntry; }
  bool HasSubFrames() const { return (fEntry.Flags & kEntryHasSubFrames) != 0; }

 private:
  int fFrameId;
  int fParentId;
  uint32_t fSerial = 0;
  TNavigationEntry fEntry;
};
