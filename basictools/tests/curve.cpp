// Knob curves, the parser of curve texts such as "Exp(3)" and the curve cache.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "basictools/CException.h"
#include "basictools/math/mapping/PotardMappingUtils.h"

using namespace Tessoly::MappingTools;

namespace {

// Returns the text of the CException a spec provokes, or an empty string when the spec is
// accepted. Other exception types pass through and fail the test.
std::string ErrorOf(const std::string& spec)
{
    try {
        CreatePotardMapping(spec);
    } catch (const Tessoly::CException& e) {
        return e.what();
    }
    return "";
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // compare cuts the range at the end of the text, so a text shorter than the prefix counts as
    // different and does not throw.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The parameter is a spec text, so one test body runs once for each curve in the list below.
class PotardEveryCurve : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(PotardEveryCurve, InverseUndoesMapAndMapRisesOverTheTravel)
{
    const IPotardMapping* curve = CreatePotardMapping(GetParam());
    EXPECT_NEAR(curve->Map(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(curve->Map(1.0f), 1.0f, 1e-5f);
    // The loop starts from the value at 0 and compares each of the 100 steps with the one before
    // it.
    float previous = curve->Map(0.0f);
    for (int i = 1; i <= 100; ++i) {
        const float x = i / 100.0f;
        const float y = curve->Map(x);
        // The comparison is strict: a flat stretch fails, and so does a NaN. Without a strict rise
        // two positions would share a value and InverseMap could not tell them apart.
        EXPECT_GT(y, previous) << "x=" << x;
        previous = y;
    }
    // The round trip stays inside the travel; the ends are checked by the Map calls above.
    for (float x : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f})
        EXPECT_NEAR(curve->InverseMap(curve->Map(x)), x, 2e-6f) << "x=" << x;
}

// Orders below and above 1 bend the power curves in opposite directions, and the negative orders
// do the same for the exponential ones.
INSTANTIATE_TEST_SUITE_P(PotardCurves, PotardEveryCurve,
                         ::testing::Values("linear", "X", "X(0.5)", "X(2)", "X(3)", "InvX(0.5)", "InvX(2)", "InvX(3)",
                                           "Exp(3)", "Exp(-3)", "Exp(0.5)", "Exp(-0.5)", "BipolarExp(0.5)",
                                           "BipolarExp(1)", "BipolarExp(2)", "BipolarExp(3)", "BipolarExp(-2)",
                                           "BipolarX(0.5)", "BipolarX(1)", "BipolarX(2)", "BipolarX(3)",
                                           "BipolarInvX(0.5)", "BipolarInvX(1)", "BipolarInvX(2)", "BipolarInvX(3)"));

TEST(PotardCurves, BipolarCurvesPassThroughTheCentre)
{
    // At 0.5 the mirrored halves meet, so an error in either half's offset or scale would show as
    // a step here.
    for (const char* type : {"BipolarExp", "BipolarX", "BipolarInvX"}) {
        for (const char* order : {"(0.5)", "(1)", "(2)", "(3)"}) {
            const IPotardMapping* curve = CreatePotardMapping(std::string(type) + order);
            EXPECT_NEAR(curve->Map(0.5f), 0.5f, 1e-6f) << curve->GetName();
            EXPECT_NEAR(curve->InverseMap(0.5f), 0.5f, 1e-6f) << curve->GetName();
        }
    }
    // Flat around the centre for BipolarX(3), steep there for BipolarInvX(3).
    EXPECT_NEAR(CreatePotardMapping("BipolarX(3)")->Map(0.75f), 0.5f + 0.5f * 0.125f, 1e-6f);
    // Position 0.75 leaves 2 - 1.5 = 0.5 as the base; its cube is 0.125, so the curve has already
    // reached 0.9375, against 0.5625 for BipolarX(3).
    EXPECT_NEAR(CreatePotardMapping("BipolarInvX(3)")->Map(0.75f), 1.0f - 0.5f * 0.125f, 1e-6f);
}

TEST(PotardCurves, KnownValues)
{
    EXPECT_FLOAT_EQ(CreatePotardMapping("X(2)")->Map(0.5f), 0.25f);
    EXPECT_FLOAT_EQ(CreatePotardMapping("X(2)")->InverseMap(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(CreatePotardMapping("InvX(2)")->Map(0.5f), 0.75f);
    const IPotardMapping* exp3 = CreatePotardMapping("Exp(3)");
    EXPECT_FLOAT_EQ(exp3->Map(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(exp3->Map(1.0f), 1.0f);
    // (e^1.5 - 1) / (e^3 - 1) reduces to this, because e^3 - 1 = (e^1.5 - 1)(e^1.5 + 1).
    EXPECT_FLOAT_EQ(exp3->Map(0.5f), 1.0f / (std::exp(1.5f) + 1.0f));
    EXPECT_GT(CreatePotardMapping("Exp(-3)")->Map(0.5f), 0.5f);
    // The parser reads the 5, but the factory builds "linear" with order 1 whatever the text says.
    const IPotardMapping* linear5 = CreatePotardMapping("linear(5)");
    EXPECT_FLOAT_EQ(linear5->GetOrder(), 1.0f);
    EXPECT_FLOAT_EQ(linear5->Map(0.3f), 0.3f);
}

TEST(PotardSpecParser, TypesAndOrders)
{
    struct Case {
        const char* spec;
        const char* type;
        float order;
    };
    // The split is at the last "(", so "a(1)(3)" gives type "a(1)" and order 3. The type is not
    // trimmed or checked at this stage, and text after the number is ignored. 1e300 fits a double
    // but becomes infinity as a float.
    const Case cases[] = {
        {"Exp", "Exp", 1.0f},
        {"Exp(2.5)", "Exp", 2.5f},
        {"Exp(2", "Exp", 2.0f},
        {"Exp(2)xyz", "Exp", 2.0f},
        {"Exp( 2)", "Exp", 2.0f},
        {"Exp(\t-2.5e1)", "Exp", -25.0f},
        {"Exp(+3)", "Exp", 3.0f},
        {"Exp(.5)", "Exp", 0.5f},
        {"Exp (2)", "Exp ", 2.0f},
        {"X((2)", "X(", 2.0f},
        {"", "", 1.0f},
        {"a(1)(3)", "a(1)", 3.0f},
        {"X(1e300)", "X", INFINITY},
    };
    for (const Case& c : cases) {
        // Both outputs start with values no case expects, so a parser that leaves one unwritten
        // fails.
        std::string type = "unchanged";
        float order = -99.0f;
        ParsePotardMappingSpec(c.spec, type, order);
        EXPECT_EQ(type, c.type) << c.spec;
        EXPECT_EQ(order, c.order) << c.spec;
    }
}

TEST(PotardSpecParser, ParsesTheSameUnderACommaDecimalLocale)
{
    // Stops the test when the locale is missing, since it would otherwise pass without trying a
    // decimal comma.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup.sh generates this locale";
    std::string type;
    float order = 0.0f;
    ParsePotardMappingSpec("Exp(2.5)", type, order);
    // The locale belongs to the whole process, so it is put back before the check to keep later
    // tests unaffected.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(order, 2.5f);
}

TEST(PotardFactory, ErrorsTable)
{
    const std::string wellFormed = "Not well formed mapping tag ";
    const std::string notFound = "Potard Mapping not found ";
    const std::string noFiniteCurve = "Mapping order gives no finite curve ";
    struct Case {
        const char* spec;
        // A reference to one of the three strings above, which outlive the table.
        const std::string& prefix;
    };
    // The number is parsed before the type is looked up, so "Foo(abc)" is reported as malformed
    // and not as unknown. 1e999 overflows even a double and fails in the parser, while 1e300
    // passes it and is refused as a curve. Exp(88) is refused because its scale, about 6e-39, is
    // subnormal in a float.
    const Case cases[] = {
        {"Exp()", wellFormed},
        {"Exp(abc)", wellFormed},
        {"Foo(abc)", wellFormed},
        {"Exp(+-1)", wellFormed},
        {"Exp(1e999)", wellFormed},
        {"exp(2)", notFound},
        {"Exp (2)", notFound},
        {"X((2)", notFound},
        {"", notFound},
        {"Linear", notFound},
        {"X(0)", noFiniteCurve},
        {"X(-1)", noFiniteCurve},
        {"InvX(0)", noFiniteCurve},
        {"BipolarX(-2)", noFiniteCurve},
        {"BipolarInvX(0)", noFiniteCurve},
        {"Exp(0)", noFiniteCurve},
        {"BipolarExp(0)", noFiniteCurve},
        {"Exp(100)", noFiniteCurve},
        {"Exp(-100)", noFiniteCurve},
        {"Exp(88)", noFiniteCurve},
        {"Exp(1e-30)", noFiniteCurve},
        {"X(nan)", noFiniteCurve},
        {"X(inf)", noFiniteCurve},
        {"Exp(1e300)", noFiniteCurve},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf(c.spec);
        // Each message repeats the spec right after its prefix, so the match also proves that the
        // right text is named.
        EXPECT_TRUE(StartsWith(error, c.prefix + c.spec)) << c.spec << " -> " << error;
    }
    // The last "(" opens the file and line suffix that CException appends, so the match also
    // proves that the type list ends there.
    EXPECT_TRUE(StartsWith(ErrorOf("Exp()"), wellFormed + "Exp() - Expected: Type(Order), where order is a float and "
                                                          "type can be X,InvX,Exp,BipolarExp,BipolarX,BipolarInvX("));
}

TEST(PotardFactory, CachesEachSpecTextOnceAndNothingOnFailure)
{
    const IPotardMapping* first = CreatePotardMapping("Exp(2)");
    EXPECT_EQ(CreatePotardMapping("Exp(2)"), first);
    EXPECT_EQ(first->GetName(), "Exp(2)");
    // The cache key is the text and not the parsed order, so "Exp(2.0)" gets an object of its own
    // that computes the same values.
    const IPotardMapping* other = CreatePotardMapping("Exp(2.0)");
    EXPECT_NE(other, first);
    EXPECT_EQ(other->Map(0.3f), first->Map(0.3f));
    // A failed request is not remembered: it fails the same way again.
    EXPECT_TRUE(StartsWith(ErrorOf("Nope(1)"), "Potard Mapping not found Nope(1)"));
    // The second call would return a curve or another error if the first had left an entry behind.
    EXPECT_TRUE(StartsWith(ErrorOf("Nope(1)"), "Potard Mapping not found Nope(1)"));
}

TEST(PotardFactory, ManyThreadsCreatingAtOnceShareOneCurvePerSpec)
{
    constexpr int kThreads = 16;
    constexpr int kSpecs = 64;
    // The inner vectors get their full size up front and each thread writes only its own, so the
    // results need no lock.
    std::vector<std::vector<const IPotardMapping*>> seen(kThreads, std::vector<const IPotardMapping*>(kSpecs));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kSpecs; ++i) {
                // Thread 1 starts at spec 7 and thread 10 at 70 % 64 = 6; each thread still visits
                // all 64 specs once.
                const int s = (i + t * 7) % kSpecs; // different threads hit different specs first
                // No other test in this file uses the .25 orders, so these curves are first
                // requested inside the race.
                seen[t][s] = CreatePotardMapping("BipolarX(" + std::to_string(1 + s) + ".25)");
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int s = 0; s < kSpecs; ++s) {
        // Equal pointers for a spec mean that all threads got the same object; thread 0 is the
        // reference.
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(seen[t][s], seen[0][s]) << "spec " << s;
        EXPECT_EQ(seen[0][s]->GetName(), "BipolarX(" + std::to_string(1 + s) + ".25)");
    }
}
