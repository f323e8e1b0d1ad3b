// The Resources pane's Import button: a file of the user's choice becomes a
// resource of the open project after its properties dialog. Without the add
// right on the project's resources nothing is shown (error 6000). The
// dialog shows again, with what was entered, until it is cancelled or the
// upload starts.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/records/EnumResources.h"

class QWidget;
class TBrowserClient;

constexpr uint16_t kImportRightMissing = 6000;

// Starts the upload of the file as the resource; false when it cannot start.
using TStartUpload = std::function<bool(int32_t projectId, const std::string& file, const std::string& typeText,
                                        const TEnumResource& resource, const std::string& categoryName,
                                        const std::string& password)>;

// True when an upload started.
bool ImportResource(TBrowserClient& client, int32_t projectId, const TStartUpload& startUpload, QWidget* owner);
