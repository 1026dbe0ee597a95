#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bots/response.h"
#include "records/user.h"

namespace verantis {

// The base of every bot: a display name, a keyword table that sorts a line
// into categories, and the general replies. A bot is not safe for overlapping
// use: even the keyword test may add to its table.
class ChatBot {
  public:
    using KeywordTable = std::map<std::string, std::vector<std::string>>;

    explicit ChatBot(std::string name);
    virtual ~ChatBot() = default;

    ChatBot(const ChatBot&) = delete;
    ChatBot& operator=(const ChatBot&) = delete;

    // Answers `input` for `user`, counting the message on the user first.
    virtual std::unique_ptr<Response> generateResponse(std::string input, User& user) = 0;

    std::string getName() const { return name; }

    // True when a keyword of `category` occurs anywhere in `input` after
    // ASCII-only lowercasing: substrings count, so "hi" is found in "this".
    // An unknown category is added with an empty list and yields false.
    bool containsKeyword(std::string input, std::string category);

    // One of the general replies, drawn afresh from a nondeterministic seed.
    std::string getRandomResponse() const;

    // The keyword table as it stands, unknown categories added by the test
    // included.
    const KeywordTable& getKeywords() const { return keywords; }

  private:
    void initializeKeywords();
    void initializeResponses();

    std::string name;
    std::vector<std::string> responses;
    KeywordTable keywords;
};

}  // namespace verantis
