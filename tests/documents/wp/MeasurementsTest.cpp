// Twips shown as dialog texts and read back, in the user's locale, the
// error box of an unknown unit, and the format number of a file name.
#include "documents/wp/Measurements.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QMessageBox>
#include <string>

#include "LocaleScope.h"
#include "ui/forms/FBase.h"

namespace {

// Pins the conversion between twips and dialog text in both directions, the box for an unknown
// unit, and the number a file name's extension gives. Each test that converts numbers puts a
// LocaleScope in place first, because both directions take their separators from the default
// locale. The error cases also queue an answer before the call, since the box opens modally inside
// it.
const QLocale kEnglish = EnglishLocale();

TEST(Measurements, TwipsShowAsCentimetresWithTwoDecimals) {
  LocaleScope english(kEnglish);
  const struct {
    // A centimetre is 567 twips and the text is rounded to two decimals: 566 / 567 = 0.998 shows
    // as 1.00, 16837 / 567 = 29.695 just short of the half as 29.69.
    double twips;
    const char* text;
  } cases[] = {{567, "1.00"},       {1440, "2.54"},       {11906, "21.00"}, {32767, "57.79"},
               {0, "0.00"},         {566, "1.00"},        {561, "0.99"},    {16837, "29.69"},
               {-567, "-1.00"},     {567000000, "1,000,000.00"}, {32766, "57.79"}};
  for (const auto& c : cases) EXPECT_EQ(Twips2DlgString(c.twips), c.text) << c.twips;
}

TEST(Measurements, TextsReadAsTwipsTruncated) {
  LocaleScope english(kEnglish);
  // The product is cut, not rounded: 2.5 * 567 = 1417.5 gives 1417. Outer spaces and group
  // separators are accepted; text with anything left over, or a value too large for an int, gives
  // 0.
  const struct {
    const char* text;
    int twips;
  } cases[] = {{"1", 567},     {"2.5", 1417},  {"0.999", 566}, {" 2 ", 1134}, {"-1", -567},
               {"abc", 0},     {"", 0},        {"1e308", 0},   {"57.79", 32766}, {"57.80", 32772},
               {"0.99", 561},  {"1,000", 567000}, {"2.54x", 0}, {"-1e308", 0}};
  for (const auto& c : cases) EXPECT_EQ(DlgString2Twips(c.text), c.twips) << '"' << c.text << '"';
}

TEST(Measurements, GermanLocaleUsesItsSeparators) {
  LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(Twips2DlgString(1440), "2,54");
  EXPECT_EQ(Twips2DlgString(567000000), "1.000.000,00");
  EXPECT_EQ(DlgString2Twips("2,54"), 1440);
  EXPECT_EQ(DlgString2Twips(" 2,5 "), 1417);
  // A round trip may lose a twip: 32767 shows as 57,79, and 57.79 * 567 = 32766.93 is cut to
  // 32766.
  EXPECT_EQ(DlgString2Twips(Twips2DlgString(32767)), 32766);
}

TEST(Measurements, InchesAndUnknownUnits) {
  LocaleScope english(kEnglish);
  EXPECT_EQ(Twips2DlgString(1440, kUnitInches), "1.00");
  EXPECT_EQ(Twips2DlgString(720, kUnitInches), "0.50");
  EXPECT_EQ(DlgString2Twips("1.5", kUnitInches), 2160);

  const struct {
    int unit;
    bool toText;
    const char* message;
  } cases[] = {{0, true, "Internal Error in Twips2DlgString()"},
               {3, true, "Internal Error in Twips2DlgString()"},
               {0, false, "Internal Error in DlgString2Twips()"},
               {-2, false, "Internal Error in DlgString2Twips()"}};
  for (const auto& c : cases) {
    std::string shown;
    AnswerNextModal([&shown](QDialog& box) {
      shown = static_cast<QMessageBox&>(box).text().toStdString();
      return static_cast<int>(QMessageBox::Ok);
    });
    if (c.toText)
      EXPECT_EQ(Twips2DlgString(567, c.unit), "");
    else
      EXPECT_EQ(DlgString2Twips("1", c.unit), 0);
    EXPECT_EQ(shown, c.message) << c.unit;
    // Zero answers left proves the box did open and use this one up; a leftover would otherwise
    // answer a later case's box.
    EXPECT_EQ(ClearModalAnswers(), 0u) << "no box for unit " << c.unit;
  }
}

TEST(Measurements, FileFormatByExtension) {
  const struct {
    const char* name;
    int format;
  } cases[] = {{"REPORT.RTF", 5}, {"a.html", 4},   {"a.htm", 4},       {"a.txw", 3},          {"a.txt", 1},
               {"a.doc", 9},      {"a.docx", -1},  {"none", -1},       {"", -1},              {"/tmp/x.rtf/none", -1},
               {"dir.d/a.TxT", 1}, {"a.rtf.bak", -1}, {".rtf", 5},     {"C:\\x.doc\\file", -1}};
  // Only what follows the last dot counts, in either case: a.rtf.bak has no format, and a dot in a
  // folder's name lends none to the file.
  for (const auto& c : cases) EXPECT_EQ(GetDocFileFormat(c.name), c.format) << c.name;
}

}  // namespace
