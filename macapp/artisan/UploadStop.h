#pragma once

namespace hearthmill {

// Why an upload chain stopped before the end of its list.
struct UploadStop {
    enum class Reason {
        // The server answered with a status that asks for a later try (5xx, 404, …).
        answered,
        // The request ended without an answer: refused, reset, cut mid-body.
        noAnswer,
        // The server did not answer within the upload's time-out.
        timedOut,
        // The server no longer accepts the session (401, 403); a page load brings a new one.
        signInAgain,
    };
    Reason reason = Reason::noAnswer;
    // The answer's status, for answered and signInAgain.
    int status = 0;

    bool operator==(const UploadStop&) const = default;
};

}  // namespace hearthmill
