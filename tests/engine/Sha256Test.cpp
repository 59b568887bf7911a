/*
 * Checks SHA-256 against known digests, then the device id derived from a machine id and an
 * application string: the same pair gives the same id, and a change in either gives another.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Sha256.h"

namespace {

TEST(Sha256Test, KnownDigests) {
    struct Case {
        std::string in;
        const char* hex;
    };
    // The 56-byte text spills into a second block: with the 0x80 byte and 8-byte length it needs
    // 65 bytes, and a block holds 64.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // two blocks
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) EXPECT_EQ(eng::Sha256Hex(c.in), c.hex) << c.in.size();
}

TEST(Sha256Test, DeviceIdsAreStableAppSpecificAndHideTheMachineId) {
    const std::string machine = "4f1c2d3e4b5a69788796a5b4c3d2e1f0";
    const std::string id = eng::AppSpecificDeviceId(machine, "voltaro device id");
    EXPECT_EQ(id, eng::AppSpecificDeviceId(machine, "voltaro device id"));
    EXPECT_NE(id, eng::AppSpecificDeviceId(machine, "another app"));
    EXPECT_NE(id, eng::AppSpecificDeviceId("4f1c2d3e4b5a69788796a5b4c3d2e1f1", "voltaro device id"));
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');  // shaped as a version-4 UUID
    // Without the hyphens, digits running across a group boundary are still found.
    std::string bare;
    for (char c : id)
        if (c != '-') bare += c;
    EXPECT_EQ(bare.find(machine.substr(0, 8)), std::string::npos);
}

}  // namespace
