// The rules of the collaboration window's chat that need no window: what a
// typed message must be before it goes, the note naming the recipients when
// not everyone in the room gets it, and the chat views' font for the user's
// text size.
#pragma once

#include <QFont>
#include <QString>
#include <string>
#include <vector>

// Texts the window shows.
inline constexpr const char* kNoRecipientsText = "No recipients ticked for this chat message";
inline constexpr const char* kNoMessageText = "No message specified";
inline constexpr const char* kMessageTooLongText = "Message cannot exceed 4000 characters";
inline constexpr const char* kNoAlertRecipientText = "No recipient selected for alert";
inline constexpr const char* kNoTaskUserText = "No user selected for To-Do task";
inline constexpr const char* kNoEmailUserText = "No user selected for email";
inline constexpr const char* kSentAlertText = "Sent chat alert to %s";
inline constexpr const char* kUndetectedUserText = "(undetected user)";

// Why a message is not sent; None: it goes.
enum class TChatRefusal { None, NoRecipients, NoMessage, TooLong };

// The message as it is sent: blanks and control characters trimmed at both ends.
QString TrimmedChatMessage(const QString& typed);
// checkedRows: ticked rows of the visible users list; message already trimmed.
TChatRefusal CheckChatMessage(int checkedRows, const QString& message, int maxLength);
const char* ChatRefusalText(TChatRefusal refusal);

// "\r\n[P.S. Sent to a, b only]" when fewer rows are ticked than listed
// (logins in list order; unknown users are left out), else "".
std::string ChatPostscript(int checkedRows, int listedRows, const std::vector<std::string>& logins);

// The chat views' font for the user's setting: 1 small (7 pt), 3 large
// (10 pt), 4 to 255 unchanged (false), anything else medium (8 pt).
bool ChatFontForSize(int setting, const QFont& base, QFont& font);
