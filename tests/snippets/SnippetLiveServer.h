// A project server in the test process for the snippet suites: started once
// per suite on a free loopback port in a fresh data folder; the first logon
// makes the administrator "admin" / "secret".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/OCmdLine.h"
#include "core/records/EnumProject.h"
#include "server/RecordBlobs.h"
#include "SuiteServerTest.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"

class TSnippetLiveServer : public TSuiteServerTest {
 protected:
  static void SetUpTestSuite() { StartSuiteServer("snippets-live"); }

  // Logs the client on as the administrator, making it at the first logon.
  static bool LogonAdministrator(testsupport::TLiveClient& a) {
    if (!a.Connect(Address())) return false;
    if (a.Question == 0x8308) {
      TEnumUser user;
      user.UserName = user.FullName = "admin";
      a.Api.LogonNewUser(RecordText(user), "secret", 0);
    } else {
      a.Api.Logon("admin", "secret", "");
    }
    if (!testsupport::Pump([&] { return a.LogonAnswer != 0 || a.Closed; }) || a.LogonAnswer != 0x8008) return false;
    a.Api.User.Id = a.UserId;
    return true;
  }

  // A project with keywords made by the client in the work folder; its id,
  // 0 when refused.
  static int32_t NewProject(testsupport::TLiveClient& client, const std::string& name, const std::string& keywords) {
    TEnumProject project;
    project.ParentId = testsupport::kWorkFolder;
    project.Name = name;
    project.Kind = fkProject;
    project.Keywords = keywords;
    const size_t before = client.Api.Messages.size();
    client.Api.ProjectCreate(RecordText(project), {}, {}, {}, {}, 0, 0, {});
    int32_t id = 0;
    testsupport::Pump([&] {
      for (size_t i = before; i < client.Api.Messages.size(); ++i)
        if (client.Api.Messages[i].Code == testsupport::kProjectCreated) id = client.Api.Messages[i].Value;
      return id != 0 || client.Closed;
    });
    return id;
  }

};
