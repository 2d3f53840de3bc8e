#pragma once

#include <PosDialogs.h>

#include <deque>
#include <string>
#include <vector>

// Answers every message box while it lives, instead of showing it, and records what was asked.
// Answers are taken from `Answers` in order, then `Answer` for every further box.
class TMessageRecorder {
public:
  TMessageRecorder() {
    SetPosMessageHook([this](const TPosMessage& m) {
      Messages.push_back(m);
      if (Answers.empty()) return Answer;
      const int answer = Answers.front();
      Answers.pop_front();
      return answer;
    });
  }
  ~TMessageRecorder() { SetPosMessageHook(nullptr); }
  TMessageRecorder(const TMessageRecorder&) = delete;
  TMessageRecorder& operator=(const TMessageRecorder&) = delete;

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const TPosMessage& m : Messages) texts.push_back(m.Text);
    return texts;
  }

  std::vector<TPosMessage> Messages;
  std::deque<int> Answers;
  int Answer = mrOk;
};
