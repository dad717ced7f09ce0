#include "StatusText.h"

#include <gtest/gtest.h>

using namespace kadrix;

namespace {

// Rounded up, so three periods make 50'000'001 ns, one more than 50 ms; the text must still call
// that 3 whole refreshes.
constexpr std::int64_t k60Hz = 16'666'667;
constexpr std::int64_t k144Hz = 6'944'444;

struct TextCase {
    const char* name;
    StatusFacts facts;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class StatusTextCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(StatusTextCases, SaysThePaceTheDisplayTheLineTheStateAndTheShare)
{
    EXPECT_EQ(StatusText(GetParam().facts), GetParam().text);
}

using P = PlaybackPhase;

// The noun agrees with the last number: 21 кадр, 2-3 кадра, 11-12 кадров. A pace between whole
// refreshes names both neighbours: 40 / 16.67 = 2.4 gives 2-3.
INSTANTIATE_TEST_SUITE_P(
    Facts, StatusTextCases,
    ::testing::Values(
        TextCase{"NoFileYet", {1000, 0, 0, P::NoFile, false, {}}, "1000 мс · нет файла"},
        TextCase{"PausedBeforeTheFirstLine", {40, 0, 0, P::Paused, false, 0}, "40 мс · пауза · 0 %"},
        TextCase{"BetweenTwoAndThreeRefreshes", {40, k60Hz, 12, P::Playing, false, 37},
                 "40 мс · ≈ 2-3 кадра, 40 мс в среднем · строка 12 · показ · 37 %"},
        TextCase{"BetweenFourAndFive", {70, k60Hz, 1, P::Playing, false, 5},
                 "70 мс · ≈ 4-5 кадров, 70 мс в среднем · строка 1 · показ · 5 %"},
        TextCase{"BelowOneRefresh", {10, k60Hz, 3, P::Paused, false, 60},
                 "10 мс · 16,7 мс: один кадр · строка 3 · пауза · 60 %"},
        TextCase{"BelowOneRefreshAt144Hz", {10, k144Hz, 3, P::Playing, false, 60},
                 "10 мс · ≈ 1-2 кадра, 10 мс в среднем · строка 3 · показ · 60 %"},
        TextCase{"AWholeNumberOfRefreshes", {50, k60Hz, 2, P::Playing, false, 50},
                 "50 мс · 3 кадра · строка 2 · показ · 50 %"},
        TextCase{"OneRefresh", {10, 10'000'000, 2, P::Playing, false, 50}, "10 мс · 1 кадр · строка 2 · показ · 50 %"},
        TextCase{"TwentyOne", {350, k60Hz, 2, P::Playing, false, 50}, "350 мс · 21 кадр · строка 2 · показ · 50 %"},
        TextCase{"Eleven", {185, k60Hz, 2, P::Playing, false, 50},
                 "185 мс · ≈ 11-12 кадров, 185 мс в среднем · строка 2 · показ · 50 %"},
        TextCase{"PausedAtTheEnd", {1000, 0, 4, P::Paused, true, 100}, "1000 мс · строка 4 · пауза, конец файла · 100 %"},
        TextCase{"Finished", {1000, 0, 3, P::Finished, false, 100}, "1000 мс · строка 3 · конец файла · 100 %"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
