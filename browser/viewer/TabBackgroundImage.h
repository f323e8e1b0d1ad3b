// The background picture of a browser tab's page, for the page menu's "Save
// Background as Project Resource..." (its address as BackgroundImage.h
// makes it from the page's BODY).
#pragma once

#include <string>

class TBrowserTabSheet;

// Empty without a page or without a background picture it offers.
std::string TabBackgroundImageUrl(const TBrowserTabSheet& tab);
