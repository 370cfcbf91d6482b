// The two channels pages post to, "print" and "notify", and the order in which a print request
// is tried as a sheet of labels, one label, a page at label size and finally the whole page.
#include "app/AppDelegate.h"
#include "print/PrintLoader.h"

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
    if (message.name == "notify") {
        if (message.frame.isMainFrame) {
            notify(message.body.is_object() ? message.body : json::object());
        }
    } else if (message.name == "print") {
        handlePrintRequest(message);
    }
}

void AppDelegate::handlePrintRequest(const platform::ScriptMessage& message) {
    // While a print dialog is open a request opens no second one; it shows the open one and
    // keeps the requester of the open job, so its outcome reaches the page that asked.
    if (platform.printSystem.isPrintDialogOpen()) {
        platform.printSystem.presentPrintDialog();
        return;
    }
    const json* body = message.body.is_object() ? &message.body : nullptr;
    if (message.webView) {
        printedFrom = PrintRequester{.webView = message.webView, .frameId = message.frame.id};
    } else {
        printedFrom.reset();
    }
    std::weak_ptr<AppDelegate> weak = weak_from_this();

    if (body) {
        const std::string* paperText = text(body, "paper");
        std::optional<platform::PaperSize> size = paperText ? paper(*paperText) : std::nullopt;

        // A: a sheet of labels; it ends the request whether or not an image decodes.
        if (const json* pngs = listOfTexts(body, "pngs"); size && pngs) {
            std::vector<std::shared_ptr<const platform::Image>> images;
            for (const auto& entry : *pngs) {
                if (auto image = labelImage(entry.get_ref<const std::string&>())) {
                    images.push_back(std::move(image));
                }
            }
            if (!images.empty()) {
                platform::PrintSettings settings = labelInfo(*size);
                settings.verticalPagination = platform::Pagination::automatic;
                runLabelPrint(pagesView(images, *size), settings);
            }
            return;
        }

        // B: one label.
        if (const std::string* png = text(body, "png"); size && png) {
            if (auto image = labelImage(*png)) {
                runLabelPrint(labelView(image, *size), labelInfo(*size));
                return;
            }
        }

        // C: a page of the server, loaded again at the label size.
        if (const std::string* address = text(body, "url"); size && address && webView) {
            if (auto url = Url::parse(*address); url && isServerAddress(*url)) {
                const json* one = member(body, "one");
                bool onePage = one && one->is_boolean() && one->get<bool>();
                platform::PaperSize points = *size;
                printing = std::make_unique<PrintLoader>(
                    platform.printSystem, *webView, url->absoluteString(), pixelsOf(points),
                    [weak, points, onePage](platform::WebView& loaded) {
                        if (auto self = weak.lock()) {
                            self->runPrint(loaded, points, onePage);
                        }
                        if (auto self = weak.lock()) {
                            self->printing.reset();
                        }
                    });
                return;
            }
        }
    }

    // D: the whole page.
    if (!webView) {
        return;
    }
    if (message.frame.isMainFrame) {
        runPrint(*webView, std::nullopt, false);
        return;
    }
    auto url = message.frame.url ? Url::parse(*message.frame.url) : std::nullopt;
    if (!url || !url->host() || !isServerAddress(*url)) {
        return;
    }
    printing =
        std::make_unique<PrintLoader>(platform.printSystem, *webView, url->absoluteString(),
                                      PrintLoader::Size{}, [weak](platform::WebView& loaded) {
                                          if (auto self = weak.lock()) {
                                              self->runPrint(loaded, std::nullopt, false);
                                          }
                                          if (auto self = weak.lock()) {
                                              self->printing.reset();
                                          }
                                      });
}

}  // namespace hearthmill
