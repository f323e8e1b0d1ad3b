// The URL box's list of recent URLs: the newest on top, no duplicates, at
// most 16 (the main window saves and restores the list).
#pragma once

#include <QComboBox>
#include <functional>
#include <string>

constexpr int kUrlHistoryMax = 16;

// Puts the URL on top of the box's list: a present one moves there, else the
// oldest goes when the list is full. Nothing for a text empty after trimming.
void AddUrlToHistory(QComboBox& box, const std::string& url);

// What Enter in the box does: the trimmed text, when not empty and someone
// listens, goes on top of the list and to the listener.
void UrlBoxSelectChange(QComboBox& box, const std::function<void(const std::string& url)>& onUrlEntered);
