#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace hearthmill::platform {

class WebView;

// The frame a message came from, as the web process saw it when the message was posted.
struct ScriptFrame {
    // Names the frame for a later script run in it; unique within its web view.
    std::uint64_t id = 0;
    bool isMainFrame = false;
    // The address of the frame's current document; absent when it has none.
    std::optional<std::string> url;
    // The security origin of that document as the page sees it ("http://127.0.0.1:8123"):
    // "null" for an opaque one (a sandboxed frame), its parent's for about:blank and srcdoc
    // documents; absent when the backend could not tell.
    std::optional<std::string> origin;
};

// A message a page posted to one of the named channels. The body is the posted value as JSON:
// an object is a text-keyed object, a whole number an integer, a boolean a boolean.
struct ScriptMessage {
    std::string name;
    nlohmann::json body;
    ScriptFrame frame;
    // The view whose page posted it; absent when the backend cannot name one.
    WebView* webView = nullptr;
};

class ScriptMessageDelegate {
  public:
    virtual ~ScriptMessageDelegate() = default;
    // Only messages whose sending frame is known arrive here.
    virtual void didReceiveScriptMessage(const ScriptMessage& message) = 0;
};

}  // namespace hearthmill::platform
