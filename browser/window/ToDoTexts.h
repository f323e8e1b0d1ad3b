// The texts of the to-do button, the task reminder and the alarm reminder,
// and the reading of the server's task-assignment notification.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TEnumUsers;
class TPermUserGroups;
class TToDoListItem;

// "To-Do: %d" below 100, ">99" from 100 on.
std::string ToDoCaption(int dueTasks);

// The reminder of overdue tasks at `nowUtc` (shown in local time): each
// task's title cut at 50 letters, with its creator's name from `users`.
// Lines end in "\n\r" as the message is kept; ShownLineBreaks turns them
// into the line breaks the box shows.
std::string TaskReminderText(double nowUtc, const std::vector<const TToDoListItem*>& tasks, const TEnumUsers* users);

// "Task Reminder for %s\r\n\r\n%s".
std::string AlarmReminderText(const std::string& fullName, const std::string& message);

// Each "\n\r" or "\r\n" as one "\n".
std::string ShownLineBreaks(std::string_view text);

// The pairs (task id, principal) of int32 that name the user or a workgroup
// the user belongs to. A text that is not whole pairs names no one.
int AssignedToUser(std::string_view pairs, int32_t userId, const TPermUserGroups* groups);
