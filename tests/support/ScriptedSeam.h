// ScriptedSeam: a CUserSeam for tests that records every question and answers from a script.
#pragma once

#include "UserSeam.h"

#include <deque>
#include <string>
#include <vector>

class ScriptedSeam : public CUserSeam {
public:
    struct Message {
        std::string text, caption;
        int buttons = buttonsOk;
        int icon = iconExclamation;
    };
    struct SaveRequest {
        std::string title, defaultExtension, initialName, filter;
    };

    std::vector<Message> messages;
    std::deque<int> answers; // next MessageBox answers; when empty: OK, No for Yes/No, else Cancel
    std::vector<SaveRequest> saveRequests;
    std::deque<std::string> savePaths;   // next SaveFileDialog answers; "" or an empty queue = Cancel

    int MessageBox(const std::string& text, const std::string& caption, int buttons, int icon) override
    {
        messages.push_back(Message{text, caption, buttons, icon});
        if (!answers.empty()) {
            int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        const int set = ButtonSet(buttons);
        return set == buttonsYesNo ? answerNo : set == buttonsYesAllNoCancel ? answerCancel : answerOk;
    }

    std::string SaveFileDialog(const std::string& title, const std::string& defaultExtension,
                               const std::string& initialName, const std::string& filter) override
    {
        saveRequests.push_back(SaveRequest{title, defaultExtension, initialName, filter});
        if (savePaths.empty())
            return {};
        std::string path = savePaths.front();
        savePaths.pop_front();
        return path;
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& m : messages)
            out.push_back(m.text);
        return out;
    }
};
