/*
 * Builds small HTML pages: generatedPage puts the body markup after generatedPageHead, which
 * escapes the title and adds the shared stylesheet.
 */
#include "app/GeneratedPage.h"

#include <glib.h>

namespace hearthmill {

// The spinner is CSS alone.
const char* const generatedPageStyle =
    "<style>:root{color-scheme:light dark}body{font:15px system-ui,Cantarell,"
    "\"Noto Sans CJK SC\",sans-serif;color:#8a857b;background:#f6f4ef;display:grid;"
    "place-items:center;height:100vh;margin:0;text-align:center}.spinner{width:18px;"
    "height:18px;margin:14px auto 0;border:2px solid currentColor;"
    "border-right-color:transparent;border-radius:50%;opacity:.6;"
    "animation:spin 1s linear infinite}@keyframes spin{to{transform:rotate(360deg)}}"
    ".button{display:inline-block;margin-top:14px;padding:6px 18px;border:1px solid;"
    "border-radius:6px;color:inherit;text-decoration:none}.button:hover{opacity:.8}"
    "@media (prefers-color-scheme:dark){body{color:#b3ada1;background:#23211e}}</style>";

std::string htmlEscaped(const std::string& text) {
    // The -1 makes GLib read up to the terminating zero. Its buffer is freed on return, after the
    // std::string has copied it: "R&D" comes out as "R&amp;D".
    g_autofree char* escaped = g_markup_escape_text(text.c_str(), -1);
    return escaped;
}

std::string generatedPageHead(const std::string& title) {
    return "<!DOCTYPE html><meta charset=\"utf-8\"><title>" + htmlEscaped(title) + "</title>" +
           generatedPageStyle;
}

// Only the title is escaped here. Text placed in bodyContent that may hold special characters has
// to go through htmlEscaped beforehand.
std::string generatedPage(const std::string& title, const std::string& bodyContent) {
    return generatedPageHead(title) + "<body>" + bodyContent + "</body>";
}

}  // namespace hearthmill
