// The missing information of a data source, as the host program shows and answers it: each
// prompt group with its prompts, the answers taken from the terminal (a password unechoed)
// or, when no terminal is attached, from the options and the answers file.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "typelib/ovlovlib.h"

namespace host {

// "Prompt name=value" pairs.
using AnswerList = std::vector<std::pair<std::string, std::string>>;

struct Answers {
    AnswerList fromOptions;  // --answer: never a password, as a command line shows in lists
    AnswerList fromFile;     // --answers-file
    bool terminal = false;   // ask at the terminal what neither answers
};

// Reads "Prompt name=value" lines (blank lines and lines starting with '#' skipped, a "\r"
// before the line end dropped). False with a message.
bool readAnswersFile(const std::string& file, AnswerList& answers, std::string& error);

// "name=value" split at the first '='; false when there is none or the name is empty.
bool splitAnswer(const std::string& text, std::pair<std::string, std::string>& answer);

// Shows every group and puts an answer into every prompt that takes one. Prompts whose edit
// mask is "hidden" are neither shown nor asked, "disabled" ones are shown with their value.
// A prompt that keeps a value needs no answer. Returns a host::Status, with the message
// written on failure.
int answerGroups(IPromptGroups* groups, const Answers& answers);

void wipe(AnswerList& answers);

}  // namespace host
