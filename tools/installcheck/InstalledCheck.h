// What the checks of an installed copy are given by the script that installs it: the bundle to
// open (ZEM_CHECK_BUNDLE), where to write the picture of its editor (ZEM_CHECK_SNAPSHOT) and the
// picture of the same page it must equal (ZEM_CHECK_REFERENCE). The data folder is the script's
// (TESSOLY_DATA_DIR). Without a bundle the checks are skipped: they are not part of ctest.
#pragma once

#include "jucedwrapperlib/tests/EditorSnapshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace InstalledCheck {

inline std::string Setting(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

inline std::string Bundle() { return Setting("ZEM_CHECK_BUNDLE"); }

// Writes the picture when asked to, and compares it with the reference when there is one.
inline void ExpectTheReferencePicture(const EditorSnapshot::Picture& picture)
{
    const std::string out = Setting("ZEM_CHECK_SNAPSHOT");
    if (!out.empty()) {
        EXPECT_TRUE(EditorSnapshot::WritePpm(out, picture)) << out;
    }
    const std::string reference = Setting("ZEM_CHECK_REFERENCE");
    if (reference.empty())
        return;
    const EditorSnapshot::Picture expected = EditorSnapshot::ReadPpm(reference);
    ASSERT_TRUE(expected.Valid()) << "no reference picture " << reference;
    EXPECT_EQ(picture.width, expected.width);
    EXPECT_EQ(picture.height, expected.height);
    EXPECT_EQ(EditorSnapshot::DifferingPixels(picture, expected), 0u)
        << "compared with " << reference << ", see " << out;
}

} // namespace InstalledCheck
