#include "host_prompts.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "atl/comptr.h"
#include "com/objbase.h"
#include "host_text.h"
#include "typelib/prompt.h"

namespace host {

namespace {

std::string textOf(IPrompt* prompt, HRESULT (IPrompt::*get)(BSTR*)) {
    ATL::CComBSTR text;
    (prompt->*get)(&text);
    return utf8(text);
}

// The prompt's first value as text, or "".
std::string currentValue(IPrompt* prompt) {
    ATL::CComPtr<IValues> values;
    if (FAILED(prompt->get_Values(&values)) || !values) return {};
    LONG count = 0;
    if (FAILED(values->get_Count(&count)) || count < 1) return {};
    ATL::CComPtr<IValue> value;
    if (FAILED(values->get_Item(0, &value)) || !value) return {};
    ATL::CComPtr<IDiscreteValue> discrete;
    if (FAILED(value.QueryInterface(&discrete)) || !discrete) return {};
    ATL::CComBSTR text;
    discrete->get_Value(&text);
    return utf8(text);
}

HRESULT putAnswer(IPrompt* prompt, const std::string& answer) {
    ATL::CComPtr<IValues> values;
    ATL::CComPtr<IDiscreteValue> value;
    HRESULT hr = CoCreateInstance(CLSID_PromptValues, nullptr, CLSCTX_INPROC_SERVER, IID_IValues,
                                  reinterpret_cast<void**>(&values));
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_DiscreteValue, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IDiscreteValue, reinterpret_cast<void**>(&value));
    if (FAILED(hr)) return hr;
    ATL::CComBSTR text = bstr(answer);
    hr = value->put_Value(text);
    wipe(text);
    if (SUCCEEDED(hr)) hr = values->Add(value);
    if (SUCCEEDED(hr)) hr = prompt->put_Values(values);
    return hr;
}

const std::string* findAnswer(const AnswerList& answers, const std::string& name) {
    for (const auto& [prompt, value] : answers)
        if (prompt == name) return &value;
    return nullptr;
}

// One line from the terminal, without echo for a password. False at the end of the input.
// The echo goes off before the prompt shows, so that nothing typed after it is echoed or
// dropped.
bool askAtTerminal(const std::string& label, bool secret, std::string& answer) {
    termios saved{};
    const bool hideEcho = secret && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (hideEcho) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::fprintf(stderr, "%s: ", label.c_str());
    std::fflush(stderr);
    const bool read = static_cast<bool>(std::getline(std::cin, answer));
    if (hideEcho) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputc('\n', stderr);
    }
    return read;
}

int answerPrompt(IPromptGroup* group, IPrompt* prompt, const Answers& answers) {
    const std::string name = textOf(prompt, &IPrompt::get_Name);
    const std::string mask = textOf(prompt, &IPrompt::get_EditMask);
    if (mask == "hidden") return kDone;
    const std::string value = currentValue(prompt);
    if (mask == "disabled") {
        std::printf("  %s: %s\n", name.c_str(), value.c_str());
        return kDone;
    }
    VARIANT_BOOL password = VARIANT_FALSE;
    prompt->get_IsPassword(&password);
    const bool secret = password != VARIANT_FALSE;

    std::string answer;
    const char* from = nullptr;
    if (const std::string* given = findAnswer(answers.fromFile, name)) {
        answer = *given;
        from = "from the answers file";
    } else if (const std::string* option = findAnswer(answers.fromOptions, name)) {
        if (secret) {
            std::fprintf(stderr,
                         "ovlovhost: the prompt \"%s\" takes a password: give it in the answers "
                         "file or at the terminal, never on the command line\n",
                         name.c_str());
            return kUsage;
        }
        answer = *option;
        from = "from the options";
    } else if (answers.terminal) {
        std::fflush(stdout);
        const std::string label =
            value.empty() || secret ? "  " + name : "  " + name + " [" + value + "]";
        if (!askAtTerminal(label, secret, answer)) {
            std::fprintf(stderr, "ovlovhost: no answer for the prompt \"%s\"\n", name.c_str());
            return kNoAnswer;
        }
        if (answer.empty() && !secret) answer = value;
    } else if (!value.empty()) {
        std::printf("  %s: %s\n", name.c_str(), value.c_str());
        return kDone;
    } else {
        ATL::CComBSTR groupName;
        group->get_Name(&groupName);
        std::fprintf(stderr,
                     "ovlovhost: no answer for the prompt \"%s\" of \"%s\" (no terminal is "
                     "attached: answer it in the answers file%s)\n",
                     name.c_str(), utf8(groupName).c_str(), secret ? "" : " or by --answer");
        return kNoAnswer;
    }
    if (from != nullptr)
        std::printf("  %s: %s (%s)\n", name.c_str(), secret ? "(not shown)" : answer.c_str(), from);
    const HRESULT hr = putAnswer(prompt, answer);
    wipe(answer);
    if (FAILED(hr)) {
        std::fprintf(stderr, "ovlovhost: the answer to \"%s\" was not taken: 0x%08X\n",
                     name.c_str(), static_cast<unsigned>(hr));
        return kFailed;
    }
    return kDone;
}

}  // namespace

bool splitAnswer(const std::string& text, std::pair<std::string, std::string>& answer) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    answer = {text.substr(0, equals), text.substr(equals + 1)};
    return true;
}

bool readAnswersFile(const std::string& file, AnswerList& answers, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the answers file " + file;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::pair<std::string, std::string> answer;
        if (!splitAnswer(line, answer)) {
            // The line may hold a secret: only its number is named.
            error = file + ":" + std::to_string(number) + ": not \"Prompt name=value\"";
            wipe(line);
            return false;
        }
        answers.push_back(std::move(answer));
        wipe(line);
    }
    return true;
}

int answerGroups(IPromptGroups* groups, const Answers& answers) {
    LONG count = 0;
    if (groups != nullptr) groups->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<IPromptGroup> group;
        if (FAILED(groups->get_Item(i, &group)) || !group) continue;
        ATL::CComBSTR name, description;
        group->get_Name(&name);
        group->get_Description(&description);
        std::printf("%s (%s)\n", utf8(name).c_str(), utf8(description).c_str());
        ATL::CComPtr<IPrompts> prompts;
        LONG promptCount = 0;
        if (SUCCEEDED(group->get_prompts(&prompts)) && prompts) prompts->get_Count(&promptCount);
        for (LONG p = 0; p < promptCount; ++p) {
            ATL::CComPtr<IPrompt> prompt;
            if (FAILED(prompts->get_Item(p, &prompt)) || !prompt) continue;
            const int status = answerPrompt(group, prompt, answers);
            if (status != kDone) return status;
        }
    }
    std::fflush(stdout);
    return kDone;
}

void wipe(AnswerList& answers) {
    for (auto& [name, value] : answers) {
        host::wipe(name);
        host::wipe(value);
    }
    answers.clear();
}

}  // namespace host
