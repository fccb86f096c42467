// The patch text's data-section codec: the published examples, the encoder's
// linear long search against a plain transcription of the pairwise search,
// round trips, and a table of broken and hostile sections.
#include "ZentrixFrame/Patch/ZT_PatchDecoder.h"
#include "ZentrixFrame/Patch/ZT_PatchEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace ZT_PatchCodec;
using Bytes = std::vector<uint8_t>;
using Status = ZT_PatchDecoder::Status;

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

std::string encode(const Bytes& data) {
    ZT_PatchEncoder encoder;
    std::string out(ZT_PatchEncoder::maxSectionLength(static_cast<int32_t>(data.size())), '#');
    const size_t n = encoder.writeSection(data.data(), static_cast<int32_t>(data.size()),
                                          out.data(), out.size());
    EXPECT_GT(n, 0u);
    EXPECT_EQ(out[n], '\0');
    out.resize(n);
    return out;
}

// The body of an encoded section with its line breaks removed.
std::string bodyOf(const std::string& section) {
    std::string body;
    for (char c : section.substr(section.find('?'))) {
        if (c != '\n') body += c;
    }
    return body;
}

// The data elements: between the header's '!' and the '='.
std::string dataElementsOf(const std::string& section) {
    const std::string body = bodyOf(section);
    const size_t bang = body.find('!');
    return body.substr(bang + 1, body.find('=') - bang - 1);
}

// A plain transcription of the pairwise long search: every word not yet
// counted is compared with every later word.
ReferenceLongs plainLongSearch(const Bytes& d) {
    const size_t words = d.size() / 4;
    std::vector<bool> counted(words, false);
    ReferenceLongs top{};
    for (size_t i = 0; i < words; ++i) {
        const uint8_t* w = d.data() + 4 * i;
        if (counted[i] || (w[0] == w[1] && w[1] == w[2] && w[2] == w[3])) continue;
        int32_t count = 1;
        for (size_t j = i + 1; j < words; ++j) {
            if (std::memcmp(d.data() + 4 * j, w, 4) == 0) ++count, counted[j] = true;
        }
        for (int k = 0; k < kReferenceLongCount; ++k) {
            if (top[k].count < count) {
                for (int m = kReferenceLongCount - 1; m > k; --m) top[m] = top[m - 1];
                top[k].count = count;
                std::memcpy(top[k].bytes.data(), w, 4);
                break;
            }
        }
    }
    return top;
}

// Words drawn from a small pool, so that counts repeat and tie.
Bytes pooledWords(size_t words, int poolSize, unsigned seed, size_t extraBytes = 0) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> pool(poolSize);
    for (auto& w : pool) w = rng();
    pool[0] = 0x01010101;  // a uniform word, never a reference long
    Bytes d(words * 4 + extraBytes);
    for (size_t i = 0; i < words; ++i) {
        const uint32_t w = pool[rng() % poolSize];
        std::memcpy(d.data() + 4 * i, &w, 4);
    }
    for (size_t i = 0; i < extraBytes; ++i) d[words * 4 + i] = static_cast<uint8_t>(rng());
    return d;
}

