#include "collab/OAddressBook.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <fstream>

#include "platform/Paths.h"
#include "ui/forms/FBase.h"

namespace {

std::string AddressBookFile(const std::string& name) { return JoinPath(TempDir(), name); }

std::string ReadAddressBookFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The cards of a file as other programs write them: folded lines, groups,
// parameters, escapes, a distribution list, damaged cards skipped.
TEST(AddressBookCards, ParsesVCards) {
  const std::string file =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Baker;Bob;;;\r\nFN:Bob Baker\r\nEMAIL;TYPE=INTERNET,PREF:bob@x.test\r\n"
      "EMAIL:second@x.test\r\nURL:http://bob.example/\r\nEND:VCARD\r\n"
      "begin:vcard\nfn:Carol\n  Jones\nitem1.EMAIL;type=\"a:b\":carol@x.test\nend:vcard\n"
      "BEGIN:VCARD\r\nFN:Team\\, all\\nof us\r\nX-ADDRESSBOOKSERVER-KIND:group\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nEMAIL:nameless@x.test\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nNOTE:no name, no address\r\nEND:VCARD\r\n"
      "FN:outside a card\r\n"
      "BEGIN:VCARD\r\nFN:Never ended\r\nEMAIL:open@x.test\r\n";
  const std::vector<TAddressEntry> expected = {
      {aeMailUser, "Bob Baker", "bob@x.test", "http://bob.example/"},
      {aeMailUser, "Carol Jones", "carol@x.test", ""},
      {aeDistributionList, "Team, all of us", "", ""},
      {aeMailUser, "nameless@x.test", "nameless@x.test", ""},
  };
  EXPECT_EQ(ParseVCards(file), expected);
  EXPECT_TRUE(ParseVCards("").empty());
}

// A new contact is appended as a card of its own that reads back the same,
// a line break in its name staying inside the value.
TEST(AddressBookCards, NewContactsAreAppendedAndReadBack) {
  const std::string path = AddressBookFile("contacts-append.vcf");
  std::remove(path.c_str());
  TAddressBook book([] { return std::vector<TSendFilePerson>{{"Ann Smith", "ann@x.test"}, {"No Mail", ""}}; }, path);
  ASSERT_TRUE(book.Load()) << "a missing file is an empty one";
  ASSERT_EQ(book.Count(), 1) << "users without an address are left out";
  EXPECT_TRUE(book.AddContact("Dan; \"D\"\r\nEND:VCARD", " dan@x.test "));
  EXPECT_FALSE(book.AddContact("Nobody", "not-an-address"));
  const std::string bytes = ReadAddressBookFile(path);
  EXPECT_EQ(bytes, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Dan\\; \"D\"\\nEND:VCARD;;;;\r\nFN:Dan\\; \"D\"\\nEND:VCARD\r\n"
                   "EMAIL;TYPE=INTERNET:dan@x.test\r\nEND:VCARD\r\n");
  ASSERT_TRUE(book.Load());
  ASSERT_EQ(book.Count(), 2);
  EXPECT_EQ(book.Entry(0)->Name, "Ann Smith");
  EXPECT_EQ(book.Entry(1)->Name, "Dan; \"D\" END:VCARD");
  EXPECT_EQ(book.Entry(1)->Address, "dan@x.test");
  EXPECT_EQ(book.Entry(2), nullptr);
  EXPECT_EQ(book.Entry(-1), nullptr);

  // Through the dialog: typed name and address.
  AnswerNextModal([](QDialog& form) {
    QTest::keyClicks(form.findChild<QLineEdit*>("edtName"), "Eve");
    QTest::keyClicks(form.findChild<QLineEdit*>("edtAddress"), "eve@x.test");
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(book.NewContact(nullptr));
  ASSERT_TRUE(book.Load());
  ASSERT_EQ(book.Count(), 3);
  EXPECT_EQ(book.Entry(2)->Address, "eve@x.test");
}

// A contacts file that another program (or a hand) left without a final
// line break: the new card still starts a line of its own, so each name
// keeps its own address and the file reads back in order.
TEST(AddressBookCards, NewContactStartsALineOfItsOwnWhateverTheFileEndsWith) {
  const std::string oldCard = "BEGIN:VCARD\nVERSION:3.0\nFN:Old Contact\nEMAIL:old@x.test\nEND:VCARD";
  struct Case {
    const char* Name;
    std::string Before;
    std::vector<TAddressEntry> After;
  };
  const TAddressEntry oldEntry{aeMailUser, "Old Contact", "old@x.test", ""};
  const TAddressEntry newEntry{aeMailUser, "New Name", "new@x.test", ""};
  const Case cases[] = {
      {"no line break at the end", oldCard, {oldEntry, newEntry}},
      {"LF", oldCard + "\n", {oldEntry, newEntry}},
      {"CR LF", oldCard + "\r\n", {oldEntry, newEntry}},
      {"empty file", "", {newEntry}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = AddressBookFile("contacts-ending.vcf");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.Before;
    TAddressBook book({}, path);
    ASSERT_TRUE(book.AddContact("New Name", "new@x.test"));
    const std::string bytes = ReadAddressBookFile(path);
    const size_t newCard = bytes.rfind("BEGIN:VCARD");
    ASSERT_NE(newCard, std::string::npos);
    EXPECT_TRUE(newCard == 0 || bytes[newCard - 1] == '\n') << bytes;
    ASSERT_TRUE(book.Load());
    std::vector<TAddressEntry> read;
    for (int i = 0; i < book.Count(); ++i) read.push_back(*book.Entry(i));
    EXPECT_EQ(read, c.After);
  }
}

// Two files joined by another program without a line break between them
// hold "END:VCARDBEGIN:VCARD": each card is read with its own name and
// address, never the second name with the first address.
TEST(AddressBookCards, CardsJoinedOnOneLineAreReadApart) {
  const std::vector<TAddressEntry> expected = {{aeMailUser, "First", "first@x.test", ""},
                                               {aeMailUser, "Second", "second@x.test", ""},
                                               {aeMailUser, "Third", "third@x.test", ""}};
  EXPECT_EQ(ParseVCards("BEGIN:VCARD\r\nFN:First\r\nEMAIL:first@x.test\r\nEND:VCARDBEGIN:VCARD\r\n"
                        "FN:Second\r\nEMAIL:second@x.test\r\nend:vcardbegin:vcard\n"
                        "FN:Third\nEMAIL:third@x.test\nEND:VCARD"),
            expected);
}

// The find dialog filters by the typed text; the current row is chosen.
TEST(AddressBookCards, FindFiltersAndChooses) {
  const std::string path = AddressBookFile("contacts-find.vcf");
  std::ofstream(path) << "BEGIN:VCARD\nFN:Zed Zulu\nEMAIL:zed@x.test\nEND:VCARD\n"
                         "BEGIN:VCARD\nFN:List\nKIND:group\nEND:VCARD\n";
  TAddressBook book([] { return std::vector<TSendFilePerson>{{"Ann Smith", "ann@x.test"}}; }, path);
  ASSERT_TRUE(book.Load());
  int rowsBefore = -1, rowsAfter = -1;
  AnswerNextModal([&](QDialog& form) {
    auto* list = form.findChild<QListWidget*>("lbContacts");
    rowsBefore = list->count();
    QTest::keyClicks(form.findChild<QLineEdit*>("edtFind"), "ZULU");
    rowsAfter = list->count();
    return int(QDialog::Accepted);
  });
  const TAddressEntry* chosen = book.FindContact(nullptr);
  EXPECT_EQ(rowsBefore, 2) << "mail users only";
  EXPECT_EQ(rowsAfter, 1);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->Address, "zed@x.test");
  AnswerNextModal(QDialog::Rejected);
  EXPECT_EQ(book.FindContact(nullptr), nullptr);
}

TEST(AddressBookCards, UnreadableContactsFileFailsTheLoad) {
  const std::string path = AddressBookFile("contacts-dir.vcf");
  ForceDirectories(path);
  TAddressBook book([] { return std::vector<TSendFilePerson>{{"Ann Smith", "ann@x.test"}}; }, path);
  EXPECT_FALSE(book.Load());
}
