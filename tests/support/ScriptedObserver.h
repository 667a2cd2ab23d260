// ScriptedObserver: a RunObserver for tests that records what a run reports and answers from a script.
#pragma once

#include "OperationRun.h"
#include "RunObserver.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ScriptedObserver : public RunObserver {
public:
    std::vector<int> starts;
    std::vector<std::pair<std::string, std::string>> statuses; // action line, folder line
    std::vector<int> progress;
    std::vector<std::string> passwordQuestions;
    std::deque<std::optional<std::string>> passwords; // next answers; nullopt or an empty queue = Cancel
    std::vector<std::string> messages;
    std::vector<std::string> replaceQuestions;
    std::deque<Replace> replaceAnswers; // next answers; an empty queue replaces all

    Replace AskReplace(const std::string& entryName) override
    {
        replaceQuestions.push_back(entryName);
        if (replaceAnswers.empty())
            return Replace::yesToAll;
        const Replace answer = replaceAnswers.front();
        replaceAnswers.pop_front();
        return answer;
    }

    struct End {
        std::string name;
        ItemEnd end;
        std::string reason;
    };
    std::vector<End> ends;

    // Signals cancel once the given number of status lines has been shown (0 = never), or once a progress
    // report reaches cancelAtPercent (-1 = never): the engine is then inside an entry.
    CancelEvent* cancel = nullptr;
    size_t cancelAfterStatuses = 0;
    int cancelAtPercent = -1;

    void OnStart(int upperBound) override { starts.push_back(upperBound); }

    void OnStatus(const std::string& actionLine, const std::string& folderLine) override
    {
        statuses.emplace_back(actionLine, folderLine);
        if (cancel && cancelAfterStatuses != 0 && statuses.size() == cancelAfterStatuses)
            cancel->Signal();
    }

    void OnProgress(int percent) override
    {
        progress.push_back(percent);
        if (cancel && cancelAtPercent >= 0 && percent >= cancelAtPercent) {
            cancel->Signal();
            cancelAtPercent = -1;
        }
    }

    bool AskPassword(const std::string& fileName, std::string& password) override
    {
        passwordQuestions.push_back(fileName);
        if (passwords.empty())
            return false;
        std::optional<std::string> answer = passwords.front();
        passwords.pop_front();
        if (!answer)
            return false;
        password = *answer;
        return true;
    }

    // Every question for a password to read with, as asked; answered from passwords like AskPassword. A
    // Cancel answers "skip all" when skipAllOnCancel is set.
    std::vector<PasswordQuestion> entryPasswordQuestions;
    bool skipAllOnCancel = false;

    PasswordAnswer AskEntryPassword(const PasswordQuestion& question, std::string& password) override
    {
        entryPasswordQuestions.push_back(question);
        if (AskPassword(question.fileName, password))
            return PasswordAnswer::given;
        return skipAllOnCancel ? PasswordAnswer::skipAll : PasswordAnswer::skip;
    }

    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    void OnItemEnd(const std::string& name, ItemEnd end, const std::string& reason) override
    {
        ends.push_back(End{name, end, reason});
    }

    std::vector<std::string> ActionLines() const
    {
        std::vector<std::string> out;
        for (const auto& s : statuses)
            out.push_back(s.first);
        return out;
    }
};
