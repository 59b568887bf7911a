/*
 * Checks which links become a browser address and that the device id is repeatable without
 * exposing the machine's own id. A market link turns into a store page, an https link passes
 * unchanged, and the refused schemes give an empty string.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "desktop/DesktopServices.h"

namespace {

TEST(DesktopServicesTest, OnlyWebPagesOpenInTheBrowser) {
    struct Case {
        const char* url;
        const char* opened;
    };
    for (Case c : {Case{"market://details?id=com.voltaro.lumo",
                        "https://play.google.com/store/apps/details?id=com.voltaro.lumo"},
                   Case{"https://voltaro.example.invalid/testdeeplink.html?deeplink=x",
                        "https://voltaro.example.invalid/testdeeplink.html?deeplink=x"},
                   Case{"http://plain.example.invalid/", ""}, Case{"file:///etc/passwd", ""},
                   Case{"comvoltarolumo://", ""}})
        EXPECT_EQ(desktop::SdlUrlOpener::BrowserUrl(c.url), c.opened) << c.url;
}

TEST(DesktopServicesTest, TheDeviceIdIsStableAndNotTheMachineId) {
    const std::string id = desktop::DesktopDeviceId();
    EXPECT_EQ(id, desktop::DesktopDeviceId());
    EXPECT_EQ(id.size(), 36u);
    std::string machine;
    std::ifstream("/etc/machine-id") >> machine;
    // Without a readable machine id there is nothing to compare, so the check is skipped; dashes
    // are dropped first because the file has none.
    if (!machine.empty()) {
        std::string bare;
        for (char c : id)
            if (c != '-') bare += c;
        EXPECT_NE(bare, machine.substr(0, bare.size()));
    }
}

}  // namespace
