// The built-in web-search table: what a user has before editing it, and what
// an empty table on the server reads as.
#include "core/records/SearchSettings.h"

namespace {

// One row of the tables below. Command is a template that FillSearchTemplate fills in: the search
// text replaces <SEARCHTEXT>, and a leading "POST:" sends the part after the question mark as a
// form body. Default marks the engine that starts out as the default of its list; each table has
// exactly one such row, and if a second were marked, the later one would win.
struct TEngine {
  const char* Name;
  const char* Command;
  const char* Tip;
  bool Default;
};

// Tips shared by several rows. AddEngine copies the text into the tab and the tab is saved with
// its tips, so a change here reaches newly built default tables but not tables already stored.
constexpr const char* kTerms = "Enter your search terms";
constexpr const char* kTerm = "Enter your search term";
constexpr const char* kComputing = "Enter a computer technology search term";
constexpr const char* kSoftware = "Specify software to search for e.g. winzip";
// The rows that use this tip put the text into a domain parameter, so a full address would not fit
// there.
constexpr const char* kDomain = "Enter just the domain name e.g. example.com";
constexpr const char* kPatentQuery = "Enter a query e.g. (laser) AND (diode)";

// Row order is the order in the list, and the default is kept as a position: the marked row is the
// fourth, so List1Default becomes 3. Inserting a row above it moves that number in new tables
// only.
const TEngine kMain[] = {
    {"AltaVista", "https://www.altavista.com/web/results?q=<SEARCHTEXT>", kTerms, false},
    {"Dogpile metasearch", "https://www.dogpile.com/serp?q=<SEARCHTEXT>", kTerms, false},
    {"Gimenei metasearch", "https://www.gimenei.com/search?q=<SEARCHTEXT>", kTerms, false},
    {"Google", "https://www.google.com/search?q=<SEARCHTEXT>", kTerm, true},
    {"Kartoo metasearch", "https://www.kartoo.com/search?q=<SEARCHTEXT>", kTerms, false},
    {"Lycos", "https://search.lycos.com/web/?q=<SEARCHTEXT>", kTerms, false},
    {"MetaCrawler", "https://www.metacrawler.com/serp?q=<SEARCHTEXT>", kTerms, false},
    {"Open Directory", "https://www.dmoztools.net/search?q=<SEARCHTEXT>", kTerms, false},
    {"ProFusion", "https://www.profusion.com/search?q=<SEARCHTEXT>", kTerms, false},
    {"Teoma", "https://www.teoma.com/web?q=<SEARCHTEXT>", kTerms, false},
    {"Vivisimo metasearch", "https://www.vivisimo.com/search?query=<SEARCHTEXT>", kTerms, false},
    {"WiseNut", "https://www.wisenut.com/search?q=<SEARCHTEXT>", kTerms, false},
    {"Yahoo", "https://search.yahoo.com/search?p=<SEARCHTEXT>", kTerms, false},
};

// Commas typed for these engines stay in the text, because only <PARAMn> templates are split at
// commas and every row here uses <SEARCHTEXT>: 5,286,245 goes out as one value. Text after the
// placeholder, such as "&in=biography", is kept because the placeholder is replaced in place. The
// bytes \xC2\xA0 in one tip are a UTF-8 no-break space. The default is position 8.
const TEngine kSpecialized[] = {
    {"Almanac, InfoPlease", "https://www.infoplease.com/search?q=<SEARCHTEXT>", kTerms, false},
    {"Ancestry Surnames", "https://www.ancestry.com/name-origin?surname=<SEARCHTEXT>", "Enter a surname", false},
    {"Biography, InfoPlease", "https://www.infoplease.com/search?q=<SEARCHTEXT>&in=biography", kTerms, false},
    {"Finance, Lycos", "https://finance.lycos.com/quote?symbol=<SEARCHTEXT>", "Enter a stock symbol e.g. IBM", false},
    {"LawCrawler, FindLaw", "https://lawcrawler.findlaw.com/search?q=<SEARCHTEXT>", kTerms, false},
    {"Listservers, CataList", "https://www.lsoft.com/scripts/wl.exe?query=<SEARCHTEXT>",
     "Enter your search terms (comma separated)", false},
    {"Medical Dictionary", "https://www.medterms.com/search?q=<SEARCHTEXT>", "Enter a medical search term", false},
    {"Multimedia, Lycos", "https://search.lycos.com/multimedia?q=<SEARCHTEXT>", kTerms, false},
    {"Newsgroups, Google", "https://groups.google.com/search?q=<SEARCHTEXT>", kTerms, true},
    {"Science, Scirus", "https://www.scirus.com/search?q=<SEARCHTEXT>", kTerms, false},
    {"Patents, US PTO", "https://ppubs.uspto.gov/search?terms=<SEARCHTEXT>", kTerms, false},
    {"Quick Search, US PTO", "https://ppubs.uspto.gov/quick?term=<SEARCHTEXT>", "Enter a single search term", false},
    {"Number Search, US PTO", "https://ppubs.uspto.gov/number?patent=<SEARCHTEXT>",
     "Enter a Pat. Number\xC2\xA0: e.g. 5,286,245", false},
    {"Application Search, US PTO", "https://ppubs.uspto.gov/applications?query=<SEARCHTEXT>", kPatentQuery, false},
    {"Publication Search, US PTO", "https://ppubs.uspto.gov/publication?number=<SEARCHTEXT>",
     "Enter a Publication No. e.g. 20010000044", false},
    {"Advanced Search, US PTO", "https://ppubs.uspto.gov/advanced?query=<SEARCHTEXT>", kPatentQuery, false},
};

// The translation rows expect the address of a page instead of words; sl is the source language
// and tl the target. The computing dictionary has its placeholder in the path and no question
// mark, so FindTabForUrl cannot recognise an address made from it. For the "POST:" row the form
// body is "s=" followed by the text.
const TEngine kLanguage[] = {
    {"Britannica", "https://www.britannica.com/search?query=<SEARCHTEXT>", kTerm, false},
    {"Dictionary, Computing", "https://foldoc.org/<SEARCHTEXT>", kComputing, false},
    {"Dictionary, Jargon", "https://www.catb.org/jargon/search?q=<SEARCHTEXT>", kTerm, false},
    {"Dictionary, Websters", "https://www.merriam-webster.com/dictionary?q=<SEARCHTEXT>",
     "Enter your dictionary search term", true},
    {"Thesaurus, Websters", "https://www.merriam-webster.com/thesaurus?q=<SEARCHTEXT>",
     "Enter your thesaurus search term", false},
    {"Webopedia", "POST:https://www.webopedia.com/search?s=<SEARCHTEXT>", kComputing, false},
    {"French-English, Google", "https://translate.google.com/translate?sl=fr&tl=en&u=<SEARCHTEXT>",
     "Enter the full URL of a French text page e.g. http://www.lemonde.fr/", false},
    {"German-English, Google", "https://translate.google.com/translate?sl=de&tl=en&u=<SEARCHTEXT>",
     "Enter the full URL of a German text page e.g. http://www.spiegel.de/", false},
    {"Italian-English, Google", "https://translate.google.com/translate?sl=it&tl=en&u=<SEARCHTEXT>",
     "Enter the full URL of an Italian text page e.g. http://www.corriere.it/", false},
    {"Portuguese-English, Google", "https://translate.google.com/translate?sl=pt&tl=en&u=<SEARCHTEXT>",
     "Enter the full URL of a Portuguese text page e.g. http://www.publico.pt/", false},
    {"Spanish-English, Google", "https://translate.google.com/translate?sl=es&tl=en&u=<SEARCHTEXT>",
     "Enter the full URL of a Spanish text page e.g. http://www.elpais.es/", false},
};

// Becomes the second list of the tab whose first list is kLanguage; its default is position 2,
// counted within this list alone.
const TEngine kMedia[] = {
    {"ABC", "https://abcnews.go.com/search?searchtext=<SEARCHTEXT>", kTerm, false},
    {"BBC", "https://www.bbc.co.uk/search?q=<SEARCHTEXT>", kTerm, false},
    {"CNN", "https://edition.cnn.com/search?q=<SEARCHTEXT>", kTerm, true},
    {"Total News", "https://www.totalnews.com/search?q=<SEARCHTEXT>", kTerm, false},
    {"Time", "https://time.com/search/?q=<SEARCHTEXT>", kTerm, false},
    {"WorldNews.com", "https://www.worldnews.com/search?q=<SEARCHTEXT>", kTerm, false},
};

// The first row, which is the default, places the text between two slashes of the path, so the
// closing slash must stay after the placeholder. The "POST:" row sends "keyword=" and the text as
// its form body.
const TEngine kSoftwareList[] = {
    {"CNET Shareware", "https://download.cnet.com/s/<SEARCHTEXT>/", kSoftware, true},
    {"FileForum", "https://fileforum.com/search?q=<SEARCHTEXT>", kTerm, false},
    {"SimTel", "POST:https://www.simtel.net/search?keyword=<SEARCHTEXT>", kSoftware, false},
    {"Tucows", "https://www.tucows.com/search?q=<SEARCHTEXT>", kTerm, false},
};

// The last row is the default, at position 8; a row appended after it leaves that position valid.
const TEngine kPeople[] = {
    {"Atlas, Encarta", "https://www.encarta.com/atlas?search=<SEARCHTEXT>", "Enter a city or location", false},
    {"Companies, Hoovers", "https://www.hoovers.com/search?q=<SEARCHTEXT>", kTerm, false},
    {"Companies, SwitchBoard", "https://www.switchboard.com/business?name=<SEARCHTEXT>",
     "Enter a company name e.g. IBM", false},
    {"Company yellow pages", "https://www.yellowpages.com/search?search_terms=<SEARCHTEXT>", kTerm, false},
    {"Internet Domains, directNIC", "https://www.directnic.com/whois?domain=<SEARCHTEXT>", kDomain, false},
    {"People, SwitchBoard", "https://www.switchboard.com/people?last=<SEARCHTEXT>",
     "Enter a surname e.g. Smith", false},
    {"People, Who Where", "https://www.whowhere.com/people?last=<SEARCHTEXT>", "Enter search surname", false},
    {"Weather, Wunderground", "https://www.wunderground.com/cgi-bin/findweather?query=<SEARCHTEXT>",
     "Enter city, state, zip or country (e.g. seattle wa)", false},
    {"WhoIs, Security Space", "https://www.securityspace.com/whois?domain=<SEARCHTEXT>", kDomain, true},
};

// Takes the table by reference to an array so that N is deduced and no row count has to be kept in
// step. Passing a pointer would not compile. Side 1 is the second list and any other value the
// first.
template <size_t N>
void Fill(TSearchSettingsItem& tab, int side, const TEngine (&engines)[N]) {
  for (const TEngine& e : engines) tab.AddEngine(side, e.Name, e.Command, e.Tip, e.Default);
}

// AddTab has already given the tab a generated caption, which is replaced here. The returned
// reference stays good while more tabs are added, since the table holds its tabs through pointers.
TSearchSettingsItem& NewTab(TSearchSettings& table, const char* caption, const char* list1, const char* list2) {
  TSearchSettingsItem& tab = table.AddTab();
  tab.Caption = caption;
  tab.List1Caption = list1;
  tab.List2Caption = list2;
  return tab;
}

}  // namespace

// Replaces whatever the table holds, so calling it twice does not double the tabs. ReadFromStream
// also calls it for a stored count of zero.
void TSearchSettings::LoadDefaults() {
  Clear();
  TSearchSettingsItem& engines = NewTab(*this, "Search Engines", "Main", "Specialized");
  Fill(engines, 0, kMain);
  Fill(engines, 1, kSpecialized);
  TSearchSettingsItem& language = NewTab(*this, "Language/News", "Language", "Media/News");
  Fill(language, 0, kLanguage);
  Fill(language, 1, kMedia);
  TSearchSettingsItem& files = NewTab(*this, "Files/People/Places", "Software", "People/Places");
  Fill(files, 0, kSoftwareList);
  Fill(files, 1, kPeople);
  // When this runs inside ReadFromStream, a record above version 112 then overwrites the flag with
  // its stored value; an older one keeps true.
  PromptForTab = true;
}
