// The one way a link found in text that other users wrote (a snippet, a
// bookmark comment, a preview page) leaves the program. Web, ftp and mail
// addresses open in a tab (hub event 174 with the caller's open mode); a
// link of any other scheme opens only when the user says yes to a question;
// a local file opens only for a task link the caller itself made, never
// from someone's text, because a file link can start a program.
//
// GUI thread only (the question is a modal box).
#pragma once

#include <cstdint>
#include <string>

class THooks;

enum class TLinkSource {
  OthersText,  // words of another user: never a local file
  OwnTaskLink  // a link the caller made for its own task: a local file may open
};

// The scheme that decides, lower case: "http" for a "www." address the rich
// edits underline, "" for a text that is no link.
std::string OutsideLinkScheme(const std::string& url);

// True when the link was opened (the event fired). A "www." address opens as
// http.
bool OpenOutsideLink(THooks& hub, const std::string& url, intptr_t openMode,
                     TLinkSource source = TLinkSource::OthersText);

// The question asked before a link of an unusual scheme opens.
std::string OutsideLinkQuestion(const std::string& url);
