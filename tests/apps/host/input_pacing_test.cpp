// How long the host lets received bytes gather: only on a line of known,
// modest speed, only while bytes stream in at that speed, and never again
// once the line proves faster than it was said to be; on a line whose
// speed nobody said, at the speed a stream is measured to come at.

#include "transfer_loop/input_pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace zarvane {
namespace {

using Us = std::chrono::microseconds;

// The bytes a line of `bps` carries in `time` at 10 bits a byte.
size_t LineBytes(uint32_t bps, Us time) { return static_cast<size_t>(time.count() * bps / 10 / 1000000); }

// Bytes coming at `bps` as the host's waits see them: a quiet wait ends
// at the next arrival, every `step`; a gathering lasts what the pacer says.
struct Stream {
    uint32_t bps;
    Us step;
    int64_t bits = 0;   // arrived and not yet a whole byte counted

    // Feeds `time` of the stream; the first gathering the pacer asked for.
    Us Feed(InputPacer& pacer, Us time) {
        Us firstGather{};
        for (Us fed{}; fed < time;) {
            Us gather = pacer.Gather();
            Us over = gather > Us(0) ? gather : step;
            bits += over.count() * bps / 1000000;
            pacer.Arrived(static_cast<size_t>(bits / 10), over, gather > Us(0));
            bits %= 10;
            fed += over;
            if (firstGather == Us(0)) firstGather = pacer.Gather();
        }
        return firstGather;
    }
};

TEST(InputPacer, LinesOfUnknownOrHighSpeedAreNeverPaced) {
    for (uint32_t bps : {0u, 10000000u, 100000000u}) {
        InputPacer pacer(bps);
        pacer.Arrived(40, Us(100), false);
        EXPECT_FALSE(pacer.paced()) << bps;
        EXPECT_EQ(pacer.Gather(), Us(0)) << bps;
        EXPECT_EQ(pacer.QuietLongest(), InputPacer::kLongestQuietWait) << bps;
    }
}

TEST(InputPacer, AStreamAtLineSpeedGathersUpToAboutHalfABlockAndItsEndIsAnsweredAtOnce) {
    struct Case {
        uint32_t bps;
        Us first;
        Us longest;
    };
    // 128 and 512 bytes of line time, at most 50 ms.
    const Case cases[] = {{115200, Us(11111), Us(44444)}, {57600, Us(22222), Us(50000)}, {2400, Us(50000), Us(50000)}};
    for (const Case& c : cases) {
        InputPacer pacer(c.bps);
        ASSERT_TRUE(pacer.paced()) << c.bps;
        EXPECT_EQ(pacer.Gather(), Us(0)) << "nothing streams yet";
        pacer.Arrived(LineBytes(c.bps, Us(20000)), Us(20000), false);
        EXPECT_EQ(pacer.Gather(), c.first) << c.bps;
        Us last{};
        for (int i = 0; i < 8; ++i) {
            last = pacer.Gather();
            pacer.Arrived(LineBytes(c.bps, last), last, true);
            EXPECT_LE(pacer.Gather(), c.longest) << c.bps;
        }
        EXPECT_EQ(pacer.Gather(), c.longest) << c.bps;
        // A line that delivers in lumps brings less than its speed in one
        // gathering: it goes on, shorter.
        pacer.Arrived(LineBytes(c.bps, c.longest) / 2, c.longest, true);
        EXPECT_EQ(pacer.Gather(), std::max(c.longest / 2, c.first)) << c.bps;
        // The last block ended early in the gathering: what comes next (the
        // end of the file) must not wait out another one.
        Us half = pacer.Gather();
        pacer.Arrived(LineBytes(c.bps, half) / 5, half, true);
        EXPECT_EQ(pacer.Gather(), Us(0)) << c.bps;
        EXPECT_TRUE(pacer.paced());
    }
}

TEST(InputPacer, AFewBytesAfterASilenceStartNoGathering) {
    // An acknowledgement every block, seen by a sender: each is answered
    // at once, none makes the host sleep through the next.
    InputPacer pacer(115200);
    for (int i = 0; i < 3; ++i) {
        pacer.Arrived(10, Us(89000), false);
        EXPECT_EQ(pacer.Gather(), Us(0)) << i;
    }
    // Two short frames close together still come at line speed.
    pacer.Arrived(10, Us(800), false);
    EXPECT_EQ(pacer.Gather(), InputPacer::Microseconds(11111));
}

TEST(InputPacer, ALineFasterThanItWasSaidToBeIsNoLongerPaced) {
    InputPacer pacer(115200);
    pacer.Arrived(20, Us(2000), false);
    Us gather = pacer.Gather();
    // Twice the line's speed and the slack still count as that speed.
    pacer.Arrived(2 * LineBytes(115200, gather) + InputPacer::kFastSlack, gather, true);
    EXPECT_TRUE(pacer.paced());
    gather = pacer.Gather();
    pacer.Arrived(2 * LineBytes(115200, gather) + InputPacer::kFastSlack + 1, gather, true);
    EXPECT_FALSE(pacer.paced());
    EXPECT_EQ(pacer.Gather(), Us(0));
    pacer.Arrived(10, Us(100000), false);
    EXPECT_EQ(pacer.Gather(), Us(0)) << "once fast, always fast";
    EXPECT_EQ(pacer.QuietStart(), InputPacer::kQuickestQuietWait);
}

TEST(InputPacer, AStreamOfUnsaidSpeedIsGatheredAtTheSpeedItComesAt) {
    struct Case {
        uint32_t bps;
        Us step;    // between arrivals: a byte or a few, or a hop's lumps
        Us first;   // the first gathering at that speed
        Us longest;
    };
    const Case cases[] = {
        {115200, Us(500), Us(11111), Us(44444)},
        {115200, Us(8000), Us(11111), Us(44444)},
        {9600, Us(1000), Us(50000), Us(50000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bps);
        InputPacer pacer = InputPacer::Measuring();
        Stream stream{c.bps, c.step};
        EXPECT_EQ(stream.Feed(pacer, Us(10000)), Us(0)) << "too little to tell the speed";
        EXPECT_FALSE(pacer.paced());
        Us first = stream.Feed(pacer, Us(200000));
        ASSERT_TRUE(pacer.paced());
        EXPECT_NEAR(first.count(), c.first.count(), c.first.count() / 10);
        stream.Feed(pacer, Us(1000000));
        EXPECT_NEAR(pacer.Gather().count(), c.longest.count(), c.longest.count() / 10);
        // Its end is answered at once, as on a told line.
        pacer.Arrived(0, pacer.Gather(), true);
        EXPECT_EQ(pacer.Gather(), Us(0));
    }
}

TEST(InputPacer, BurstsAndASendersAcknowledgementsAreNeverPaced) {
    struct Arrival {
        size_t bytes;
        Us over;
        size_t sent = 0;   // what this side wrote meanwhile
    };
    auto repeat = [](std::vector<Arrival> pattern, int times) {
        std::vector<Arrival> all;
        for (int i = 0; i < times; ++i) all.insert(all.end(), pattern.begin(), pattern.end());
        return all;
    };
    // A window of 64 KiB read 4 KiB at a time, then a 100 ms round trip of
    // quiet waits.
    std::vector<Arrival> window;
    for (int i = 0; i < 16; ++i) window.push_back({4096, Us(10)});
    for (int i = 0; i < 5; ++i) window.push_back({0, Us(20000)});
    struct Case {
        const char* line;
        std::vector<Arrival> arrivals;
    };
    const Case cases[] = {
        {"a fast pipe", repeat({{4096, Us(100)}}, 10000)},
        {"a long round trip", repeat(window, 20)},
        {"acknowledgements of a sender on a fast line", repeat({{10, Us(2000), 20000}}, 1000)},
        {"acknowledgements of a sender at 115200", repeat({{10, Us(89000), 1024}}, 100)},
    };
    for (const Case& c : cases) {
        InputPacer pacer = InputPacer::Measuring();
        for (const Arrival& a : c.arrivals) {
            pacer.Sent(a.sent);
            pacer.Arrived(a.bytes, a.over, false);
            ASSERT_FALSE(pacer.paced()) << c.line;
            ASSERT_EQ(pacer.Gather(), Us(0)) << c.line;
        }
    }
}

TEST(InputPacer, AMeasuredLineFollowsItsStreamFasterAndSlower) {
    InputPacer pacer = InputPacer::Measuring();
    Stream at115200{115200, Us(500)};
    at115200.Feed(pacer, Us(500000));
    ASSERT_TRUE(pacer.paced());
    // A wait that brings far more than the speed: measured anew, not
    // given up on as a told line is.
    Us gather = pacer.Gather();
    pacer.Arrived(2 * LineBytes(115200, gather) + InputPacer::kFastSlack + 1, gather, true);
    EXPECT_FALSE(pacer.paced());
    EXPECT_EQ(pacer.Gather(), Us(0));
    at115200.Feed(pacer, Us(500000));
    EXPECT_TRUE(pacer.paced());
    EXPECT_NEAR(pacer.Gather().count(), 44444, 4444);
    // A slower stream: told 115200, the host would stop gathering, each
    // wait bringing a twelfth of its promise; measured, it gathers on at
    // the slower speed.
    Stream at9600{9600, Us(1000)};
    at9600.Feed(pacer, Us(1000000));
    EXPECT_EQ(pacer.Gather(), Us(50000));
    InputPacer told(115200);
    at9600.Feed(told, Us(1000000));
    EXPECT_EQ(told.Gather(), Us(0));
}

}  // namespace
}  // namespace zarvane
