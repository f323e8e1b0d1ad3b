// The projects window's own services (the search dialog, the drive search)
// over a drive of the test's: a temporary folder that a mounts file of its
// own names as the one local disk, holding the shortcut files a test writes.
// And the user's part in the search dialog: words typed, Start clicked.
#pragma once

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "workspace/FSearchBookmark.h"
#include "workspace/ProjectsSeams.h"
#include "workspace/SearchNetwork.h"

namespace ownsearch {

class TOwnServicesOnDrive : public IProjectsServices {
 public:
  TOwnServicesOnDrive() { MountsFile = Drive.filePath("mounts").toStdString(); }

  std::unique_ptr<IDriveSearch> NewDriveSearch(THooks& hub, int maxItems) override {
    std::unique_ptr<IDriveSearch> search = IProjectsServices::NewDriveSearch(hub, maxItems);
    auto* network = dynamic_cast<TSearchNetwork*>(search.get());
    EXPECT_NE(network, nullptr) << "the program's drive search";
    if (network) {
      network->MountsFile = MountsFile;
      MaxItems = network->MaxItems;
    }
    return search;
  }

  // The drive's folder named as a local disk, and a file in it.
  bool MountDrive() {
    return Drive.isValid() && WriteFile("mounts", "/dev/testdisk " + Drive.path().toStdString() + " ext4 rw 0 0\n");
  }
  bool WriteFile(const QString& name, const std::string& bytes) {
    QFile file(Drive.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                                                  static_cast<qint64>(bytes.size());
  }
  // A shortcut file of the URL.
  bool WriteShortcut(const QString& name, const std::string& url) {
    return WriteFile(name, "[InternetShortcut]\r\nURL=" + url + "\r\n");
  }

  QTemporaryDir Drive;
  std::string MountsFile;
  int32_t MaxItems = 0;  // of the last drive search made
};

// Types the words into the search dialog that shows (replacing what it
// holds) and clicks "&Start Search".
inline int StartSearchInDialog(QDialog& shown, const std::string& words) {
  auto* dialog = dynamic_cast<TSearchBookmarkForm*>(&shown);
  EXPECT_NE(dialog, nullptr) << "the search dialog shows";
  if (!dialog) return QDialog::Rejected;
  QLineEdit* edit = dialog->cboSearchWords->lineEdit();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, QString::fromStdString(words));
  QTest::mouseClick(dialog->btnSearch, Qt::LeftButton);
  return QDialog::Rejected;  // not used: the click closed it
}

}  // namespace ownsearch