TEST(PatchCodec, PublishedExamples) {
    // "abc": ten empty longs, the three bytes first among the references.
    const std::string abc = encode(bytesOf("abc"));
    std::string header = "?";
    for (int i = 0; i < 10; ++i) header += "aaaaaaaa:";
    header += "gb:gc:gd:aa:ab:ac:ad:ae:af:ag:ah:ai:aj:ak:al:am:an:ao:ap:ba:bb:bc:bd:be:bf:bg!";
    EXPECT_EQ(bodyOf(abc), header + "ABC=15300");
    EXPECT_EQ(abc.substr(0, abc.find('?')),
              "\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$3\n");
    // Lines of 64 characters counted from the '?'.
    const std::string lines = abc.substr(abc.find('?'));
    for (size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos;
         start = end + 1) {
        if (end + 1 < lines.size()) {
            EXPECT_EQ(end - start, 64u);
        }
    }

    // "abcd" three times and eight zero bytes: the zero word is one of the
    // (0, 0) entries.
    Bytes d = bytesOf("abcdabcdabcd");
    d.resize(20, 0);
    EXPECT_EQ(dataElementsOf(encode(d)), "q2r1");
    EXPECT_EQ(bodyOf(encode(d)).substr(1, 9), "gbgcgdge:");

    // A byte total that is not a multiple of four writes no long letters,
    // though the header lists the longs.
    d.push_back('x');
    const std::string odd = dataElementsOf(encode(d));
    EXPECT_EQ(odd.find_first_of("qrstuvwxyz"), std::string::npos) << odd;
    EXPECT_EQ(bodyOf(encode(d)).substr(1, 9), "gbgcgdge:");

    // Repeat counts: one byte is a letter alone, four are the letter and 3.
    EXPECT_EQ(dataElementsOf(encode(bytesOf("a"))), "A");
    EXPECT_EQ(dataElementsOf(encode(bytesOf("aaaab"))), "A3B");
}

TEST(PatchCodec, LinearLongSearchMatchesThePairwiseSearch) {
    struct Case {
        const char* why;
        Bytes data;
    };
    std::vector<Case> cases = {
        {"many ties among few words", pooledWords(500, 12, 1)},
        {"more distinct words than places", pooledWords(2000, 400, 2)},
        {"fewer than ten distinct words", pooledWords(300, 4, 3)},
        {"a tail that is no whole word", pooledWords(257, 30, 4, 3)},
        {"one word", pooledWords(1, 5, 5)},
        {"only uniform words", Bytes(64, 0x55)},
        {"three bytes", bytesOf("xyz")},
    };
    // Ties decided by first position: word B appears first, A and B three
    // times each, C four times.
    Bytes ties;
    for (const char* w :
         {"BBB1", "AAA1", "AAA1", "BBB1", "CCC1", "CCC1", "AAA1", "BBB1", "CCC1", "CCC1"}) {
        ties.insert(ties.end(), w, w + 4);
    }
    cases.push_back({"equal counts keep the earlier word ahead", ties});

    ZT_PatchEncoder encoder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(encoder.findReferenceLongs(c.data.data(), static_cast<int32_t>(c.data.size())),
                  plainLongSearch(c.data));
    }
    const ReferenceLongs t = plainLongSearch(ties);
    EXPECT_EQ(std::string(t[0].bytes.begin(), t[0].bytes.end()), "CCC1");
    EXPECT_EQ(std::string(t[1].bytes.begin(), t[1].bytes.end()), "BBB1");
    EXPECT_EQ(std::string(t[2].bytes.begin(), t[2].bytes.end()), "AAA1");

    // The comparison can fail: the same data with one word changed.
    Bytes wrong = ties;
    wrong[0] = 'A';
    EXPECT_NE(encoder.findReferenceLongs(ties.data(), static_cast<int32_t>(ties.size())),
              plainLongSearch(wrong));
}

TEST(PatchCodec, RoundTripsAndReencodesIdentically) {
    std::mt19937 rng(7);
    std::vector<Bytes> inputs = {pooledWords(4096, 20, 11), pooledWords(1000, 3, 12, 1),
                                 bytesOf("\xff\xff\xff\xff\xff\x00\x01"), Bytes(5000, 0)};
    Bytes noise(3000);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    inputs.push_back(noise);
    // Long runs of one byte and long repeats of one word.
    Bytes runs;
    for (int i = 0; i < 40; ++i)
        runs.insert(runs.end(), 1 + rng() % 300, static_cast<uint8_t>(rng() % 4));
    runs.resize(runs.size() & ~size_t{3});
    inputs.push_back(runs);

    for (const Bytes& data : inputs) {
        const std::string text = "#ZT=Test\n" + encode(data);
        ZT_PatchDecoder decoder;
        ASSERT_EQ(decoder.decode(text.data(), text.size()), Status::Decoded);
        ASSERT_EQ(Bytes(decoder.data(), decoder.data() + decoder.size()), data);
        EXPECT_EQ("#ZT=Test\n" + encode(Bytes(decoder.data(), decoder.data() + decoder.size())),
                  text);
        EXPECT_LE(text.size() - 9 + 1, ZT_PatchEncoder::maxSectionLength(int32_t(data.size())));
    }
}

