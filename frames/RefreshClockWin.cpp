#include "PolledRefreshClock.h"
#include "SteadyClock.h"

#include <QGuiApplication>

#include <windows.h>

#include <dwmapi.h>

namespace kadrix {
namespace {

std::int64_t PerformanceCounter()
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

// The desktop compositor's refreshes: DwmGetCompositionTimingInfo gives the
// count, the time of the latest (its vertical blank, on the performance
// counter) and the period; DwmFlush returns once the compositor has put up
// its next picture. Since Windows 8.1 the timing is the compositor's own,
// not a window's: its refreshes are those of the display it keeps time by.
class DwmRefreshCounter final : public RefreshCounter {
public:
    DwmRefreshCounter()
    {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        frequency_ = frequency.QuadPart;
        // MinGW's steady clock is winpthreads' CLOCK_MONOTONIC, which reads
        // the performance counter, as MSVC's does; neither promises it, so
        // the offset between the two is measured.
        offset_ = polled::MeasureOffset(SteadyNow, [this] { return FromTicks(PerformanceCounter()); });
    }

    std::string Unusable() override
    {
        BOOL enabled = FALSE;
        if (FAILED(DwmIsCompositionEnabled(&enabled)) || !enabled)
            return "desktop composition is off";
        return {};
    }

    polled::Reading Read() override
    {
        DWM_TIMING_INFO timing{};
        timing.cbSize = sizeof timing;
        polled::Reading reading;
        reading.answered = SUCCEEDED(DwmGetCompositionTimingInfo(nullptr, &timing));
        reading.at = SteadyNow();
        if (reading.answered) {
            reading.refresh = timing.cRefresh;
            reading.time = FromTicks(std::int64_t(timing.qpcVBlank)) + offset_;
            reading.period = FromTicks(std::int64_t(timing.qpcRefreshPeriod));
        }
        return reading;
    }

    bool WaitForPicture() override { return SUCCEEDED(DwmFlush()); }

private:
    // The performance counter's ticks in nanoseconds; its own zero.
    Nanoseconds FromTicks(std::int64_t ticks) const { return polled::TicksToNanoseconds(ticks, frequency_); }

    std::int64_t frequency_ = 1;
    Nanoseconds offset_ = 0;
};

} // namespace

std::unique_ptr<RefreshClock> MakeRefreshClock(QWidget*)
{
    // Qt's other platforms (offscreen, minimal) show no window through the
    // compositor.
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        return nullptr;
    return std::make_unique<PolledRefreshClock>(std::make_unique<DwmRefreshCounter>(), QStringLiteral("Windows DWM"));
}

} // namespace kadrix
