// TForumTopicSizes: how many posts each forum topic holds (notes, which
// carry a message's text, not counted), and which posts head a thread of
// their own (topics, and posts no parent lists), remembered so that keeping
// a topic and a forum within their bounds costs no walk at every new post.
//
// The sizes of a project are trusted only while its forum table holds as
// many rows as when they were last brought up to date: a change they did
// not follow (an import, a restore, a delete) is caught by that count, and
// the changes that keep it (an edited post, which may move) forget the
// project's sizes outright. Only the server thread uses it, under the
// server lock.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <utility>

class TForumTopicSizes {
 public:
  // The project's table holds `rows` now: sizes counted with another count go.
  void Check(int32_t projectId, int32_t rows) {
    TProject& project = fProjects[projectId];
    if (project.Rows != rows) {
      project.Topics.clear();
      project.HeadsKnown = false;
      project.Heads.clear();
    }
    project.Rows = rows;
  }
  // The sizes are up to date with a table of `rows` rows.
  void Note(int32_t projectId, int32_t rows) { fProjects[projectId].Rows = rows; }
  // Remembered size of a topic, or null (counted anew then).
  int32_t* Find(int32_t projectId, int32_t topicId) {
    auto project = fProjects.find(projectId);
    if (project == fProjects.end()) return nullptr;
    auto topic = project->second.Topics.find(topicId);
    return topic == project->second.Topics.end() ? nullptr : &topic->second;
  }
  int32_t& Set(int32_t projectId, int32_t topicId, int32_t size) { return fProjects[projectId].Topics[topicId] = size; }
  void Forget(int32_t projectId) { fProjects.erase(projectId); }
  // A topic that is gone.
  void Drop(int32_t projectId, int32_t topicId) {
    auto project = fProjects.find(projectId);
    if (project != fProjects.end()) project->second.Topics.erase(topicId);
  }
  // The ids of the posts that head a thread, ascending, or null (listed
  // anew then).
  std::deque<int32_t>* Heads(int32_t projectId) {
    auto project = fProjects.find(projectId);
    return project == fProjects.end() || !project->second.HeadsKnown ? nullptr : &project->second.Heads;
  }
  std::deque<int32_t>& SetHeads(int32_t projectId, std::deque<int32_t> heads) {
    TProject& project = fProjects[projectId];
    project.HeadsKnown = true;
    return project.Heads = std::move(heads);
  }

 private:
  struct TProject {
    int32_t Rows = -1;
    std::map<int32_t, int32_t> Topics;
    bool HeadsKnown = false;
    std::deque<int32_t> Heads;
  };
  std::map<int32_t, TProject> fProjects;
};