TEST(PatchCodec, EncoderRefusesWhatReadersWouldRefuse) {
    ZT_PatchEncoder encoder;
    const Bytes data(16, 1);
    std::string out(ZT_PatchEncoder::maxSectionLength(16), '\0');
    EXPECT_EQ(encoder.writeSection(data.data(), 0, out.data(), out.size()), 0u);
    EXPECT_EQ(encoder.writeSection(data.data(), kMaxByteTotal + 1, out.data(), out.size()), 0u);
    EXPECT_EQ(encoder.writeSection(data.data(), 16, out.data(), out.size() - 1), 0u);
    EXPECT_GT(encoder.writeSection(data.data(), 16, out.data(), out.size()), 0u);
}

// A section with the given "$$$$" value and body (from '?' to before '='),
// with a correct checksum unless one is given, and enough text behind it for
// a reader to look at the marker however short the body is.
std::string checksumOf(const std::string& body) {
    uint64_t sum = 0;
    for (unsigned char c : body) sum += c > 32 ? c : 0;
    return std::to_string(sum);
}

std::string section(const std::string& total, const std::string& body,
                    const std::string& checksum = "") {
    return std::string(kSectionIntro) + "$$$$" + total + "\n" + body + "=" +
           (checksum.empty() ? checksumOf(body) : checksum) + std::string(50, '\n');
}

std::string header(int longs = 10, int bytes = 26) {
    std::string h = "?";
    for (int i = 0; i < longs; ++i) h += "gbgcgdge:";  // "abcd"
    for (int i = 0; i < bytes; ++i) h += std::string("aa") + (i + 1 < bytes ? ":" : "");
    return h + "!";
}

TEST(PatchDecoder, ToleratesWhitespaceAndShortData) {
    ZT_PatchDecoder decoder;
    // Line breaks and blanks anywhere, inside a literal pair and a count:
    // 'a', the long "abcd" twice, 'a' and 12 repeats.
    std::string text = section("22", header() + "g \n b q1 g\tb1 2");
    ASSERT_EQ(decoder.decode(text.data(), text.size()), Status::Decoded);
    EXPECT_EQ(Bytes(decoder.data(), decoder.data() + decoder.size()),
              bytesOf("aabcdabcd" + std::string(13, 'a')));

    // Fewer bytes than declared are accepted as they are.
    text = section("30", header() + "AB");
    ASSERT_EQ(decoder.decode(text.data(), text.size()), Status::Decoded);
    EXPECT_EQ(Bytes(decoder.data(), decoder.data() + decoder.size()), (Bytes{0, 0}));
}

