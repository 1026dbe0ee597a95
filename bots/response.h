#pragma once

#include <string>

namespace verantis {

// A bot's reply. Its kind decides how it is shown: the line that is printed
// and recorded is a prefix followed by the text, with nothing trimmed.
class Response {
  public:
    explicit Response(std::string replyText) : text(std::move(replyText)) {}
    virtual ~Response() = default;

    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;

    virtual std::string format() const = 0;

  protected:
    const std::string text;
};

// Shown as "Bot: " followed by the text.
class TextResponse : public Response {
  public:
    using Response::Response;
    std::string format() const override;
};

// The reply to a happy line, shown as "Bot : " followed by the text.
class HappyResponse : public Response {
  public:
    using Response::Response;
    std::string format() const override;
};

}  // namespace verantis
