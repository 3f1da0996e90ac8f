/*
 * Codecs are driven with byte strings in memory, with no connection: what one encodes or answers
 * is handed to another, or compared with the exact bytes expected. Decoding yields two streams,
 * the user's data and the replies owed to the peer, and the tests check both. A codec remembers
 * the state of the negotiation and any command cut off at the end of a piece, so the helpers pass
 * the same codec along while a wire is being decoded, and the tests copy it where runs must not
 * affect each other.
 */
#include "lines/telnet.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using zarvane::TelnetCodec;
using Bytes = std::vector<uint8_t>;

// A negotiation is three bytes: IAC, one of DO, DONT, WILL or WONT, and the option. DO and DONT
// speak of what the receiver of the command sends, WILL and WONT of what its sender sends.
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, NOP = 241, SE = 240;
constexpr uint8_t BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24;

Bytes Encoded(const TelnetCodec& codec, const Bytes& data) {
    Bytes wire;
    codec.Encode(data.data(), data.size(), wire);
    return wire;
}

struct Decoded {
    Bytes data;
    Bytes replies;
};

// Decodes `wire` in pieces of the given sizes (the last one repeated).
Decoded DecodeInPieces(TelnetCodec& codec, const Bytes& wire, const std::vector<size_t>& pieces) {
    Decoded out;
    size_t at = 0;
    for (size_t i = 0; at < wire.size(); ++i) {
        // The piece is clamped to what is left of the wire. A size of 0 is allowed and gives an
        // empty Decode call, but the last size must not be 0, because it repeats and the loop
        // would never end.
        size_t n = std::min(pieces[std::min(i, pieces.size() - 1)], wire.size() - at);
        codec.Decode(wire.data() + at, n, out.data, out.replies);
        at += n;
    }
    return out;
}

// The one piece is larger than the wire and gets clamped, so a single Decode call takes it all.
Decoded DecodeAll(TelnetCodec& codec, const Bytes& wire) { return DecodeInPieces(codec, wire, {wire.size() + 1}); }

// Data heavy in the bytes telnet treats specially: IAC, CR, NUL, LF.
Bytes AwkwardPayload(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    const uint8_t special[] = {IAC, IAC, '\r', 0, '\n', SE, SB};
    Bytes data(size);
    for (uint8_t& b : data) {
        unsigned pick = random() % 10;
        // Picks 0 to 6 come from the table, where IAC stands twice, so about seven bytes in ten
        // are special and runs such as IAC IAC or CR NUL are frequent. The fixed seed repeats the
        // same payload on each run.
        b = pick < 7 ? special[pick] : static_cast<uint8_t>(random());
    }
    return data;
}

// Feeds each codec's output to the other until both are quiet; the number
// of exchanges that took.
int Settle(TelnetCodec& a, TelnetCodec& b, Bytes toB, Bytes toA) {
    int rounds = 0;
    // The limit of 20 ends the loop if two codecs keep answering each other. Both sides decode
    // before either queue is replaced, so one round carries traffic in both directions.
    while ((!toA.empty() || !toB.empty()) && rounds < 20) {
        Decoded atB = DecodeAll(b, toB);
        Decoded atA = DecodeAll(a, toA);
        EXPECT_TRUE(atA.data.empty() && atB.data.empty());
        toA = atB.replies;
        toB = atA.replies;
        ++rounds;
    }
    return rounds;
}

TEST(TelnetCodec, TwoCodecsSettleOnBinaryBothWays) {
    struct Case {
        const char* name;
        bool aOpens, bOpens;
    };
    for (Case c : {Case{"both open", true, true}, Case{"only A opens", true, false}}) {
        SCOPED_TRACE(c.name);
        TelnetCodec a, b;
        int rounds = Settle(a, b, c.aOpens ? a.Opening() : Bytes{}, c.bOpens ? b.Opening() : Bytes{});
        // When only A opens, round one brings B's answers and round two lets A read them. A third
        // round would mean that an answer had itself been answered.
        EXPECT_LE(rounds, 2);
        EXPECT_TRUE(a.binarySend() && a.binaryReceive());
        EXPECT_TRUE(b.binarySend() && b.binaryReceive());
        // A has opened in both cases, so asking again must produce nothing.
        EXPECT_TRUE(a.Opening().empty());
    }
}

TEST(TelnetCodec, OpeningAsksBinaryAndSuppressGoAheadBothWays) {
    TelnetCodec codec;
    EXPECT_EQ(codec.Opening(), (Bytes{IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, SGA, IAC, DO, SGA}));
    EXPECT_FALSE(codec.binarySend());   // asked, not yet granted
}

// Data round trip, on a negotiated line and on one where nothing was agreed
// (CR stuffing), whole, a byte at a time and in random pieces.
TEST(TelnetCodec, AwkwardDataCrossesIntactInAnySplit) {
    for (bool negotiated : {true, false}) {
        TelnetCodec sender, receiver;
        // Without this step both codecs keep their initial state, in which CR is stuffed.
        if (negotiated) Settle(sender, receiver, sender.Opening(), receiver.Opening());
        Bytes data = AwkwardPayload(3000, 7);
        Bytes wire = Encoded(sender, data);
        std::mt19937 random(11);
        std::vector<size_t> randomPieces(200);
        // The sizes run from 1 to 40, never 0, so the repeated last piece always moves on.
        for (size_t& n : randomPieces) n = 1 + random() % 40;
        for (const std::vector<size_t>& pieces : {std::vector<size_t>{wire.size()}, {1}, randomPieces}) {
            SCOPED_TRACE(testing::Message() << "negotiated " << negotiated << ", first piece " << pieces[0]);
            // Each split starts from its own copy, so a state left behind by one cannot affect the
            // next.
            TelnetCodec fresh = receiver;
            Decoded out = DecodeInPieces(fresh, wire, pieces);
            EXPECT_EQ(out.data, data);
            EXPECT_TRUE(out.replies.empty());
        }
    }
}

