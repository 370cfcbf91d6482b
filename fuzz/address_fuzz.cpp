// Addresses come from the dialog, the settings file and pages. Input: the address text, then
// after the first line break a recording's file name for the upload address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "app/EngineHost.h"
#include "app/Url.h"
#include "artisan/UploadRequest.h"
#include "selection/AddressEntry.h"

using hearthmill::Url;

namespace {

void checkUploadAddress(const Url& server, const std::string& fileName) {
    auto address = hearthmill::uploadAddress(server, fileName);
    FUZZ_CHECK(address.has_value());
    auto upload = Url::parse(*address);
    FUZZ_CHECK(upload.has_value());
    FUZZ_CHECK(upload->host() == server.host());
    FUZZ_CHECK(upload->origin() == server.origin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t lineBreak = input.find('\n');
    std::string text = input.substr(0, lineBreak);
    std::string fileName = lineBreak == std::string::npos ? "" : input.substr(lineBreak + 1);

    if (auto url = Url::parse(text)) {
        FUZZ_CHECK(Url::parse(url->absoluteString()).has_value());
    }
    if (auto url = Url::parseNormalised(text)) {
        // Normalising twice is normalising once.
        FUZZ_CHECK(Url::parseNormalised(url->absoluteString()) == url);
        if (url->host()) {
            FUZZ_CHECK(hearthmill::engineHost(*url->host(), hearthmill::isSpecialScheme(
                                                                url->scheme())) == url->host());
        }
    }
    bool empty = false;
    if (auto url = hearthmill::addressFromEntry(text, empty)) {
        FUZZ_CHECK(!empty);
        FUZZ_CHECK(hearthmill::isServerAddressForm(*url));
        FUZZ_CHECK(url->origin().has_value());
        // What the dialog stores reads back as the same address, and shows in the dialog as
        // text that gives it again.
        FUZZ_CHECK(hearthmill::addressFromSetting(url->absoluteString()) == url);
        FUZZ_CHECK(hearthmill::addressFromEntry(url->absoluteString(), empty) == url);
        checkUploadAddress(*url, fileName);
    }
    if (auto url = hearthmill::addressFromSetting(text)) {
        FUZZ_CHECK(hearthmill::addressFromSetting(url->absoluteString()) == url);
        checkUploadAddress(*url, fileName);
    }
    return 0;
}
