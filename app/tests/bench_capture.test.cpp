// The PresentMon capture reader: header-driven columns, swap-chain groups, skipped values, quoting,
// line ends, a cut last line, pieces of any size and the bounds on memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/src/bench/capture.h"
#include "platform/tests/support/testing.h"

namespace {

using bench::CaptureError;
using bench::read_capture;
using V = std::vector<double>;
using Read = std::expected<V, CaptureError>;

// Builds the error side of the type read_capture returns, so a refusal can be compared with
// EXPECT_EQ just like a list of frames.
Read refused(CaptureError e) { return std::unexpected(e); }

TEST(BenchCapture, RealCaptures) {
    // PresentMon 2: the game's swap chain (12 frames, one row spelled CS2.exe) beats the overlay's (2);
    // a row whose FrameTime is NA is skipped
    auto cs2 = read_capture(testing_support::fixture("app/tests/data/bench/presentmon2-cs2.csv"));
    // Stops the test here on failure, because dereferencing an expected that holds an error is
    // undefined.
    ASSERT_TRUE(cs2);
    // Exact comparison of doubles works because the literals and the file's decimals round to the
    // same nearest value.
    EXPECT_EQ(*cs2, (V{4.1667, 4.2011, 4.1502, 4.3320, 12.9048, 4.1873, 4.1660, 4.2290, 4.1195, 4.1702, 4.2004,
                       4.1588}));
    // PresentMon 1 (MsBetweenPresents), with a byte-order mark and line feeds only
    auto ow = read_capture(testing_support::fixture("app/tests/data/bench/presentmon1-overwatch.csv"));
    ASSERT_TRUE(ow);
    // The size is asserted first so that index 5 below is in range.
    ASSERT_EQ(ow->size(), 11u);
    EXPECT_EQ((*ow)[5], 21.3318);
}

// `want` holds either the frames or the error, so one comparison serves accepted and refused input
// alike.
struct Case {
    const char* what;
    std::string in;
    Read want;
};

// Makes `n` equal lines in the column order application, swap chain, frame time, so the header in
// front must have that order. std::to_string writes six decimals: 1 becomes "1.000000".
std::string rows(const char* app, const char* swap, int n, double ms) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(app) + "," + swap + "," + std::to_string(ms) + "\n";
    return s;
}

TEST(BenchCapture, Table) {
    const std::string h = "Application,SwapChainAddress,FrameTime\n";
    auto err = refused;
    // Each row is a whole capture. A missing frame-time column is an error, while a header without
    // rows gives an empty list. In the swap-chain case, 0xA collects two frames under two
    // spellings of the application and 0xa only one, so {1, 2} wins. Some literals are split after
    // a byte escape because a hex escape swallows every hex digit that follows: the "7" after \xA0
    // or the "A" of "Application" would become part of it.
    const Case cases[] = {
        {"plain", h + "a.exe,0x1,5\na.exe,0x1,6\n", V{5, 6}},
        {"byte-order marks and CRLF read like plain", "\xEF\xBB\xBF\xEF\xBB\xBF" "Application,SwapChainAddress,FrameTime\r\n"
                                                      "a.exe,0x1,5\r\n\r\na.exe,0x1,6\r\n",
         V{5, 6}},
        {"header names in any case and order, trimmed", " frametime , APPLICATION\nx\n 7 , a.exe\n", V{7}},
        {"FrameTime wins over an earlier MsBetweenPresents", "MsBetweenPresents,FrameTime\n1,2\n3,4\n", V{2, 4}},
        {"MsBetweenPresents when there is no FrameTime", "Application,MsBetweenPresents\na,9\n", V{9}},
        {"no frame-time column", "Application,SwapChainAddress,CPUBusy\na,1,2\n", err(CaptureError::no_columns)},
        {"nothing at all", "", err(CaptureError::no_columns)},
        {"only blank lines and marks", "\xEF\xBB\xBF\r\n  \n\t\n", err(CaptureError::no_columns)},
        {"header only: no frames", h, V{}},
        {"absurd and missing values skipped, 5000 kept",
         h + "a,1,0\na,1,-3\na,1,5000.5\na,1,abc\na,1,inf\na,1,nan\na,1,1e30\na,1,\na,1,NA\na,1,+4\na,1,5000\n",
         V{5000}},
        {"decimal forms", h + "a,1,1e1\na,1,.5\na,1,2.\na,1,  3.25  \n", V{10, 0.5, 2, 3.25}},
        {"a short line is skipped", h + "a,1\na,1,8\n", V{8}},
        {"the application's case does not split a chain, the swap chain's does",
         h + "Game.exe,0xA,1\nGAME.EXE,0xA,2\ngame.exe,0xa,3\n", V{1, 2}},
        {"missing application and swap-chain columns: one chain", "FrameTime\n4\n5\n", V{4, 5}},
        {"quoted fields, a comma and a doubled quote inside",
         h + "\"Game, The \"\"Remaster\"\".exe\",\"0x1\",\"12.5\"\n\"Game, The \"\"Remaster\"\".exe\",0x1, \"13\" \n",
         V{12.5, 13}},
        {"an unclosed quote or text after a closing quote skips the line",
         h + "\"a.exe,0x1,1\n\"a.exe\"x,0x1,2\na.exe,0x1,3\n", V{3}},
        {"a cut last line is skipped", h + "a,1,5\na,1,6\na,1", V{5, 6}},
        {"a whole last line without its line feed is kept", h + "a,1,5\na,1,6", V{5, 6}},
        {"a character cut at the very end", h + "a,1,5\n\xC3", V{5}},
        {"invalid UTF-8", h + "a\xFF,1,5\n", err(CaptureError::not_text)},
        {"a surrogate encoded in UTF-8", h + "a\xED\xA0\x80,1,5\n", err(CaptureError::not_text)},
        {"Unicode blanks trimmed", h + "a,1,\xC2\xA0" "7\xE3\x80\x80\n", V{7}},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since all rows share the same EXPECT_EQ.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_capture(c.in), c.want);
    }
}

