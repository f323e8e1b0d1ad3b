// Routines every view of the research workspace shares, without state: the
// tips of bookmarks, navigation entries, resources and snippets; the date
// folders that group items by week; the site of a URL; and the two three-way
// compares of the adapters' sorted arrays.
//
// Tip lines are separated by a line feed followed by a carriage return
// (0x0A 0x0D, in that order), which the views show as one line break.
// Texts are UTF-8 bytes; user names come from the given user list ("??"
// for an id it does not hold, or without a list).
#pragma once

#include <cstdint>
#include <string>

#include "core/BinarySearch.h"

class TEnumBookmark;
class TEnumUsers;
class TProjectCategories;
struct TEnumResource;
struct TEnumSnippet;
struct TEnumUrl;
struct TURLParts;

constexpr const char* kBookmarkTipTemplate =
    "Description: %s\x0A\x0DURL: %s\x0A\x0DUser: %s, Rating: %s, Visits: %d, Category: %s";
constexpr const char* kUrlTipTemplate = "Title: %s\x0A\x0DURL: %s\x0A\x0DUser: %s, Rating: %d";
constexpr const char* kResourceTipTemplate = "Description: %s\x0A\x0DUser: %s";
constexpr const char* kSnippetTipTemplate = "Title: %s\x0A\x0DUser: %s";

// A bookmark's rating in a rating mode: its keyword measure of that number
// while the user's relevance is unknown and the mode is 0 to 4, else the
// relevance the user gave it.
int32_t BookmarkRating(const TEnumBookmark& bookmark, int32_t ratingMode);
// "unrated" below 0, else the number.
std::string RatingText(int32_t rating);
// A navigation entry's measure of the mode; -1 for a mode outside 0 to 4.
int32_t UrlRating(const TEnumUrl& entry, int32_t ratingMode);

// Each template takes the fields in the order its constant above shows; a
// template that does not fit them gives an empty text.
std::string BookmarkTipText(const TEnumBookmark& bookmark, const std::string& tmpl, int32_t ratingMode,
                            const TEnumUsers* users, const TProjectCategories* categories);
std::string UrlTipText(const TEnumUrl& entry, const std::string& tmpl, int32_t ratingMode, const TEnumUsers* users);
std::string ResourceTipText(const TEnumResource& resource, const std::string& tmpl, const TEnumUsers* users);
std::string SnippetTipText(const TEnumSnippet& snippet, const std::string& tmpl, const TEnumUsers* users);

// The week folder of a UTC date-time, seen from the local day `today` (a
// whole day number): today and every other day of the current week (also a
// day after today) get a folder of their own keyed by the day; an earlier
// day goes to the folder of its week, keyed by that week's Monday ("Last
// Week (...)", "2 weeks ago (...)", ...). Ascending keys run from the oldest
// week to today.
void WeekFolderName(double utcTime, int32_t& key, std::string& caption, int32_t today);
// The same, seen from the current local day.
void WeekFolderName(double utcTime, int32_t& key, std::string& caption);
// The whole local day of a local date-time.
int32_t LocalDayOf(double localTime);

// The site of a cracked URL: the host as written (case, "www." kept, no
// port). A file URL names no host on this platform as a rule, so it gives
// its drive ("C:") when the path starts with one, else its host (a share's
// server), else "localhost".
std::string UrlSiteName(const TURLParts& parts);

// -1, 0 or 1 as a is below, equal to or above b.
inline int CompareKeys(int32_t a, int32_t b) { return CompareInt(a, b); }
inline int CompareTimes(double a, double b) { return CompareFloat(a, b); }
