#pragma once

#include <optional>
#include <string>

namespace hearthmill {

// An absolute address as RFC 3986 reads it.
class Url {
  public:
    // Nothing when the text is not an absolute URL.
    static std::optional<Url> parse(const std::string& text);
    // Like parse, with the scheme and an ASCII host in lower case, as web engines report them.
    static std::optional<Url> parseNormalised(const std::string& text);

    const std::string& scheme() const { return scheme_; }
    // Absent when the address names no host or an empty one.
    const std::optional<std::string>& host() const { return host_; }
    const std::string& absoluteString() const { return text_; }

    bool operator==(const Url&) const = default;

  private:
    std::string text_;
    std::string scheme_;
    std::optional<std::string> host_;
};

}  // namespace hearthmill
