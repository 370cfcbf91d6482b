#pragma once

#include <optional>
#include <string>

namespace hearthmill {

// An absolute address as RFC 3986 reads it.
class Url {
  public:
    // Nothing when the text is not an absolute URL, or is one that cannot be printed back.
    static std::optional<Url> parse(const std::string& text);
    // Like parse, with the scheme in lower case and the host in the form the web engine gives
    // it (EngineHost); nothing when the engine refuses the host.
    static std::optional<Url> parseNormalised(const std::string& text);

    const std::string& scheme() const { return scheme_; }
    // Absent when the address names no host or an empty one.
    const std::optional<std::string>& host() const { return host_; }
    const std::string& absoluteString() const { return text_; }
    // The port named, or the scheme's default one (80 for http, 443 for https); absent when
    // there is neither.
    std::optional<int> port() const { return port_; }
    // Scheme, host and port as one text ("http://127.0.0.1:8123", the port always written):
    // two addresses are of one site exactly when their origins are equal. Absent without a
    // host or a port.
    std::optional<std::string> origin() const;

    bool operator==(const Url&) const = default;

  private:
    std::string text_;
    std::string scheme_;
    std::optional<std::string> host_;
    std::optional<int> port_;
};

}  // namespace hearthmill
