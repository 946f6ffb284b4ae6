/*
 * Checks that the exception text is the message followed by the file and line, and that copies
 * keep it.
 */
#include "basictools/CException.h"

#include <gtest/gtest.h>

namespace {

struct ExceptionCase {
    std::string message;
    const char* file;
    int line;
    const char* text;
};

TEST(CException, TextIsMessageFileAndLine)
{
    // An empty message and a zero or negative line still get the full suffix.
    const ExceptionCase cases[] = {
        {"Param Null", "BaseController", 866, "Param Null(BaseController::Line 866)"},
        {"", "a.cpp", 0, "(a.cpp::Line 0)"},
        {"neg", "b.cpp", -12, "neg(b.cpp::Line -12)"},
        {"full", "/src/x/y.cpp", 7, "full(/src/x/y.cpp::Line 7)"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Tessoly::CException(c.message, c.file, c.line).what(), c.text) << c.text;
}

TEST(CException, CopyKeepsTextAndCatchesAsStdException)
{
    try {
        Tessoly::CException original("boom", "f.cpp", 3);
        Tessoly::CException copy(original);
        EXPECT_STREQ(copy.what(), original.what());
        // Throws the copy, and the handler reads it through the std::exception base, so what()
        // must be reached virtually.
        throw copy;
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "boom(f.cpp::Line 3)");
    }
}

} // namespace
