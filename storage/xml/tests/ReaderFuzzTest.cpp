/*
 * Damages a few small documents at random and feeds them to the stream reader in small chunks,
 * accepting a normal return or a reader exception and nothing else. The shared exercise reads the
 * elements, converts their values and unscrambles some of them, so faults in those helpers surface
 * here too. The seed is fixed, so each run repeats the same inputs.
 */
#include "ReaderExercise.h"

#include <gtest/gtest.h>

#include <random>

namespace reader_fuzz_test {

const char* const kFuzzSeeds[] = {
    "\xEF\xBB\xBF<?xml  version=\"1.0\" encoding=\"UTF-8\"?><Book serial=\"0A1B2C\" docID=\"{x}\">"
    "<Sheets><Datasheet id=\"0\" name=\"Sheet1\" visibility=\"521061C061D563\"><Cells>"
    "<c r=\"1\" v=\"2.5\" f=\"112231\"/><c r=\"2\" t=\"s\">007 &amp;&lt;text&gt;</c><skip><a><b/></a></skip>"
    "</Cells></Datasheet></Sheets><Names><n i=\"1\" v=\"#N/A\" t=\"e\"/></Names></Book>",
    "<XML><Book a=unquoted value><x y=\"1e+5\">TRUE</x></Book></xml>",
    "<?xml ?><Book><a><b><c><d>deep</d></c></b></a></Book><Book/>",
};

// Thousands of seeded mutations of a few documents: each must read or end
// in a reader exception, cleanly under the sanitizers.
TEST(XmlReaderFuzz, SeededMutationsReadOrThrowReaderExceptions)
{
    std::mt19937 random(5101);
    // The NUL token is built by length, because a plain literal would end at the NUL and insert
    // nothing.
    const std::string tokens[] = {"<", ">", "/", "\"", "=", "&", "&amp;", "&lt", "<!--", "?>", "</", " ", "\n", std::string(1, '\0'), "\xEF", "<a>", "xml"};
    size_t read = 0, thrown = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string document = kFuzzSeeds[random() % std::size(kFuzzSeeds)];
        // At least one edit is made, unless an edit empties the document and ends the loop early.
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits && !document.empty(); ++e) {
            const size_t at = random() % document.size();
            switch (random() % 6) {
            case 0: document[at] = static_cast<char>(random()); break;
            case 1: document.erase(at, 1 + random() % 8); break;
            case 2: document.insert(at, tokens[random() % std::size(tokens)]); break;
            case 3: document.insert(at, document.substr(random() % document.size(), random() % 40)); break;
            case 4: document.resize(at); break;
            // Runs of up to 300 equal bytes make names and values longer than the chunks they
            // arrive in.
            default: document.insert(at, std::string(1 + random() % 300, static_cast<char>(random()))); break;
            }
        }
        try {
            // Chunks of 1 to 64 bytes let tags and entities be split between two reads.
            xml_test::ExerciseReader(document, 1 + random() % 64);
            ++read;
        } catch (const XmlLib::Stream::Exceptions::CReaderException&) {
            ++thrown;
        }
    }
    // The mutations reach both outcomes.
    EXPECT_GT(read, 100u);
    EXPECT_GT(thrown, 100u);
}

} // namespace reader_fuzz_test