TEST(TelnetCodec, EncodingDoublesIacAndStuffsCrOnlyWithoutBinary) {
    TelnetCodec binary;
    // Asking for binary is enough to stop the stuffing: no NUL follows the CR below, although the
    // peer has not answered yet.
    binary.Opening();
    EXPECT_EQ(Encoded(binary, {'a', IAC, '\r', 'b'}), (Bytes{'a', IAC, IAC, '\r', 'b'}));

    // The peer refuses binary: IAC is still doubled, and CR gets its NUL.
    TelnetCodec refused;
    refused.Opening();
    Decoded answer = DecodeAll(refused, {IAC, DONT, BINARY, IAC, WONT, BINARY});
    EXPECT_TRUE(answer.replies.empty());
    EXPECT_FALSE(refused.binarySend() || refused.binaryReceive());
    EXPECT_EQ(Encoded(refused, {'a', IAC, '\r', 'b'}), (Bytes{'a', IAC, IAC, '\r', 0, 'b'}));
    // CR NUL comes back as a lone CR, while CR LF keeps both bytes.
    EXPECT_EQ(DecodeAll(refused, {'\r', 0, '\r', '\n', 'x'}).data, (Bytes{'\r', '\r', '\n', 'x'}));
}

TEST(TelnetCodec, AnswersNegotiationWithoutLooping) {
    struct Case {
        const char* name;
        bool opened;            // our opening was sent before
        Bytes wire;
        Bytes replies;
        bool binarySend, binaryReceive;
    };
    // The same DO BINARY is a grant after our own WILL, and needs no reply, but a request if we
    // have not opened, and is answered with WILL. DO BINARY by itself turns on sending only, which
    // is why the two flags are expected separately.
    const Case cases[] = {
        {"grant of our requests", true, {IAC, DO, BINARY, IAC, WILL, BINARY}, {}, true, true},
        {"peer asks first", false, {IAC, DO, BINARY, IAC, WILL, BINARY}, {IAC, WILL, BINARY, IAC, DO, BINARY}, true,
         true},
        {"request already in force", true, {IAC, DO, BINARY, IAC, DO, BINARY, IAC, DO, SGA, IAC, DO, SGA}, {}, true,
         false},
        {"echo refused both ways", true, {IAC, WILL, ECHO, IAC, DO, ECHO}, {IAC, DONT, ECHO, IAC, WONT, ECHO}, false,
         false},
        {"unknown option refused", false, {IAC, DO, TTYPE, IAC, WILL, 200}, {IAC, WONT, TTYPE, IAC, DONT, 200}, false,
         false},
        {"refusal of what is off needs no answer", false, {IAC, DONT, ECHO, IAC, WONT, BINARY}, {}, false, false},
        {"binary switched off after agreement", true,
         {IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DONT, BINARY, IAC, WONT, BINARY},
         {IAC, WONT, BINARY, IAC, DONT, BINARY}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TelnetCodec codec;
        if (c.opened) codec.Opening();
        Decoded out = DecodeAll(codec, c.wire);
        EXPECT_EQ(out.replies, c.replies);
        EXPECT_TRUE(out.data.empty());
        EXPECT_EQ(codec.binarySend(), c.binarySend);
        EXPECT_EQ(codec.binaryReceive(), c.binaryReceive);
    }
}

// Commands, negotiation and subnegotiation among the data, cut into two
// pieces at every point and fed a byte at a time.
TEST(TelnetCodec, CommandsAreTakenOutWhereverTheWireIsCut) {
    struct Case {
        const char* name;
        Bytes wire;
        Bytes data;
        Bytes replies;
    };
    // Inside a subnegotiation neither a doubled IAC nor a bare SE ends it, only IAC SE does. Where
    // that is missing, the next command both ends it and is obeyed, so the WILL ECHO is still
    // refused.
    const Case cases[] = {
        {"negotiation and NOP mid data", {'a', IAC, IAC, IAC, DO, ECHO, 'b', IAC, NOP, 'c'}, {'a', IAC, 'b', 'c'},
         {IAC, WONT, ECHO}},
        {"subnegotiation with a doubled IAC",
         {'a', 'b', IAC, SB, TTYPE, 1, IAC, IAC, 'x', SE, IAC, SE, 'c', 'd'}, {'a', 'b', 'c', 'd'}, {}},
        {"unterminated subnegotiation ends at the next command",
         {'a', IAC, SB, TTYPE, 'x', IAC, WILL, ECHO, 'b'}, {'a', 'b'}, {IAC, DONT, ECHO}},
    };
    for (const Case& c : cases) {
        // Both ends are included: cut 0 begins with an empty Decode call, and a cut at the full
        // size delivers the wire whole.
        for (size_t cut = 0; cut <= c.wire.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << c.name << ", cut at " << cut);
            TelnetCodec codec;
            codec.Opening();
            TelnetCodec bytewise = codec;
            Decoded out = DecodeInPieces(codec, c.wire, {cut, c.wire.size()});
            EXPECT_EQ(out.data, c.data);
            EXPECT_EQ(out.replies, c.replies);
            // Feeding single bytes does not depend on the cut, so one run for each case will do.
            if (cut == 0) {
                Decoded single = DecodeInPieces(bytewise, c.wire, {1});
                EXPECT_EQ(single.data, c.data);
                EXPECT_EQ(single.replies, c.replies);
            }
        }
    }
}

}  // namespace
