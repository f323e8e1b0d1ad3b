// What the to-do counter, the task reminders and the alarm reminders need of
// the main window, and the windows they open that later work provides (the
// to-do list and the outstanding-tasks window). The window implements the
// port; tests give recording fakes.
#pragma once

#include <QColor>
#include <cstdint>
#include <memory>
#include <string>

class IBrowserClient;
class TBeeper;
class TEnumTasks2;
class TEnumUser;
class TEnumUsers;
class TPermUserGroups;

// "My To-Do Tasks": its task pages and the modal loop it runs.
struct IToDoListWindow {
  virtual ~IToDoListWindow() = default;
  virtual void SelectTab(int index) = 0;
  virtual int CurrentTab() const = 0;
  virtual int ShowModal() = 0;
  // Ends the modal loop as Cancel does (log-off).
  virtual void Cancel() = 0;
};

// "Outstanding To-Do Tasks": the two counts, and Yes when the user wants
// the list.
struct ILateTasksWindow {
  virtual ~ILateTasksWindow() = default;
  virtual void SetCounts(int currentProject, int otherProjects) = 0;
  virtual int ShowModal() = 0;  // a QMessageBox::StandardButton
};

struct IToDoWindowFactory {
  virtual ~IToDoWindowFactory() = default;
  virtual std::unique_ptr<IToDoListWindow> CreateToDoList(int32_t projectId) = 0;
  virtual std::unique_ptr<ILateTasksWindow> CreateLateTasks() = 0;
};

struct IToDoPort {
  virtual ~IToDoPort() = default;
  // Null while there is no client.
  virtual IBrowserClient* Client() = 0;
  // The logged-on user's record; null before the logon.
  virtual TEnumUser* LoggedOnUser() = 0;
  virtual TEnumTasks2* Tasks() = 0;
  virtual const TEnumUsers* Users() = 0;
  virtual const TPermUserGroups* Memberships() = 0;
  // 0 while no project record is open.
  virtual int32_t OpenProjectId() = 0;
  // The scrapbook's project while the Corehall page shows the scrapbook,
  // otherwise the open project.
  virtual int32_t ToDoListProjectId() = 0;
  virtual void BeginModalWait() = 0;
  virtual void EndModalWait() = 0;
  // The control bar's to-do button.
  virtual void SetToDoCaption(const std::string& caption) = 0;
  virtual void SetToDoFontColor(const QColor& color) = 0;
  virtual void SetToDoGlyph(int image) = 0;
  // Null: no sounds.
  virtual TBeeper* Beeper() = 0;
  virtual IToDoWindowFactory& ToDoWindows() = 0;
};
