// The Project Manager's live fixture with the window's own search services
// over a drive of the test's (tests/workspace/OwnSearchServices.h): its
// searches run on the window's server and on that drive, and end with the
// alert muted.
#pragma once

#include <string>
#include <utility>

#include "ProjectsWindowLive.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/OwnSearchServices.h"

class TProjectsSearchLive : public TProjectsWindowLive {
 protected:
  explicit TProjectsSearchLive(std::string folder) : TProjectsWindowLive(std::move(folder)) {}
  void SetUp() override {
    TProjectsWindowLive::SetUp();
    ASSERT_TRUE(Own.MountDrive());
    SetProjectsServices(&Own);
  }
  void TearDown() override {
    TProjectsWindowLive::TearDown();
    SetProjectsServices(nullptr);
    SetAlertBeep({});
  }

  ownsearch::TOwnServicesOnDrive Own;
};