TEST(BenchCapture, BiggestChainWinsAndTheLaterOnATie) {
    const std::string h = "Application,SwapChainAddress,FrameTime\n";
    // The two chains carry different frame times, 1 and 2, so the first value shows which one was
    // returned.
    auto r = read_capture(h + rows("g.exe", "0x1", 500, 1) + rows("g.exe", "0x2", 700, 2));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), 700u);
    EXPECT_EQ(r->front(), 2);
    // 600 each, interleaved: the chain whose first line comes later wins
    std::string mixed = h;
    for (int i = 0; i < 600; ++i) mixed += "g.exe,0x1,1\ng.exe,0x2,2\n";
    r = read_capture(mixed);
    ASSERT_TRUE(r);
    // Comparing the whole list also shows that no frame of the other chain slipped in between.
    EXPECT_EQ(*r, V(600, 2.0));
}

TEST(BenchCapture, PiecesOfAnySizeReadAlike) {
    std::string text = testing_support::fixture("app/tests/data/bench/presentmon2-cs2.csv");
    // Without a final line end, the last row is complete only when finish() is called.
    text = "\xEF\xBB\xBF" + text.substr(0, text.size() - 2);  // a mark, and no line end after the last row
    auto whole = read_capture(text);
    // Needed before the loop, since two equal errors would also compare as alike.
    ASSERT_TRUE(whole);
    // Pieces of 1 and 2 bytes cut through the three-byte mark; the larger ones cut rows at
    // changing places.
    for (std::size_t piece : {1u, 2u, 3u, 7u, 64u, 4096u}) {
        SCOPED_TRACE(piece);
        bench::CaptureReader r;
        for (std::size_t i = 0; i < text.size(); i += piece) r.feed(std::string_view(text).substr(i, piece));
        EXPECT_EQ(r.finish(), whole);
    }
}

TEST(BenchCapture, LongLines) {
    bench::CaptureLimits lim;
    // A small limit keeps the test short. The normal header has 38 characters and fits; the long
    // row has 104 before its line feed and does not.
    lim.max_line = 64;
    const std::string h = "Application,SwapChainAddress,FrameTime\n";
    std::string longrow = "a," + std::string(100, 'x') + ",9\n";
    // a data line over the limit is skipped, in one piece or in many
    bench::CaptureReader r(lim);
    r.feed(h + "a,1,5\n");
    // No single piece is over the limit here, so the reader has to add up the line's length across
    // calls and keep skipping until the line feed.
    for (char ch : longrow) r.feed(std::string_view(&ch, 1));
    // The row after the long one must be read normally again.
    r.feed("a,1,6\n");
    EXPECT_EQ(r.finish(), (V{5, 6}));
    // a header over the limit refuses the capture
    EXPECT_EQ(read_capture(std::string(100, 'x') + ",FrameTime\n1,2\n", lim),
              refused(CaptureError::no_columns));
}

TEST(BenchCapture, TenMillionLinesStayBounded) {
    // ten million usable rows: the reader stops once the frames it may keep are full, without reading on
    bench::CaptureReader r;
    ASSERT_TRUE(r.feed("Application,SwapChainAddress,FrameTime\n"));
    std::string chunk;
    for (int i = 0; i < 10000; ++i) chunk += "g.exe,0x1,4.1667\n";
    std::size_t fed = 0;
    bool going = true;
    // feed returns false once the reader wants no more. `fed` counts that last chunk too, because
    // the increment runs before the condition is tested.
    for (int c = 0; c < 1000 && going; ++c, fed += 10000) going = r.feed(chunk);
    EXPECT_FALSE(going);
    EXPECT_LT(fed, 2'000'000u);
    // A full reader ends in an error, not in the frames gathered so far.
    EXPECT_EQ(r.finish(), refused(CaptureError::too_many));

    // a million rows with nothing usable keep nothing and give no frames
    bench::CaptureReader empty;
    empty.feed("FrameTime\n");
    std::string na;
    for (int i = 0; i < 100000; ++i) na += "NA\n";
    // Rows without a usable value must not count towards the frame limit, so feed has to stay true
    // for the whole million.
    for (int c = 0; c < 10; ++c) ASSERT_TRUE(empty.feed(na));
    EXPECT_EQ(empty.finish(), V{});
}

TEST(BenchCapture, TooManySwapChains) {
    std::string text = "SwapChainAddress,FrameTime\n";
    // 300 different addresses with one frame each: the number of frames is tiny, so it is the
    // number of chains that gets the capture refused.
    for (int i = 0; i < 300; ++i) text += "0x" + std::to_string(i) + ",5\n";
    EXPECT_EQ(read_capture(text), refused(CaptureError::too_many));
}

TEST(BenchCapture, Files) {
    testing_support::TempDir dir;
    // A file that cannot be read gives the same error as one that is not valid text.
    EXPECT_EQ(bench::read_capture_file(dir / "missing.csv"),
              refused(CaptureError::not_text));
    testing_support::write(dir / "c.csv", "FrameTime\r\n5\r\n6\r\n");
    EXPECT_EQ(bench::read_capture_file(dir / "c.csv"), (V{5, 6}));
}

}  // namespace
