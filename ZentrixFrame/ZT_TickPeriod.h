// ZT_TickPeriod: work that a client of the editor's frame timer does every
// so often (a poll, a look at a file), or a while after something happened
// (a readout that shows for a time), its length kept in time, not in ticks.
//
// The frame timer does not come at one pace: at the frame rate the
// preference sets (30 a second by default), and 10 times a second while
// the VST3 editor's timer rests after a second in which nothing was
// painted and no event came. Work counted in ticks ran three times slower
// at rest: the MIDI-learn pane's poll of every 25 ticks came every 2.5 s
// instead of 0.83 s, the modulation table's refresh of every 16 ticks
// every 1.6 s. A period adds up the time between the calls of its owner's
// tick, each made with the time of the frame tick that makes it (the timer
// call's one reading of the steady clock: ZT_ViewMan::tickTime, the
// argument of ZT_TimerClient::tick), and is due at the first call at or
// after its end. The time past the end counts towards the next period, so
// calls 33 ms or 100 ms apart make the same period on average; after a gap
// longer than a period (a hidden window gets no ticks) it is due once, not
// once for every period missed. A period reads no clock, wakes nobody and
// allocates nothing: the ticks that come anyway look at it.
//
// Thread contract: the thread whose ticks use it (the main thread).
#pragma once

#include <chrono>

class ZT_TickPeriod {
public:
    using Clock = std::chrono::steady_clock;

    // Due when `firstIn` has been counted (the whole period unless given);
    // the count starts at the first call.
    constexpr explicit ZT_TickPeriod(Clock::duration period) : ZT_TickPeriod(period, period) {}
    constexpr ZT_TickPeriod(Clock::duration period, Clock::duration firstIn)
        : m_period(period), m_counted(period - firstIn) {}

    // One call of the owner's tick at `now`: the time since the last call
    // counts (none for the first call, the first after pause(), or a time
    // before the last, from which the count then goes on); true when the
    // period is over.
    bool due(Clock::time_point now) {
        if (m_counting && now > m_last) m_counted += now - m_last;
        m_last = now;
        m_counting = true;
        if (m_counted < m_period) return false;
        m_counted -= m_period;
        if (m_counted >= m_period) m_counted = Clock::duration::zero();
        return true;
    }
    // The time until the next call does not count (ticks the owner sits out,
    // as a hidden table does).
    void pause() { m_counting = false; }
    // A new count from `now`: due when `firstIn` (the period unless given)
    // has been counted.
    void restart(Clock::time_point now) { restart(now, m_period); }
    void restart(Clock::time_point now, Clock::duration firstIn) {
        m_counted = m_period - firstIn;
        m_last = now;
        m_counting = true;
    }
    // Due when `time` more has been counted, at the latest.
    void dueWithin(Clock::duration time) {
        if (m_period - m_counted > time) m_counted = m_period - time;
    }
    Clock::duration period() const { return m_period; }

private:
    Clock::duration m_period;
    Clock::duration m_counted;  // towards the next due
    Clock::time_point m_last{};
    bool m_counting = false;  // the time since m_last counts
};