TEST(PatchDecoder, RefusesBrokenSectionsWithoutReadingOutside) {
    struct Case {
        const char* why;
        std::string text;
        Status want;
    };
    const std::string ok = header() + "AB";
    const Case cases[] = {
        {"too short to hold a section", "$$$$2\n?AB=1", Status::NoSection},
        {"no marker", std::string(200, 'x'), Status::NoSection},
        {"no number", section("x", ok), Status::BadByteTotal},
        {"zero", section("0", ok), Status::BadByteTotal},
        {"negative", section("-5", ok), Status::BadByteTotal},
        {"over the limit", section("1000001", ok), Status::ByteTotalTooBig},
        {"absurd digits", section("99999999999999999999999", ok), Status::ByteTotalTooBig},
        {"no '='", std::string(kSectionIntro) + "$$$$2\n" + ok + std::string(60, 'A'),
         Status::NoBody},
        {"no '?'", std::string(kSectionIntro) + "$$$$2\n" + std::string(60, 'A'), Status::NoBody},
        {"checksum digit changed", section("2", ok, "99999"), Status::ChecksumMismatch},
        {"checksum cut short", section("2", ok, checksumOf(ok).substr(0, 3)),
         Status::ChecksumMismatch},
        {"header group of 16 letters", section("2", "?aaaaaaaaaaaaaaaa!AB"), Status::BadHeader},
        {"eleven reference longs", section("2", header(11) + "AB"), Status::BadHeader},
        {"27 reference bytes", section("2", header(10, 27) + "AB"), Status::BadHeader},
        {"header without '!'", section("2", "?aa:bb:cc"), Status::BadHeader},
        {"a digit where an element stands", section("2", header() + "3A"), Status::BadElement},
        {"a colon where an element stands", section("2", header() + "A:"), Status::BadElement},
        {"literal pair cut by the '='", section("2", header() + "Ag"), Status::BadElement},
        {"repeat count past the total", section("4", header() + "A4"), Status::Overrun},
        {"long past the total", section("2", header() + "q"), Status::Overrun},
        {"a 30-digit repeat count", section("4", header() + "A" + std::string(30, '9')),
         Status::Overrun},
        {"elements left after the total", section("2", header() + "ABA"), Status::Overrun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // An exact-size heap copy without terminator: any read past the end
        // is an AddressSanitizer report.
        auto exact = std::make_unique<char[]>(c.text.size());
        std::memcpy(exact.get(), c.text.data(), c.text.size());
        ZT_PatchDecoder decoder;
        EXPECT_EQ(decoder.decode(exact.get(), c.text.size()), c.want);
        EXPECT_EQ(decoder.data(), nullptr);
        EXPECT_EQ(decoder.size(), 0u);
    }
}

TEST(PatchDecoder, LastValidSectionWins) {
    // The header's reference bytes are all 0, its longs all "abcd".
    const std::string first = section("2", header() + "AA");
    const std::string second = section("3", header() + "qA");  // 5 bytes > 3
    const std::string third = section("5", header() + "qA");
    ZT_PatchDecoder decoder;

    std::string text = first + third;
    ASSERT_EQ(decoder.decode(text.data(), text.size()), Status::Decoded);
    EXPECT_EQ(Bytes(decoder.data(), decoder.data() + decoder.size()),
              (Bytes{'a', 'b', 'c', 'd', 0}));

    // A later broken section leaves the earlier one in place.
    text = first + second;
    ASSERT_EQ(decoder.decode(text.data(), text.size()), Status::Decoded);
    EXPECT_EQ(Bytes(decoder.data(), decoder.data() + decoder.size()), (Bytes{0, 0}));

    // The text ends at its zero byte: a section behind it is not read.
    text = first + std::string(1, '\0') + third;
    ASSERT_EQ(decoder.decode(text.data(), text.size()), Status::Decoded);
    EXPECT_EQ(decoder.size(), 2u);

    // A new decode without a section forgets the old bytes.
    EXPECT_EQ(decoder.decode("no section", 10), Status::NoSection);
    EXPECT_EQ(decoder.data(), nullptr);
}

// Hostile texts full of markers: 40,000 "$$$$" in front of one 200 KB body
// must not cost 40,000 passes over it.
TEST(PatchDecoder, StrayMarkersStayLinear) {
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "$$$$7 ";
    text += section("2", header() + std::string(200000, '[') + "AB");
    ZT_PatchDecoder decoder;
    ASSERT_EQ(decoder.decode(text.data(), text.size()), Status::Decoded);
    EXPECT_EQ(decoder.size(), 2u);

    std::string noBodies;
    for (int i = 0; i < 40000; ++i) noBodies += "$$$$7\n?";
    noBodies += std::string(200000, 'a');
    EXPECT_EQ(decoder.decode(noBodies.data(), noBodies.size()), Status::NoBody);
}

}  // namespace
