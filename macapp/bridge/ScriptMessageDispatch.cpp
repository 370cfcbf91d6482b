// The two channels pages post to, "print" and "notify", and the order in which a print request
// is tried as a sheet of labels, one label, a page at label size and finally the whole page.
#include "app/AppDelegate.h"
#include "bridge/ScriptChannels.h"
#include "print/LabelViews.h"
#include "print/Paper.h"
#include "print/PrintLoader.h"
#include "print/PrintSettingsTable.h"

namespace hearthmill {

namespace {

using nlohmann::json;

const json* member(const json* body, const char* key) {
    if (!body) {
        return nullptr;
    }
    auto found = body->find(key);
    return found == body->end() ? nullptr : &*found;
}

const std::string* text(const json* body, const char* key) {
    const json* value = member(body, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

// A list made of texts only; any other entry makes it no list of texts.
const json* listOfTexts(const json* body, const char* key) {
    const json* value = member(body, key);
    if (!value || !value->is_array()) {
        return nullptr;
    }
    for (const auto& entry : *value) {
        if (!entry.is_string()) {
            return nullptr;
        }
    }
    return value;
}

// Pixels are 1/96 inch, points 1/72.
PrintLoader::Size pixelsOf(const platform::PaperSize& paper) {
    return {.width = paper.width / 72 * 96, .height = paper.height / 72 * 96};
}

}  // namespace

void AppDelegate::didReceiveScriptMessage(const platform::ScriptMessage& message) {
    if (message.name == notifyChannel) {
        if (message.frame.isMainFrame) {
            // Passed on by reference, never copied: a page may post megabytes.
            static const json noRequest = json::object();
            notify(message.body.is_object() ? message.body : noRequest);
        }
    } else if (message.name == printChannel) {
        handlePrintRequest(message);
    }
}

void AppDelegate::handlePrintRequest(const platform::ScriptMessage& message) {
    // Only the server's own documents print. A sandboxed frame's origin is opaque whatever
    // its address says; about:blank and srcdoc documents have their parent's, as in a
    // browser.
    auto origin = message.frame.origin ? Url::parse(*message.frame.origin) : std::nullopt;
    if (!origin || !isServerAddress(*origin)) {
        return;
    }
    // While a print dialog is open a request opens no second one; it shows the open one and
    // keeps the requester of the open job, so its outcome reaches the page that asked.
    if (platform.printSystem.isPrintDialogOpen()) {
        platform.printSystem.presentPrintDialog();
        return;
    }
    // One request at a time: while one is being prepared (its images decoding, its page
    // loading off screen) a newer one is dropped rather than put in its place. A burst of
    // requests then costs nothing (no page, process or decoding each), and a repeated click
    // does not restart the load it repeats; a load that never ends gives up after its
    // time-out.
    if (printing || preparingLabels) {
        return;
    }
    const json* body = message.body.is_object() ? &message.body : nullptr;
    if (message.webView) {
        printedFrom = PrintRequester{.webView = message.webView->weakReference(),
                                     .frameId = message.frame.id};
    } else {
        printedFrom.reset();
    }
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    const std::string* paperText = text(body, "paper");
    std::optional<platform::PaperSize> size = paperText ? paper(*paperText) : std::nullopt;

    // A: a sheet of labels; it ends the request whether or not an image decodes.
    if (const json* pngs = listOfTexts(body, "pngs"); size && pngs) {
        // Read where they are: a sheet's texts can be many megabytes.
        std::vector<std::string_view> texts;
        texts.reserve(pngs->size());
        for (const auto& entry : *pngs) {
            texts.push_back(entry.get_ref<const std::string&>());
        }
        preparingLabels = true;
        labelImages(texts, [weak, paper = *size](platform::PrintSystem::DecodedImages images) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            self->preparingLabels = false;
            if (!images.empty()) {
                platform::PrintSettings settings = labelInfo(paper);
                settings.verticalPagination = platform::Pagination::automatic;
                self->runLabelPrint(pagesView(images, paper), settings);
            }
        });
        return;
    }

    // B: one label; without an image the request goes on to C and D.
    if (const std::string* png = text(body, "png"); size && png) {
        // What C reads, without the image's text.
        json rest = json::object();
        for (const char* key : {"url", "one"}) {
            if (const json* value = member(body, key)) {
                rest[key] = *value;
            }
        }
        preparingLabels = true;
        labelImages({*png}, [weak, paper = *size, rest = std::move(rest),
                             frame = message.frame](platform::PrintSystem::DecodedImages images) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            self->preparingLabels = false;
            if (!images.empty()) {
                self->runLabelPrint(labelView(images.front(), paper), labelInfo(paper));
            } else {
                self->printPage(&rest, frame, paper);
            }
        });
        return;
    }

    printPage(body, message.frame, size);
}

void AppDelegate::printPage(const json* body, const platform::ScriptFrame& frame,
                            std::optional<platform::PaperSize> size) {
    if (!webView) {
        return;
    }
    // C: a page of the server, loaded again at the label size.
    if (const std::string* address = text(body, "url"); size && address) {
        if (auto url = Url::parse(*address); url && isServerAddress(*url)) {
            const json* one = member(body, "one");
            bool onePage = one && one->is_boolean() && one->get<bool>();
            loadForPrinting(*url, size, onePage);
            return;
        }
    }
    // D: the whole page.
    if (frame.isMainFrame) {
        runPrint(*webView, std::nullopt, false);
        return;
    }
    auto url = frame.url ? Url::parse(*frame.url) : std::nullopt;
    if (!url || !url->host() || !isServerAddress(*url)) {
        return;
    }
    loadForPrinting(*url, std::nullopt, false);
}

// The loader is let go of when it ends either way.
void AppDelegate::loadForPrinting(const Url& url, std::optional<platform::PaperSize> paper,
                                  bool onePage) {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    printing = std::make_unique<PrintLoader>(
        platform.printSystem, platform.mainQueue, *webView, url.absoluteString(),
        paper ? pixelsOf(*paper) : PrintLoader::Size{},
        [weak](const Url& address) {
            auto self = weak.lock();
            return self && self->isServerAddress(address);
        },
        [weak, paper, onePage](platform::WebView* loaded) {
            if (auto self = weak.lock(); self && loaded) {
                self->runPrint(*loaded, paper, onePage);
            }
            if (auto self = weak.lock()) {
                self->printing.reset();
            }
        });
}

}  // namespace hearthmill
