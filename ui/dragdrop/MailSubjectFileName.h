// The file name under which a dropped mail message is saved: its subject
// plus ".eml". The subject comes from another program and becomes one safe
// path component: "/", "\" and control characters turn into "_", leading
// dots and ".." go, and it is cut to 200 bytes on a UTF-8 character border;
// every other character stays as it was.
#pragma once

#include <string>

#include "ui/dragdrop/ClipboardFormats.h"

// From a message block (headers, then body, NUL-ended): the subject after
// the first "Subject: " (exact case) up to the line's end, plus ".eml";
// "unknown_subject.eml" when that subject is empty (or nothing of it is
// left); empty when the text holds no "Subject: ".
std::string MailSubjectFileName(const TGlobalHandle& handle);

// The subject reduced to one safe path component (maybe empty).
std::string SafeSubjectComponent(const std::string& subject);
