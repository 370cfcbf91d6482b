/*
 * Defines the script that makes window.print post the paper, the address and any labelPng result.
 */
#include "app/PageScript.h"

namespace hearthmill {

const char* const pageScript =
    "window.print = function () { window.webkit.messageHandlers.print.postMessage({paper: "
    "document.documentElement.dataset.paper || '', url: location.href, one: true, png: "
    "window.labelPng ? window.labelPng() : ''}); };";

}  // namespace hearthmill
